#include "TPlaybackEngine.h"

#include "core/IPlaybackClock.h"
#include "core/IPlaybackView.h"
#include "core/IRunListener.h"
#include "core/TCueBank.h"
#include "core/TEventList.h"
#include "speech/TSpeechEngine.h"

#include <algorithm>
#include <optional>

TPlaybackEngine::TPlaybackEngine(TEventList &events, IPlaybackView &view, IPlaybackClock &clock)
    : events(events)
    , view(view)
    , clock(clock)
{}

void TPlaybackEngine::SetPlayState(TPlayState state)
{
    FPlayState = state;
    view.ShowPlayState(state);
}

void TPlaybackEngine::UpdateClockLabel()
{
    view.ShowClock(FElapsedSec);
}

void TPlaybackEngine::AddListener(IRunListener *listener)
{
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void TPlaybackEngine::RemoveListener(IRunListener *listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void TPlaybackEngine::UpdateNextLabel()
{
    if (const std::optional<qint32> remain = events.SecondsToNext(FElapsedSec)) {
        view.ShowNextIn(*remain);
        return;
    }
    view.ShowNextIn(std::nullopt);
}

void TPlaybackEngine::ResetClock()
{
    FElapsedSec = 0;
    events.ClearFired();
    UpdateClockLabel();
    view.ShowNextIn(std::nullopt);
    FFiringRow = 0;
    view.RepaintGrid();
}

void TPlaybackEngine::TogglePlayback()
{
    if (!events.AnyEnabled())
        return;
    switch (FPlayState) {
    case psStopped:
        BeginRun(0);
        break;
    case psPlaying:
        clock.Stop();
        SetPlayState(psPaused);
        for (IRunListener *listener : listeners)
            listener->RunPaused(true);
        break;
    case psPaused:
        clock.Start();
        SetPlayState(psPlaying);
        for (IRunListener *listener : listeners)
            listener->RunPaused(false);
        break;
    }
}

void TPlaybackEngine::StartFrom(qint32 sec)
{
    if (FPlayState == psStopped && events.AnyEnabled())
        BeginRun(std::max(sec, 0));
}

void TPlaybackEngine::BeginRun(qint32 fromSec)
{
    events.SortEventsByTime();
    view.RefreshGrid();
    ResetClock();
    if (fromSec > 0) {
        // The events up to the starting time count as spoken: the grid shows them so,
        // and the ticks pass them by.
        FElapsedSec = fromSec;
        events.MarkFiredThrough(fromSec);
        UpdateClockLabel();
        view.RepaintGrid();
    }
    clock.Start();
    view.SetEditingEnabled(false);
    PlayCue(TCueBank::CueStart);
    SetPlayState(psPlaying);
    AnnounceUpcoming();
    for (IRunListener *listener : listeners)
        listener->RunStarted(fromSec);
}

void TPlaybackEngine::EndRun(TPlayState previous)
{
    if (previous == psStopped)
        return;
    for (IRunListener *listener : listeners)
        listener->RunEnded();
}

void TPlaybackEngine::StopPlayback()
{
    const TPlayState previous = FPlayState;
    clock.Stop();
    view.SetEditingEnabled(true);
    SilenceSpeech();
    ResetClock();
    SetStopped();
    AnnounceUpcoming();
    if (previous == psPlaying || previous == psPaused)
        PlayCue(TCueBank::CueStop);
    EndRun(previous);
}

// Cuts off what is being said. The texts prepared ahead are named again once stopped:
// those of the next run.
void TPlaybackEngine::SilenceSpeech()
{
    if (speech)
        speech->Stop();
}

void TPlaybackEngine::HaltPlayback(const std::function<void()> &change)
{
    const TPlayState previous = FPlayState;
    clock.Stop();
    SilenceSpeech();
    SetStopped();
    if (change)
        change();
    AnnounceUpcoming();
    EndRun(previous);
}

void TPlaybackEngine::SetStopped()
{
    FEndPending = false;
    SetPlayState(psStopped);
}

void TPlaybackEngine::PlaybackTick()
{
    ++FElapsedSec;
    UpdateClockLabel();
    UpdateNextLabel();

    // One walk finds the events due now (the first of them is the firing row) and
    // whether any enabled event will still be due after they have fired.
    const bool anyPending = events.CollectDue(FElapsedSec, due);
    FFiringRow = due.empty() ? 0 : due.front() + 1;
    view.RepaintGrid();

    for (const int i : due) {
        TEventItem &item = events.At(i);
        if (!item.Text.isEmpty() && speech)
            speech->Speak(item.Text, item.Volume, item.Rate);
        item.Fired = true;
    }

    if (anyPending) {
        AnnounceUpcoming();
    } else if (!FEndPending) {
        FEndPending = true;
    } else if (!speech || !speech->IsSpeaking()) {
        StopPlayback();
        return;
    }
    for (IRunListener *listener : listeners)
        listener->RunTicked(FElapsedSec);
}

// The texts still to be spoken with the earliest times, earliest first. Fired alone
// tells what is left, not the clock: an event at 0 s is still to fire when a run starts
// (the first tick speaks it), and while stopped every unfired event is.
void TPlaybackEngine::AnnounceUpcoming()
{
    if (!speech)
        return;
    QList<TAheadText> texts;
    for (const TEventItem *item :
         events.StillToCome(TEventList::BeforeAll, TEventList::TTexts::SpokenOnly, UpcomingCount))
        texts.append({item->Text, item->Volume, item->Rate});
    speech->RenderAhead(texts);
}

void TPlaybackEngine::PlayCue(int cue)
{
    if (cues)
        cues->PlayCue(cue);
}
