#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/IPlaybackView.h"

class TCueBank;
class IPlaybackClock;
class IRunListener;
class IRunTime;
class TEventList;
struct TEventItem;
class TSpeechEngine;

// What adding time to a run would do (PreviewAddTime), for the dialog that asks.
struct TAddTimePreview
{
    int Moved = 0;                     // the events whose time would change
    std::optional<qint32> NextSec;     // the next announcement's time after it; none when none is left
    std::optional<qint32> LastSec;     // the last one's time after it
    QString NextText;                  // the next announcement (TEventList::Next) before it
    std::optional<qint32> NextSecNow;  // its time before it
    std::optional<qint32> LastSecNow;  // the latest enabled announcement's time before it
};

// Runs the schedule: Start, pause, resume and stop, the one-second tick that hands due
// events to the speech engine, the clock and countdown labels, the firing row, the
// editing lock and the two sound cues; time added during a run, and the run a Stop ended,
// which can be taken up again. It owns no widget; the window is reached through
// IPlaybackView and the tick through IPlaybackClock.
//
// The run's time is real time: the engine keeps the point of the run clock's zero on
// IRunTime (which it shares the ownership of), and each tick reads the second from it, so
// a tick that comes late (the process stopped, the machine slept) shows the real time at
// once. The events that fell due meanwhile are spoken on that tick in their order, except
// those due more than MissedAfterSec before it: they are marked missed, not said. A pause
// stops the clock at the second reached; resuming goes on from that second.
//
// On the sample: the clock wakes twice a second during a run. SpeechLeadMs before each
// second the texts due on it are handed to the voice with the moment they are due
// (SpeakAt), so that their first sound is placed in the sound at that moment rather than
// written when the tick comes; the tick at the second itself then shows it, marks them
// spoken and says only what was not handed over. A change of the list or a pause between
// the two takes the texts back (Withdraw); the tick then says them as the list has them.
// The run's zero is the start cue's first sample: the cue is placed CueLeadMs after
// Start, when the cue player can place it. No text sounds over the start cue: a run
// taken up again mid-second may have its first second, and the text it says again, due
// while the cue plays; such a text begins as the cue ends.
//
// Every function is called on the window's thread and returns without waiting for speech.
class TPlaybackEngine
{
public:
    // Events that fell due during a stall longer ago than this are missed, not said.
    static constexpr qint32 MissedAfterSec = 60;
    // How long before its second a text is handed to the voice: more than the sound
    // server takes to start a stream and play what it is given.
    static constexpr int SpeechLeadMs = 500;
    // How long after Start the start cue sounds, placed: the time the cue's stream takes
    // to start, with room to spare.
    static constexpr int CueLeadMs = 150;
    // How long the start cue sounds (the built-in one, 374 ms), with a gap after it.
    static constexpr int StartCueMs = 420;

    TPlaybackEngine(TEventList &events, IPlaybackView &view, IPlaybackClock &clock,
                    std::shared_ptr<const IRunTime> runTime);
    ~TPlaybackEngine();

    // The speech engine may be set later than construction (start-up creates it after
    // the cues); every use tolerates none.
    void SetSpeechEngine(TSpeechEngine *engine) { speech = engine; }
    void SetCues(TCueBank *bank) { cues = bank; }

    // Listeners are told of each run from then on, in the order added; each must outlive
    // the engine or be removed first.
    void AddListener(IRunListener *listener);
    void RemoveListener(IRunListener *listener);

    void TogglePlayback();
    // From the stopped state, starts a run as Start does with the clock at `sec` (> 0,
    // at most TimeText::MaxRunSec; beyond it starts there): enabled events at or before
    // it count as spoken (marked fired, not said) and the next falls due at its own time.
    // `sec` <= 0 starts as Start does. Does nothing while a run is going or when no event
    // is enabled.
    void StartFrom(qint32 sec) { StartFrom(sec, std::nullopt); }
    // The same, for a run taken up again: the events at `resaySec`, the announcement that
    // was being spoken when the run was cut off, are said again on the first tick (as an
    // event at 0 s is) when `resaySec` is at most `sec` and less than MissedAfterSec before it.
    void StartFrom(qint32 sec, std::optional<qint32> resaySec);
    // As StartFrom, at `passedMs` since the run's clock read 0:00, to the millisecond: a
    // run cut off and continued at the time passed keeps its announcements at their own
    // times counted from its original start. `saidThroughSec`, the second the run had
    // reached when it was cut off (at most the second continued at; none: that second),
    // is what counts as spoken: the events due after it, while the program was down, are
    // said at once, in order, unless they fell due more than MissedAfterSec before (then
    // marked missed, with a log line), as after a stall.
    void ContinueAtMs(qint64 passedMs, std::optional<qint32> resaySec,
                      std::optional<qint32> saidThroughSec = std::nullopt);
    // Stops the run, cue and all, and remembers it so that it can be taken up again
    // (StoppedRunPassedSec).
    void StopPlayback();
    // The run the latest Stop ended, while it is remembered: the second its clock would
    // read now had it gone on (counted on the run's clock from its zero; a run paused at
    // Stop stays at the second it had reached). None when no run is remembered: after
    // another run started, after the list changed (ListEdited when an event's time, text,
    // volume or rate differs from the run's; switching rows on or off keeps it, and an
    // undo of a change does not bring it back), or after a run's natural end or a halt
    // (HaltPlayback, even while stopped: it makes way for another list).
    std::optional<qint32> StoppedRunPassedSec() const;
    // Starts the remembered run at StoppedRunPassedSec, saying again the announcement
    // Stop cut off when it is still recent; false when none is remembered or a run goes.
    bool ContinueStoppedRun();

