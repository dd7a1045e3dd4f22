// The process entry: one running copy per user, the warning for a second start, and the
// error box for an exception thrown by an event handler.
//
// The single-instance cases run the real program (VOXTIDE_PROGRAM) under a private Xvfb
// with openbox, and find its windows from outside with xdotool, by exact title.

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "RequireTool.h"
#include "TDesktopSession.h"
#include "TInstalledCopy.h"
#include "TWindowLayout.h"
#include "app/TApplication.h"
#include "app/TSingleInstance.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

namespace {
// xdotool matches titles as case-insensitive extended regular expressions.
const QString MainWindowTitle = TWindowLayout::TitlePattern();
// The title is anchored at both ends, so a longer title that merely contains these words is not
// counted as a warning.
const QString WarningTitle = QStringLiteral("^Single Instance Warning$");

constexpr int AppearMs = 30000;  // generous: the sanitised program under a loaded ctest -j
constexpr int SettleMs = 1000;   // long enough for a wrong second window to show up

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return TDesktopSession::WaitUntil(condition, timeoutMs);
}
}  // namespace

// The program copied into a folder of its own, as an installation holds it.
struct InstalledCopy : TInstalledCopy
{
    // With false no language folder is handed over, which is how the "no language file" case gets
    // a copy that cannot start.
    explicit InstalledCopy(bool withLanguages)
        : TInstalledCopy(QStringLiteral(VOXTIDE_PROGRAM), withLanguages ? QStringLiteral(VOXTIDE_LANG_DIR) : QString())
    {}
};

// The test functions share one desktop, started in initTestCase(). A case that starts programs
// does so through Launch() and tells them apart by the process id behind a window; cleanup() then
// ends them and removes the lock file, so the next case starts from an empty screen.
class TestProcessEntry : public QObject
{
    Q_OBJECT

private:
    // Declared before the programs, so it is destroyed after them: a QProcess still in the list
    // goes while its desktop exists.
    TDesktopSession desktop;
    // Held by pointer because a case keeps references from Launch() while further programs are
    // added; growing the vector moves the pointers, not the processes.
    std::vector<std::unique_ptr<QProcess>> programs;

    // The name comes from TSingleInstance and the folder from the desktop session, so the cases
    // look at the file the launched programs use.
    QString LockFilePath() const
    {
        return QDir(desktop.RuntimeDir()).filePath(QString::fromLatin1(TSingleInstance::LockFileName));
    }
    QStringList Windows(const QString &titlePattern) const { return desktop.Windows(titlePattern); }
    qint64 WindowPid(const QString &window) const { return desktop.WindowPid(window); }
    bool PressKeys(const QString &window, const QString &keys) const { return desktop.PressKeys(window, keys); }

    // The reference stays valid until cleanup() clears the list. No window is awaited here, which
    // lets simultaneousStartsLeaveOneWindow() start two programs back to back.
    QProcess &Launch(const QString &program = QStringLiteral(VOXTIDE_PROGRAM),
                     const QProcessEnvironment &extra = QProcessEnvironment())
    {
        programs.push_back(std::make_unique<QProcess>());
        desktop.Launch(*programs.back(), program, extra);
        return *programs.back();
    }

    bool WaitForWindow(const QString &titlePattern) const
    {
        return !desktop.WaitForWindow(titlePattern, AppearMs).isEmpty();
    }

    // How a program ended, for a failure message; cleanup() prints its output.
    static QByteArray Describe(const QProcess &process)
    {
        // The numbers are Qt's enum values: state 0 is not running and 2 is running; exit status 0
        // is a normal end and 1 a crash. The code means something only after a normal end.
        return "state " + QByteArray::number(process.state()) + ", exit status "
               + QByteArray::number(process.exitStatus()) + ", code " + QByteArray::number(process.exitCode());
    }

private slots:
    // If this fails, Qt Test runs none of the test functions, so they can count on a started
    // desktop.
    void initTestCase()
    {
        VOXTIDE_REQUIRE_TOOL(TDesktopSession::Missing(TDesktopSession::DesktopTools()));
        QString error;
        QVERIFY2(desktop.Start(&error), qPrintable(error));
    }

    void cleanup()
    {
        for (auto &program : programs) {
            // The program is ended before its output is read, so the message can include what it
            // wrote last. Just the final 4000 bytes are printed.
            TDesktopSession::End(*program);
            if (QTest::currentTestFailed())
                qWarning("program %s, output:\n%s", Describe(*program).constData(),
                         program->readAll().right(4000).constData());
        }
        programs.clear();
        // A killed program leaves this file behind, and a missing one does no harm here.
        // QFile::remove does not delete a folder, so startWithoutAUsableLock() clears its own.
        QFile::remove(LockFilePath());
        // The next case counts windows: let the server drop the ended programs' ones.
        WaitUntil([&] { return Windows(MainWindowTitle).isEmpty() && Windows(WarningTitle).isEmpty(); }, 5000);
    }

