#include "TPlaybackEngine.h"

#include "core/IPlaybackClock.h"
#include "core/IPlaybackView.h"
#include "core/IRunListener.h"
#include "core/TCueBank.h"
#include "core/TEventList.h"
#include "speech/TSpeechEngine.h"

#include <algorithm>

TPlaybackEngine::TPlaybackEngine(TEventList &events, IPlaybackView &view, IPlaybackClock &clock)
    : events(events)
    , view(view)
    , clock(clock)
{}

bool TPlaybackEngine::AnyEnabled() const
{
    for (int i = 0; i < events.Count(); ++i)
        if (events.At(i).Enabled)
            return true;
    return false;
}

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

// The list is sorted by time while a run goes, so the first one found is the earliest.
const TEventItem *TPlaybackEngine::NextEvent() const
{
    for (int i = 0; i < events.Count(); ++i) {
        const TEventItem &item = events.At(i);
        if (item.Enabled && !item.Fired && item.TimeSec > FElapsedSec)
            return &item;
    }
    return nullptr;
}

void TPlaybackEngine::UpdateNextLabel()
{
    if (const TEventItem *next = NextEvent()) {
        view.ShowNextIn(static_cast<qint32>(qint64(next->TimeSec) - FElapsedSec));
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
    if (!AnyEnabled())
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
    if (FPlayState == psStopped && AnyEnabled())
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
        for (int i = 0; i < events.Count(); ++i) {
            TEventItem &item = events.At(i);
            if (item.Enabled && item.TimeSec <= fromSec)
                item.Fired = true;
        }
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
    const int count = events.Count();
    due.clear();
    bool anyPending = false;
    for (int i = 0; i < count; ++i) {
        const TEventItem &item = events.At(i);
        if (!item.Enabled || item.Fired)
            continue;
        if (item.TimeSec <= FElapsedSec)
            due.push_back(i);
        else
            anyPending = true;
    }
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

// The enabled events still to fire with the earliest times, earliest first (in list
// order among equal times, as Start's sort keeps them). Empty texts are never spoken, so
// never prepared. An event at 0 s is still to fire when a run starts: the first tick
// speaks it.
void TPlaybackEngine::AnnounceUpcoming()
{
    if (!speech)
        return;
    const TEventItem *next[UpcomingCount];
    int found = 0;
    const int count = events.Count();
    for (int i = 0; i < count; ++i) {
        const TEventItem &item = events.At(i);
        if (!item.Enabled || item.Fired || item.Text.isEmpty())
            continue;
        if (found == UpcomingCount && item.TimeSec >= next[found - 1]->TimeSec)
            continue;
        int at = found < UpcomingCount ? found++ : found - 1;
        while (at > 0 && next[at - 1]->TimeSec > item.TimeSec) {
            next[at] = next[at - 1];
            --at;
        }
        next[at] = &item;
    }
    QList<TAheadText> texts;
    for (int i = 0; i < found; ++i)
        texts.append({next[i]->Text, next[i]->Volume, next[i]->Rate});
    speech->RenderAhead(texts);
}

void TPlaybackEngine::PlayCue(int cue)
{
    if (cues)
        cues->PlayCue(cue);
}
