// The speaking voice over synthesiser families, with stand-in synthesisers that the test
// can hold back and that say what they rendered: rendering ahead, its memory bound and
// what invalidates it, queue order and purge with audio from memory, a failing
// synthesis, and switching between families. The voice and its output keep time by a
// clock the test moves on (TTestClock), so a placed text's onset, a stalled head and a
// hung synthesis are a call away, never a wait; the onsets on a real clock are measured
// in bench_speech_latency.

#include <QtTest>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "PlayedSamples.h"
#include "TTestClock.h"
#include "audio/TSilentAudioOutput.h"
#include "voice/TSpeechVoice.h"

namespace {

constexpr int Rate = 48000;  // the voice's own output rate: no conversion

// Renders every text as a fifth of a second of low noise, as real synthesisers begin,
// then a tone of 50 ms per character, with an amplitude that tells the family apart.
// While the test holds its family, a render waits before it delivers anything, until the
// test lets it go or it is cancelled. A text containing "fail" fails; one containing
// "hang" renders nothing until it is cancelled; a family whose log is Sound renders
// those too, as a second family that reads what the first could not.
class TStandIn final : public ISynthesizer
{
public:
    struct TLog
    {
        std::mutex Mutex;
        std::condition_variable Released;
        QStringList Rendered;  // "voice:text", as each render begins
        int Cancelled = 0;     // renders that ended because the sink said so
        bool Held = false;     // renders wait while it is set
        bool Sound = false;    // "fail" and "hang" render like any text
    };
    TStandIn(TLog &log, qint16 level)
        : log(log)
        , level(level)
    {}

    bool CanSpeak(const QString &voice) override { return voice.startsWith(QLatin1String("good")); }

    bool Render(const TRequest &request, ISampleSink &sink) override
    {
        bool hang = false;
        bool fail = false;
        {
            std::unique_lock lock(log.Mutex);
            hang = !log.Sound && request.Text.contains(QLatin1String("hang"));
            fail = !log.Sound && request.Text.contains(QLatin1String("fail"));
            log.Rendered << request.Voice + u':' + request.Text;
            // Cancelled is a flag of the voice's, not a signal: it is looked at now and then.
            while (hang || log.Held) {
                if (sink.Cancelled()) {
                    ++log.Cancelled;
                    return true;
                }
                log.Released.wait_for(lock, std::chrono::milliseconds(5));
            }
        }
        if (fail)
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
    const qint16 level;
};

// The voice over the two stand-in families, playing through a recording silent output;
// both keep time by a clock that stands still until the test moves it on. The output
// holds 10 s, so a text is handed to it whole at the moment it is ready and plays out
// as the clock moves.
struct TRig
{
    TStandIn::TLog slowLog;  // the family the tests hold back
    TStandIn::TLog quickLog;
    const std::shared_ptr<TTestClock> clock = TTestClock::Make();
    TSilentAudioOutput *output = nullptr;
    std::unique_ptr<TSpeechVoice> voice;

    // The two families may carry the names of real ones, so that the voice's script
    // rules apply to them.
    explicit TRig(const QString &slow = "slow", const QString &quick = "quick")
    {
        auto recorder = std::make_unique<TSilentAudioOutput>(true, 10000, clock);
        output = recorder.get();
        std::vector<TSpeechVoice::TFamily> families;
        families.push_back({slow, [this] { return std::make_unique<TStandIn>(slowLog, 1000); }});
        families.push_back({quick, [this] { return std::make_unique<TStandIn>(quickLog, 3000); }});
        voice = std::make_unique<TSpeechVoice>(std::move(recorder), std::move(families), clock);
        QVERIFY(voice->WaitStarted());
        QVERIFY(voice->SetVoice({"good-1", "", "", slow}));
    }

    // Moves the clock of the voice and its output on.
    void Advance(qint64 ms)
    {
        clock->AdvanceMs(ms);
        voice->ClockMoved();
    }

    // Once every queued text is with the output, lets the clock run until it has played;
    // false when some text never got there.
    [[nodiscard]] bool PlayOut()
    {
        if (!QTest::qWaitFor([this] { return voice->Queued() == 0; }, 10000))
            return false;
        Advance(60000);
        return !voice->IsSpeaking();
    }

    static void Hold(TStandIn::TLog &log, bool held = true)
    {
        {
            std::lock_guard lock(log.Mutex);
            log.Held = held;
        }
        log.Released.notify_all();
    }

