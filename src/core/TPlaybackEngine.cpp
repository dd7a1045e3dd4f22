#include "TPlaybackEngine.h"

#include "TCueBank.h"
#include "IPlaybackClock.h"
#include "IPlaybackView.h"
#include "TEventList.h"
#include "TSpeechEngine.h"
#include "TimeText.h"

TPlaybackEngine::TPlaybackEngine(TEventList &events, IPlaybackView &view, IPlaybackClock &clock)
    : events(events)
    , view(view)
    , clock(clock)
{
}

bool TPlaybackEngine::AnyEnabled() const
{
    for (int i = 0; i < events.Count(); ++i)
        if (events.At(i).Enabled)
            return true;
    return false;
}

bool TPlaybackEngine::IsDue(int index) const
{
    const TEventItem &item = events.At(index);
    return item.Enabled && !item.Fired && item.TimeSec <= FElapsedSec;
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
    if (speech)
        speech->Stop();
    ResetClock();
    FPlayState = psStopped;
    FEndPending = false;
    SetStartCaption("Start");
    if (previous == psPlaying || previous == psPaused)
        PlayCue(TCueBank::CueStop);
}

void TPlaybackEngine::HaltPlayback()
{
    clock.Stop();
    if (speech)
        speech->Stop();
    FPlayState = psStopped;
    FEndPending = false;
    SetStartCaption("Start");
}

void TPlaybackEngine::PlaybackTick()
{
    ++FElapsedSec;
    UpdateClockLabel();
    UpdateNextLabel();

    const int count = events.Count();
    FFiringRow = 0;
    for (int i = 0; i < count; ++i) {
        if (IsDue(i)) {
            FFiringRow = i + 1;
            break;
        }
    }
    view.RepaintGrid();

    for (int i = 0; i < count; ++i) {
        if (!IsDue(i))
            continue;
        TEventItem &item = events.At(i);
        if (!item.Text.isEmpty() && speech)
            speech->Speak(item.Text, item.Volume, item.Rate);
        item.Fired = true;
    }

    for (int i = 0; i < count; ++i) {
        const TEventItem &item = events.At(i);
        if (item.Enabled && !item.Fired)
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

void TPlaybackEngine::PlayCue(int cue)
{
    if (cues)
        cues->PlayCue(cue);
}
