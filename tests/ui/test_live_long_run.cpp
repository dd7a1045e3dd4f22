// The built program through a long run while a screen-reader-like client reads its window
// over the accessibility bus: one short announcement every 2 s for just over a minute,
// its sound going to a recorded PulseAudio null sink, and a client that asks for the
// texts of the window's labels, the running clock among them, ten times a second. The
// program must stay alive the whole run, be heard on time, announce its clock only on the
// minute, and end with exit code 0 when closed.
//
// Just over a minute is as long as the run needs to be: the clock passes a whole minute,
// which must be announced while the 61 seconds around it are not, and the client's six
// hundred and more reads and the 31 announcements are where a bridge that blocks the
// window, leaks per read or falls behind the clock shows. Which changes of the clock are
// announced, over many minutes and hours, is tested with a clock the test sets in
// tests/ui/test_form_accessibility.

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "RequireTool.h"
#include "TAccessibilityBus.h"
#include "TDesktopSession.h"
#include "TProgramOnDesktop.h"
#include "TRunningProgram.h"
#include "TSoundBursts.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif
#ifndef VOXTIDE_POLL_CLIENT
#error "VOXTIDE_POLL_CLIENT must name the polling client script"
#endif

namespace {
constexpr int AppearMs = TRunningProgram::AppearMs;
constexpr int EverySec = 2;
constexpr int Announcements = 31;  // at 2 s, 4 s, ... 62 s
constexpr int LastSec = EverySec * Announcements;
// python3-gi and the accessibility bindings serve the system's interpreter, not one that
// the PATH may put first.
const QString Python = QStringLiteral("/usr/bin/python3");

QByteArray LongList()
{
    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    for (int n = 1; n <= Announcements; ++n)
        list += "1," + QByteArray::number(n * EverySec) + ",\"" + QByteArray::number(n * EverySec) + "\",100,0\r\n";
    return list;
}

// The clock texts ("m:ss") the client read, in the order it read them; the other labels
// (captions, "(0:00)", "Next 0:02") do not have that form.
// With kind "event": the clock texts the program announced as name changes.
QStringList ClockReads(const QByteArray &clientOutput, const QString &kind = QStringLiteral("labels"))
{
    static const QRegularExpression clock(QStringLiteral("^\\d+:\\d\\d$"));
    QStringList reads;
    for (const QByteArray &line : clientOutput.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.value(0) != kind)
            continue;
        for (const QString &field : fields.mid(1)) {
            if (clock.match(field).hasMatch())
                reads << field;
        }
    }
    return reads;
}

int ClockSeconds(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    return parts.value(0).toInt() * 60 + parts.value(1).toInt();
}
}  // namespace

class TestLiveLongRun : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};
    std::unique_ptr<QProcess> client;
    QByteArray clientOutput;

    QString Failure(const char *what)
    {
        clientOutput += client ? client->readAll() : QByteArray();
        TRunningProgram &program = live.Program();
        return QStringLiteral("%1\nprogram (state %2, exit %3):\n%4\nclient (state %5):\n%6")
            .arg(QLatin1String(what))
            .arg(program.Process().state())
            .arg(program.Process().exitCode())
            .arg(program.Output())
            .arg(client ? client->state() : QProcess::NotRunning)
            .arg(QString::fromUtf8(clientOutput.right(2000)));
    }

