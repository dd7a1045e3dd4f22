// What the room display shows, followed tick by tick without a widget: the clock, the
// countdown and text of the next announcement, and the text being spoken while the
// voice speaks it.

#include <QtTest>

#include <optional>

#include "TFakeSpeechVoice.h"
#include "TStillPlayback.h"
#include "TTestClock.h"
#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"
#include "core/TRoomBoard.h"
#include "speech/TSpeechEngine.h"

namespace {
// An engine over a recording voice whose "speaking" the test sets, and a board that
// follows it, counting its change notices.
struct Rig
{
    TFakeSpeechVoice::TRecord voice;
    TEventList events;
    TSilentPlaybackView view;
    TStillPlaybackClock clock;
    TSpeechEngine speech{[this] { return std::make_unique<TFakeSpeechVoice>(voice); }};
    std::shared_ptr<TTestClock> runTime = TTestClock::Make();
    TPlaybackEngine engine{events, view, clock, runTime};
    TRoomBoard board{events, engine, [this] { return speech.IsSpeaking(); }};
    int notices = 0;

    explicit Rig(bool listening = true)
    {
        speech.Initialize();
        engine.SetSpeechEngine(&speech);
        board.SetChangeHandler([this] { ++notices; });
        if (listening)
            engine.AddListener(&board);
    }
    // A second of the run passes and its tick comes.
    void Tick()
    {
        runTime->AdvanceMs(1000);
        engine.PlaybackTick();
    }
    void Add(int time, const QString &text, bool enabled = true)
    {
        TEventItem values;
        values.TimeSec = time;
        values.Text = text;
        values.Enabled = enabled;
        int selected = 0;
        events.AddEvent(values, selected);
    }
    // "elapsed | to next | next text | speaking", to compare a whole state at once.
    QString Shown() const
    {
        const std::optional<qint32> toNext = board.SecondsToNext();
        return QStringLiteral("%1 | %2 | %3 | %4")
            .arg(board.ElapsedSec())
            .arg(toNext ? QString::number(*toNext) : QStringLiteral("none"), board.NextText(), board.SpeakingText());
    }
};
}  // namespace

class TestRoomBoard : public QObject
{
    Q_OBJECT

private slots:
    // While stopped the board shows what Start would begin: the clock at 0 and the
    // earliest enabled event at its own time. The list is not sorted until Start.
    void stoppedShowsTheFirstOfTheNextRun_data()
    {
        QTest::addColumn<QList<int>>("times");  // event i's text is "e<i>"
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty list") << QList<int>{} << QList<bool>{} << "0 | none |  | ";
        QTest::newRow("earliest of an unsorted list")
            << QList<int>{30, 10, 20} << QList<bool>{true, true, true} << "0 | 10 | e1 | ";
        QTest::newRow("a disabled event is passed over")
            << QList<int>{10, 5} << QList<bool>{true, false} << "0 | 10 | e0 | ";
        QTest::newRow("equal times: the first in the list")
            << QList<int>{7, 7} << QList<bool>{true, true} << "0 | 7 | e0 | ";
        QTest::newRow("at 0 s") << QList<int>{0, 5} << QList<bool>{true, true} << "0 | 0 | e0 | ";
        QTest::newRow("before 0 s: at 0 s") << QList<int>{-20, 5} << QList<bool>{true, true} << "0 | 0 | e0 | ";
        QTest::newRow("every event disabled") << QList<int>{3} << QList<bool>{false} << "0 | none |  | ";
    }
    void stoppedShowsTheFirstOfTheNextRun()
    {
        QFETCH(QList<int>, times);
        QFETCH(QList<bool>, enabled);
        QFETCH(QString, shown);
        Rig rig(false);
        for (int i = 0; i < times.size(); ++i)
            rig.Add(times[i], QStringLiteral("e%1").arg(i), enabled[i]);
        rig.board.Refresh();
        QCOMPARE(rig.Shown(), shown);
    }

