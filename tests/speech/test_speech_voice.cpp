// The speaking voice over synthesiser families, with stand-in synthesisers that take
// their time and say what they rendered: rendering ahead, its memory bound and what
// invalidates it, queue order and purge with audio from memory, a failing synthesis,
// and switching between families.

#include <QtTest>

#include <mutex>
#include <thread>

#include "PlayedSamples.h"
#include "TSilentAudioOutput.h"
#include "TSpeechVoice.h"

namespace {

constexpr int Rate = 16000;

// Renders every text as a fifth of a second of low noise, as real synthesisers begin,
// then a tone of 50 ms per character, after a fixed delay, with an amplitude that tells
// the family apart. A text containing "fail" fails.
class TStandIn final : public ISynthesizer
{
public:
    struct TLog
    {
        std::mutex Mutex;
        QStringList Rendered;  // "voice:text"
    };
    TStandIn(TLog &log, int delayMs, qint16 level) : log(log), delayMs(delayMs), level(level) {}

    bool CanSpeak(const QString &voice) override { return voice.startsWith(QLatin1String("good")); }

    bool Render(const TRequest &request, ISampleSink &sink) override
    {
        {
            std::lock_guard lock(log.Mutex);
            log.Rendered << request.Voice + u':' + request.Text;
        }
        for (int waited = 0; waited < delayMs; waited += 5) {
            if (sink.Cancelled())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (request.Text.contains(QLatin1String("fail")))
            return false;
        if (!sink.Begin(Rate))
            return true;
        std::vector<qint16> quiet(size_t(Rate / 5));
        for (size_t i = 0; i < quiet.size(); ++i)
            quiet[i] = qint16(i % 2 ? 120 : -120);
        if (!sink.Write(quiet.data(), qint64(quiet.size())))
            return true;
        const std::vector<qint16> tone(size_t(Rate / 20 * request.Text.size()), level);
        for (size_t at = 0; at < tone.size(); at += 800)
            if (!sink.Write(tone.data() + at, qint64(std::min<size_t>(800, tone.size() - at))))
                return true;
        return true;
    }

private:
    TLog &log;
    const int delayMs;
    const qint16 level;
};

struct TRig
{
    TStandIn::TLog slowLog;
    TStandIn::TLog quickLog;
    TSilentAudioOutput *output = nullptr;
    std::unique_ptr<TSpeechVoice> voice;

    TRig()
    {
        auto recorder = std::make_unique<TSilentAudioOutput>(true);
        output = recorder.get();
        std::vector<TSpeechVoice::TFamily> families;
        families.push_back({"slow", [this] { return std::make_unique<TStandIn>(slowLog, 400, 1000); }});
        families.push_back({"quick", [this] { return std::make_unique<TStandIn>(quickLog, 0, 3000); }});
        voice = std::make_unique<TSpeechVoice>(std::move(recorder), std::move(families));
        QVERIFY(voice->WaitStarted());
        QVERIFY(voice->SetVoice({"good-1", "", "", "slow"}));
    }

    // Milliseconds from now until the output starts to play something.
    qint64 MsUntilSound(const std::function<void()> &action)
    {
        output->ClearRecording();
        const qint64 before = output->NowNs();
        action();
        if (!QTest::qWaitFor([&] { return !output->Played().isEmpty(); }, 5000))
            return -1;
        return (output->Played().first().StartNs - before) / 1'000'000;
    }