private slots:
    void cleanup()
    {
        if (client)
            TDesktopSession::End(*client);
        client.reset();
        live.End();
    }

    // The list plays to its end while the client polls: the client read a clock that ran
    // through the whole run, the program never died, the recording holds the start
    // cue, (nearly) every announcement at its time and the stop cue, and the close ends the
    // program with exit code 0.
    void aLongRunWhileAClientPollsTheWindow()
    {
        const TProgramOnDesktop::TOptions options{.accessibilityBuses = true};
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing(options));
        QString error;
        QVERIFY2(live.StartDesktop(options, &error), qPrintable(error));
        QVERIFY2(QFileInfo(Python).isExecutable(), "python3 is missing: run scripts/install-deps.sh");

        QVERIFY2(live.StartProgram(LongList(), TWindowLayout::English(), &error), qPrintable(error));
        TDesktopSession &desktop = live.Desktop();
        TRunningProgram &program = live.Program();
        const QString window = program.Window();

        // The client finds the program on the accessibility bus and reads the clock at rest.
        client = std::make_unique<QProcess>();
        live.Buses().LaunchClient(*client, Python, {QStringLiteral(VOXTIDE_POLL_CLIENT)});
        const bool found = TDesktopSession::WaitUntil(
            [&] {
                clientOutput += client->readAll();
                return !ClockReads(clientOutput).isEmpty() || client->state() == QProcess::NotRunning;
            },
            AppearMs);
        QVERIFY2(found && client->state() == QProcess::Running,
                 qPrintable(Failure("the client did not read the clock over the accessibility bus")));
        clientOutput.clear();

        QVERIFY2(desktop.StartRecording(&error), qPrintable(error));
        QVERIFY(program.Click(TWindowLayout::StartButtonCentre));
        // The last announcement, then the stop cue a second or so later.
        for (int second = 0; second < LastSec + 5; ++second) {
            QTest::qWait(1000);
            clientOutput += client->readAll();
            QVERIFY2(program.Process().state() == QProcess::Running,
                     qPrintable(Failure(qPrintable(QStringLiteral("the program died %1 s into the run").arg(second)))));
            QVERIFY2(client->state() == QProcess::Running, qPrintable(Failure("the client ended")));
        }
        const std::vector<qint16> recording = desktop.StopRecording();
        clientOutput += client->readAll();

        // The polling was real: many reads, and the clock they saw ran from the start to the end.
        const QStringList reads = ClockReads(clientOutput);
        const std::set<QString> distinct(reads.begin(), reads.end());
        int latest = 0;
        for (const QString &read : reads)
            latest = std::max(latest, ClockSeconds(read));
        qInfo("the client read the clock %lld times: %zu distinct texts, the latest %d s; %lld name-change events, "
              "%lld lost reads",
              qint64(reads.size()), distinct.size(), latest, qint64(clientOutput.count("\nevent\t")),
              qint64(clientOutput.count("\nlost\t")));
        QVERIFY2(reads.size() >= 5 * LastSec, qPrintable(Failure("the client read the clock too seldom")));
        QVERIFY2(int(distinct.size()) >= LastSec * 9 / 10,
                 qPrintable(Failure("the clock the client read did not run")));
        QVERIFY2(latest >= LastSec - 1, qPrintable(Failure("the client did not read the clock to the end of the run")));
        // Readable at every second, yet announced only on the whole minute (and at the
        // run's end), not at every second.
        const QStringList announced = ClockReads(clientOutput, QStringLiteral("event"));
        QVERIFY2(announced.contains(QStringLiteral("1:00")) && announced.size() <= 3,
                 qPrintable(Failure(qPrintable(QStringLiteral("the clock announced %1").arg(announced.join(' '))))));

        // Heard: the rising start cue, an announcement starting about 2 s, 4 s, ... after it
        // (a slot holds one when a sound starts in it), and the falling stop cue at the end.
        const int rate = TDesktopSession::RecordRate;
        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, rate);
        QVERIFY2(bursts.size() >= 2, "the recording is silent");
        const double start = bursts.front().onsetSec;
        const QString heard = TSoundBursts::Describe(bursts, start);
        QVERIFY2(TSoundBursts::ToneDirection(recording, rate, bursts.front()) == 1, qPrintable(heard));
        QVERIFY2(TSoundBursts::ToneDirection(recording, rate, bursts.back()) == -1, qPrintable(heard));
        QVERIFY2(bursts.back().onsetSec - start >= LastSec, qPrintable(heard));
        // The announcement whose time a sound starts at (from 0.15 s before to 0.6 s after
        // it), or 0 for none.
        const auto announcementAt = [&](const TSoundBurst &burst) {
            const double at = burst.onsetSec - start;
            const int n = int(std::lround(at / EverySec));
            return n >= 1 && n <= Announcements && at > n * EverySec - 0.15 && at < n * EverySec + 0.6 ? n : 0;
        };
        std::set<int> onTime;
        int stray = 0;  // sounds between the cues at no announcement's time: speech said twice, or late
        for (auto burst = bursts.begin() + 1; burst != bursts.end() - 1; ++burst) {
            const int n = announcementAt(*burst);
            if (n > 0)
                onTime.insert(n);
            else
                ++stray;
        }
        qInfo("%zu of %d announcements heard on time, %d sounds at other times; %zu sounds in all", onTime.size(),
              Announcements, stray, bursts.size());
        QVERIFY2(int(onTime.size()) >= Announcements * 9 / 10, qPrintable(heard));
        QVERIFY2(stray <= 2, qPrintable(heard));

        // Closed while the client still polls.
        QVERIFY(desktop.PressKeys(window, QStringLiteral("alt+F4")));
        QVERIFY2(program.Process().waitForFinished(AppearMs),
                 qPrintable(Failure("the program did not end after the close")));
        QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit && program.Process().exitCode() == 0,
                 qPrintable(Failure("the close did not end the program cleanly")));
        // A sanitiser that was told to carry on after a report leaves only its words behind.
        const QByteArray output = program.Process().readAll();
        QVERIFY2(!output.contains("Sanitizer") && !output.contains("runtime error:"), output.right(4000).constData());
    }
};

QTEST_GUILESS_MAIN(TestLiveLongRun)

#include "test_live_long_run.moc"
