// The list the user left last time: how it is found at start-up, an unreadable file kept
// aside or kept in place, and the saves that follow.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"
#include "core/TEventList.h"
#include "files/TDefaultList.h"

namespace {
const QDateTime Stamp(QDate(2026, 12, 17), QTime(9, 30, 5));
const QString StampText = QStringLiteral("20261217-093005");

TEventList OneEvent()
{
    TEventList list;
    auto item = std::make_unique<TEventItem>();
    item->TimeSec = 5;
    item->Text = QStringLiteral("five");
    list.Append(std::move(item));
    return list;
}
}  // namespace

class TestDefaultList : public QObject
{
    Q_OBJECT

private slots:
    void opens_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // empty: no file
        QTest::addColumn<bool>("blockBackup");  // a file already has the backup's name
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("events");
        QTest::addColumn<bool>("mayOverwrite");
        using O = TDefaultList::TOpened;
        const QByteArray list = "Enabled,Time,Text,Volume,Rate\r\n1,5,five,100,0\r\n";
        // Neither UTF-8 nor Shift_JIS.
        const QByteArray undecodable("Enabled\r\n1,1,\xFF\xFE\x80\x81\xFF,1,1\r\n");
        QTest::newRow("no file") << QByteArray() << false << int(O::NoFile) << 0 << true;
        QTest::newRow("a list") << list << false << int(O::Read) << 1 << true;
        QTest::newRow("header only") << QByteArray("Enabled,Time,Text,Volume,Rate\r\n") << false << int(O::Read) << 0
                                     << true;
        QTest::newRow("undecodable, moved aside") << undecodable << false << int(O::MovedAside) << 0 << true;
        QTest::newRow("undecodable, cannot move") << undecodable << true << int(O::KeptInPlace) << 0 << false;
    }
    void opens()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, blockBackup);
        QFETCH(int, status);
        QFETCH(int, events);
        QFETCH(bool, mayOverwrite);
        QTemporaryDir dir;
        TDefaultList list(dir.path());
        QCOMPARE(list.Path(), dir.filePath("Voxtide_default.csv"));
        QCOMPARE(list.RunRecordPath(), dir.filePath("Voxtide_default.csv.run"));
        if (!bytes.isEmpty())
            QVERIFY(WriteBytes(list.Path(), bytes));
        const QString backup = list.Path() + ".unreadable-" + StampText;
        if (blockBackup)
            QDir().mkpath(backup);  // a folder in the way: the rename fails

        const TDefaultList::TOpen open = list.Open(Stamp);
        QCOMPARE(int(open.Status), status);
        QCOMPARE(open.Read.Events.size(), size_t(events));
        QCOMPARE(list.MayOverwrite(), mayOverwrite);
        if (open.Status == TDefaultList::TOpened::MovedAside) {
            QCOMPARE(open.Backup, backup);
            QCOMPARE(ReadBytes(backup), bytes);
            QVERIFY(!QFile::exists(list.Path()));
        }

        // The close's save writes the list, except over a file it could not keep.
        QString error;
        QCOMPARE(list.Save(OneEvent(), &error), mayOverwrite);
        QVERIFY(error.isEmpty());
        if (mayOverwrite)
            QVERIFY(ReadBytes(list.Path()).contains("five"));
        else
            QCOMPARE(ReadBytes(list.Path()), bytes);
    }
};

QTEST_GUILESS_MAIN(TestDefaultList)
#include "test_default_list.moc"