    // Lets the family's renders go on, and returns the moment it did on the output's clock.
    qint64 Release(TStandIn::TLog &log)
    {
        const qint64 now = output->NowNs();
        Hold(log, false);
        return now;
    }

    static int Cancelled(TStandIn::TLog &log)
    {
        std::lock_guard lock(log.Mutex);
        return log.Cancelled;
    }

    // The renders begun so far ("voice:text"), read under the log's lock: the family's
    // thread adds to the list while the test reads it.
    static QStringList RenderedList(TStandIn::TLog &log)
    {
        std::lock_guard lock(log.Mutex);
        return log.Rendered;
    }

    // How many renders of "voice:text" have begun.
    static int Renders(TStandIn::TLog &log, const QString &render)
    {
        std::lock_guard lock(log.Mutex);
        return int(log.Rendered.count(render));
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
    // Start-up waits for the first family alone; choosing a voice waits for the family
    // that is still starting, so it is not refused for being late.
    void startUpWaitsForTheFirstFamilyOnly()
    {
        TStandIn::TLog firstLog, lateLog;
        std::promise<void> letStart;
        std::shared_future<void> started = letStart.get_future().share();
        std::vector<TSpeechVoice::TFamily> families;
        families.push_back({"first", [&] { return std::make_unique<TStandIn>(firstLog, 1000); }});
        families.push_back({"late", [&, started] {
                                started.wait();
                                return std::make_unique<TStandIn>(lateLog, 3000);
                            }});
        TSpeechVoice voice(std::make_unique<TSilentAudioOutput>(true), std::move(families));
        auto waited = std::async(std::launch::async, [&voice] { return voice.WaitStarted(); });
        const bool returned = waited.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        std::thread release([&letStart] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            letStart.set_value();
        });
        QVERIFY2(returned, "start-up waited for a family other than the first");
        QVERIFY(waited.get());
        const bool chosen = voice.SetVoice({"good-2", "", "", "late"});
        release.join();
        QVERIFY(chosen);
    }