    void handlerExceptionIsShownAndTheLoopCarriesOn_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("text");
        QTest::newRow("std::exception") << true << QStringLiteral("disk on fire");
        QTest::newRow("anything else") << false << QString();
    }

    void handlerExceptionIsShownAndTheLoopCarriesOn()
    {
        QFETCH(bool, standard);
        QFETCH(QString, text);

        // The starting values differ from what both rows expect. An empty text is a valid result
        // for "anything else", so "(no box)" is needed to tell a box without text from no box.
        QString shownText = QStringLiteral("(no box)");
        int shownIcon = -1;
        bool hadOwner = true;
        QTimer closer;
        // The box is modal and would wait for a user, so a timer looks for it every 20 ms. It
        // reads the box before clicking OK, since the box may be gone afterwards, and stops itself
        // first so that it acts once.
        connect(&closer, &QTimer::timeout, &closer, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            shownIcon = box->icon();
            hadOwner = box->parentWidget() != nullptr;
            closer.stop();
            box->button(QMessageBox::Ok)->click();
        });
        closer.start(20);

        bool afterwards = false;
        // Nothing is thrown yet: the timer fires when QTRY_VERIFY_WITH_TIMEOUT below runs the
        // event loop, so the exception leaves an event handler and not this test function.
        QTimer::singleShot(0, this, [standard] {
            if (standard)
                throw std::runtime_error("disk on fire");
            // An int has no what() to show, hence the empty text expected in this row.
            throw 42;
        });
        QTimer::singleShot(10, this, [&] { afterwards = true; });

        QTRY_VERIFY_WITH_TIMEOUT(afterwards, 10000);
        QCOMPARE(shownIcon, int(QMessageBox::Critical));
        QCOMPARE(shownText, text);
        QVERIFY(!hadOwner);
    }

    void secondStartWarnsAndLeavesTheFirstAlone()
    {
        QProcess &first = Launch();
        // The first program must have its window before the second starts; otherwise either of
        // them could take the lock, and the process id checks below would not hold.
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(first).constData());
        QVERIFY(QFile::exists(LockFilePath()));

        QProcess &second = Launch();
        QVERIFY2(WaitForWindow(WarningTitle), Describe(second).constData());
        const QStringList boxes = Windows(WarningTitle);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(WindowPid(boxes.first()), second.processId());
        // A window that should not appear cannot be waited for, so a wrong second main window gets
        // this long to show before the count.
        QTest::qWait(SettleMs);
        const QStringList mains = Windows(MainWindowTitle);
        QCOMPARE(mains.size(), 1);
        QCOMPARE(WindowPid(mains.first()), first.processId());

        QVERIFY(PressKeys(boxes.first(), QStringLiteral("Return")));
        QVERIFY2(second.waitForFinished(AppearMs), "the second start did not end after OK");
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, Describe(second).constData());

        QCOMPARE(first.state(), QProcess::Running);
        // The window ids are compared, not just their number: a main window closed and opened
        // again would fail here.
        QCOMPARE(Windows(MainWindowTitle), mains);
        QVERIFY(Windows(WarningTitle).isEmpty());
    }

    void simultaneousStartsLeaveOneWindow()
    {
        QProcess &a = Launch();
        QProcess &b = Launch();
        QVERIFY(WaitForWindow(MainWindowTitle));
        QVERIFY(WaitForWindow(WarningTitle));
        QTest::qWait(SettleMs);
        const QStringList mains = Windows(MainWindowTitle);
        const QStringList boxes = Windows(WarningTitle);
        QCOMPARE(mains.size(), 1);
        QCOMPARE(boxes.size(), 1);

        const qint64 runner = WindowPid(mains.first());
        const qint64 warned = WindowPid(boxes.first());
        QVERIFY(runner != warned);
        // Either start may win, so the two owners are compared as a set. If the warning belongs to
        // a, then a is the loser and b the winner; otherwise the roles swap.
        QVERIFY(QSet<qint64>({runner, warned}) == QSet<qint64>({a.processId(), b.processId()}));
        QProcess &loser = warned == a.processId() ? a : b;
        QProcess &winner = warned == a.processId() ? b : a;

        QVERIFY(PressKeys(boxes.first(), QStringLiteral("Return")));
        QVERIFY2(loser.waitForFinished(AppearMs), "the warned start did not end after OK");
        QVERIFY2(loser.exitStatus() == QProcess::NormalExit && loser.exitCode() == 0, Describe(loser).constData());
        QCOMPARE(winner.state(), QProcess::Running);
        QCOMPARE(Windows(MainWindowTitle), mains);
    }

    // A default file with awkward lines is loaded and written back in its normal form
    // when the user closes the window.
    void closeWritesTheListBackInNormalForm()
    {
        InstalledCopy copy(true);
        // Of these lines two come back: the quoted one unchanged, and "0, 5" without its space
        // although it ends in a lone CR. The first line, the blank one and the three-field
        // "1,7,short" do not. Volume 250 and rate -30 are kept as they are. The result has a byte
        // order mark, the column names and CRLF line ends.
        copy.WriteDefault("header\n1,10,\"say \"\"hi\"\", now\",80,-2\r\n\n0, 5,\"\xE4\xBA\x94\",250,-30\r1,7,short\n");
        QProcess &program = Launch(copy.program);
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(program).constData());
        QVERIFY(PressKeys(Windows(MainWindowTitle).value(0), QStringLiteral("alt+F4")));
        QVERIFY2(program.waitForFinished(AppearMs), "closing the window did not end the program");
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(copy.ReadDefault(), QByteArray("\xEF\xBB\xBF"
                                                "Enabled,TimeSec,Text,Volume,Rate\r\n"
                                                "1,10,\"say \"\"hi\"\", now\",80,-2\r\n"
                                                "0,5,\"\xE4\xBA\x94\",250,-30\r\n"));
    }

    // No language file (F2) or no speech engine (F3): one error box, exit code 0, and the
    // default file keeps its bytes.
    void fatalStartUpLeavesTheDefaultFile_data()
    {
        QTest::addColumn<bool>("withLanguages");
        QTest::addColumn<bool>("speechData");
        QTest::newRow("no language file") << false << true;
        QTest::newRow("speech engine cannot start") << true << false;
    }
    void fatalStartUpLeavesTheDefaultFile()
    {
        QFETCH(bool, withLanguages);
        QFETCH(bool, speechData);
        InstalledCopy copy(withLanguages);
        // This text is not in the program's normal form, so writing the list back would change the
        // bytes and be noticed.
        copy.WriteDefault("kept as it is");
        QTemporaryDir emptyData;
        QProcessEnvironment extra;
        // The box is found by its English title, so the locale is fixed.
        extra.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        if (!speechData)
            extra.insert(QStringLiteral("ESPEAK_DATA_PATH"), emptyData.path());
        QProcess &program = Launch(copy.program, extra);
        QVERIFY2(WaitForWindow(QStringLiteral("^Fatal Error$")), Describe(program).constData());
        QVERIFY(PressKeys(Windows(QStringLiteral("^Fatal Error$")).value(0), QStringLiteral("Return")));
        QVERIFY2(program.waitForFinished(AppearMs), "the program did not end after the error box");
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 Describe(program).constData());
        QCOMPARE(copy.ReadDefault(), QByteArray("kept as it is"));
    }

    // Neither a lock that cannot be made nor a lock that holds nothing stops a start.
    void startWithoutAUsableLock_data()
    {
        QTest::addColumn<bool>("lockIsAFolder");
        QTest::newRow("lock cannot be created") << true;
        QTest::newRow("empty lock left by a kill") << false;
    }
    void startWithoutAUsableLock()
    {
        QFETCH(bool, lockIsAFolder);
        // A folder with something in it occupies the lock's path, so no file can be created there.
        // In the other row, opening for writing creates the file, and the temporary QFile closes
        // it at zero bytes.
        if (lockIsAFolder)
            QVERIFY(QDir().mkpath(LockFilePath() + QStringLiteral("/inside")));
        else
            QVERIFY(QFile(LockFilePath()).open(QIODevice::WriteOnly));
        // The guard also runs when a failed check returns early, and before cleanup().
        const auto removeFolder = qScopeGuard([&] {
            if (lockIsAFolder)
                QDir(LockFilePath()).removeRecursively();
        });

        QProcess &program = Launch();
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(program).constData());
        QCOMPARE(WindowPid(Windows(MainWindowTitle).value(0)), program.processId());
        QVERIFY(Windows(WarningTitle).isEmpty());
    }

    void endedInstanceFreesTheLock_data()
    {
        QTest::addColumn<bool>("crash");
        QTest::newRow("window closed") << false;
        QTest::newRow("holder killed") << true;
    }

    void endedInstanceFreesTheLock()
    {
        QFETCH(bool, crash);

        QProcess &first = Launch();
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(first).constData());
        const QStringList mains = Windows(MainWindowTitle);
        QCOMPARE(mains.size(), 1);

        if (crash) {
            // On Unix kill() sends SIGKILL, so the program gets no chance to remove its lock. The
            // check on the file makes sure the next start really meets a leftover lock.
            first.kill();
            QVERIFY(first.waitForFinished(10000));
            QVERIFY2(QFile::exists(LockFilePath()), "a killed holder should leave its lock file behind");
        } else {
            QVERIFY(PressKeys(mains.first(), QStringLiteral("alt+F4")));
            QVERIFY2(first.waitForFinished(AppearMs), "closing the window did not end the program");
            QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0, Describe(first).constData());
            QVERIFY2(!QFile::exists(LockFilePath()), "the lock was not given back");
        }
        // Without this wait, the search for the next program's window could find the ended one's.
        QVERIFY(WaitUntil([&] { return Windows(MainWindowTitle).isEmpty(); }, 5000));

        QProcess &next = Launch();
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(next).constData());
        QCOMPARE(WindowPid(Windows(MainWindowTitle).value(0)), next.processId());
        QVERIFY(Windows(WarningTitle).isEmpty());
    }
};

// The test has its own main because the exception cases need TApplication as the application
// object. It is created before the test object and so outlives it; the exit code is the number of
// failed tests, 0 when none failed.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestProcessEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_process_entry.moc"
