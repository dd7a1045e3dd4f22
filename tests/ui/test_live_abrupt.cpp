// The built program cut off in the middle of speech, as users do, with its sound going to
// a real sound server (PulseAudio, and PipeWire with its PulseAudio front): Stop again and
// again at random moments, Delete All while it speaks, the window closed while it speaks,
// and the sound server going away and coming back during a run. The program must survive
// every one of them, end with exit code 0, keep its list, and speak again afterwards.

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include "RequireTool.h"
#include "TDesktopSession.h"
#include "TProgramOnDesktop.h"
#include "TRunningProgram.h"
#include "TSoundBursts.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

Q_DECLARE_METATYPE(TDesktopSession::SoundServer)

namespace {
// The offer to continue and the program's questions are the only windows titled exactly so.
const QString OfferTitle = QStringLiteral("^Voxtide$");
constexpr int AppearMs = TRunningProgram::AppearMs;
const QByteArray Header = "\xEF\xBB\xBF"
                          "Enabled,TimeSec,Text,Volume,Rate\r\n";
const QByteArray LongText =
    "Attention please. This is a long announcement that keeps going, so that it can be cut off at "
    "any moment, in the middle of a word or between two sentences, again and again.";
// Two long announcements, the second queued behind the first, and a short one later.
const QByteArray List =
    Header + "1,1,\"" + LongText + "\",100,0\r\n1,2,\"" + LongText + "\",80,3\r\n1,9,\"nine\",100,0\r\n";

}  // namespace

class TestLiveAbrupt : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};
    QString window;

    // A fresh desktop with the sound server, and the program on it with the list.
    bool StartOn(TDesktopSession::SoundServer server, QString *error)
    {
        if (!live.StartDesktop({.sound = server}, error) || !live.StartProgram(List, TWindowLayout::English(), error))
            return false;
        window = live.Program().Window();
        return true;
    }

    // Starts the program again: the same copy, list and all, as the user's next start.
    // A run closed while it went is offered to be continued: "Not now" (Escape), so
    // that Start then starts afresh without asking.
    void StartAgain()
    {
        QString error;
        QVERIFY2(live.Program().Start(TWindowLayout::English(), &error), qPrintable(error));
        window = live.Program().Window();
        const QString offer = live.Desktop().WaitForWindow(OfferTitle, AppearMs);
        QVERIFY2(!offer.isEmpty(), qPrintable(live.Program().Output()));
        QVERIFY(live.Desktop().PressKeys(offer, QStringLiteral("Escape")));
        QVERIFY(TDesktopSession::WaitUntil([&] { return live.Desktop().Windows(OfferTitle).isEmpty(); }, AppearMs));
    }

    bool Click(QPoint at, int button = 1) { return live.Program().Click(at, button); }

    void VerifyAlive(const char *when)
    {
        TRunningProgram &program = live.Program();
        QVERIFY2(program.Process().state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program died %1 (exit %2):\n%3")
                                .arg(QLatin1String(when))
                                .arg(program.Process().exitCode())
                                .arg(program.Output())));
    }

    void CloseAndVerifyExit()
    {
        TRunningProgram &program = live.Program();
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("alt+F4")));
        QVERIFY(program.Process().waitForFinished(AppearMs));
        QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit && program.Process().exitCode() == 0,
                 qPrintable(program.Output()));
        // The list survives: the close wrote it back whole.
        QVERIFY(program.Copy().ReadDefault().contains(LongText));
        QVERIFY(program.Copy().ReadDefault().contains("nine"));
    }

    // Starts a run and checks from a recording that the first announcement is heard
    // about a second after the start cue, then stops the run.
    void VerifySpeechHeard()
    {
        QString error;
        QVERIFY2(live.Desktop().StartRecording(&error), qPrintable(error));
        QElapsedTimer recorded;
        recorded.start();
        // The stop cue of the run cut off just before may still sound: it is over before
        // Start is pressed, and what began before the press is not this run's.
        QTest::qWait(500);
        const double startPressedSec = recorded.elapsed() / 1000.0;
        QVERIFY(Click(TWindowLayout::StartButtonCentre));
        QTest::qWait(3000);
        QVERIFY(Click(TWindowLayout::StopButtonCentre));
        const std::vector<qint16> recording = live.Desktop().StopRecording();
        std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate, 400, 0.1);
        std::erase_if(bursts, [&](const TSoundBurst &b) { return b.onsetSec < startPressedSec - 0.05; });
        QVERIFY2(bursts.size() >= 2, qPrintable(TSoundBursts::Describe(bursts)));
        const double speechAfterCue = bursts[1].onsetSec - bursts[0].onsetSec;
        QVERIFY2(speechAfterCue > 0.8 && speechAfterCue < 1.5, qPrintable(TSoundBursts::Describe(bursts)));
        QVERIFY2(bursts.back().endSec - bursts[1].onsetSec > 1.0, qPrintable(TSoundBursts::Describe(bursts)));
    }

    static void Servers()
    {
        QTest::addColumn<TDesktopSession::SoundServer>("server");
        QTest::newRow("PulseAudio") << TDesktopSession::SoundServer::PulseAudio;
        QTest::newRow("PipeWire") << TDesktopSession::SoundServer::PipeWire;
    }

