#include <QtTest>

#include "core/ICuePlayer.h"
#include "core/IPlaybackClock.h"
#include "core/IPlaybackView.h"
#include "core/TCueBank.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "speech/TSpeechEngine.h"
#include "speech/TVoiceToken.h"

namespace {
// Everything the fakes see, in one ordered log.
using Log = QStringList;

class FakeView : public IPlaybackView
{
public:
    explicit FakeView(Log &log)
        : log(log)
    {}
    QString LangText(const QString &section, const QString &key) const override { return section + "." + key; }
    void SetStartCaption(const QString &c) override
    {
        caption = c;
        log << "caption " + c;
    }
    void SetClockText(const QString &t) override
    {
        clockText = t;
        log << "clock " + t;
    }
    void SetNextText(const QString &t) override
    {
        nextText = t;
        log << "next " + t;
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
    Log &log;
    bool active = false;
};

class FakeVoice : public ISpeechVoice
{
public:
    FakeVoice(Log &log, Log &ahead, bool &speaking)
        : log(log)
        , ahead(ahead)
        , speaking(speaking)
    {}
    void SetVolume(quint16 v) override { volume = v; }
    void SetRate(int r) override { rate = r; }
    bool Speak(const QString &text) override
    {
        log << QString("speak %1 %2 %3").arg(text).arg(volume).arg(rate);
        return true;
    }
    void Purge() override { log << "purge"; }
    bool IsSpeaking() override { return speaking; }
    bool SetVoice(const TVoiceToken &) override { return true; }
    void RenderAhead(const QList<TAheadText> &texts) override
    {
        QStringList parts;
        for (const TAheadText &text : texts)
            parts << QString("%1/%2/%3").arg(text.Text).arg(text.Volume).arg(text.Rate);
        ahead << parts.join(' ');
    }
    Log &log;
    Log &ahead;  // what RenderAhead was told, apart from the steps in log
    bool &speaking;
    int volume = 0, rate = 0;
};

class FakeCues : public ICuePlayer
{
public:
    explicit FakeCues(Log &log)
        : log(log)
    {}
    void Play(const QByteArray &image) override { log << QString("cue %1").arg(image.size()); }
    Log &log;
};

struct Rig
{
    Log log;
    Log ahead;
    bool speaking = false;
    TEventList events;
    FakeView view{log};
    FakeClock clock{log};
    FakeCues cuePlayer{log};
    TCueBank cues{&cuePlayer};
    TSpeechEngine speech{[this] { return std::make_unique<FakeVoice>(log, ahead, speaking); }};
    TPlaybackEngine engine{events, view, clock};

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
    // Runs one tick and returns only what it spoke.
    QStringList Tick()
    {
        log.clear();
        engine.PlaybackTick();
        return log.filter(QRegularExpression("^speak "));
    }
    void Start()
    {
        engine.TogglePlayback();
        log.clear();
    }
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
        const Log expected{"refresh",   "clock 0:00", "next Time.NextNone",    "repaint", "clock start",
                           "editing 0", StartCue,     "caption Playback.Pause"};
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
        QCOMPARE(spoken,
                 (QStringList{"speak minus 100 0", "speak zero 100 0", "speak one 100 -10", "speak one again 100 0"}));
        QCOMPARE(rig.engine.FiringRow(), 1);
        spoken = rig.Tick();
        QCOMPARE(spoken, QStringList{"speak two 100 0"});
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
        QCOMPARE(rig.Tick(), (QStringList{"speak first 100 0", "speak second 100 0"}));
        QCOMPARE(rig.engine.FiringRow(), 1);
    }

    void tickOrderAndCountdown()
    {
        Rig rig;
        rig.Add(10, "ten");
        rig.Start();
        QCOMPARE(rig.view.nextText, QString("Time.NextNone"));
        rig.Tick();
        QCOMPARE(rig.log.mid(0, 3), (Log{"clock 0:01", "next Time.NextIn 0:09", "repaint"}));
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
        rig.speaking = true;
        QCOMPARE(rig.Tick().size(), 1);
        QVERIFY(rig.engine.EndPending());
        rig.Tick();
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        QCOMPARE(rig.engine.ElapsedSec(), 12);
        rig.speaking = false;
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psStopped);
        QVERIFY(rig.log.contains(StopCue));
        QVERIFY(rig.log.contains("purge"));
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
                     "purge",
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
        rig.speaking = true;
        rig.Tick();
        rig.Tick();
        QVERIFY(rig.engine.EndPending());
        rig.engine.StopPlayback();
        QVERIFY(!rig.engine.EndPending());
        // The next run again waits one tick after its last event.
        rig.speaking = false;
        rig.Start();
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psPlaying);
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psStopped);
    }

    void haltStopsWithoutCueOrReset()
    {
        Rig rig;
        rig.Add(5, "x");
        rig.Start();
        rig.Tick();
        rig.log.clear();
        rig.engine.HaltPlayback();
        QCOMPARE(rig.log, (Log{"clock stop", "purge", "caption Playback.Start"}));
        QCOMPARE(rig.engine.PlayState(), psStopped);
        QCOMPARE(rig.engine.ElapsedSec(), 1);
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
        QCOMPARE(rig.Tick(), QStringList{"speak late 100 0"});
    }

    void reorderingChangesTheCountdownNotTheFiring()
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
        QCOMPARE(rig.view.nextText, QString("Time.NextIn 0:06"));
        rig.Tick();
        rig.Tick();
        QCOMPARE(rig.Tick(), QStringList{"speak five 100 0"});
    }

    void longRunReadsPastAnHour()
    {
        Rig rig;
        rig.Add(100000, "far");
        rig.Start();
        for (int i = 0; i < 3725; ++i)
            rig.engine.PlaybackTick();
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
        QCOMPARE(rig.ahead, Log{"a/50/-3 b/100/0 c/100/0 d/100/0"});
        rig.Tick();
        QCOMPARE(rig.ahead.last(), "b/100/0 c/100/0 d/100/0 e/100/0");
        for (int i = 0; i < rig.events.Count(); ++i)
            if (rig.events.At(i).Text == "e")
                rig.events.At(i).Enabled = false;  // turned off during the run
        rig.Tick();
        QCOMPARE(rig.ahead.last(), "c/100/0 d/100/0 f/100/0");
        rig.engine.StopPlayback();
        QCOMPARE(rig.ahead.last(), "a/50/-3 b/100/0 c/100/0 d/100/0");
        rig.Add(0, "zero");
        rig.engine.AnnounceUpcoming();
        QCOMPARE(rig.ahead.last(), "zero/100/0 a/50/-3 b/100/0 c/100/0");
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
};

QTEST_GUILESS_MAIN(TestPlaybackEngine)
#include "test_playback_engine.moc"
