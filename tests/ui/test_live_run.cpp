// The built program run as a user runs it: on a private X display with a window manager,
// its sound going to a PulseAudio null sink whose monitor is recorded. A list is played
// and heard, and the Language menu switches the captions of the live window.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "RequireTool.h"
#include "TDesktopSession.h"
#include "TProcessMemory.h"
#include "TProgramOnDesktop.h"
#include "TRunningProgram.h"
#include "TSinkRecorder.h"
#include "TSoundBursts.h"
#include "TWindowLayout.h"

#ifndef VOXTIDE_PROGRAM
#error "VOXTIDE_PROGRAM must name the built program"
#endif

namespace {
const QString MainWindowTitle = TWindowLayout::TitlePattern();
constexpr int AppearMs = TRunningProgram::AppearMs;
constexpr int ClientHeight = TWindowLayout::ClientHeight;
constexpr QPoint StartButtonCentre = TWindowLayout::StartButtonCentre;
constexpr QRect PlaybackGroup = TWindowLayout::PlaybackGroup;

const QByteArray Header = "\xEF\xBB\xBF"
                          "Enabled,TimeSec,Text,Volume,Rate\r\n";

// An exam instruction of 300 characters: twelve sentences, some of them long.
const QString LongInstruction =
    QStringLiteral("これから期末試験を始めます。机の上には筆記用具と受験票だけを置き、それ以外の物はすべてかばんの中に"
                   "しまってください。"
                   "携帯電話やスマートウォッチなどの電子機器は、必ず電源を切ってからかばんに入れてください。"
                   "問題用紙と解答用紙が配られても、合図があるまでは開かないでください。"
                   "解答用紙には、まず受験番号と氏名をはっきりと記入してください。"
                   "試験時間は六十分です。開始から三十分が過ぎるまでは退室できません。"
                   "気分が悪くなった場合や、トイレに行きたい場合は、静かに手を挙げて監督者に知らせてください。"
                   "不正行為が認められた場合は、その時点で試験を終了し、すべての科目を無効とします。"
                   "終了の合図があったら、直ちに筆記用具を置き、解答用紙を裏返してください。"
                   "それでは、始めてください。");

// The span of speech open_jtalk makes for a text on its own, in seconds: from its first
// to its last sample above the level the recordings count as sound.
double OpenJTalkAloneSec(const QString &text)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("alone.wav"));
    QProcess jtalk;
    jtalk.start(QStringLiteral("open_jtalk"),
                {QStringLiteral("-x"), QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic"), QStringLiteral("-m"),
                 QStringLiteral("/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice"),
                 QStringLiteral("-ow"), wave});
    jtalk.write(text.toUtf8() + '\n');
    jtalk.closeWriteChannel();
    if (!jtalk.waitForFinished(120000))
        return -1;
    QFile file(wave);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44)
        return -1;
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData() + 44);
    const qsizetype count = (bytes.size() - 44) / 2;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) > 400) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? -1 : double(last - first) / 48000.0;
}
}  // namespace

class TestLiveRun : public QObject
{
    Q_OBJECT

    TProgramOnDesktop live{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};
    QString startError;  // why the latest StartProgram found no window

    // Starts a fresh copy (in English unless told otherwise) with the default file and
    // returns its main window, settled; empty when it did not come.
    QString StartProgram(const QByteArray &defaultFile, const QProcessEnvironment &language = TWindowLayout::English())
    {
        return live.StartProgram(defaultFile, language, &startError) ? live.Program().Window() : QString();
    }