    // One run from Start to its natural end, the voice speaking as the test says: the
    // clock and countdown move on every tick, the texts due on a tick show while the
    // voice speaks and go on the first tick it is silent; the end goes back to the state
    // of the next run.
    void followsARunTickByTick()
    {
        Rig rig;
        rig.Add(5, "five b");
        rig.Add(2, "two");
        rig.Add(5, "five a");
        rig.Add(4, "");  // never spoken: the text before it goes on showing
        rig.Add(7, "seven");
        rig.Add(9, "nine", false);
        rig.board.Refresh();
        QCOMPARE(rig.Shown(), "0 | 2 | two | ");

        rig.engine.TogglePlayback();
        QCOMPARE(rig.Shown(), "0 | 2 | two | ");
        const struct
        {
            bool speaking;  // the voice, once the tick's texts were handed to it
            const char *shown;
        } ticks[] = {
            {false, "1 | 1 | two | "},
            {true, "2 | 2 |  | two"},
            {true, "3 | 1 |  | two"},
            {true, "4 | 1 | five a | two"},
            // Both texts due at 5 s, in the order Start's sort leaves them.
            {true, "5 | 2 | seven | five a\nfive b"},
            {false, "6 | 1 | seven | "},
            {true, "7 | none |  | seven"},
            // The last text is still being spoken: the run waits for it.
            {true, "8 | none |  | seven"},
        };
        for (const auto &tick : ticks) {
            rig.voice.Speaking = tick.speaking;
            const int before = rig.notices;
            rig.Tick();
            QCOMPARE(rig.Shown(), QString::fromUtf8(tick.shown));
            QCOMPARE(rig.notices, before + 1);
        }
        // The voice falls silent and the run ends: the state of the next run.
        rig.voice.Speaking = false;
        rig.Tick();
        QCOMPARE(rig.engine.PlayState(), psStopped);
        QCOMPARE(rig.Shown(), "0 | 2 | two | ");

        // Reading again what has not changed, and a pause, tell the display nothing.
        const int before = rig.notices;
        rig.board.Refresh();
        rig.board.RunPaused(true);
        QCOMPARE(rig.notices, before);
    }

    // Time added during a run shows at once, without waiting for the next tick.
    void addedTimeShowsAtOnce()
    {
        Rig rig;
        rig.Add(10, "ten");
        rig.engine.TogglePlayback();
        rig.Tick();
        QCOMPARE(rig.board.SecondsToNext(), std::optional<qint32>(9));
        const int before = rig.notices;
        rig.engine.AddTime(60);
        QCOMPARE(rig.board.SecondsToNext(), std::optional<qint32>(69));
        QCOMPARE(rig.notices, before + 1);
    }

    // The texts shown as spoken are those that fell due on the tick, not every event
    // fired so far: an event switched on late falls due with a past time, after later
    // ones; a start from a time counts the events before it as spoken, not said.
    void speakingIsWhatTheTickSpoke_data()
    {
        QTest::addColumn<bool>("earlyEnabled");  // the event at 2 s
        QTest::addColumn<int>("from");           // 0: Start
        QTest::addColumn<int>("ticksBefore");
        QTest::addColumn<int>("switchOnRow");  // 0: none
        QTest::addColumn<QString>("shown");    // after one more tick
        QTest::newRow("switched on late") << false << 0 << 4 << 1 << "5 | 4 | nine | early";
        QTest::newRow("started from 3 s") << true << 3 << 0 << 0 << "4 | 5 | nine | four";
    }
    void speakingIsWhatTheTickSpoke()
    {
        QFETCH(bool, earlyEnabled);
        QFETCH(int, from);
        QFETCH(int, ticksBefore);
        QFETCH(int, switchOnRow);
        QFETCH(QString, shown);
        Rig rig;
        rig.voice.Speaking = true;
        rig.Add(2, "early", earlyEnabled);
        rig.Add(3, "three");
        rig.Add(4, "four");
        rig.Add(9, "nine");
        if (from > 0)
            rig.engine.StartFrom(from);
        else
            rig.engine.TogglePlayback();
        for (int tick = 0; tick < ticksBefore; ++tick)
            rig.Tick();
        if (switchOnRow > 0) {
            rig.events.ToggleEventEnabled(switchOnRow);
            rig.board.Refresh();
        }
        rig.Tick();
        QCOMPARE(rig.Shown(), shown);
    }