private slots:
    void cleanup() { live.End(); }

    // Start, then Stop a moment later, again and again: the speech is cut off before it
    // starts, at the start of a sound, in the middle, between the two announcements. Then
    // a run that is heard; then the window is closed while it speaks; then Delete All
    // while it speaks.
    //
    // The Stops fall in each of the moments where a cut-off meets different work: the
    // first text handed to the voice half a second early and waiting for its second
    // (0.9 s), its first samples reaching the stream (just after 1 s), its middle, the
    // second text handed over and queued behind it (2 s), and later; each moment is moved by up to 0.2 s at random, and the next
    // Start follows the Stop after up to 0.3 s, so a Start meets the stopped speech still
    // being torn down. Each moment twice is enough for a fault of the hand-over to show;
    // the stream's own cut-offs, a hundred of them at random moments, are tested without
    // the window in tests/audio/test_pulse_audio_output_live.
    void cutOffAgainAndAgain_data() { Servers(); }

    void cutOffAgainAndAgain()
    {
        QFETCH(TDesktopSession::SoundServer, server);
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing({.sound = server}));
        QString error;
        QVERIFY2(StartOn(server, &error), qPrintable(error));
        QRandomGenerator random(1216);
        // Milliseconds from Start to Stop.
        constexpr int StopsAfterMs[] = {900, 1050, 1600, 2000, 2150, 3100};
        for (int round = 0; round < 2; ++round) {
            for (const int stopAfterMs : StopsAfterMs) {
                QVERIFY(Click(TWindowLayout::StartButtonCentre));
                QTest::qWait(stopAfterMs + int(random.bounded(200)));
                QVERIFY(Click(TWindowLayout::StopButtonCentre));
                QTest::qWait(int(random.bounded(300)));
                VerifyAlive("after Stop");
            }
        }
        VerifySpeechHeard();

        // Closing while speaking, a few times over: exit code 0 and the list kept.
        for (int n = 0; n < 3; ++n) {
            if (n > 0)
                StartAgain();
            QVERIFY(Click(TWindowLayout::StartButtonCentre));
            QTest::qWait(1500 + int(random.bounded(1500)));
            CloseAndVerifyExit();
        }

        // Delete All from the grid's pop-up while it speaks.
        StartAgain();
        QVERIFY(Click(TWindowLayout::StartButtonCentre));
        QTest::qWait(1800);
        QVERIFY(Click(TWindowLayout::GridBlankSpot, 3));
        QTest::qWait(300);
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("a")));
        // During a run Delete All asks first: Yes.
        const QString question = live.Desktop().WaitForWindow(OfferTitle, AppearMs);
        QVERIFY2(!question.isEmpty(), qPrintable(live.Program().Output()));
        QVERIFY(live.Desktop().PressKeys(question, QStringLiteral("alt+y")));
        QTest::qWait(1500);
        VerifyAlive("after Delete All");
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("alt+F4")));
        QVERIFY(live.Program().Process().waitForFinished(AppearMs));
        QCOMPARE(live.Program().Process().exitCode(), 0);
        QVERIFY2(!live.Program().Copy().ReadDefault().contains(LongText), "Delete All did not reach the list");
    }

    // The sound server goes away in the middle of a run and comes back: the run goes on
    // by the clock, and the announcement after the return is heard.
    void soundServerRestartsDuringARun_data() { Servers(); }

    void soundServerRestartsDuringARun()
    {
        QFETCH(TDesktopSession::SoundServer, server);
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing({.sound = server}));
        QString error;
        QVERIFY2(StartOn(server, &error), qPrintable(error));
        QVERIFY2(live.Desktop().StartRecording(&error), qPrintable(error));
        QVERIFY(Click(TWindowLayout::StartButtonCentre));
        QTest::qWait(2000);  // the first announcement is speaking
        const std::vector<TSoundBurst> before =
            TSoundBursts::Find(live.Desktop().StopRecording(), TDesktopSession::RecordRate, 400, 0.1);
        QVERIFY2(before.size() == 2, qPrintable(TSoundBursts::Describe(before)));  // the start cue, the announcement
        live.Desktop().StopAudio();
        QTest::qWait(1000);
        VerifyAlive("after the sound server went away");
        QVERIFY2(live.Desktop().StartAudio(&error, server), qPrintable(error));
        QVERIFY2(live.Desktop().StartRecording(&error), qPrintable(error));
        // "nine" at 9 s, after the two long announcements.
        QTest::qWait(12000);
        const std::vector<qint16> recording = live.Desktop().StopRecording();
        VerifyAlive("after the sound server came back");
        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate, 400, 0.1);
        QVERIFY2(!bursts.empty(), "nothing heard after the sound server came back");
        CloseAndVerifyExit();
    }
};

QTEST_GUILESS_MAIN(TestLiveAbrupt)

#include "test_live_abrupt.moc"