    // Starts a list, presses Start and returns what was recorded over the following
    // seconds, as bursts with their onsets counted from the start cue's.
    std::vector<TSoundBurst> PlayAndHear(int seconds, QString *heard)
    {
        QString error;
        if (!live.Desktop().StartRecording(&error))
            return {};
        QTest::qWait(300);
        live.Program().Click(StartButtonCentre);
        QTest::qWait(seconds * 1000);
        const std::vector<qint16> recording = live.Desktop().StopRecording();
        std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate);
        const double origin = bursts.empty() ? 0 : bursts.front().onsetSec;
        for (TSoundBurst &burst : bursts) {
            burst.onsetSec -= origin;
            burst.endSec -= origin;
        }
        *heard = TSoundBursts::Describe(bursts);
        qInfo("heard: %s", qPrintable(*heard));
        return bursts;
    }

    // Closes the window as the user does; true when the program then ended with code 0.
    bool CloseProgram(const QString &window)
    {
        QProcess &process = live.Program().Process();
        return live.Desktop().PressKeys(window, QStringLiteral("alt+F4")) && process.waitForFinished(AppearMs)
               && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        VOXTIDE_REQUIRE_TOOL(TProgramOnDesktop::Missing({}));
        QString error;
        QVERIFY2(live.StartDesktop({}, &error), qPrintable(error));
    }

    void cleanup() { live.EndProgram(); }

    // The recorder's latency is asked of the sink as well: at 20 ms it pins the null sink
    // low; at 2 s it leaves the sink's latency to the program's own streams, as on a
    // desktop where nothing else plays or records.
    void aPlayedListIsHeardOnTime_data()
    {
        QTest::addColumn<int>("recorderLatencyMs");
        QTest::newRow("sink pinned low by the recorder") << TSinkRecorder::PinnedLatencyMs;
        QTest::newRow("sink latency left to the program") << TSinkRecorder::UnpinnedLatencyMs;
    }

    // Events at 1 s and 3 s, Start pressed: the recording holds the rising start cue, the
    // two announcements about 1 s and 3 s after it, and the falling stop cue once the
    // last announcement has ended and at least a second after its event.
    void aPlayedListIsHeardOnTime()
    {
        QFETCH(int, recorderLatencyMs);
        const QString window = StartProgram(Header + "1,1,\"one\",100,0\r\n1,3,\"three\",100,0\r\n");
        QVERIFY2(!window.isEmpty(), qPrintable(startError));
        QString error;
        QVERIFY2(live.Desktop().StartRecording(&error, recorderLatencyMs), qPrintable(error));
        QTest::qWait(300);
        QVERIFY(live.Program().Click(StartButtonCentre));
        // parec hands over what it records once a latency's worth has come: the last of it
        // is lost when it is stopped.
        QTest::qWait(7000 + recorderLatencyMs);
        const std::vector<qint16> recording = live.Desktop().StopRecording();
        const int rate = TDesktopSession::RecordRate;

        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, rate);
        QString heard;
        for (const TSoundBurst &burst : bursts)
            heard += QStringLiteral("[%1 s .. %2 s, direction %3] ")
                         .arg(burst.onsetSec, 0, 'f', 3)
                         .arg(burst.endSec, 0, 'f', 3)
                         .arg(TSoundBursts::ToneDirection(recording, rate, burst));
        qInfo("recorded %.2f s: %s", double(recording.size()) / rate, qPrintable(heard));
        QVERIFY2(bursts.size() == 4,
                 qPrintable(QStringLiteral("expected cue, two announcements, cue; heard ") + heard));

        const TSoundBurst &startCue = bursts[0];
        const TSoundBurst &first = bursts[1];
        const TSoundBurst &second = bursts[2];
        const TSoundBurst &stopCue = bursts[3];
        const double firstAfter = first.onsetSec - startCue.onsetSec;
        const double secondAfter = second.onsetSec - startCue.onsetSec;
        const double stopAfter = stopCue.onsetSec - startCue.onsetSec;
        qInfo("onsets after the start cue: first announcement %.3f s, second %.3f s, stop cue %.3f s "
              "(second announcement ended at %.3f s)",
              firstAfter, secondAfter, stopAfter, second.endSec - startCue.onsetSec);

        QCOMPARE(TSoundBursts::ToneDirection(recording, rate, startCue), 1);
        QCOMPARE(TSoundBursts::ToneDirection(recording, rate, stopCue), -1);
        QVERIFY2(firstAfter > 0.85 && firstAfter < 1.15, qPrintable(heard));  // on time, not just about
        QVERIFY2(secondAfter > 2.85 && secondAfter < 3.15, qPrintable(heard));
        QVERIFY2(std::abs((secondAfter - firstAfter) - 2.0) < 0.1, qPrintable(heard));
        QVERIFY2(stopCue.onsetSec > second.endSec, qPrintable(heard));
        QVERIFY2(stopAfter >= 4.0 - 0.05, qPrintable(heard));

        QVERIFY(CloseProgram(window));
    }

    // On a Japanese desktop the default voice reads kanji: "残り五分です。" (ノコリゴフンデス)
    // is heard for about the second its reading takes, where letter names would take
    // several, and it starts at its time.
    void japaneseIsReadNotSpelt()
    {
        const QString window = StartProgram(Header + "1,1,\"残り五分です。\",100,0\r\n", TWindowLayout::Japanese());
        QVERIFY2(!window.isEmpty(), qPrintable(startError));
        QString error;
        QVERIFY2(live.Desktop().StartRecording(&error), qPrintable(error));
        QTest::qWait(300);
        QVERIFY(live.Program().Click(StartButtonCentre));
        QTest::qWait(5000);
        const std::vector<qint16> recording = live.Desktop().StopRecording();
        const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate);
        const QString heard = TSoundBursts::Describe(bursts);
        qInfo("heard: %s", qPrintable(heard));
        QVERIFY2(bursts.size() == 3, qPrintable(heard));  // start cue, the announcement, stop cue
        const double onset = bursts[1].onsetSec - bursts[0].onsetSec;
        QVERIFY2(onset > 0.85 && onset < 1.15, qPrintable(heard));
        QVERIFY2(bursts[1].LengthSec() > 0.6 && bursts[1].LengthSec() < 1.8, qPrintable(heard));
        QVERIFY(CloseProgram(window));
    }

    // alt+L J switches the live window to Japanese, alt+L E back to English: the menu bar
    // and the playback captions change, then come back pixel for pixel.
    void theLanguageMenuSwitchesTheLiveWindow()
    {
        const QString window = StartProgram(Header);
        QVERIFY2(!window.isEmpty(), qPrintable(startError));
        const QImage english = live.Program().SettledGrab();
        QVERIFY(!english.isNull());
        const int menuBar = english.height() - ClientHeight;
        const QRect menuStrip(0, 0, english.width(), menuBar);
        const QRect playback = PlaybackGroup.translated(0, menuBar);

        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("alt+l j")));
        const QImage japanese = live.Program().SettledGrab();
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("alt+l e")));
        const QImage back = live.Program().SettledGrab();
        QVERIFY(!japanese.isNull() && !back.isNull());

        for (const QRect &area : {menuStrip, playback}) {
            QVERIFY2(english.copy(area) != japanese.copy(area), "the captions did not change to Japanese");
            QVERIFY2(english.copy(area) == back.copy(area), "the English captions did not come back");
        }
        QCOMPARE(live.Desktop().Windows(MainWindowTitle), QStringList{window});
        QVERIFY(CloseProgram(window));
    }

    // A 300-character instruction with Open JTalk is heard whole: from its first sound to
    // its last as long as open_jtalk makes it alone (within 10%), starting on its second.
    void aLongJapaneseInstructionIsHeardWhole()
    {
        VOXTIDE_REQUIRE_TOOL(TDesktopSession::Missing({QStringLiteral("open_jtalk")}));
        const double alone = OpenJTalkAloneSec(LongInstruction);
        QVERIFY(alone > 20);
        const QString window =
            StartProgram(Header + "1,1,\"" + LongInstruction.toUtf8() + "\",100,0\r\n", TWindowLayout::Japanese());
        QVERIFY2(!window.isEmpty(), qPrintable(startError));
        QString heard;
        const std::vector<TSoundBurst> bursts = PlayAndHear(int(alone) + 8, &heard);
        QVERIFY2(bursts.size() >= 3, qPrintable(heard));  // the cue, the instruction, the stop cue
        const double onset = bursts[1].onsetSec;
        const double end = bursts[bursts.size() - 2].endSec;
        qInfo("instruction heard over %.2f s, open_jtalk alone %.2f s", end - onset, alone);
        QVERIFY2(onset > 0.85 && onset < 1.15, qPrintable(heard));
        QVERIFY2(std::abs((end - onset) / alone - 1.0) < 0.10, qPrintable(heard));
        QVERIFY(CloseProgram(window));
    }

    // On an English desktop, where the chosen voice is English, a Japanese row is read by
    // the Japanese voice: heard for as long as its reading takes, on time. An event at
    // 0 s is heard at the first tick.
    void aJapaneseRowOnAnEnglishDesktopIsHeard()
    {
        const QString window =
            StartProgram(Header + "1,0,\"残り五分です。\",100,0\r\n1,3,\"One more minute.\",100,0\r\n");
        QVERIFY2(!window.isEmpty(), qPrintable(startError));
        QString heard;
        const std::vector<TSoundBurst> bursts = PlayAndHear(6, &heard);
        QVERIFY2(bursts.size() >= 3, qPrintable(heard));  // cue, Japanese, English (the stop cue may join it)
        QVERIFY2(bursts[1].onsetSec > 0.85 && bursts[1].onsetSec < 1.15, qPrintable(heard));
        QVERIFY2(bursts[1].LengthSec() > 0.6 && bursts[1].LengthSec() < 1.8, qPrintable(heard));
        QVERIFY2(bursts[2].onsetSec > 2.85 && bursts[2].onsetSec < 3.15, qPrintable(heard));
        QVERIFY(CloseProgram(window));
    }

    // Closing the window while Flite renders a 100,000-character text ends the process
    // at once, memory stays bounded meanwhile, and the next start is not refused.
    void closingWhileAHugeTextRendersEndsAtOnce()
    {
        const QByteArray huge = QByteArray("word ").repeated(20000);
        const QString window = StartProgram(Header + "1,1,\"" + huge + "\",100,0\r\n");
        QVERIFY2(!window.isEmpty(), qPrintable(startError));
        QString heard;
        const std::vector<TSoundBurst> bursts = PlayAndHear(4, &heard);
        QVERIFY2(bursts.size() >= 2 && bursts[1].onsetSec < 1.15, qPrintable(heard));
        const double peak = TProcessMemory::PeakMb(live.Program().Process().processId());
        qInfo("peak memory while speaking: %.0f MB", peak);
        QVERIFY2(peak > 0 && peak < 600,
                 qPrintable(QString::number(peak)));  // sanitised build: about twice a release's
        QElapsedTimer closing;
        closing.start();
        QVERIFY(live.Desktop().PressKeys(window, QStringLiteral("alt+F4")));
        QVERIFY(live.Program().Process().waitForFinished(AppearMs));
        qInfo("the process ended %lld ms after the close", closing.elapsed());
        QCOMPARE(live.Program().Process().exitCode(), 0);
        QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));

        QVERIFY2(live.Program().Start(TWindowLayout::English(), &startError), qPrintable(startError));
        QVERIFY(CloseProgram(live.Program().Window()));
    }
};

QTEST_GUILESS_MAIN(TestLiveRun)

#include "test_live_run.moc"