    // Adds `deltaSec` (negative: takes it away) to every enabled event of the running or
    // paused run that is not spoken yet; does nothing while stopped. No event moves before
    // the next second (those then fall due on the next tick, in their order) nor past
    // TimeText::MaxRunSec. The labels, the texts prepared ahead and the listeners
    // (RunListChanged) follow at once.
    void AddTime(qint32 deltaSec);
    // What AddTime(deltaSec) would do now, changing nothing.
    TAddTimePreview PreviewAddTime(qint32 deltaSec) const;
    // The list was changed elsewhere (an undo or redo, a row switched on or off, times
    // restored): during a run the labels, the texts prepared ahead and the listeners
    // (RunListChanged) follow; while stopped the texts prepared ahead follow, and the
    // remembered stopped run is forgotten when the content it ran is changed.
    void ListEdited();
    // Ends any run at once, without the stop cue: clock off, speech cut off, the editor
    // open, state stopped with no end pending, the Start caption; the elapsed time and the fired
    // events stay. `change`, when given, runs once the run has ended and before the texts
    // due next are named, so that they are those of the list it leaves: a list replaced
    // during a halt (an import) never has the old list's texts prepared again.
    void HaltPlayback(const std::function<void()> &change = {});
    void ResetClock();
    // The run's clock woke (the clock's tick handler): hands the next second's texts to
    // the voice when it is SpeechLeadMs before that second, else ticks (PlaybackTick).
    void ClockWoke();
    void PlaybackTick();
    void UpdateClockLabel();
    void UpdateNextLabel();
    void PlayCue(int cue);

    // Tells the speech engine which texts come next, so it can prepare them: while
    // stopped, the first texts of the run that Start would begin; the window calls it
    // when the list or the voice changes.
    void AnnounceUpcoming();

    // The list indexes of the events that fell due on the latest tick, in list order
    // (the first is the firing row); read it in a listener's RunTicked.
    const std::vector<int> &DueOnLatestTick() const { return due; }

    TPlayState PlayState() const { return FPlayState; }
    qint32 ElapsedSec() const { return FElapsedSec; }
    qint32 FiringRow() const { return FFiringRow; }
    bool EndPending() const { return FEndPending; }

private:
    // The list's content that a remembered run belongs to (TEventList::Fingerprint).
    using TContent = QString;
    struct TStoppedRun
    {
        qint64 ZeroMs = 0;  // the run clock's zero on runTime
        bool Paused = false;
        qint32 ReachedSec = 0;              // the second reached at Stop
        std::optional<qint32> SpeakingSec;  // the announcement cut off by Stop
        TContent Content;
    };

    // `zeroAtMs`: where the run's clock reads 0:00 on the run time, to keep a continued
    // run on its own seconds; none: `fromSec` is now.
    // `saidThroughSec`: the events up to it count as spoken (none: up to `fromSec`); those
    // after it and due by `fromSec` are said on a tick at once.
    void BeginRun(qint32 fromSec, std::optional<qint32> resaySec, std::optional<qint64> zeroAtMs = std::nullopt,
                  std::optional<qint32> saidThroughSec = std::nullopt);
    // Asks the clock to wake for the next whole second of the run: SpeechLeadMs before it
    // to hand its texts over, or at it to tick.
    void AlignClock();
    // The next second a tick reads, and where it falls on the run time.
    qint32 NextTickSec(qint64 nowMs) const;
    qint64 TickAtMs(qint32 sec) const { return zeroMs + qint64(sec) * 1000; }
    // Hands the texts due on `sec` to the voice, each to begin at that second.
    void HandOver(qint32 sec);
    // Says the item's text from atMs on (runTime), never over the start cue.
    void SayAt(const TEventItem &item, qint64 atMs);
    // Takes back what was handed over and not yet heard; true when anything was handed.
    bool WithdrawHandedOver();
    // Stops a run: the clock, the voice, the labels, the cue, the listeners.
    void FinishRun();
    // The second the run's clock reads now, from its zero, bounded.
    qint32 ClockSec() const;
    // After the list changed during a run: the labels, the prepared texts, the listeners.
    void FollowListChange();
    // The earliest second time added may move an event to: the next one.
    qint32 EarliestMovableSec() const;
    // Tells the listeners that the run ended, when one was going (`previous`).
    void EndRun(TPlayState previous);
    void SilenceSpeech();
    // State stopped, no end pending, shown so.
    void SetStopped();
    void SetPlayState(TPlayState state);

    TEventList &events;
    IPlaybackView &view;
    IPlaybackClock &clock;
    std::shared_ptr<const IRunTime> runTime;
    TSpeechEngine *speech = nullptr;
    TCueBank *cues = nullptr;
    std::vector<int> due;  // indexes due on the current tick, kept to avoid reallocating
    std::vector<IRunListener *> listeners;

    static constexpr int UpcomingCount = 4;  // texts prepared ahead of their time

    TPlayState FPlayState = psStopped;
    qint32 FElapsedSec = 0;
    qint32 FFiringRow = 0;
    bool FEndPending = false;
    qint64 zeroMs = 0;                  // on runTime: where the run's clock read 0:00 (moved on by pauses)
    qint64 cueEndMs = 0;                // on runTime: when the run's start cue has sounded
    std::optional<qint32> lastSaidSec;  // the time of the latest event handed to speech
    std::optional<TStoppedRun> stoppedRun;
    // The rows whose texts were handed to the voice ahead of their tick, and that tick.
    struct THandedOver
    {
        qint32 Sec = 0;
        std::vector<int> Rows;
    };
    std::optional<THandedOver> handedOver;
};
