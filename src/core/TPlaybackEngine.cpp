#include "TPlaybackEngine.h"

#include "core/IPlaybackClock.h"
#include "core/IPlaybackView.h"
#include "core/TCueBank.h"
#include "core/TEventList.h"
#include "core/TimeText.h"
#include "speech/TSpeechEngine.h"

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

void TPlaybackEngine::SetStartCaption(const char *key)
{
    view.SetStartCaption(view.LangText(QStringLiteral("Playback"), QString::fromLatin1(key)));
}

void TPlaybackEngine::UpdateClockLabel()
{
    view.SetClockText(TimeText::FormatMinSec(FElapsedSec));
}

void TPlaybackEngine::UpdateNextLabel()
{
    for (int i = 0; i < events.Count(); ++i) {
        const TEventItem &item = events.At(i);
        if (item.Enabled && !item.Fired && item.TimeSec > FElapsedSec) {
            const qint64 remain = qint64(item.TimeSec) - FElapsedSec;
            view.SetNextText(view.LangText(QStringLiteral("Time"), QStringLiteral("NextIn")) + u' '
                             + TimeText::FormatMinSec(static_cast<qint32>(remain)));
            return;
        }
    }
    view.SetNextText(view.LangText(QStringLiteral("Time"), QStringLiteral("NextNone")));
}

void TPlaybackEngine::ResetClock()
{
    FElapsedSec = 0;
    events.ClearFired();
    UpdateClockLabel();
    view.SetNextText(view.LangText(QStringLiteral("Time"), QStringLiteral("NextNone")));
    FFiringRow = 0;
    view.RepaintGrid();
}

void TPlaybackEngine::TogglePlayback()
{
    if (!AnyEnabled())
        return;
    switch (FPlayState) {
    case psStopped:
        events.SortEventsByTime();
        view.RefreshGrid();
        ResetClock();
        clock.Start();
        view.SetEditingEnabled(false);
        PlayCue(TCueBank::CueStart);
        FPlayState = psPlaying;
        SetStartCaption("Pause");
        AnnounceUpcoming();
        break;
    case psPlaying:
        clock.Stop();
        FPlayState = psPaused;
        SetStartCaption("Start");
        break;
    case psPaused:
        clock.Start();
        FPlayState = psPlaying;
        SetStartCaption("Pause");
        break;
    }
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
    clock.Stop();
    SilenceSpeech();
    SetStopped();
    if (change)
        change();
    AnnounceUpcoming();
}

void TPlaybackEngine::SetStopped()
{
    FPlayState = psStopped;
    FEndPending = false;
    SetStartCaption("Start");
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
        return;
    }

    if (!FEndPending) {
        FEndPending = true;
        return;
    }
    if (speech && speech->IsSpeaking())
        return;
    StopPlayback();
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