    QList<qint16> Levels()
    {
        QList<qint16> levels;
        for (const auto &chunk : output->Played())
            for (qint16 sample : chunk.Samples)
                if (sample > 150 && (levels.isEmpty() || levels.last() != sample))
                    levels << sample;
        return levels;
    }
};

}  // namespace

class TestSpeechVoice : public QObject
{
    Q_OBJECT

private slots:
    // A text rendered ahead starts at once; the same text without notice waits for the
    // synthesiser.
    void renderedAheadStartsAtOnce()
    {
        TRig rig;
        const qint64 cold = rig.MsUntilSound([&] { rig.voice->Speak("cold start"); });
        QTRY_VERIFY(!rig.voice->IsSpeaking());
        QVERIFY2(cold >= 380, qPrintable(QString::number(cold)));

        rig.voice->SetVolume(80);
        rig.voice->RenderAhead({{"announcement", 80, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 1);
        const qint64 warm = rig.MsUntilSound([&] { rig.voice->Speak("announcement"); });
        QVERIFY2(warm >= 0 && warm < 30, qPrintable(QString::number(warm)));
        QTRY_VERIFY(!rig.voice->IsSpeaking());
        QCOMPARE(rig.Levels(), QList<qint16>{800});  // the volume it was rendered with
        // The synthesiser's leading noise is cut to a 20 ms lead-in.
        QCOMPARE(qint64(rig.output->Played().first().Samples.size()), qint64(Rate / 20 * 12 + Rate / 50));
        QTRY_VERIFY(!rig.voice->IsSpeaking());

        // Another volume is another rendering: on demand.
        rig.voice->SetVolume(50);
        const qint64 other = rig.MsUntilSound([&] { rig.voice->Speak("announcement"); });
        QVERIFY2(other >= 380, qPrintable(QString::number(other)));
    }

    // A voice change renders again what was rendered ahead with the old voice; texts no
    // longer named are dropped; the bound drops the farthest first.
    void voiceChangeAndBoundInvalidate()
    {
        TRig rig;
        rig.voice->RenderAhead({{"one", 100, 0}, {"two", 100, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 2);
        QVERIFY(rig.voice->SetVoice({"good-2", "", "", "slow"}));
        QCOMPARE(rig.voice->AheadReady(), 0);
        QTRY_COMPARE(rig.voice->AheadReady(), 2);
        {
            std::lock_guard lock(rig.slowLog.Mutex);
            QVERIFY(rig.slowLog.Rendered.contains("good-2:one"));
            QVERIFY(rig.slowLog.Rendered.contains("good-2:two"));
        }
        QVERIFY(!rig.voice->SetVoice({"bad", "", "", "slow"}));  // cannot speak: no change
        QVERIFY(!rig.voice->SetVoice({"good-1", "", "", "absent family"}));
        QCOMPARE(rig.voice->AheadReady(), 2);

        const qint64 oneBytes = (Rate / 20 * 3 + Rate / 50) * 2;  // "one" with its lead-in
        rig.voice->SetAheadLimit(oneBytes);
        QCOMPARE(rig.voice->AheadReady(), 1);
        QCOMPARE(rig.voice->AheadHeldBytes(), oneBytes);
        rig.voice->RenderAhead({{"two", 100, 0}});
        QCOMPARE(rig.voice->AheadReady(), 0);  // "one" is no longer named; "two" did not fit
    }

    // Audio from memory keeps its place in the queue, a purge silences it, and a text
    // whose synthesis fails is skipped while the queue goes on.
    void queueOrderPurgeAndFailures()
    {
        TRig rig;
        rig.voice->RenderAhead({{"bb", 100, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 1);
        QVERIFY(rig.voice->SetVoice({"good-q", "", "", "quick"}));
        QVERIFY(rig.voice->SetVoice({"good-1", "", "", "slow"}));
        QTRY_COMPARE(rig.voice->AheadReady(), 1);

        rig.voice->Speak("aaaa");                 // rendered on demand, slowly
        rig.voice->Speak("bb");                   // ready in memory, but queued behind
        QVERIFY(rig.voice->SetVoice({"good-q", "", "", "quick"}));
        rig.voice->Speak("this will fail");       // skipped
        rig.voice->Speak("c");                    // the other family
        QVERIFY(rig.voice->IsSpeaking());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.voice->IsSpeaking(), 5000);
        const auto played = rig.output->Played();
        QCOMPARE(PlayedSampleCount(played), qint64(Rate / 20 * 7 + 3 * Rate / 50));  // three texts, each with its lead-in
        QCOMPARE(rig.Levels(), (QList<qint16>{1000, 3000}));
        QCOMPARE(played.first().Samples.size() >= Rate / 20 * 4, true);  // "aaaa" first

        rig.output->ClearRecording();
        rig.voice->SetVoice({"good-1", "", "", "slow"});
        rig.voice->RenderAhead({{"a long text from memory", 100, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 1);
        rig.voice->Speak("a long text from memory");
        QTRY_VERIFY(!rig.output->Played().isEmpty());
        rig.voice->Purge();
        QVERIFY(!rig.voice->IsSpeaking());
        const qint64 heard = rig.output->Played().first().Samples.size();
        QTest::qWait(200);
        QCOMPARE(qint64(rig.output->Played().first().Samples.size()), heard);
        QVERIFY(heard < Rate / 20 * 23);
    }
};

QTEST_GUILESS_MAIN(TestSpeechVoice)
#include "test_speech_voice.moc"
