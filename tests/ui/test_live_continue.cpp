// An exam day on a real desktop with a recorded PulseAudio null sink, the built program
// driven from the keyboard as a proctor drives it:
// - a list edited, a run started and the program killed (SIGKILL, as a crash or a power
//   cut) at a random moment while an announcement is being said; the next start offers
//   to continue and Enter takes the time that has passed: the announcement cut off is
//   said again, and every later one, the edit included, is heard once within 0.5 s of
//   its time counted from the original start; a run that ends by itself leaves no offer;
// - time added during a run (Ctrl+T): the later announcements come that much later.

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <signal.h>

#include <algorithm>

#include "RequireTool.h"
#include "TDesktopSession.h"
#include "TProgramOnDesktop.h"
#include "TRunningProgram.h"
#include "TSoundBursts.h"
#include "TWindowLayout.h"
#include "files/TRunRecord.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

namespace {
constexpr int AppearMs = TRunningProgram::AppearMs;
// The offer is the only window titled exactly so; the main window's title says more.
const QString OfferTitle = QStringLiteral("^Voxtide$");
// Said for about four seconds, with no pause long enough to split it.
const QByteArray LongText = "Please put your pens down now and close your answer booklets quietly";

QByteArray List(const QList<QPair<int, QByteArray>> &events)
{
    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    for (const auto &[time, text] : events)
        list += "1," + QByteArray::number(time) + ",\"" + text + "\",100,0\r\n";
    return list;
}

// The start cue lasts 0.37 s. The text said again right after it may follow within the
// finder's bridge, so the two come out as one sound: split them where the cue ends.
std::vector<TSoundBurst> SplitStartCue(const std::vector<qint16> &recording, int rate, std::vector<TSoundBurst> bursts)
{
    constexpr double CueSec = 0.374;
    if (bursts.empty() || bursts.front().LengthSec() < CueSec + 1.0)
        return bursts;
    const TSoundBurst merged = bursts.front();
    const auto from = recording.begin() + qsizetype(merged.onsetSec * rate);
    const auto to = recording.begin() + std::min(qsizetype(recording.size()), qsizetype(merged.endSec * rate) + 1);
    const std::vector<TSoundBurst> parts = TSoundBursts::Find(std::vector<qint16>(from, to), rate, 400, 0.02);
    double cueEnd = merged.onsetSec + CueSec;
    double textOnset = cueEnd;
    if (parts.size() >= 2 && parts.front().LengthSec() < CueSec + 0.1) {
        cueEnd = merged.onsetSec + parts[0].endSec;
        textOnset = merged.onsetSec + parts[1].onsetSec;
    }
    bursts.front().endSec = cueEnd;
    bursts.insert(bursts.begin() + 1, TSoundBurst{textOnset, merged.endSec});
    return bursts;
}

// What the recording holds, for failure messages.
QString Heard(const std::vector<TSoundBurst> &bursts)
{
    return TSoundBursts::Describe(bursts, 0);
}
}  // namespace

class TestLiveContinue : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};

