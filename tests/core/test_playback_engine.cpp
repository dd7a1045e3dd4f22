#include <QtTest>

#include "TFakeSpeechVoice.h"
#include "TTestClock.h"
#include "core/ICuePlayer.h"
#include "core/IPlaybackClock.h"
#include "core/IPlaybackView.h"
#include "core/IRunListener.h"
#include "core/TCueBank.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "core/TimeText.h"
#include "speech/TSpeechEngine.h"

namespace {
// Everything the fakes see, in one ordered log.
using Log = QStringList;

class FakeView : public IPlaybackView
{
public:
    explicit FakeView(Log &log)
        : log(log)
    {}
    // The log names what a window would show: the caption's key, the clock and the
    // countdown as the window writes them.
    void ShowPlayState(TPlayState state) override
    {
        caption = state == psPlaying ? "Playback.Pause" : "Playback.Start";
        log << "caption " + caption;
    }
    void ShowClock(qint32 elapsedSec) override
    {
        clockText = TimeText::FormatMinSec(elapsedSec);
        log << "clock " + clockText;
    }
    void ShowNextIn(std::optional<qint32> seconds) override
    {
        nextText = seconds ? "Time.NextIn " + TimeText::FormatMinSec(*seconds) : QString("Time.NextNone");
        log << "next " + nextText;
    }
    void SetEditingEnabled(bool e) override
    {
        editing = e;
        log << QString("editing %1").arg(e);
    }
    void RefreshGrid() override { log << "refresh"; }
    void RepaintGrid() override { log << "repaint"; }

    Log &log;
    QString caption = "initial", clockText = "00:00", nextText = "initial";
    bool editing = true;
};

class FakeClock : public IPlaybackClock
{
public:
    explicit FakeClock(Log &log)
        : log(log)
    {}
    void Start() override
    {
        active = true;
        log << "clock start";
    }
    void Stop() override
    {
        active = false;
        log << "clock stop";
    }
    bool IsActive() const override { return active; }
    void SetTickHandler(std::function<void()>) override {}
    void Align(int msToNextTick) override { alignedMs = msToNextTick; }
    Log &log;
    bool active = false;
    int alignedMs = -1;  // the latest Align asked for
};

class FakeCues : public ICuePlayer
{
public:
    explicit FakeCues(Log &log)
        : log(log)
    {}
    void Play(const QByteArray &image) override { log << QString("cue %1").arg(image.size()); }
    bool PlayAt(const QByteArray &image, int inMs) override
    {
        if (!places)
            return ICuePlayer::PlayAt(image, inMs);
        log << QString("cue %1 in %2 ms").arg(image.size()).arg(inMs);
        return true;
    }
    Log &log;
    bool places = false;  // places its cues, as a player with a sound server does
};

// A text handed to the voice SpeechLeadMs ahead of its second, as the log shows it.
QString Handed(const QString &text)
{
    return QString("SpeakAt(%1 @%2ms)").arg(text).arg(TPlaybackEngine::SpeechLeadMs);
}

// What a stretch of the log spoke: "text volume rate" for each Speak, with the volume
// and rate set just before it.
QStringList Spoken(const Log &log)
{
    static const QRegularExpression call("^(SetVolume|SetRate|Speak)\\((.*)\\)$");
    QString volume, rate;
    QStringList spoken;
    for (const QString &entry : log) {
        const QRegularExpressionMatch match = call.match(entry);
        if (match.captured(1) == "SetVolume")
            volume = match.captured(2);
        else if (match.captured(1) == "SetRate")
            rate = match.captured(2);
        else if (match.captured(1) == "Speak")
            spoken << match.captured(2) + ' ' + volume + ' ' + rate;
    }
    return spoken;
}

struct Rig
{
    // The view, the clock and the cues write into the voice's record too, so that one
    // log holds every step in order.
    TFakeSpeechVoice::TRecord voice;
    Log &log = voice.Calls;
    TEventList events;
    FakeView view{log};
    FakeClock clock{log};
    FakeCues cuePlayer{log};
    TCueBank cues{&cuePlayer};
    TSpeechEngine speech{[this] { return std::make_unique<TFakeSpeechVoice>(voice); }};
    std::shared_ptr<TTestClock> runTime = TTestClock::Make();
    TPlaybackEngine engine{events, view, clock, runTime};

    Rig()
    {
        speech.Initialize();
        engine.SetSpeechEngine(&speech);
        cues.LoadCues();
        engine.SetCues(&cues);
    }
    void Add(int time, const QString &text, bool enabled = true, int volume = 100, int rate = 0)
    {
        TEventItem v;
        v.TimeSec = time;
        v.Text = text;
        v.Enabled = enabled;
        v.Volume = volume;
        v.Rate = rate;
        int selected = 0;
        events.AddEvent(v, selected);
    }
    // Lets `seconds` pass on the run's clock, runs one tick and returns only what it spoke.
    QStringList Tick(int seconds = 1)
    {
        runTime->AdvanceMs(qint64(seconds) * 1000);
        log.clear();
        engine.PlaybackTick();
        return Spoken(log);
    }
    // Ticks once a second until the clock reads `sec`; returns "second text" for each
    // text spoken on the way.
    QStringList TickTo(int sec)
    {
        QStringList heard;
        while (engine.PlayState() != psStopped && engine.ElapsedSec() < sec)
            for (const QString &text : Tick())
                heard << QString::number(engine.ElapsedSec()) + ' ' + text.section(' ', 0, 0);
        return heard;
    }
    // The texts of the events marked so, in list order.
    QStringList Texts(bool TEventItem::*flag) const
    {
        QStringList texts;
        for (int i = 0; i < events.Count(); ++i)
            if (events.At(i).*flag)
                texts << events.At(i).Text;
        return texts;
    }
    QList<int> Times() const
    {
        QList<int> times;
        for (int i = 0; i < events.Count(); ++i)
            times << events.At(i).TimeSec;
        return times;
    }
    void Start()
    {
        engine.TogglePlayback();
        log.clear();
    }
};

// Notes what the engine tells a listener, one entry each.
class RecordingListener : public IRunListener
{
public:
    void RunStarted(qint64 fromMs) override { heard << QString("started %1").arg(fromMs / 1000); }
    void RunTicked(qint32 elapsedSec) override { heard << QString("tick %1").arg(elapsedSec); }
    void RunPaused(bool paused) override { heard << (paused ? "paused" : "resumed"); }
    void RunListChanged() override { heard << "list changed"; }
    void RunEnded() override { heard << "ended"; }
    QStringList heard;
};

// Writes what it is told of the ticks into the rig's log, beside the voice's calls.
class LoggingListener : public IRunListener
{
public:
    explicit LoggingListener(Log &log)
        : log(log)
    {}
    void RunStarted(qint64) override {}
    void RunReached(qint32 elapsedSec, std::optional<qint32> saidSec) override
    {
        log << QString("reached %1 said %2").arg(elapsedSec).arg(saidSec ? QString::number(*saidSec) : "none");
    }
    void RunTicked(qint32 elapsedSec) override { log << QString("ticked %1").arg(elapsedSec); }
    void RunPaused(bool) override {}
    void RunEnded() override {}
    Log &log;
};

const QString StartCue = QString("cue %1").arg(44 + 16512);
const QString StopCue = QString("cue %1").arg(44 + 17792);
}  // namespace