    // A text rendered ahead plays from memory, while its family is held; the same text
    // without notice, or with another volume, waits for the synthesiser.
    void renderedAheadStartsAtOnce()
    {
        TRig rig;
        TRig::Hold(rig.slowLog);
        rig.voice->Speak("cold start");
        QTRY_COMPARE(TRig::Renders(rig.slowLog, "good-1:cold start"), 1);
        rig.Advance(500);  // the synthesiser holds it back for a while
        const qint64 released = rig.Release(rig.slowLog);
        QVERIFY(rig.PlayOut());
        QVERIFY(!rig.output->Played().isEmpty());
        QVERIFY(rig.output->Played().first().StartNs >= released);

        rig.voice->SetVolume(80);
        rig.voice->RenderAhead({{"announcement", 80, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 1);
        TRig::Hold(rig.slowLog);
        rig.output->ClearRecording();
        rig.voice->Speak("announcement");
        QVERIFY(rig.PlayOut());
        QCOMPARE(TRig::Renders(rig.slowLog, "good-1:announcement"), 1);
        QCOMPARE(rig.Levels(), QList<qint16>{800});  // the volume it was rendered with
        // The synthesiser's leading noise is cut to a 20 ms lead-in.
        QCOMPARE(qint64(rig.output->Played().first().Samples.size()), qint64(Rate / 20 * 12 + Rate / 50));

        // Another volume is another rendering: on demand.
        rig.voice->SetVolume(50);
        rig.output->ClearRecording();
        rig.voice->Speak("announcement");
        QTRY_COMPARE(TRig::Renders(rig.slowLog, "good-1:announcement"), 2);
        rig.Advance(500);
        const qint64 releasedAgain = rig.Release(rig.slowLog);
        QVERIFY(rig.PlayOut());
        QVERIFY(!rig.output->Played().isEmpty());
        QVERIFY(rig.output->Played().first().StartNs >= releasedAgain);
    }

    // A text queued to begin at a moment sounds then, not when it was queued: its first
    // sample is placed 20 ms (the lead-in) before it, to the nanosecond on the clock. One
    // due further ahead is placed once the clock is PlaceAheadMs before it. One taken back
    // before it begins is never heard.
    void placedTextBeginsOnItsMoment_data()
    {
        QTest::addColumn<qint64>("inUs");
        QTest::newRow("within the time placed ahead") << qint64(400'000);
        QTest::newRow("further ahead") << qint64(1'000'000);
    }

    void placedTextBeginsOnItsMoment()
    {
        QFETCH(qint64, inUs);
        TRig rig;
        rig.voice->RenderAhead({{"placed", 100, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 1);
        const qint64 queuedAt = rig.output->NowNs();
        rig.voice->SpeakAt("placed", inUs);
        const qint64 placedFromMs = inUs / 1000 - 20 - TSpeechVoice::PlaceAheadMs;
        if (placedFromMs > 0)
            rig.Advance(placedFromMs);
        QVERIFY(rig.PlayOut());
        QVERIFY(!rig.output->Played().isEmpty());
        const qint64 soundAt = rig.output->Played().first().StartNs + 20'000'000;
        QCOMPARE(soundAt - queuedAt, inUs * 1000);

        rig.output->ClearRecording();
        rig.voice->SpeakAt("taken back", 1'000'000);
        rig.voice->Withdraw();
        QVERIFY(!rig.voice->IsSpeaking());
        rig.Advance(1200);  // past its moment
        // A text queued after it plays alone: had the first stayed, it would be heard
        // first, and this one would wait for it.
        rig.voice->Speak("after");
        QVERIFY(rig.PlayOut());
        QCOMPARE(PlayedSampleCount(rig.output->Played()), qint64(Rate / 20 * 5 + Rate / 50));
    }

    // A voice change renders again what was rendered ahead with the old voice, and the
    // renders with the old voice are abandoned; texts no longer named are dropped.
    void voiceChangeRendersAheadAgain()
    {
        TRig rig;
        rig.voice->RenderAhead({{"one", 100, 0}, {"two", 100, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 2);
        TRig::Hold(rig.slowLog);
        QVERIFY(rig.voice->SetVoice({"good-2", "", "", "slow"}));
        QCOMPARE(rig.voice->AheadReady(), 0);
        rig.Release(rig.slowLog);
        QTRY_COMPARE(rig.voice->AheadReady(), 2);
        {
            std::lock_guard lock(rig.slowLog.Mutex);
            QVERIFY(rig.slowLog.Rendered.contains("good-2:one"));
            QVERIFY(rig.slowLog.Rendered.contains("good-2:two"));
        }
        QVERIFY(!rig.voice->SetVoice({"bad", "", "", "slow"}));  // cannot speak: no change
        QVERIFY(!rig.voice->SetVoice({"good-1", "", "", "absent family"}));
        QCOMPARE(rig.voice->AheadReady(), 2);

        rig.voice->RenderAhead({{"a hang of the old voice", 100, 0}});
        QTRY_COMPARE(TRig::Renders(rig.slowLog, "good-2:a hang of the old voice"), 1);
        QVERIFY(rig.voice->SetVoice({"good-3", "", "", "slow"}));
        QTRY_COMPARE(TRig::Cancelled(rig.slowLog), 1);
        rig.voice->RenderAhead({});
        QTRY_COMPARE(TRig::Cancelled(rig.slowLog), 2);
        QTRY_COMPARE(rig.voice->HeldBytes(), qint64(0));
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

        TRig::Hold(rig.slowLog);
        rig.voice->Speak("aaaa");  // rendered on demand, held back
        rig.voice->Speak("bb");    // ready in memory, but queued behind
        QVERIFY(rig.voice->SetVoice({"good-q", "", "", "quick"}));
        rig.voice->Speak("this will fail");  // skipped
        rig.voice->Speak("c");               // the other family
        QVERIFY(rig.voice->IsSpeaking());
        // The other family has taken its texts on while "aaaa" is held: nothing plays
        // before it, though "bb" is ready.
        QTRY_COMPARE(TRig::Renders(rig.quickLog, "good-q:c"), 1);
        rig.Advance(TSpeechVoice::StallMs / 2);  // not yet a stalled head
        QVERIFY(rig.output->Played().isEmpty());
        QCOMPARE(rig.voice->Queued(), 4);
        rig.Release(rig.slowLog);
        QVERIFY(rig.PlayOut());
        const auto played = rig.output->Played();
        QCOMPARE(PlayedSampleCount(played),
                 qint64(Rate / 20 * 7 + 3 * Rate / 50));  // three texts, each with its lead-in
        QCOMPARE(rig.Levels(), (QList<qint16>{1000, 3000}));
        QCOMPARE(played.first().Samples.size() >= Rate / 20 * 4, true);  // "aaaa" first

        rig.output->ClearRecording();
        rig.voice->SetVoice({"good-1", "", "", "slow"});
        rig.voice->RenderAhead({{"a long text from memory", 100, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 1);
        rig.voice->Speak("a long text from memory");
        QTRY_COMPARE(rig.voice->Queued(), 0);  // wholly with the output, which plays it by the clock
        rig.Advance(200);
        rig.voice->Purge();
        QVERIFY(!rig.voice->IsSpeaking());
        const qint64 heard = rig.output->Played().first().Samples.size();
        QCOMPARE(heard, qint64(Rate / 5));  // what played in those 200 ms, no more
        rig.Advance(1000);
        QCOMPARE(qint64(rig.output->Played().first().Samples.size()), heard);
    }

    // A hung synthesis of one family holds up neither a text of another family queued
    // behind it (once the head has stalled for StallMs) nor the end: purge and the voice's
    // end abandon it.
    void hungFamilyHoldsUpNothing()
    {
        TRig rig;
        rig.voice->Speak("hang here");  // the slow family, which never finishes
        QVERIFY(rig.voice->SetVoice({"good-q", "", "", "quick"}));
        rig.voice->Speak("after");
        QTRY_COMPARE(TRig::Renders(rig.quickLog, "good-q:after"), 1);
        rig.Advance(TSpeechVoice::StallMs);
        QTRY_COMPARE(rig.voice->Queued(), 1);  // "after" went first, and is with the output
        rig.Advance(1000);
        QCOMPARE(rig.Levels(), QList<qint16>{3000});
        QCOMPARE(TRig::Cancelled(rig.slowLog), 0);  // far from the hang limit
        QVERIFY(rig.voice->IsSpeaking());           // the hung text is still queued

        rig.voice->Purge();
        QTRY_COMPARE(TRig::Cancelled(rig.slowLog), 1);
        QVERIFY(!rig.voice->IsSpeaking());

        QVERIFY(rig.voice->SetVoice({"good-1", "", "", "slow"}));
        rig.voice->Speak("hang again");
        QTRY_COMPARE(TRig::Renders(rig.slowLog, "good-1:hang again"), 1);
        rig.voice.reset();  // returns only once the hung render has been abandoned
        QCOMPARE(TRig::Cancelled(rig.slowLog), 2);
    }

    // A long text is spoken in pieces: the first sounds before the last is rendered, the
    // rest follow as it plays, and memory stays within the bound however long the backlog.
    void piecesAndMemoryBound()
    {
        TRig rig;
        QVERIFY(rig.voice->SetVoice({"good-q", "", "", "quick"}));
        // Beyond the bound from the first sample: the text renders only up to 20 s ahead
        // of what the output holds.
        rig.voice->SetMemoryLimit(1);
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("Sentence number %1 of a long text goes on. ").arg(i, 2, 10, QChar(u'0'));
        rig.voice->Speak(text);
        QTRY_VERIFY((rig.Advance(100), !rig.output->Played().isEmpty()));
        const QStringList first = TRig::RenderedList(rig.quickLog);
        QVERIFY2(first.size() < 20, qPrintable(QString::number(first.size())));
        QVERIFY(first.first().endsWith("Sentence number 00 of a long text goes on."));
        rig.Advance(10000);  // the output plays on and takes more: more pieces render
        QTRY_VERIFY(TRig::RenderedList(rig.quickLog).size() > first.size());
        rig.voice->Purge();

        // A backlog of texts far beyond the bound: the bytes held stay near it.
        const qint64 onePiece = (Rate / 20 * 103 + Rate / 50) * 2;
        const qint64 limit = 3 * onePiece;
        rig.voice->SetMemoryLimit(limit);
        const qsizetype before = TRig::RenderedList(rig.quickLog).size();
        for (int i = 0; i < 30; ++i)
            rig.voice->Speak(QString(100, QChar(u'a' + i % 26)) + QString::number(i));
        const auto rendered = [&] { return TRig::RenderedList(rig.quickLog).size() - before; };
        qint64 most = 0;
        const auto held = [&] {
            most = std::max(most, rig.voice->HeldBytes());
            return most;
        };
        QTRY_VERIFY(rendered() >= 2);
        // Rendering waits for the playing to make room: a few texts, not all thirty.
        QVERIFY2(rendered() < 10, qPrintable(QString::number(rendered())));
        for (int step = 0; step < 4; ++step) {
            const qsizetype was = rendered();
            rig.Advance(6000);  // a text's length played: room for the next
            QTRY_VERIFY(held() > 0 && rendered() > was);
            QVERIFY2(held() <= limit + onePiece, qPrintable(QString::number(most)));
        }
        QVERIFY(rig.voice->IsSpeaking());
        rig.voice->Purge();
        QTRY_COMPARE(rig.voice->HeldBytes(), qint64(0));
    }

    // Two events with one text each have their own rendering: the first spoken takes one,
    // and the second still finds its own, though the family is held.
    void sameTextTwice()
    {
        TRig rig;
        rig.voice->RenderAhead({{"yes", 100, 0}, {"yes", 100, 0}});
        QTRY_COMPARE(rig.voice->AheadReady(), 2);
        TRig::Hold(rig.slowLog);
        rig.voice->Speak("yes");
        rig.voice->RenderAhead({{"yes", 100, 0}});  // the second event, now due next
        QCOMPARE(rig.voice->AheadReady(), 1);
        rig.voice->Speak("yes");
        QVERIFY(rig.PlayOut());
        QCOMPARE(TRig::Renders(rig.slowLog, "good-1:yes"), 2);
        QCOMPARE(PlayedSampleCount(rig.output->Played()), 2 * qint64(Rate / 20 * 3 + Rate / 50));
        rig.Release(rig.slowLog);
    }

    // A piece whose synthesiser fails, or delivers nothing for the hang limit, is read by
    // the next family that reads its script, with a log line: the announcement is heard.
    void fallbackFamily_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hangs");
        QTest::newRow("fails") << u"しけんをはじめます fail"_qs << false;
        QTest::newRow("hangs") << u"しけんをはじめます hang"_qs << true;
    }

    void fallbackFamily()
    {
        QFETCH(QString, text);
        QFETCH(bool, hangs);
        // A hung render is told so once the clock has gone on for its hang limit.
        const auto hangFor = [&](TRig &rig, int renders) {
            if (!hangs)
                return;
            QTRY_COMPARE(TRig::Renders(rig.slowLog, "good-1:" + text), renders);
            rig.Advance(TSpeechVoice::HangLimitMs + TSpeechVoice::HangPerCharacterMs * text.size());
        };
        TRig rig(TVoiceToken::OpenJTalkFamily, TVoiceToken::EspeakFamily);
        {
            std::lock_guard lock(rig.quickLog.Mutex);
            rig.quickLog.Sound = true;
        }
        rig.voice->SetCatalog(
            {{"good-1", "", "411", TVoiceToken::OpenJTalkFamily}, {"jpx/ja", "", "411", TVoiceToken::EspeakFamily}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("openjtalk.*read by \\S*espeak-ng\\S* \\S*jpx/ja"));
        rig.voice->Speak(text);
        hangFor(rig, 1);
        QVERIFY(rig.PlayOut());
        QCOMPARE(TRig::RenderedList(rig.slowLog), QStringList{"good-1:" + text});
        QCOMPARE(TRig::RenderedList(rig.quickLog), QStringList{"jpx/ja:" + text});
        QCOMPARE(rig.Levels(), QList<qint16>{3000});

        // Without another family that reads it, the piece is skipped with a log line.
        rig.voice->SetCatalog({{"good-1", "", "411", TVoiceToken::OpenJTalkFamily}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no other voice reads this"));
        rig.voice->Speak(text);
        hangFor(rig, 2);
        QVERIFY(rig.PlayOut());
        QCOMPARE(TRig::Renders(rig.slowLog, "good-1:" + text), 2);
    }

    // With the installed voices known, a Japanese sentence goes to the Japanese family
    // although an English voice is chosen, and an English one to the English family.
    void scriptChoosesTheFamily()
    {
        TRig rig(TVoiceToken::OpenJTalkFamily, TVoiceToken::FliteFamily);
        rig.voice->SetCatalog(
            {{"good-jp", "", "411", TVoiceToken::OpenJTalkFamily}, {"good-en", "", "409", TVoiceToken::FliteFamily}});
        QVERIFY(rig.voice->SetVoice({"good-en", "", "", TVoiceToken::FliteFamily}));
        TRig::Hold(rig.slowLog);
        rig.voice->Speak(u"試験を始めます。Good luck."_qs);
        // The English piece is rendered first, while the Japanese one is held.
        QTRY_COMPARE(TRig::Renders(rig.quickLog, "good-en:Good luck."), 1);
        rig.Release(rig.slowLog);
        QVERIFY(rig.PlayOut());
        QCOMPARE(TRig::RenderedList(rig.slowLog), QStringList{u"good-jp:試験を始めます。"_qs});
        QCOMPARE(TRig::RenderedList(rig.quickLog), QStringList{"good-en:Good luck."});
        QCOMPARE(rig.Levels(), (QList<qint16>{1000, 3000}));  // in the text's order
    }
};

QTEST_GUILESS_MAIN(TestSpeechVoice)
#include "test_speech_voice.moc"
