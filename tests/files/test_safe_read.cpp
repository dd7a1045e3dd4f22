#include <QtTest>

#include <QSettings>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "TestFiles.h"
#include "files/TCsvFile.h"
#include "files/TDefaultList.h"
#include "files/TLangIni.h"
#include "files/TSafeRead.h"
#include "files/TSettingsFile.h"

namespace {
// Puts an odd thing at `path`: a pipe with no writer, a link to /dev/zero, a folder or
// a sparse file of `size` bytes that takes no room on the disk.
bool MakeOdd(const QString &kind, const QString &path, qint64 size)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == "pipe")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "device")
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "sparse") {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(size);
    }
    return false;
}
}  // namespace

class TestSafeRead : public QObject
{
    Q_OBJECT

private slots:
    // Each reader of the program's files refuses the odd thing at once (a pipe with no
    // writer would hold a plain open for ever, /dev/zero would fill the memory) and
    // says why.
    void oddFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("pipe") << "pipe" << int(TSafeRead::TStatus::NotAFile);
        QTest::newRow("link to /dev/zero") << "device" << int(TSafeRead::TStatus::NotAFile);
        QTest::newRow("folder") << "folder" << int(TSafeRead::TStatus::NotAFile);
        QTest::newRow("oversized") << "sparse" << int(TSafeRead::TStatus::TooLarge);
    }
    void oddFilesAreRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString list = dir.filePath("list.csv");
        const QString lang = dir.filePath("lang_en.lng");
        QVERIFY(MakeOdd(kind, list, TCsvFile::MaxBytes + 1));
        QVERIFY(MakeOdd(kind, lang, TLangIni::MaxBytes + 1));

        const TSafeRead::TResult read = TSafeRead::Read(list, TCsvFile::MaxBytes);
        QCOMPARE(int(read.Status), status);
        QVERIFY(read.Bytes.isEmpty());
        QVERIFY(!read.Error.isEmpty());

        const TCsvFile::TReadResult csv = TCsvFile::Read(list);
        QCOMPARE(csv.Status, status == int(TSafeRead::TStatus::TooLarge) ? TCsvFile::TReadStatus::TooLarge
                                                                         : TCsvFile::TReadStatus::NotAFile);
        QVERIFY(csv.Events.empty());

        // The settings file: moved aside, so that the settings start afresh.
        const QString settings = dir.filePath("Voxtide.conf");
        QVERIFY(MakeOdd(kind, settings, TSettingsFile::MaxBytes + 1));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings file .* is not used: .*moved aside"));
        QVERIFY(TSettingsFile::SetAsideIfOdd(settings));
        QVERIFY(!QFileInfo::exists(settings));
        QVERIFY(QFileInfo::exists(settings + ".refused") || QFileInfo(settings + ".refused").isSymLink());

        QString error;
        QVERIFY(!TLangIni::Load(lang, &error));
        QVERIFY2(error.contains(lang)
                     && error.contains(read.Status == TSafeRead::TStatus::TooLarge ? "larger" : "not a"),
                 qPrintable(error));
    }

    // The list left last time refused so is moved aside, never read nor overwritten.
    void oddDefaultListIsMovedAside()
    {
        QTemporaryDir dir;
        TDefaultList defaultList(dir.path());
        QVERIFY(MakeOdd("pipe", defaultList.Path(), 0));
        const TDefaultList::TOpen open = defaultList.Open(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
        QCOMPARE(open.Status, TDefaultList::TOpened::MovedAside);
        QVERIFY(!QFileInfo::exists(defaultList.Path()));
        struct stat info
        {};
        QCOMPARE(::stat(QFile::encodeName(open.Backup).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // Up to the bound a file reads whole; one byte past it, or nothing there, not.
    void boundsAndMissingFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f");
        QVERIFY(WriteBytes(path, "12345"));
        TSafeRead::TResult read = TSafeRead::Read(path, 5);
        QCOMPARE(read.Status, TSafeRead::TStatus::Read);
        QCOMPARE(read.Bytes, QByteArray("12345"));
        QCOMPARE(TSafeRead::Read(path, 4).Status, TSafeRead::TStatus::TooLarge);
        QVERIFY(WriteBytes(dir.filePath("empty"), QByteArray()));
        read = TSafeRead::Read(dir.filePath("empty"), 5);
        QCOMPARE(read.Status, TSafeRead::TStatus::Read);
        QVERIFY(read.Bytes.isEmpty());
        QCOMPARE(TSafeRead::Read(dir.filePath("none"), 5).Status, TSafeRead::TStatus::NoFile);
        QCOMPARE(TSafeRead::Read(dir.filePath("none/f"), 5).Status, TSafeRead::TStatus::NoFile);
        QVERIFY(QFile::link(dir.filePath("none"), dir.filePath("dangling")));
        QCOMPARE(TSafeRead::Read(dir.filePath("dangling"), 5).Status, TSafeRead::TStatus::NoFile);
    }

    // The settings file holds the page's token: made the user's alone (0600, its folder
    // 0700), and kept so when QSettings writes it again.
    void settingsFileIsTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Voxtide");
        const QString path = folder + "/Voxtide.conf";
        TSettingsFile::KeepPrivate(path);  // nothing there yet: nothing to do
        QVERIFY(!QFile::exists(path));
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("WebDisplay/Token", "ABCDEFGHIJKLMNOPQRSTUV");
        }
        QVERIFY(QFile::exists(path));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        TSettingsFile::KeepPrivate(path);
        const auto mode = [](const QString &p) {
            struct stat info
            {};
            return ::stat(QFile::encodeName(p).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
        };
        QCOMPARE(mode(path), 0600);
        QCOMPARE(mode(folder), 0700);
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("RoomDisplay/Open", true);
        }
        QCOMPARE(mode(path), 0600);
    }
};

QTEST_APPLESS_MAIN(TestSafeRead)
#include "test_safe_read.moc"
