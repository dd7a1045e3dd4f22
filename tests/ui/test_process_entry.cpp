// The process entry: one running copy per user, the warning for a second start, and the
// error box for an exception thrown by an event handler.
//
// The single-instance cases run the real program (VOXTIDE_PROGRAM) under a private Xvfb
// with openbox, and find its windows from outside with xdotool, by exact title.

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/prctl.h>

#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TApplication.h"
#include "TSingleInstance.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

namespace
{
// xdotool matches titles as case-insensitive extended regular expressions.
const QString MainWindowTitle = QStringLiteral("^Voxtide ver 1\\.1\\.0$");
const QString WarningTitle = QStringLiteral("^Single Instance Warning$");

constexpr int AppearMs = 30000;  // generous: the sanitised program under a loaded ctest -j
constexpr int ToolMs = 10000;
constexpr int SettleMs = 1000;   // long enough for a wrong second window to show up

// A child that outlives the test by accident (a crash, an abort) is killed with it.
void DiesWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Stops a child for good: politely, then by force.
void EndProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}
}  // namespace

// The program copied into a folder of its own, as an installation would hold it.
struct InstalledCopy
{
    QTemporaryDir dir;
    QString program;

    explicit InstalledCopy(bool withLanguages)
    {
        program = dir.filePath(QStringLiteral("voxtide"));
        QFile::copy(QStringLiteral(VOXTIDE_PROGRAM), program);
        if (withLanguages) {
            QDir().mkpath(dir.filePath(QStringLiteral("lang")));
            for (const char *name : {"lang_ja.lng", "lang_en.lng"})
                QFile::copy(QStringLiteral(VOXTIDE_LANG_DIR "/") + QLatin1String(name),
                            dir.filePath(QStringLiteral("lang/") + QLatin1String(name)));
        }
    }
    QString DefaultFile() const { return dir.filePath(QStringLiteral("Voxtide_default.csv")); }
    void WriteDefault(const QByteArray &bytes) const
    {
        QFile file(DefaultFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QByteArray ReadDefault() const
    {
        QFile file(DefaultFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};


class TestProcessEntry : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir runtimeDir;  // private XDG_RUNTIME_DIR: no real user's lock interferes
    QTemporaryDir configDir;   // openbox reads its stock configuration only
    QProcess xserver;
    QProcess windowManager;
    QString display;
    std::vector<std::unique_ptr<QProcess>> programs;

    QString LockFilePath() const { return runtimeDir.filePath(QString::fromLatin1(TSingleInstance::LockFileName)); }

    QProcessEnvironment DisplayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // This machine has no session bus: without one, Qt's accessibility bridge can
        // block start-up waiting for a bus that never answers.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs an X tool on the test display; false when it failed or hung.
    bool Tool(const QString &program, const QStringList &args, QString *output = nullptr) const
    {
        QProcess tool;
        DiesWithTest(tool);
        tool.setProcessEnvironment(DisplayEnvironment());
        tool.start(program, args);
        if (!tool.waitForFinished(ToolMs)) {
            EndProcess(tool);
            return false;
        }
        if (output)
            *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // The shown (viewable) windows whose title matches exactly.
    QStringList Windows(const QString &titlePattern) const
    {
        QString found;
        Tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", titlePattern}, &found);
        return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    qint64 WindowPid(const QString &window) const
    {
        QString pid;
        Tool(QStringLiteral("xdotool"), {"getwindowpid", window}, &pid);
        return pid.trimmed().toLongLong();
    }

    // Focuses a window through the window manager, then types keys into it.
    bool PressKeys(const QString &window, const QString &keys) const
    {
        return Tool(QStringLiteral("xdotool"), {"windowactivate", "--sync", window, "key", "--clearmodifiers", keys});
    }

    QProcess &Launch(const QString &program = QStringLiteral(VOXTIDE_PROGRAM),
                     const QProcessEnvironment &extra = QProcessEnvironment())
    {
        auto process = std::make_unique<QProcess>();
        DiesWithTest(*process);
        QProcessEnvironment env = DisplayEnvironment();
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setProgram(program);
        programs.push_back(std::move(process));
        programs.back()->start();
        return *programs.back();
    }

    bool WaitForWindow(const QString &titlePattern) const
    {
        return WaitUntil([&] { return !Windows(titlePattern).isEmpty(); }, AppearMs);
    }

    // How a program ended, for a failure message; cleanup() prints its output.
    static QByteArray Describe(const QProcess &process)
    {
        return "state " + QByteArray::number(process.state()) + ", exit status " + QByteArray::number(process.exitStatus()) + ", code "
               + QByteArray::number(process.exitCode());
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps.sh").arg(tool)));
        QVERIFY(runtimeDir.isValid() && configDir.isValid());
        QVERIFY(QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // Xvfb picks a free display itself and writes its number to our pipe.
        DiesWithTest(xserver);
        xserver.setStandardErrorFile(QProcess::nullDevice());
        xserver.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QVERIFY2(xserver.waitForStarted(), "Xvfb did not start");
        QByteArray number;
        QDeadlineTimer deadline(15000);
        while (!number.contains('\n') && !deadline.hasExpired() && xserver.state() == QProcess::Running) {
            xserver.waitForReadyRead(200);
            number += xserver.readAllStandardOutput();
        }
        QVERIFY2(number.contains('\n'), "Xvfb reported no display number");
        display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

        DiesWithTest(windowManager);
        windowManager.setProcessEnvironment(DisplayEnvironment());
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(QStringLiteral("openbox"), QStringList());
        QVERIFY2(windowManager.waitForStarted(), "openbox did not start");
        QVERIFY2(WaitUntil(
                     [&] {
                         QString check;
                         Tool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, &check);
                         return check.contains(QLatin1String("window id"));
                     },
                     15000),
                 "openbox did not take over the display");
    }

    void cleanupTestCase()
    {
        EndProcess(windowManager);
        EndProcess(xserver);
    }

    void cleanup()
    {
        for (auto &program : programs) {
            EndProcess(*program);
            if (QTest::currentTestFailed())
                qWarning("program %s, output:\n%s", Describe(*program).constData(),
                         program->readAll().right(4000).constData());
        }
        programs.clear();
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

        QString shownText = QStringLiteral("(no box)");
        int shownIcon = -1;
        bool hadOwner = true;
        QTimer closer;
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
        QTimer::singleShot(0, this, [standard] {
            if (standard)
                throw std::runtime_error("disk on fire");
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
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(first).constData());
        QVERIFY(QFile::exists(LockFilePath()));

        QProcess &second = Launch();
        QVERIFY2(WaitForWindow(WarningTitle), Describe(second).constData());
        const QStringList boxes = Windows(WarningTitle);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(WindowPid(boxes.first()), second.processId());
        QTest::qWait(SettleMs);
        const QStringList mains = Windows(MainWindowTitle);
        QCOMPARE(mains.size(), 1);
        QCOMPARE(WindowPid(mains.first()), first.processId());

        QVERIFY(PressKeys(boxes.first(), QStringLiteral("Return")));
        QVERIFY2(second.waitForFinished(AppearMs), "the second start did not end after OK");
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, Describe(second).constData());

        QCOMPARE(first.state(), QProcess::Running);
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
        copy.WriteDefault("header\n1,10,\"say \"\"hi\"\", now\",80,-2\r\n\n0, 5,\"\xE4\xBA\x94\",250,-30\r1,7,short\n");
        QProcess &program = Launch(copy.program);
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(program).constData());
        QVERIFY(PressKeys(Windows(MainWindowTitle).value(0), QStringLiteral("alt+F4")));
        QVERIFY2(program.waitForFinished(AppearMs), "closing the window did not end the program");
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(copy.ReadDefault(), QByteArray("\xEF\xBB\xBF" "Enabled,TimeSec,Text,Volume,Rate\r\n"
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
        copy.WriteDefault("kept as it is");
        QTemporaryDir emptyData;
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        if (!speechData)
            extra.insert(QStringLiteral("ESPEAK_DATA_PATH"), emptyData.path());
        QProcess &program = Launch(copy.program, extra);
        QVERIFY2(WaitForWindow(QStringLiteral("^Fatal Error$")), Describe(program).constData());
        QVERIFY(PressKeys(Windows(QStringLiteral("^Fatal Error$")).value(0), QStringLiteral("Return")));
        QVERIFY2(program.waitForFinished(AppearMs), "the program did not end after the error box");
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, Describe(program).constData());
        QCOMPARE(copy.ReadDefault(), QByteArray("kept as it is"));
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
            first.kill();
            QVERIFY(first.waitForFinished(10000));
            QVERIFY2(QFile::exists(LockFilePath()), "a killed holder should leave its lock file behind");
        } else {
            QVERIFY(PressKeys(mains.first(), QStringLiteral("alt+F4")));
            QVERIFY2(first.waitForFinished(AppearMs), "closing the window did not end the program");
            QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0, Describe(first).constData());
            QVERIFY2(!QFile::exists(LockFilePath()), "the lock was not given back");
        }
        QVERIFY(WaitUntil([&] { return Windows(MainWindowTitle).isEmpty(); }, 5000));

        QProcess &next = Launch();
        QVERIFY2(WaitForWindow(MainWindowTitle), Describe(next).constData());
        QCOMPARE(WindowPid(Windows(MainWindowTitle).value(0)), next.processId());
        QVERIFY(Windows(WarningTitle).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestProcessEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_process_entry.moc"