private slots:
    void cleanup() { live.End(); }

    void killedRunIsContinuedOnItsOwnTime()
    {
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing({}));
        QString error;
        QVERIFY2(live.StartDesktop({}, &error), qPrintable(error));
        QVERIFY2(live.StartProgram(List({{4, LongText}, {15, "fifteen"}}), TWindowLayout::English(), &error),
                 qPrintable(error));
        TDesktopSession &desktop = live.Desktop();
        TRunningProgram &program = live.Program();
        const QString recordPath = TRunRecord::PathFor(program.Copy().DefaultFile());

        // An event added from the keyboard just before the run: time, text, Enter.
        QVERIFY(desktop.PressKeys(program.Window(), QStringLiteral("alt+t ctrl+a 0 colon 2 1 alt+x ctrl+a t w "
                                                                   "e n t y space o n e Return")));
        // Killed while the long text is being said, at a moment the test does not choose.
        QVERIFY(program.Click(TWindowLayout::StartButtonCentre));
        QTest::qWait(4600 + QRandomGenerator::global()->bounded(1000));
        ::kill(pid_t(program.Process().processId()), SIGKILL);
        QVERIFY(program.Process().waitForFinished(AppearMs));
        TRunRecord record;
        QCOMPARE(record.Read(recordPath).Status, TRunRecord::TReadStatus::Read);
        QVERIFY2(record.ReachedSec >= 4 && record.ReachedSec <= 6, qPrintable(QString::number(record.ReachedSec)));
        QCOMPARE(record.SpeakingSec, std::optional<qint32>(4));
        const QDateTime zero = record.ZeroUtc;

        // A wait, then the next start offers to continue; Enter takes the time passed.
        QTest::qWait(1500);
        QVERIFY2(desktop.StartRecording(&error), qPrintable(error));
        const QDateTime recordingStart = QDateTime::currentDateTimeUtc();
        QVERIFY2(program.Start(TWindowLayout::English(), &error), qPrintable(error));
        const QString offer = desktop.WaitForWindow(OfferTitle, AppearMs);
        QVERIFY2(!offer.isEmpty(), qPrintable(program.Output()));
        QVERIFY(desktop.PressKeys(offer, QStringLiteral("Return")));
        const qint64 untilEndMs = QDateTime::currentDateTimeUtc().msecsTo(zero.addSecs(21 + 5));
        QVERIFY2(untilEndMs > 5000, "the program took too long to come back");
        QTest::qWait(int(untilEndMs));
        const std::vector<qint16> recording = desktop.StopRecording();
        QVERIFY2(program.Process().state() == QProcess::Running, qPrintable(program.Output()));

        // Heard: the start cue, the text cut off said again at once, fifteen and the added
        // twenty-one each at its own time from the original start, and the stop cue.
        const int rate = TDesktopSession::RecordRate;
        const std::vector<TSoundBurst> bursts = SplitStartCue(recording, rate, TSoundBursts::Find(recording, rate));
        QVERIFY2(bursts.size() == 5, qPrintable(Heard(bursts)));
        QVERIFY2(TSoundBursts::ToneDirection(recording, rate, bursts.front()) == 1, qPrintable(Heard(bursts)));
        QVERIFY2(TSoundBursts::ToneDirection(recording, rate, bursts.back()) == -1, qPrintable(Heard(bursts)));
        QVERIFY2(bursts[1].onsetSec - bursts[0].onsetSec < 1.6, qPrintable(Heard(bursts)));
        QVERIFY2(bursts[1].LengthSec() > 2.0, qPrintable(Heard(bursts)));
        const double zeroInRecording = recordingStart.msecsTo(zero) / 1000.0;
        const int due[] = {15, 21};
        for (int i = 0; i < 2; ++i) {
            const double late = bursts[size_t(i) + 2].onsetSec - (zeroInRecording + due[i]);
            QVERIFY2(late > -0.5 && late < 0.5, qPrintable(QStringLiteral("the announcement at %1 s came %2 s off: %3")
                                                               .arg(due[i])
                                                               .arg(late)
                                                               .arg(Heard(bursts))));
        }

        // The run ended by itself: its record is gone, and the next start offers nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(recordPath), 5000);
        QVERIFY2(program.Start(TWindowLayout::English(), &error), qPrintable(error));
        QTest::qWait(2000);
        QVERIFY(desktop.Windows(OfferTitle).isEmpty());
        QVERIFY(desktop.PressKeys(program.Window(), QStringLiteral("alt+F4")));
        QVERIFY(program.Process().waitForFinished(AppearMs));
        QCOMPARE(program.Process().exitCode(), 0);
    }

    // Twelve seconds are added, not a minute: the shift is heard as well, and the way the
    // dialog's minutes and seconds make up the change is tested in
    // tests/ui/test_form_continue with a clock the test sets.
    void timeAddedDuringARun()
    {
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing({}));
        QString error;
        QVERIFY2(live.StartDesktop({}, &error), qPrintable(error));
        QVERIFY2(live.StartProgram(List({{2, "two"}, {6, "six"}, {8, "eight"}}), TWindowLayout::English(), &error),
                 qPrintable(error));
        TDesktopSession &desktop = live.Desktop();
        TRunningProgram &program = live.Program();
        QVERIFY2(desktop.StartRecording(&error), qPrintable(error));
        QVERIFY(program.Click(TWindowLayout::StartButtonCentre));
        QElapsedTimer run;
        run.start();
        QTest::qWait(3500);
        // Ctrl+T, no minutes, twelve seconds, Enter.
        QVERIFY(desktop.PressKeys(program.Window(), QStringLiteral("ctrl+t")));
        const QString dialog = desktop.WaitForWindow(QStringLiteral("^Add time to the run$"), AppearMs);
        QVERIFY2(!dialog.isEmpty(), qPrintable(program.Output()));
        QVERIFY(desktop.PressKeys(dialog, QStringLiteral("ctrl+a 0 Tab ctrl+a 1 2 Return")));
        // Eight, now at 20 s, and the stop cue after it.
        QTest::qWait(int(std::max<qint64>(0, 23'000 - run.elapsed())));
        const std::vector<qint16> recording = desktop.StopRecording();

        // The start cue, two at 2 s, then six and eight twelve seconds later than listed.
        const int rate = TDesktopSession::RecordRate;
        const std::vector<TSoundBurst> bursts = SplitStartCue(recording, rate, TSoundBursts::Find(recording, rate));
        QVERIFY2(bursts.size() == 5, qPrintable(Heard(bursts)));
        const double start = bursts.front().onsetSec;
        const double expected[] = {2, 18, 20};
        for (int i = 0; i < 3; ++i) {
            const double at = bursts[size_t(i) + 1].onsetSec - start;
            QVERIFY2(at > expected[i] - 0.15 && at < expected[i] + 0.6,
                     qPrintable(QStringLiteral("announcement %1 at %2 s: %3").arg(i).arg(at).arg(Heard(bursts))));
        }
        QVERIFY2(TSoundBursts::ToneDirection(recording, rate, bursts.back()) == -1, qPrintable(Heard(bursts)));
    }
};

QTEST_MAIN(TestLiveContinue)
#include "test_live_continue.moc"
