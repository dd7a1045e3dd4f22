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
    // A program in a folder of the user's keeps its list beside itself; one installed in
    // the system's folders (even run by root, who may write there) or in a folder the
    // user cannot write keeps it in the user's data folder, made on first use.
    void whereTheListLives_data()
    {
        QTest::addColumn<QString>("program");  // "<temp>": a folder of the test's own
        QTest::addColumn<bool>("beside");
        QTest::newRow("a build tree") << "<temp>" << true;
        QTest::newRow("installed under /usr") << "/usr/lib/voxtide" << false;
        QTest::newRow("/usr itself") << "/usr" << false;
        QTest::newRow("a folder that is gone") << "<temp>/gone" << false;
        QTest::newRow("a name that only starts like /usr") << "<temp>/usr-local-copy" << true;
    }
    void whereTheListLives()
    {
        QFETCH(QString, program);
        QFETCH(bool, beside);
        QTemporaryDir temp;
        program.replace(QStringLiteral("<temp>"), temp.path());
        if (program.endsWith(QStringLiteral("-copy")))
            QVERIFY(QDir().mkpath(program));
        const QString data = temp.filePath(QStringLiteral("home/.local/share/Voxtide"));
        const QString folder = TDefaultList::FolderFor(program, data);
        QCOMPARE(folder, beside ? program : data);
        QCOMPARE(QFileInfo::exists(data), !beside);
        if (!beside)
            QCOMPARE(QFileInfo(data).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
    }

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
