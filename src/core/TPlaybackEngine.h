#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

#include "core/IPlaybackView.h"

class TCueBank;
class IPlaybackClock;
class IRunListener;
class TEventList;
class TSpeechEngine;

// Runs the schedule: Start, pause, resume and stop, the one-second tick that hands due
// events to the speech engine, the clock and countdown labels, the firing row, the
// editing lock and the two sound cues. It owns no widget; the window is reached
// through IPlaybackView and the clock through IPlaybackClock. Every function is called
// on the window's thread and returns without waiting for speech.
class TPlaybackEngine
{
public:
    TPlaybackEngine(TEventList &events, IPlaybackView &view, IPlaybackClock &clock);

    // The speech engine may be set later than construction (start-up creates it after
    // the cues); every use tolerates none.
    void SetSpeechEngine(TSpeechEngine *engine) { speech = engine; }
    void SetCues(TCueBank *bank) { cues = bank; }

    // Listeners are told of each run from then on, in the order added; each must outlive
    // the engine or be removed first.
    void AddListener(IRunListener *listener);
    void RemoveListener(IRunListener *listener);

    void TogglePlayback();
    // From the stopped state, starts a run as Start does with the clock at `sec` (> 0):
    // enabled events at or before it count as spoken (marked fired, not said) and the
    // next falls due at its own time. `sec` <= 0 starts as Start does. Does nothing
    // while a run is going or when no event is enabled.
    void StartFrom(qint32 sec);
    void StopPlayback();
    // Ends any run at once, without the stop cue: clock off, speech cut off, state
    // stopped with no end pending, the Start caption; the elapsed time and the fired
    // events stay. `change`, when given, runs once the run has ended and before the texts
    // due next are named, so that they are those of the list it leaves: a list replaced
    // during a halt (an import) never has the old list's texts prepared again.
    void HaltPlayback(const std::function<void()> &change = {});
    void ResetClock();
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
    void BeginRun(qint32 fromSec);
    // Tells the listeners that the run ended, when one was going (`previous`).
    void EndRun(TPlayState previous);
    void SilenceSpeech();
    // State stopped, no end pending, shown so.
    void SetStopped();
    void SetPlayState(TPlayState state);

    TEventList &events;
    IPlaybackView &view;
    IPlaybackClock &clock;
    TSpeechEngine *speech = nullptr;
    TCueBank *cues = nullptr;
    std::vector<int> due;  // indexes due on the current tick, kept to avoid reallocating
    std::vector<IRunListener *> listeners;

    static constexpr int UpcomingCount = 4;  // texts prepared ahead of their time

    TPlayState FPlayState = psStopped;
    qint32 FElapsedSec = 0;
    qint32 FFiringRow = 0;
    bool FEndPending = false;
};