class TestPlaybackEngine : public QObject
{
    Q_OBJECT

private slots:
    void cuesAreLoadedFromTheResources()
    {
        Rig rig;
        QCOMPARE(rig.cues.Image(TCueBank::CueStart).size(), 44 + 16512);
        QCOMPARE(rig.cues.Image(TCueBank::CueStop).size(), 44 + 17792);
        rig.engine.PlayCue(TCueBank::CueStop);
        QCOMPARE(rig.log, Log{StopCue});
        rig.log.clear();
        rig.engine.PlayCue(2);
        TCueBank unloaded(&rig.cuePlayer);
        unloaded.PlayCue(TCueBank::CueStart);  // never loaded: silent
        QVERIFY(rig.log.isEmpty());
    }

    void startWithoutEnabledEventsDoesNothing_data()
    {
        QTest::addColumn<bool>("withDisabledEvent");
        QTest::newRow("empty list") << false;
        QTest::newRow("every event disabled") << true;
    }
    void startWithoutEnabledEventsDoesNothing()
    {
        QFETCH(bool, withDisabledEvent);
        Rig rig;
        if (withDisabledEvent)
            rig.Add(1, "x", false);
        rig.engine.TogglePlayback();
        QVERIFY(rig.log.isEmpty());
        QCOMPARE(rig.engine.PlayState(), psStopped);
        QCOMPARE(rig.view.caption, QString("initial"));
    }

    void startSortsResetsLocksAndCuesInOrder()
    {
        Rig rig;
        rig.Add(5, "b");
        rig.Add(3, "a");
        rig.events.At(0).Fired = true;
        rig.engine.TogglePlayback();
        const Log expected{"refresh", "clock 0:00",  "next Time.NextNone", "repaint",
                           StartCue,  "clock start", "editing 0",          "caption Playback.Pause"};
        QCOMPARE(rig.log, expected);
        QCOMPARE(rig.events.At(0).Text, QString("a"));
        QCOMPARE(rig.events.At(1).Fired, false);
        QCOMPARE(rig.engine.PlayState(), psPlaying);
    }

    void pauseAndResumeKeepTheRunAndTheVoice()
    {
        Rig rig;
        rig.Add(10, "x");
        rig.Start();
        rig.Tick();
        rig.log.clear();
        rig.engine.TogglePlayback();
        QCOMPARE(rig.log, (Log{"clock stop", "caption Playback.Start"}));
        QCOMPARE(rig.engine.PlayState(), psPaused);
        QCOMPARE(rig.engine.ElapsedSec(), 1);
        rig.log.clear();
        rig.engine.TogglePlayback();
        QCOMPARE(rig.log, (Log{"clock start", "caption Playback.Pause"}));
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        QCOMPARE(rig.engine.ElapsedSec(), 1);
    }

    void firstTickSpeaksTimesUpToOneInListOrder()
    {
        Rig rig;
        rig.Add(2, "two");
        rig.Add(1, "one", true, 150, -11);  // clamped when spoken
        rig.Add(0, "zero");
        rig.Add(-5, "minus");
        rig.Add(1, "one again");
        rig.Start();
        // Sorted by the exchange sort: -5, 0, 1, 1 again, 2.
        QStringList spoken = rig.Tick();
        QCOMPARE(spoken, (QStringList{"minus 100 0", "zero 100 0", "one 100 -10", "one again 100 0"}));
        QCOMPARE(rig.engine.FiringRow(), 1);
        spoken = rig.Tick();
        QCOMPARE(spoken, QStringList{"two 100 0"});
        QCOMPARE(rig.engine.FiringRow(), 5);
    }

    void equalTimesFireTogetherInListOrder()
    {
        Rig rig;
        rig.Add(2, "first");
        rig.Add(2, "second");
        rig.Start();
        QVERIFY(rig.Tick().isEmpty());
        QCOMPARE(rig.engine.FiringRow(), 0);
        QCOMPARE(rig.Tick(), (QStringList{"first 100 0", "second 100 0"}));
        QCOMPARE(rig.engine.FiringRow(), 1);
    }

