// The single-instance lock: who holds it, what is stale, and that a lock that cannot be
// made at all lets the program start.
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include "EndedLockFile.h"
#include "TestFiles.h"
#include "app/TSingleInstance.h"

using TAcquire = TSingleInstance::TAcquire;
Q_DECLARE_METATYPE(TSingleInstance::TAcquire)

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceIsRefusedUntilTheFirstEnds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto first = std::make_unique<TSingleInstance>(dir.path());
        QCOMPARE(first->TryAcquire(), TAcquire::Acquired);
        QVERIFY(QFileInfo::exists(first->FilePath()));

        TSingleInstance second(dir.path());
        QCOMPARE(second.TryAcquire(), TAcquire::HeldElsewhere);
        QVERIFY(first->Held());

        first.reset();
        QVERIFY(!QFileInfo::exists(second.FilePath()));
        QCOMPARE(second.TryAcquire(), TAcquire::Acquired);
    }

    // Lock files that no running instance holds are taken over.
    void staleLockIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: the lock of an ended process
        QTest::addColumn<bool>("ended");
        QTest::newRow("holder ended") << QByteArray() << true;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("not a lock") << QByteArray("\x01\x02 garbage\n") << false;
        QTest::newRow("no such process") << QByteArray("2147480000\nvoxtide\n\n") << false;
    }
    void staleLockIsTakenOver()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ended);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TSingleInstance instance(dir.path());
        if (ended)
            QVERIFY(LeaveLockOfEndedProcess(instance.FilePath()));
        else
            QVERIFY(WriteBytes(instance.FilePath(), content));

        QCOMPARE(instance.TryAcquire(), TAcquire::Acquired);  // how soon: bench_single_instance
        QVERIFY(instance.Held());

        // It is a real lock again: the next start is refused.
        TSingleInstance next(dir.path());
        QCOMPARE(next.TryAcquire(), TAcquire::HeldElsewhere);
    }

    // When no lock can be made, nothing says that another instance runs: the start goes on.
    void lockThatCannotBeMadeLetsTheProgramStart_data()
    {
        QTest::addColumn<QString>("folder");  // relative: inside a fresh temporary folder
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("folder is a file") << "plain";
        QTest::newRow("lock path is a folder") << "blocked";
        // sysfs refuses new files to everyone, the superuser included.
        QTest::newRow("folder refuses writes") << "/sys";
    }
    void lockThatCannotBeMadeLetsTheProgramStart()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(WriteBytes(dir.filePath("plain"), "x"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("blocked/") + TSingleInstance::LockFileName + "/inside"));
        if (folder.startsWith('/') && !QFileInfo(folder).isDir())
            QSKIP("no such folder here");
        const QString path = folder.startsWith('/') ? folder : dir.filePath(folder);

        TSingleInstance instance(path);
        QCOMPARE(instance.TryAcquire(), TAcquire::Unavailable);
        QVERIFY(!instance.Held());
        instance.Release();  // harmless without a lock
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