    // What a proctor projects: the time remaining until the last enabled announcement,
    // the next one (an event at 0 s too, right after Start) and whether the run goes,
    // is paused or stopped.
    void remainingTimeAndState()
    {
        Rig rig;
        rig.Add(0, "start");
        rig.Add(1800, "thirty left");
        rig.Add(3000, "end");
        rig.Add(3500, "switched off", false);
        const auto figures = [&rig] {
            const std::optional<qint32> end = rig.board.SecondsToEnd();
            return QStringLiteral("%1 | %2 | %3 | %4")
                .arg(int(rig.board.State()))
                .arg(end ? QString::number(*end) : QStringLiteral("none"))
                .arg(rig.board.SecondsToNext().value_or(-1))
                .arg(rig.board.NextText());
        };
        rig.board.Refresh();
        QCOMPARE(figures(), QString("%1 | 3000 | 0 | start").arg(int(psStopped)));
        rig.engine.TogglePlayback();
        QCOMPARE(figures(), QString("%1 | 3000 | 1 | start").arg(int(psPlaying)));
        rig.Tick();
        QCOMPARE(figures(), QString("%1 | 2999 | 1799 | thirty left").arg(int(psPlaying)));
        rig.engine.TogglePlayback();
        QCOMPARE(figures(), QString("%1 | 2999 | 1799 | thirty left").arg(int(psPaused)));
        rig.engine.StopPlayback();
        rig.engine.StartFrom(2990);
        QCOMPARE(figures(), QString("%1 | 10 | 10 | end").arg(int(psPlaying)));

        rig.engine.StopPlayback();
        rig.events.ToggleEventEnabled(1);
        rig.events.ToggleEventEnabled(2);
        rig.events.ToggleEventEnabled(3);
        rig.board.Refresh();
        QCOMPARE(figures(), QString("%1 | none | -1 | ").arg(int(psStopped)));
    }

    // Stop cuts the voice off: nothing shows as spoken, and the next run's first event
    // is next again.
    void stopClearsTheSpokenText()
    {
        Rig rig;
        rig.voice.Speaking = true;
        rig.Add(1, "one");
        rig.Add(8, "eight");
        rig.engine.TogglePlayback();
        rig.Tick();
        QCOMPARE(rig.Shown(), "1 | 7 | eight | one");
        rig.engine.StopPlayback();
        QCOMPARE(rig.Shown(), "0 | 1 | one | ");
    }

    // A display opened during a run shows the run's state at once, with the latest text
    // spoken while the voice still speaks it.
    void openedMidRunShowsTheRunAtOnce_data()
    {
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<QString>("shown");
        QTest::newRow("voice speaking") << true << "6 | 4 | ten | five a\nfive b";
        QTest::newRow("voice silent") << false << "6 | 4 | ten | ";
    }
    void openedMidRunShowsTheRunAtOnce()
    {
        QFETCH(bool, speaking);
        QFETCH(QString, shown);
        Rig rig(false);
        rig.Add(2, "two");
        rig.Add(5, "five a");
        rig.Add(5, "five b");
        rig.Add(10, "ten");
        rig.engine.TogglePlayback();
        for (int tick = 0; tick < 6; ++tick)
            rig.Tick();
        QCOMPARE(rig.board.ElapsedSec(), 0);  // not listening yet

        rig.voice.Speaking = speaking;
        rig.engine.AddListener(&rig.board);
        rig.board.Refresh();
        QCOMPARE(rig.Shown(), shown);
        rig.Tick();
        QCOMPARE(rig.Shown(), QString(shown).replace("6 | 4", "7 | 3"));
    }
};

QTEST_GUILESS_MAIN(TestRoomBoard)
#include "test_room_board.moc"