    void tickOrderAndCountdown()
    {
        Rig rig;
        rig.Add(10, "ten");
        rig.Start();
        QCOMPARE(rig.view.nextText, QString("Time.NextNone"));
        rig.Tick();
        QCOMPARE(rig.log.mid(0, 2), (Log{"clock 0:01", "repaint"}));
        QVERIFY(rig.log.contains("next Time.NextIn 0:09"));
        for (int i = 2; i <= 9; ++i)
            rig.Tick();
        QCOMPARE(rig.view.nextText, QString("Time.NextIn 0:01"));
        rig.Tick();  // fires; the label never names an event firing on this tick
        QCOMPARE(rig.view.nextText, QString("Time.NextNone"));
        QCOMPARE(rig.engine.FiringRow(), 1);
        QVERIFY(rig.events.At(0).Fired);
    }

    void emptyTextIsMarkedButNotSpoken()
    {
        Rig rig;
        rig.Add(1, "");
        rig.Start();
        QVERIFY(rig.Tick().isEmpty());
        QCOMPARE(rig.engine.FiringRow(), 1);
        QVERIFY(rig.events.At(0).Fired);
        QVERIFY(rig.engine.EndPending());
        rig.Tick();  // tick 2: silent voice, the run ends
        QCOMPARE(rig.engine.PlayState(), psStopped);
    }

