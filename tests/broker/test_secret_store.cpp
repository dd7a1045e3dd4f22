// The broker's password where no keyring answers: the session bus points nowhere, as on a
// machine without a Secret Service, so QtKeychain fails and the fallback file is used.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "TestFiles.h"
#include "broker/TSecretStore.h"

namespace {

using TResult = TSecretStore::TResult;
using TStatus = TSecretStore::TStatus;

const QString Key = QStringLiteral("broker/hall-b@broker.campus.test:8883");
const QString Secret = QStringLiteral("c0rrect horse\nbättery 🐎");

QStringList logged;

void Record(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged.append(message);
}

// What `start` hands to its callback; Failed with a detail saying so when it calls it
// from within the call, or never.
TResult Await(const std::function<void(TSecretStore::TDone)> &start)
{
    std::optional<TResult> result;
    bool returned = false;
    bool calledWithin = false;
    start([&](const TResult &got) {
        calledWithin = !returned;
        result = got;
    });
    returned = true;
    if (calledWithin)
        return TResult{TStatus::Failed, QString(), false, QStringLiteral("called from within the call")};
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        return TResult{TStatus::Failed, QString(), false, QStringLiteral("no answer")};
    return *result;
}

mode_t Mode(const QString &path)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

Q_DECLARE_METATYPE(TStatus)

class TestSecretStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path;
    mode_t oldUmask = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath("no-bus")));
        qInstallMessageHandler(Record);
    }

    void init()
    {
        path = dir.filePath(QStringLiteral("%1/broker-password").arg(QTest::currentTestFunction()));
        QDir(dir.path()).mkpath(QTest::currentTestFunction());
        QFile::remove(path);
        // A umask that lets everyone read: the file's mode must not come from it.
        oldUmask = ::umask(0);
    }

    void cleanup()
    {
        ::umask(oldUmask);
        for (const QString &message : std::as_const(logged))
            QVERIFY2(!message.contains(QStringLiteral("c0rrect")), qPrintable(message));
    }

    void roundTripThroughTheFile()
    {
        TSecretStore store(path);
        const auto written = Await([&](auto done) { store.Write(Key, Secret, done); });
        QCOMPARE(written.Status, TStatus::Done);
        QVERIFY(written.InFile);
        QCOMPARE(Mode(path), mode_t(0600));
        QVERIFY(!written.Detail.contains(QStringLiteral("c0rrect")));

        const auto read = Await([&](auto done) { store.Read(Key, done); });
        QCOMPARE(read.Status, TStatus::Done);
        QVERIFY(read.InFile);
        QCOMPARE(read.Secret, Secret);

        // Another broker's key does not get this broker's password.
        const auto other = Await([&](auto done) { store.Read(Key + QStringLiteral("1"), done); });
        QCOMPARE(other.Status, TStatus::NotFound);
        QVERIFY(other.Secret.isEmpty());
    }

    void emptyPasswordIsKept()
    {
        TSecretStore store(path);
        QCOMPARE(Await([&](auto done) { store.Write(Key, QString(), done); }).Status, TStatus::Done);
        const auto read = Await([&](auto done) { store.Read(Key, done); });
        QCOMPARE(read.Status, TStatus::Done);
        QCOMPARE(read.Secret, QString());
    }

    void fileOthersCouldUseIsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<TStatus>("status");

        QTest::newRow("0600") << 0600 << TStatus::Done;
        QTest::newRow("0400 read-only for the user") << 0400 << TStatus::Done;
        QTest::newRow("0644 world-readable") << 0644 << TStatus::Unsafe;
        QTest::newRow("0604 world-readable only") << 0604 << TStatus::Unsafe;
        QTest::newRow("0640 group-readable") << 0640 << TStatus::Unsafe;
        QTest::newRow("0620 group-writable") << 0620 << TStatus::Unsafe;
        QTest::newRow("0602 world-writable") << 0602 << TStatus::Unsafe;
    }
    void fileOthersCouldUseIsRefused()
    {
        QFETCH(int, mode);
        QFETCH(TStatus, status);

        TSecretStore store(path);
        QCOMPARE(Await([&](auto done) { store.Write(Key, Secret, done); }).Status, TStatus::Done);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        const auto read = Await([&](auto done) { store.Read(Key, done); });
        QCOMPARE(read.Status, status);
        QCOMPARE(read.Secret, status == TStatus::Done ? Secret : QString());
        if (status == TStatus::Unsafe)
            QVERIFY2(read.Detail.contains(path), qPrintable(read.Detail));
    }

    void symbolicLinkIsRefused()
    {
        const QString target = dir.filePath(QStringLiteral("symbolicLinkIsRefused/elsewhere"));
        TSecretStore elsewhere(target);
        QCOMPARE(Await([&](auto done) { elsewhere.Write(Key, Secret, done); }).Status, TStatus::Done);
        QVERIFY(QFile::link(target, path));

        TSecretStore store(path);
        const auto read = Await([&](auto done) { store.Read(Key, done); });
        QCOMPARE(read.Status, TStatus::Unsafe);
        QVERIFY(read.Secret.isEmpty());
    }

    void writeReplacesAnUnsafeFile()
    {
        QVERIFY(WriteBytes(path, QUrl::toPercentEncoding(Key) + "\nold"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);

        TSecretStore store(path);
        QCOMPARE(Await([&](auto done) { store.Write(Key, Secret, done); }).Status, TStatus::Done);
        QCOMPARE(Mode(path), mode_t(0600));
        QCOMPARE(Await([&](auto done) { store.Read(Key, done); }).Secret, Secret);
        // Nothing is left beside it.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"broker-password"});
    }

    void missingFolderIsMadeForTheUserAlone()
    {
        const QString deep = dir.filePath(QStringLiteral("missingFolderIsMadeForTheUserAlone/voxtide/broker-password"));
        TSecretStore store(deep);
        QCOMPARE(Await([&](auto done) { store.Write(Key, Secret, done); }).Status, TStatus::Done);
        QCOMPARE(Mode(QFileInfo(deep).path()), mode_t(0700));
        QCOMPARE(Mode(deep), mode_t(0600));
    }

    void removeTakesTheEntryAway()
    {
        TSecretStore store(path);
        QCOMPARE(Await([&](auto done) { store.Write(Key, Secret, done); }).Status, TStatus::Done);

        // Another key's removal leaves this one.
        QCOMPARE(Await([&](auto done) { store.Remove(Key + QStringLiteral("1"), done); }).Status, TStatus::Done);
        QCOMPARE(Await([&](auto done) { store.Read(Key, done); }).Status, TStatus::Done);

        QCOMPARE(Await([&](auto done) { store.Remove(Key, done); }).Status, TStatus::Done);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(Await([&](auto done) { store.Read(Key, done); }).Status, TStatus::NotFound);
        // Removing what is not there is no failure.
        QCOMPARE(Await([&](auto done) { store.Remove(Key, done); }).Status, TStatus::Done);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "test_secret_store.moc"
