// A run cut off for good, as a power cut or a crash cuts it: the built program is killed
// (SIGKILL) in the middle of a run on a real desktop with a recorded PulseAudio null sink.
// The next start must offer to continue; accepting it must go on at the second the run
// had reached, the remaining announcements heard at their own times and the past ones not
// again; a run that ends by itself leaves no offer behind.

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <signal.h>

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
const QList<int> Times{3, 6, 9, 12, 15, 18};
// The offer is the only window titled exactly so; the main window's title says more.
const QString OfferTitle = QStringLiteral("^Voxtide$");

QByteArray List()
{
    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    for (int time : Times)
        list += "1," + QByteArray::number(time) + ",\"" + QByteArray::number(time) + "\",100,0\r\n";
    return list;
}
}  // namespace

class TestLiveContinue : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};

private slots:
    void cleanup() { live.End(); }

    void killedRunIsContinuedWhereItWas()
    {
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing({}));
        QString error;
        QVERIFY2(live.StartDesktop({}, &error), qPrintable(error));
        QVERIFY2(live.StartProgram(List(), TWindowLayout::English(), &error), qPrintable(error));
        TDesktopSession &desktop = live.Desktop();
        TRunningProgram &program = live.Program();
        const QString recordPath = TRunRecord::PathFor(program.Copy().DefaultFile());

        // Killed about 7.5 s into the run.
        QVERIFY(program.Click(TWindowLayout::StartButtonCentre));
        QTest::qWait(7500);
        ::kill(pid_t(program.Process().processId()), SIGKILL);
        QVERIFY(program.Process().waitForFinished(AppearMs));
        TRunRecord record;
        QCOMPARE(record.Read(recordPath).Status, TRunRecord::TReadStatus::Read);
        const int reached = record.ReachedSec;
        QVERIFY2(reached >= 5 && reached <= 9, qPrintable(QString::number(reached)));

        // The next start offers to continue; Enter takes the offer's first answer, the
        // second the run had reached.
        QVERIFY2(program.Start(TWindowLayout::English(), &error), qPrintable(error));
        const QString offer = desktop.WaitForWindow(OfferTitle, AppearMs);
        QVERIFY2(!offer.isEmpty(), qPrintable(program.Output()));
        QVERIFY2(desktop.StartRecording(&error), qPrintable(error));
        QVERIFY(desktop.PressKeys(offer, QStringLiteral("Return")));
        const int lastSec = Times.last();
        QTest::qWait((lastSec - reached + 4) * 1000);
        const std::vector<qint16> recording = desktop.StopRecording();
        QVERIFY2(program.Process().state() == QProcess::Running, qPrintable(program.Output()));

        // Heard: the start cue, each announcement after the second reached at its own
        // time counted from the cue (from 0.15 s before to 0.6 s after it), nothing else
        // between them, and the stop cue of the natural end.
        const int rate = TDesktopSession::RecordRate;
        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, rate);
        const QString heard = TSoundBursts::Describe(bursts, bursts.empty() ? 0 : bursts.front().onsetSec);
        QVERIFY2(bursts.size() >= 2, qPrintable(heard));
        QVERIFY2(TSoundBursts::ToneDirection(recording, rate, bursts.front()) == 1, qPrintable(heard));
        QVERIFY2(TSoundBursts::ToneDirection(recording, rate, bursts.back()) == -1, qPrintable(heard));
        QList<int> expected;
        for (int time : Times) {
            if (time > reached)
                expected << time - reached;
        }
        QCOMPARE(int(bursts.size()), int(expected.size()) + 2);
        for (int i = 0; i < expected.size(); ++i) {
            const double at = bursts[size_t(i) + 1].onsetSec - bursts.front().onsetSec;
            QVERIFY2(at > expected[i] - 0.15 && at < expected[i] + 0.6,
                     qPrintable(QStringLiteral("announcement %1 at %2 s: %3").arg(i).arg(at).arg(heard)));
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
};

QTEST_MAIN(TestLiveContinue)
#include "test_live_continue.moc"