    void naturalEndWaitsForTheVoice()
    {
        Rig rig;
        rig.Add(10, "last");
        rig.Start();
        for (int i = 1; i <= 9; ++i)
            rig.Tick();
        rig.voice.Speaking = true;
        QCOMPARE(rig.Tick().size(), 1);
        QVERIFY(rig.engine.EndPending());
        rig.Tick();
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        QCOMPARE(rig.engine.ElapsedSec(), 12);
        rig.voice.Speaking = false;
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psStopped);
        QVERIFY(rig.log.contains(StopCue));
        QVERIFY(rig.log.contains("Purge()"));
        QCOMPARE(rig.view.clockText, QString("0:00"));
        QCOMPARE(rig.view.caption, QString("Playback.Start"));
        QVERIFY(rig.view.editing);
        QVERIFY(!rig.clock.active);
        QVERIFY(!rig.events.At(0).Fired);
        QVERIFY(!rig.engine.EndPending());
    }

    void stopSequence_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("playing") << int(psPlaying);
        QTest::newRow("paused") << int(psPaused);
        QTest::newRow("stopped") << int(psStopped);
    }
    void stopSequence()
    {
        QFETCH(int, state);
        Rig rig;
        rig.Add(5, "x");
        if (state != psStopped) {
            rig.Start();
            rig.Tick();
            if (state == psPaused)
                rig.engine.TogglePlayback();
        }
        rig.log.clear();
        rig.engine.StopPlayback();
        Log expected{"clock stop",
                     "editing 1",
                     "Purge()",
                     "clock 0:00",
                     "next Time.NextNone",
                     "repaint",
                     "caption Playback.Start"};
        if (state != psStopped)
            expected << StopCue;
        QCOMPARE(rig.log, expected);
        QCOMPARE(rig.engine.PlayState(), psStopped);
        QCOMPARE(rig.engine.ElapsedSec(), 0);
    }

    void stopWhileEndPendingClearsIt()
    {
        Rig rig;
        rig.Add(1, "x");
        rig.Start();
        rig.voice.Speaking = true;
        rig.Tick();
        rig.Tick();
        QVERIFY(rig.engine.EndPending());
        rig.engine.StopPlayback();
        QVERIFY(!rig.engine.EndPending());
        // The next run again waits one tick after its last event.
        rig.voice.Speaking = false;
        rig.Start();
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psStopped);
    }

    // A halt ends a run without the stop cue and keeps the clock's count and the fired
    // events. The voice then hears of the texts due next in the list the halt leaves:
    // the same list, or the one that a change made on the way (an import) put in its place.
    void haltStopsWithoutCueOrReset_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("replace");
        QTest::newRow("playing") << false << false;
        QTest::newRow("paused") << true << false;
        QTest::newRow("list replaced on the way") << false << true;
    }
    void haltStopsWithoutCueOrReset()
    {
        QFETCH(bool, paused);
        QFETCH(bool, replace);
        Rig rig;
        rig.Add(1, "said");
        rig.Add(5, "x");
        rig.Start();
        rig.Tick();
        if (paused)
            rig.engine.TogglePlayback();
        rig.log.clear();
        rig.voice.Ahead.clear();
        std::function<void()> change;
        if (replace) {
            change = [&rig] {
                rig.log << "change";
                rig.events.Clear();
                rig.Add(3, "new", true, 40, 2);
            };
        }
        rig.engine.HaltPlayback(change);
        Log expected{"clock stop", "Purge()", "editing 1", "caption Playback.Start"};
        if (replace)
            expected << "change";
        QCOMPARE(rig.log, expected);
        QCOMPARE(rig.voice.Ahead, Log{replace ? "new/40/2" : "x/100/0"});
        QCOMPARE(rig.engine.PlayState(), psStopped);
        QVERIFY(!rig.clock.active);
        QCOMPARE(rig.engine.ElapsedSec(), 1);
        if (!replace)
            QVERIFY(rig.events.At(0).Fired);
    }

    void reenabledPastEventFiresNextTick()
    {
        Rig rig;
        rig.Add(2, "late", false);
        rig.Add(10, "keep");
        rig.Start();
        for (int i = 0; i < 4; ++i)
            QVERIFY(rig.Tick().isEmpty());
        rig.events.ToggleEventEnabled(1);
        QCOMPARE(rig.Tick(), QStringList{"late 100 0"});
    }

    // The countdown names what the clock will say next, wherever it stands in the list.
    void reorderingChangesNeitherTheCountdownNorTheFiring()
    {
        Rig rig;
        rig.Add(5, "five");
        rig.Add(8, "eight");
        rig.Start();
        rig.Tick();
        QCOMPARE(rig.view.nextText, QString("Time.NextIn 0:04"));
        int selected = 2;
        rig.events.MoveEventUp(selected);
        rig.Tick();
        QCOMPARE(rig.view.nextText, QString("Time.NextIn 0:03"));
        rig.Tick();
        rig.Tick();
        QCOMPARE(rig.Tick(), QStringList{"five 100 0"});
    }

    void longRunReadsPastAnHour()
    {
        Rig rig;
        rig.Add(100000, "far");
        rig.Start();
        for (int i = 0; i < 3725; ++i)
            rig.Tick();
        QCOMPARE(rig.view.clockText, QString("62:05"));
    }

    void everyEventDisabledDuringRunEndsIt()
    {
        Rig rig;
        rig.Add(10, "x");
        rig.Start();
        rig.Tick();
        rig.events.ToggleEventEnabled(1);
        rig.engine.TogglePlayback();  // pause: no enabled event, nothing happens
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        rig.Tick();
        QVERIFY(rig.engine.EndPending());
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psStopped);
    }

    // The speech engine hears of the next texts due: at Start, after each tick that
    // leaves some to come (the earliest four by time, whatever their order in the list,
    // none disabled, fired or empty), and when stopped the first texts of the next run,
    // an event at 0 s among them.
    void upcomingTextsAreAnnounced()
    {
        Rig rig;
        rig.Add(6, "f");
        rig.Add(1, "a", true, 50, -3);
        rig.Add(2, "");
        rig.Add(3, "c");
        rig.Add(2, "off", false);
        rig.Add(5, "e");
        rig.Add(4, "d");
        rig.Add(2, "b");
        rig.engine.TogglePlayback();
        QCOMPARE(rig.voice.Ahead, Log{"a/50/-3 b/100/0 c/100/0 d/100/0"});
        rig.Tick();
        QCOMPARE(rig.voice.Ahead.last(), "b/100/0 c/100/0 d/100/0 e/100/0");
        for (int i = 0; i < rig.events.Count(); ++i)
            if (rig.events.At(i).Text == "e")
                rig.events.At(i).Enabled = false;  // turned off during the run
        rig.Tick();
        QCOMPARE(rig.voice.Ahead.last(), "c/100/0 d/100/0 f/100/0");
        rig.engine.StopPlayback();
        QCOMPARE(rig.voice.Ahead.last(), "a/50/-3 b/100/0 c/100/0 d/100/0");
        rig.Add(0, "zero");
        rig.engine.AnnounceUpcoming();
        QCOMPARE(rig.voice.Ahead.last(), "zero/100/0 a/50/-3 b/100/0 c/100/0");
    }

    void failedSpeakStillMarksFired()
    {
        Rig rig;
        rig.Add(1, "x");
        rig.speech.Shutdown();  // Speak now fails
        rig.Start();
        rig.Tick();
        QVERIFY(rig.events.At(0).Fired);
        QVERIFY(rig.engine.EndPending());
    }

    // A run started from a time: the events up to it count as spoken and are passed by;
    // the rest fall due at their own times; the labels and the natural end behave as in a
    // run started at 0.
    void startFromATime_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QStringList>("markedAtStart");
        QTest::addColumn<QStringList>("spoken");  // "second text", up to the end
        QTest::addColumn<int>("endSec");          // the tick that stops the run: the one after the
                                                  // first with nothing left to fire
        const QStringList all{"zero", "ten", "ten-b", "twenty-five"};
        QTest::newRow("0 is Start") << 0 << QStringList{}
                                    << QStringList{"1 zero", "10 ten", "10 ten-b", "25 twenty-five"} << 26;
        QTest::newRow("below 0 is Start")
            << -5 << QStringList{} << QStringList{"1 zero", "10 ten", "10 ten-b", "25 twenty-five"} << 26;
        QTest::newRow("between events") << 5 << QStringList{"zero"}
                                        << QStringList{"10 ten", "10 ten-b", "25 twenty-five"} << 26;
        QTest::newRow("on an event's second")
            << 10 << QStringList{"zero", "ten", "ten-b"} << QStringList{"25 twenty-five"} << 26;
        QTest::newRow("a second before the last")
            << 24 << QStringList{"zero", "ten", "ten-b"} << QStringList{"25 twenty-five"} << 26;
        QTest::newRow("at the last") << 25 << all << QStringList{} << 27;
        QTest::newRow("past the end") << 1000 << all << QStringList{} << 1002;
    }
    void startFromATime()
    {
        QFETCH(int, from);
        QFETCH(QStringList, markedAtStart);
        QFETCH(QStringList, spoken);
        QFETCH(int, endSec);
        Rig rig;
        rig.Add(25, "twenty-five");
        rig.Add(10, "ten");
        rig.Add(0, "zero");
        rig.Add(10, "ten-b");
        rig.Add(15, "off", false);
        rig.engine.StartFrom(from);
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        QVERIFY(rig.log.contains(StartCue));
        QCOMPARE(rig.view.clockText, TimeText::FormatMinSec(std::max(from, 0)));
        QCOMPARE(rig.view.nextText, QString("Time.NextNone"));
        QStringList marked;
        for (int i = 0; i < rig.events.Count(); ++i) {
            if (rig.events.At(i).Fired)
                marked << rig.events.At(i).Text;
        }
        QCOMPARE(marked, markedAtStart);

        QStringList heard;
        int second = std::max(from, 0);
        while (rig.engine.PlayState() == psPlaying && second < endSec + 5) {
            ++second;
            for (const QString &text : rig.Tick())
                heard << QString::number(second) + ' ' + text.section(' ', 0, 0);
            if (second == std::max(from, 0) + 1 && rig.engine.PlayState() == psPlaying)
                QCOMPARE(rig.view.clockText, TimeText::FormatMinSec(second));
        }
        QCOMPARE(heard, spoken);
        QCOMPARE(second, endSec);
        QVERIFY(rig.log.contains(StopCue));
        QVERIFY(!rig.events.At(3).Fired);  // the disabled one was never passed by as spoken
    }

    void startFromOnlyWhenStopped()
    {
        Rig rig;
        rig.Add(10, "ten");
        rig.Start();
        rig.Tick();
        rig.engine.StartFrom(8);
        QCOMPARE(rig.engine.ElapsedSec(), 1);
        QVERIFY(!rig.events.At(0).Fired);
        rig.engine.TogglePlayback();
        rig.log.clear();
        rig.engine.StartFrom(8);
        QCOMPARE(rig.engine.PlayState(), psPaused);
        QVERIFY(rig.log.isEmpty());
    }

    // Listeners hear of a run from its start to its end, and of no end while stopped.
    void listenersFollowTheRun()
    {
        Rig rig;
        RecordingListener listener;
        rig.engine.AddListener(&listener);
        rig.engine.AddListener(&listener);  // once only
        rig.Add(2, "two");
        rig.engine.HaltPlayback();
        rig.engine.StopPlayback();
        QCOMPARE(listener.heard, QStringList{});

        rig.engine.StartFrom(1);
        rig.Tick();  // speaks the last event: the end is pending
        rig.engine.TogglePlayback();
        rig.engine.TogglePlayback();
        rig.Tick();  // the natural end
        QCOMPARE(listener.heard, QStringList({"started 1", "tick 2", "paused", "resumed", "ended"}));

        listener.heard.clear();
        rig.Start();
        rig.engine.HaltPlayback();
        rig.Start();
        rig.engine.StopPlayback();
        QCOMPARE(listener.heard, QStringList({"started 0", "ended", "started 0", "ended"}));

        listener.heard.clear();
        rig.engine.RemoveListener(&listener);
        rig.Start();
        rig.Tick();
        QCOMPARE(listener.heard, QStringList{});
    }

    // The run's clock is real time: a tick that comes late shows the real second at once
    // and says what fell due meanwhile, in order, unless it fell due more than a minute
    // before; that is marked missed, with one log line. Later events keep their times.
    void lateTickShowsTheRealTime_data()
    {
        QTest::addColumn<int>("lateSec");  // the seconds since the tick at 0:03
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QStringList>("spoken");
        QTest::addColumn<QStringList>("missed");
        QTest::addColumn<QString>("next");
        QTest::newRow("on time") << 1 << "0:04" << QStringList{} << QStringList{} << "Time.NextIn 0:01";
        QTest::newRow("a tick a little early") << 0 << "0:04" << QStringList{} << QStringList{} << "Time.NextIn 0:01";
        QTest::newRow("stall over one event")
            << 10 << "0:13" << QStringList{"five 100 0"} << QStringList{} << "Time.NextIn 0:17";
        QTest::newRow("exactly a minute after the first")
            << 62 << "1:05" << QStringList{"five 100 0", "thirty 100 0"} << QStringList{} << "Time.NextIn 0:35";
        QTest::newRow("more than a minute after the first")
            << 63 << "1:06" << QStringList{"thirty 100 0"} << QStringList{"five"} << "Time.NextIn 0:34";
        QTest::newRow("a sleep of two minutes")
            << 120 << "2:03" << QStringList{"hundred 100 0"} << QStringList{"five", "thirty"} << "Time.NextIn 1:17";
    }
    void lateTickShowsTheRealTime()
    {
        QFETCH(int, lateSec);
        QFETCH(QString, clock);
        QFETCH(QStringList, spoken);
        QFETCH(QStringList, missed);
        QFETCH(QString, next);
        Rig rig;
        rig.Add(5, "five");
        rig.Add(30, "thirty");
        rig.Add(100, "hundred");
        rig.Add(200, "twohundred");
        rig.Start();
        rig.TickTo(3);
        if (!missed.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("stood still .*: " + QString::number(missed.size()) + " .*missed"));
        if (lateSec == 0)
            rig.runTime->AdvanceMs(950);  // the timer's tick comes a little before the clock's second
        QCOMPARE(rig.Tick(lateSec), spoken);
        QCOMPARE(rig.view.clockText, clock);
        QCOMPARE(rig.view.nextText, next);
        QCOMPARE(rig.Texts(&TEventItem::Missed), missed);
        QCOMPARE(rig.Texts(&TEventItem::Fired),
                 QStringList(missed + QStringList(spoken).replaceInStrings(" 100 0", "")));
        // The events still to come keep their own times; nothing said is said again.
        QStringList rest;
        for (int i = 0; i < rig.events.Count(); ++i)
            if (!rig.events.At(i).Fired)
                rest << QString::number(rig.events.At(i).TimeSec) + ' ' + rig.events.At(i).Text;
        QVERIFY(rest.contains("200 twohundred"));
        QCOMPARE(rig.TickTo(200), rest);
    }

    // A pause stops the clock: the time it lasts (a machine asleep meanwhile) is not
    // counted, and the run goes on from the second reached.
    void pauseIsNotCounted()
    {
        Rig rig;
        rig.Add(10, "ten");
        rig.Start();
        rig.TickTo(2);
        rig.runTime->AdvanceMs(700);
        rig.engine.TogglePlayback();
        rig.runTime->AdvanceMs(3600 * 1000);
        rig.engine.TogglePlayback();
        QCOMPARE(rig.Tick(), QStringList{});
        QCOMPARE(rig.view.clockText, QString("0:03"));
        QCOMPARE(rig.TickTo(10), QStringList{"10 ten"});
    }

    // The clock never reads past the longest run, 99:59:59, nor does a run start beyond it.
    void clockStopsAtTheLongestRun()
    {
        Rig rig;
        rig.Add(TimeText::MaxRunSec, "last");
        rig.Add(TimeText::MaxRunSec + 10, "never");
        rig.engine.StartFrom(std::numeric_limits<qint32>::max());
        QCOMPARE(rig.engine.ElapsedSec(), TimeText::MaxRunSec);
        QCOMPARE(rig.Texts(&TEventItem::Fired), QStringList{"last"});
        rig.engine.StopPlayback();
        rig.engine.StartFrom(TimeText::MaxRunSec - 1);
        QCOMPARE(rig.Tick(100000), QStringList{"last 100 0"});
        QCOMPARE(rig.engine.ElapsedSec(), TimeText::MaxRunSec);
        rig.Tick(std::numeric_limits<int>::max() / 1000);
        QCOMPARE(rig.engine.ElapsedSec(), TimeText::MaxRunSec);
    }

    // The listeners keep each second before its announcements are handed to the voice,
    // with the time of the latest of them said; the tick's end comes after the speech.
    void listenersHearOfASecondBeforeItIsSpoken()
    {
        Rig rig;
        LoggingListener listener(rig.log);
        rig.engine.AddListener(&listener);
        rig.Add(0, "zero");
        rig.Add(1, "one");
        rig.Add(2, "");
        rig.Add(5, "five");
        rig.Start();
        rig.Tick();
        const Log said = rig.log.filter(QRegularExpression("^(reached|Speak|ticked)"));
        QCOMPARE(said, (Log{"reached 1 said 1", "Speak(zero)", "Speak(one)", "ticked 1"}));
        rig.Tick();
        QCOMPARE(rig.log.filter("reached"), Log{"reached 2 said none"});
    }

    // Taking a run up again: the events at the second that was being said are said again
    // on the first tick when it is less than a minute back; the others up to the start
    // count as spoken.
    void announcementCutOffIsSaidAgain_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("resay");  // -1: none
        QTest::addColumn<QStringList>("firstTick");
        QTest::newRow("just cut off") << 55 << 50 << QStringList{"fifty 100 0"};
        QTest::newRow("59 s back") << 109 << 50 << QStringList{"fifty 100 0"};
        QTest::newRow("a minute back") << 110 << 50 << QStringList{};
        QTest::newRow("nothing being said") << 55 << -1 << QStringList{};
        QTest::newRow("two at that second") << 12 << 10 << QStringList{"ten 100 0", "ten-b 100 0"};
        QTest::newRow("after the start") << 40 << 50 << QStringList{};
    }
    void announcementCutOffIsSaidAgain()
    {
        QFETCH(int, from);
        QFETCH(int, resay);
        QFETCH(QStringList, firstTick);
        Rig rig;
        rig.Add(10, "ten");
        rig.Add(10, "ten-b");
        rig.Add(50, "fifty");
        rig.Add(100, "hundred");
        rig.Add(200, "twohundred");
        rig.engine.StartFrom(from, resay < 0 ? std::nullopt : std::optional<qint32>(resay));
        QCOMPARE(rig.Tick(), firstTick);
        QCOMPARE(rig.engine.ElapsedSec(), from + 1);
        QCOMPARE(rig.TickTo(200).last(), QString("200 twohundred"));
    }

    // Time added during a run moves what is not spoken yet; the preview says beforehand
    // what it does. Taking away more than is left brings those events to the next second.
    void addTimeMovesWhatIsToCome_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("atSec");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QStringList>("spoken");  // after it, to the end
        const int max = TimeText::MaxRunSec;
        QTest::newRow("five minutes more")
            << false << 15 << 300 << QList<int>{10, 320, 330} << 2 << QStringList{"320 b", "330 c"};
        QTest::newRow("paused") << true << 15 << 300 << QList<int>{10, 320, 330} << 2 << QStringList{"320 b", "330 c"};
        QTest::newRow("three seconds less")
            << false << 15 << -3 << QList<int>{10, 17, 27} << 2 << QStringList{"17 b", "27 c"};
        QTest::newRow("more taken away than is left")
            << false << 15 << -100 << QList<int>{10, 16, 16} << 2 << QStringList{"16 b", "16 c"};
        QTest::newRow("after the last event") << false << 30 << 60 << QList<int>{10, 20, 30} << 0 << QStringList{};
        QTest::newRow("beyond the longest run") << false << 15 << max << QList<int>{10, max, max} << 2 << QStringList{};
    }
    void addTimeMovesWhatIsToCome()
    {
        QFETCH(bool, paused);
        QFETCH(int, atSec);
        QFETCH(int, delta);
        QFETCH(QList<int>, times);
        QFETCH(int, moved);
        QFETCH(QStringList, spoken);
        Rig rig;
        RecordingListener listener;
        rig.engine.AddListener(&listener);
        rig.Add(10, "a");
        rig.Add(20, "b");
        rig.Add(30, "c");
        rig.Start();
        rig.TickTo(atSec);
        if (paused)
            rig.engine.TogglePlayback();
        listener.heard.clear();

        const TAddTimePreview preview = rig.engine.PreviewAddTime(delta);
        QCOMPARE(rig.Times(), (QList<int>{10, 20, 30}));
        rig.engine.AddTime(delta);
        QCOMPARE(rig.Times(), times);
        QCOMPARE(preview.Moved, moved);
        QCOMPARE(listener.heard, moved > 0 ? QStringList{"list changed"} : QStringList{});
        if (moved > 0) {
            QCOMPARE(preview.NextSec, std::optional<qint32>(times[1]));
            QCOMPARE(preview.LastSec, std::optional<qint32>(times[2]));
            QCOMPARE(rig.view.nextText, "Time.NextIn " + TimeText::FormatMinSec(times[1] - atSec));
            QCOMPARE(rig.voice.Ahead.last(), QString("b/100/0 c/100/0"));
        }
        if (paused)
            rig.engine.TogglePlayback();
        QCOMPARE(rig.TickTo(std::min(times[2], 400) + 2), spoken);
    }

    void addTimeWhileStoppedDoesNothing()
    {
        Rig rig;
        rig.Add(10, "a");
        rig.engine.AddTime(60);
        QCOMPARE(rig.events.At(0).TimeSec, 10);
        QCOMPARE(rig.engine.PreviewAddTime(60).Moved, 0);
        QVERIFY(rig.log.isEmpty());
    }

    // Undoing Add time restores the times the run had; told so, the run follows them:
    // what was spoken meanwhile is not said again, the rest comes at its restored time.
    void restoredTimesDuringARun()
    {
        Rig rig;
        RecordingListener listener;
        rig.engine.AddListener(&listener);
        rig.Add(10, "a");
        rig.Add(20, "b");
        rig.Add(30, "c");
        rig.Start();
        rig.TickTo(15);
        const QList<int> before = rig.Times();
        rig.engine.AddTime(-10);
        QCOMPARE(rig.TickTo(16), QStringList{"16 b"});
        for (int i = 0; i < rig.events.Count(); ++i)
            rig.events.At(i).TimeSec = before[i];
        rig.engine.ListEdited();
        QCOMPARE(rig.view.nextText, QString("Time.NextIn 0:14"));
        QCOMPARE(rig.voice.Ahead.last(), QString("c/100/0"));
        QCOMPARE(listener.heard.count("list changed"), 2);
        QCOMPARE(rig.TickTo(40), QStringList{"30 c"});
    }

    // Stop remembers the run it ended; it can be taken up at the time its clock would
    // read now, until another run starts or the list it ran is gone.
    void stoppedRunCanBeTakenUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("passed");  // -1: nothing remembered
        QTest::addColumn<QStringList>("firstTick");
        QTest::newRow("playing") << "playing" << 50 << QStringList{};
        QTest::newRow("paused") << "paused" << 20 << QStringList{};
        QTest::newRow("cut off while speaking") << "speaking" << 50 << QStringList{"eighteen 100 0"};
        QTest::newRow("list changed") << "edited" << -1 << QStringList{};
        QTest::newRow("edit undone") << "undone" << -1 << QStringList{};
        QTest::newRow("row switched off") << "switched" << 50 << QStringList{};
        QTest::newRow("another run started") << "restarted" << -1 << QStringList{};
        QTest::newRow("natural end") << "ended" << -1 << QStringList{};
        QTest::newRow("list imported") << "halted" << -1 << QStringList{};
    }
    void stoppedRunCanBeTakenUp()
    {
        QFETCH(QString, how);
        QFETCH(int, passed);
        QFETCH(QStringList, firstTick);
        Rig rig;
        rig.Add(18, "eighteen");
        rig.Add(100, "hundred");
        QVERIFY(!rig.engine.StoppedRunPassedSec());
        rig.Start();
        rig.TickTo(20);
        if (how == "paused")
            rig.engine.TogglePlayback();
        if (how == "speaking")
            rig.voice.Speaking = true;
        if (how == "ended") {
            rig.TickTo(102);
        } else {
            rig.engine.StopPlayback();
            QCOMPARE(rig.view.clockText, QString("0:00"));
        }
        rig.voice.Speaking = false;
        rig.runTime->AdvanceMs(30 * 1000);
        if (how == "edited" || how == "undone") {
            rig.events.At(1).TimeSec = 90;
            rig.engine.ListEdited();
        }
        if (how == "switched") {
            rig.events.ToggleEventEnabled(1);
            rig.engine.ListEdited();
            rig.events.ToggleEventEnabled(1);
        }
        if (how == "undone") {
            rig.events.At(1).TimeSec = 100;
            rig.engine.ListEdited();
        }
        if (how == "halted")
            rig.engine.HaltPlayback();
        if (how == "restarted") {
            rig.Start();
            rig.engine.StopPlayback();
            rig.engine.StopPlayback();  // a stop while stopped remembers nothing new
            rig.runTime->AdvanceMs(30 * 1000);
            QCOMPARE(rig.engine.StoppedRunPassedSec(), std::optional<qint32>(30));
            rig.Start();
            rig.engine.HaltPlayback();
        }
        if (passed < 0) {
            QVERIFY(!rig.engine.StoppedRunPassedSec());
            QVERIFY(!rig.engine.ContinueStoppedRun());
            QCOMPARE(rig.engine.PlayState(), psStopped);
            return;
        }
        QCOMPARE(rig.engine.StoppedRunPassedSec(), std::optional<qint32>(passed));
        QVERIFY(rig.engine.ContinueStoppedRun());
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        QCOMPARE(rig.engine.ElapsedSec(), passed);
        QCOMPARE(rig.Tick(), firstTick);
        QVERIFY(!rig.engine.StoppedRunPassedSec());
        QVERIFY(!rig.engine.ContinueStoppedRun());
        QCOMPARE(rig.TickTo(100), QStringList{"100 hundred"});
    }
    // The ticks keep to the run's own seconds: a run continued mid-second (the time
    // passed since a cut-off run's start), a stopped run taken up again, a stall; the
    // clock is asked for its next tick at the next whole second of the run.
    void ticksKeepToTheRunsOwnSeconds()
    {
        Rig rig;
        // The clock wakes SpeechLeadMs before a tick to hand its texts over, when there is
        // that much time left before it.
        const auto wakeFor = [](int msToTick) {
            return msToTick > TPlaybackEngine::SpeechLeadMs ? msToTick - TPlaybackEngine::SpeechLeadMs : msToTick;
        };
        rig.Add(42, "forty-two");
        rig.Add(50, "fifty");
        rig.engine.ContinueAtMs(40'300, std::nullopt);
        QCOMPARE(rig.engine.ElapsedSec(), 40);
        QCOMPARE(rig.clock.alignedMs, wakeFor(700));
        rig.runTime->AdvanceMs(700);
        rig.engine.PlaybackTick();
        QCOMPARE(rig.engine.ElapsedSec(), 41);
        QCOMPARE(rig.clock.alignedMs, wakeFor(1000));
        // A stall of 3.4 s: the real second at once, the next tick on the grid again.
        rig.runTime->AdvanceMs(3'400);
        rig.engine.PlaybackTick();
        QCOMPARE(rig.engine.ElapsedSec(), 44);
        QCOMPARE(rig.clock.alignedMs, wakeFor(600));
        QVERIFY(rig.log.contains("Speak(forty-two)"));

        // Stopped at 44.4 s and taken back 2.25 s later: 46.65 s, on the same grid.
        rig.engine.StopPlayback();
        rig.runTime->AdvanceMs(2'250);
        QCOMPARE(rig.engine.StoppedRunPassedSec(), std::optional<qint32>(46));
        QVERIFY(rig.engine.ContinueStoppedRun());
        QCOMPARE(rig.engine.ElapsedSec(), 46);
        QCOMPARE(rig.clock.alignedMs, wakeFor(350));
    }

    // SpeechLeadMs before each second the clock wakes and hands that second's texts to the
    // voice, to begin on it; the tick then says nothing twice. A pause, an edit or time
    // added in between takes them back, and what is due then is handed over again.
    void textsAreHandedOverAheadOfTheirSecond_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("calls");  // from the change to the tick
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("untouched") << "" << QStringList{} << QStringList{"one"};
        QTest::newRow("paused, resumed") << "pause" << QStringList{"Withdraw()", Handed("one")} << QStringList{"one"};
        QTest::newRow("edited") << "edit" << QStringList{"Withdraw()", Handed("uno")} << QStringList{"uno"};
        QTest::newRow("time added") << "add" << QStringList{"Withdraw()"} << QStringList{};
        QTest::newRow("switched off") << "off" << QStringList{"Withdraw()"} << QStringList{};
    }
    void textsAreHandedOverAheadOfTheirSecond()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, fired);
        Rig rig;
        rig.Add(1, "one", true, 80, 2);
        rig.Add(2, "two");
        rig.Start();
        QCOMPARE(rig.clock.alignedMs, 1000 - TPlaybackEngine::SpeechLeadMs);
        rig.runTime->AdvanceMs(rig.clock.alignedMs);
        rig.engine.ClockWoke();
        QCOMPARE(rig.log, (Log{"SetVolume(80)", "SetRate(2)", Handed("one")}));
        QCOMPARE(rig.engine.ElapsedSec(), 0);
        QCOMPARE(rig.clock.alignedMs, TPlaybackEngine::SpeechLeadMs);

        rig.log.clear();
        if (how == "pause") {
            rig.engine.TogglePlayback();
            rig.engine.TogglePlayback();
        } else if (how == "edit") {
            rig.events.At(0).Text = "uno";
            rig.engine.ListEdited();
        } else if (how == "add") {
            rig.engine.AddTime(5);
        } else if (how == "off") {
            rig.events.At(0).Enabled = false;
            rig.engine.ListEdited();
        }
        while (rig.engine.ElapsedSec() < 1) {
            rig.runTime->AdvanceMs(rig.clock.alignedMs);
            rig.engine.ClockWoke();
        }
        static const QRegularExpression speech("^(Speak|SpeakAt|Withdraw|Purge)\\(");
        QCOMPARE(rig.log.filter(speech), calls);
        QCOMPARE(rig.Texts(&TEventItem::Fired), fired);
        // The next second is handed over in its turn.
        QCOMPARE(rig.clock.alignedMs, 1000 - TPlaybackEngine::SpeechLeadMs);
    }

    // With a cue player that places its cues, the run's zero is the start cue's first
    // sound, CueLeadMs after Start: every second, its hand-over and its tick count from it.
    void theStartCueIsTheRunsZero()
    {
        Rig rig;
        rig.cuePlayer.places = true;
        rig.Add(1, "one");
        rig.engine.TogglePlayback();
        QVERIFY(rig.log.contains(QString("%1 in %2 ms").arg(StartCue).arg(TPlaybackEngine::CueLeadMs)));
        QCOMPARE(rig.clock.alignedMs, TPlaybackEngine::CueLeadMs + 1000 - TPlaybackEngine::SpeechLeadMs);
        rig.runTime->AdvanceMs(rig.clock.alignedMs);
        rig.log.clear();
        rig.engine.ClockWoke();
        QCOMPARE(rig.log.filter("SpeakAt"), QStringList{Handed("one")});
        rig.runTime->AdvanceMs(rig.clock.alignedMs);
        rig.engine.ClockWoke();
        QCOMPARE(rig.engine.ElapsedSec(), 1);
    }

    // No text sounds over the start cue: a run continued mid-second has its first second
    // (here with the text it says again) due while the cue plays, and the text then
    // begins as the cue ends, CueLeadMs + StartCueMs after Start.
    void noTextOverTheStartCue_data()
    {
        QTest::addColumn<qint64>("passedMs");
        QTest::addColumn<QString>("said");
        const int cueEnd = TPlaybackEngine::CueLeadMs + TPlaybackEngine::StartCueMs;
        QTest::newRow("first tick 250 ms on, inside the cue")
            << qint64(40'750) << QString("SpeakAt(forty @%1ms)").arg(cueEnd - 250);
        QTest::newRow("first tick 400 ms on, inside the cue")
            << qint64(40'600) << QString("SpeakAt(forty @%1ms)").arg(cueEnd - 400);
        QTest::newRow("first tick after the cue: handed over") << qint64(40'300) << Handed("forty");
    }
    void noTextOverTheStartCue()
    {
        QFETCH(qint64, passedMs);
        QFETCH(QString, said);
        Rig rig;
        rig.cuePlayer.places = true;
        rig.Add(40, "forty");
        rig.Add(50, "fifty");
        rig.engine.ContinueAtMs(passedMs, 40);
        while (rig.engine.ElapsedSec() < 41) {
            rig.runTime->AdvanceMs(rig.clock.alignedMs);
            rig.engine.ClockWoke();
        }
        static const QRegularExpression speech("^(Speak|SpeakAt)\\(");
        QCOMPARE(rig.log.filter(speech), QStringList{said});
    }
};

QTEST_GUILESS_MAIN(TestPlaybackEngine)
#include "test_playback_engine.moc"
