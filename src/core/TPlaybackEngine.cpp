#include "TPlaybackEngine.h"

#include "core/IPlaybackClock.h"
#include "core/IPlaybackView.h"
#include "core/IRunListener.h"
#include "core/IRunTime.h"
#include "core/TCueBank.h"
#include "core/TEventList.h"
#include "core/TimeText.h"
#include "speech/TSpeechEngine.h"

#include <QtDebug>

#include <algorithm>
#include <optional>

namespace {
// A tick that comes this much before its second still reads it: the timer and the run's
// clock are different clocks, and a tick on time must never read the second before.
constexpr qint64 TickSlackMs = 100;
}  // namespace

TPlaybackEngine::TPlaybackEngine(TEventList &events, IPlaybackView &view, IPlaybackClock &clock,
                                 std::shared_ptr<const IRunTime> runTime)
    : events(events)
    , view(view)
    , clock(clock)
    , runTime(std::move(runTime))
{}

TPlaybackEngine::~TPlaybackEngine() = default;

qint32 TPlaybackEngine::ClockSec() const
{
    const qint64 ms = runTime->NowMs() - zeroMs + TickSlackMs;
    return qint32(std::clamp<qint64>(ms / 1000, 0, TimeText::MaxRunSec));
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
        BeginRun(0, std::nullopt);
        break;
    case psPlaying:
        clock.Stop();
        WithdrawHandedOver();
        SetPlayState(psPaused);
        for (IRunListener *listener : listeners)
            listener->RunPaused(true);
        break;
    case psPaused:
        // The clock goes on from the second it reached: the pause is not counted.
        zeroMs = runTime->NowMs() - qint64(FElapsedSec) * 1000;
        clock.Start();
        AlignClock();
        SetPlayState(psPlaying);
        for (IRunListener *listener : listeners)
            listener->RunPaused(false);
        break;
    }
}

void TPlaybackEngine::StartFrom(qint32 sec, std::optional<qint32> resaySec)
{
    if (FPlayState == psStopped && events.AnyEnabled())
        BeginRun(std::clamp(sec, 0, TimeText::MaxRunSec), resaySec);
}

void TPlaybackEngine::ContinueAtMs(qint64 passedMs, std::optional<qint32> resaySec,
                                   std::optional<qint32> saidThroughSec)
{
    if (FPlayState != psStopped || !events.AnyEnabled())
        return;
    passedMs = std::clamp<qint64>(passedMs, 0, qint64(TimeText::MaxRunSec) * 1000);
    const qint32 fromSec = qint32(passedMs / 1000);
    if (saidThroughSec)
        saidThroughSec = std::clamp(*saidThroughSec, 0, fromSec);
    BeginRun(fromSec, resaySec, runTime->NowMs() - passedMs, saidThroughSec);
}

qint32 TPlaybackEngine::NextTickSec(qint64 nowMs) const
{
    // Just before a whole second, that second is read now (TickSlackMs): the next is a
    // second later. Never the second reached, or one before it (a run whose zero, the
    // start cue, is still to come).
    const qint64 sinceZero = nowMs - zeroMs + TickSlackMs;
    const qint64 readNow = sinceZero >= 0 ? sinceZero / 1000 : -((999 - sinceZero) / 1000);
    return qint32(std::max<qint64>(readNow + 1, qint64(FElapsedSec) + 1));
}

void TPlaybackEngine::AlignClock()
{
    const qint64 now = runTime->NowMs();
    const qint32 next = NextTickSec(now);
    const qint64 tickAt = TickAtMs(next);
    const qint64 handOverAt = tickAt - SpeechLeadMs;
    const bool handOver = speech && now < handOverAt && !(handedOver && handedOver->Sec == next);
    clock.Align(int((handOver ? handOverAt : tickAt) - now));
}

void TPlaybackEngine::ClockWoke()
{
    // A second the clock reads now (or a moment from now) and no tick has read yet: tick.
    if (FPlayState != psPlaying || !speech || ClockSec() > FElapsedSec || FElapsedSec >= TimeText::MaxRunSec) {
        PlaybackTick();
        return;
    }
    const qint32 next = FElapsedSec + 1;
    if (!(handedOver && handedOver->Sec == next))
        HandOver(next);
    clock.Align(int(TickAtMs(next) - runTime->NowMs()));
}

void TPlaybackEngine::HandOver(qint32 sec)
{
    THandedOver handed{sec, {}};
    events.CollectDue(sec, handed.Rows);
    // Those the tick will pass by as missed are not said (see PlaybackTick).
    const qint64 missedBefore = qint64(sec) - MissedAfterSec;
    std::erase_if(handed.Rows, [&](int i) {
        const TEventItem &item = events.At(i);
        return item.Text.isEmpty() || (item.TimeSec > FElapsedSec && item.TimeSec < missedBefore);
    });
    for (const int i : handed.Rows)
        SayAt(events.At(i), TickAtMs(sec));
    handedOver = std::move(handed);
}

// Hands the text to the voice to begin at atMs (on runTime), or at once when that has
// come; never over the start cue, which it follows when due while the cue sounds.
void TPlaybackEngine::SayAt(const TEventItem &item, qint64 atMs)
{
    const qint64 inMs = std::max(atMs, cueEndMs) - runTime->NowMs();
    if (inMs > 0)
        speech->SpeakAt(item.Text, item.Volume, item.Rate, inMs * 1000);
    else
        speech->Speak(item.Text, item.Volume, item.Rate);
}

bool TPlaybackEngine::WithdrawHandedOver()
{
    if (!handedOver)
        return false;
    handedOver.reset();
    if (speech)
        speech->Withdraw();
    return true;
}

void TPlaybackEngine::BeginRun(qint32 fromSec, std::optional<qint32> resaySec, std::optional<qint64> zeroAtMs,
                               std::optional<qint32> saidThroughSec)
{
    stoppedRun.reset();
    lastSaidSec.reset();
    handedOver.reset();
    events.SortEventsByTime();
    view.RefreshGrid();
    ResetClock();
    if (fromSec > 0) {
        // The events up to the starting time count as spoken: the grid shows them so,
        // and the ticks pass them by. Those that were being said when the run was cut
        // off, not long ago, are said again on the first tick.
        const qint32 saidThrough = saidThroughSec.value_or(fromSec);
        FElapsedSec = saidThrough;
        events.MarkFiredThrough(saidThrough);
        if (resaySec && *resaySec <= fromSec && qint64(fromSec) - *resaySec < MissedAfterSec) {
            for (int i = 0; i < events.Count(); ++i)
                if (events.At(i).TimeSec == *resaySec)
                    events.At(i).Fired = false;
        }
        UpdateClockLabel();
        view.RepaintGrid();
    }
    // The run's zero is the start cue's first sample, placed a moment ahead; a run taken
    // up again keeps its own zero.
    const bool cuePlaced = cues && cues->PlayCueAt(TCueBank::CueStart, CueLeadMs);
    const qint64 cueAt = runTime->NowMs() + (cuePlaced ? CueLeadMs : 0);
    cueEndMs = cues ? cueAt + StartCueMs : 0;
    zeroMs = zeroAtMs ? *zeroAtMs : cueAt - qint64(fromSec) * 1000;
    clock.Start();
    AlignClock();
    view.SetEditingEnabled(false);
    SetPlayState(psPlaying);
    AnnounceUpcoming();
    for (IRunListener *listener : listeners)
        listener->RunStarted(runTime->NowMs() - zeroMs);
    // What fell due while the program was down is said now, not on the next second.
    if (FElapsedSec < fromSec)
        PlaybackTick();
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
    if (FPlayState != psStopped) {
        // Remembered before the voice is cut off: whether it was still saying the latest
        // announcement (what was handed over for the next second is not that).
        WithdrawHandedOver();
        TStoppedRun run;
        run.ZeroMs = zeroMs;
        run.Paused = FPlayState == psPaused;
        run.ReachedSec = FElapsedSec;
        if (lastSaidSec && speech && speech->IsSpeaking())
            run.SpeakingSec = lastSaidSec;
        run.Content = events.Fingerprint();
        FinishRun();
        stoppedRun = std::move(run);
        return;
    }
    FinishRun();
}

void TPlaybackEngine::FinishRun()
{
    const TPlayState previous = FPlayState;
    clock.Stop();
    handedOver.reset();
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
    // A halt makes way for another list (an import, Delete All): no run to take up.
    stoppedRun.reset();
    const TPlayState previous = FPlayState;
    clock.Stop();
    handedOver.reset();
    SilenceSpeech();
    view.SetEditingEnabled(true);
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
    // The second comes from the run's clock, not from counting ticks: after a stall it
    // is the real one at once. It never goes back.
    const qint32 previousSec = FElapsedSec;
    FElapsedSec = std::max(FElapsedSec, ClockSec());
    UpdateClockLabel();

    // One walk finds the events due now (the first of them is the firing row) and
    // whether any enabled event will still be due after they have fired.
    const bool anyPending = events.CollectDue(FElapsedSec, due);
    // Those that fell due while the clock stood still, longer ago than MissedAfterSec,
    // are passed by unsaid. One due before the previous tick (switched on again, moved
    // back) is said as ever.
    const qint64 missedBefore = qint64(FElapsedSec) - MissedAfterSec;
    int missed = 0;
    std::erase_if(due, [&](int i) {
        TEventItem &item = events.At(i);
        if (item.TimeSec <= previousSec || item.TimeSec >= missedBefore)
            return false;
        item.Fired = true;
        item.Missed = true;
        ++missed;
        return true;
    });
    if (missed > 0)
        qWarning("The run's clock stood still from %s to %s: %d announcement(s) due then were missed, not said",
                 qPrintable(TimeText::FormatMinSec(previousSec)), qPrintable(TimeText::FormatMinSec(FElapsedSec)),
                 missed);
    FFiringRow = due.empty() ? 0 : due.front() + 1;
    view.RepaintGrid();

    std::optional<qint32> saidSec;
    for (const int i : due) {
        const TEventItem &item = events.At(i);
        if (!item.Text.isEmpty() && (!saidSec || item.TimeSec > *saidSec))
            saidSec = item.TimeSec;
    }
    // The listeners keep this second before anything of it is said.
    for (IRunListener *listener : listeners)
        listener->RunReached(FElapsedSec, saidSec);

    for (const int i : due) {
        TEventItem &item = events.At(i);
        // What was handed over ahead is being said, placed on its second.
        const bool handed =
            handedOver && std::find(handedOver->Rows.begin(), handedOver->Rows.end(), i) != handedOver->Rows.end();
        if (!item.Text.isEmpty() && speech && !handed)
            SayAt(item, runTime->NowMs());
        item.Fired = true;
    }
    if (handedOver && handedOver->Sec <= FElapsedSec)
        handedOver.reset();
    if (saidSec)
        lastSaidSec = saidSec;
    // The countdown names what is next once this second's events have fired.
    UpdateNextLabel();

    if (anyPending) {
        FEndPending = false;  // an event moved or switched on after the end fell due
        AnnounceUpcoming();
    } else if (!FEndPending) {
        FEndPending = true;
    } else if (!speech || !speech->IsSpeaking()) {
        FinishRun();  // the natural end: nothing to take up again
        return;
    }
    AlignClock();
    for (IRunListener *listener : listeners)
        listener->RunTicked(FElapsedSec);
}

std::optional<qint32> TPlaybackEngine::StoppedRunPassedSec() const
{
    if (!stoppedRun)
        return std::nullopt;
    if (stoppedRun->Paused)
        return stoppedRun->ReachedSec;
    const qint64 passed = (runTime->NowMs() - stoppedRun->ZeroMs) / 1000;
    return qint32(std::clamp<qint64>(passed, stoppedRun->ReachedSec, TimeText::MaxRunSec));
}

bool TPlaybackEngine::ContinueStoppedRun()
{
    const std::optional<qint32> sec = StoppedRunPassedSec();
    if (!sec || FPlayState != psStopped || !events.AnyEnabled())
        return false;
    // Not paused at the Stop, the run goes on from its own clock zero, to the millisecond.
    BeginRun(*sec, stoppedRun->SpeakingSec,
             stoppedRun->Paused ? std::nullopt : std::optional<qint64>(stoppedRun->ZeroMs));
    return true;
}

qint32 TPlaybackEngine::EarliestMovableSec() const
{
    return std::min(FElapsedSec + 1, TimeText::MaxRunSec);
}

void TPlaybackEngine::AddTime(qint32 deltaSec)
{
    if (FPlayState == psStopped || deltaSec == 0)
        return;
    const int moved = events.MoveStillToCome(deltaSec, EarliestMovableSec());
    qInfo("Time added to the run at %s: %d s, %d event(s) moved", qPrintable(TimeText::FormatMinSec(FElapsedSec)),
          deltaSec, moved);
    if (moved > 0)
        FollowListChange();
}

TAddTimePreview TPlaybackEngine::PreviewAddTime(qint32 deltaSec) const
{
    TAddTimePreview preview;
    if (FPlayState == psStopped)
        return preview;
    const TEventList::TMovePlan plan = events.PlanMoveStillToCome(deltaSec, EarliestMovableSec());
    preview.Moved = plan.Moved;
    preview.NextSec = plan.NextSec;
    preview.LastSec = plan.LastSec;
    if (const TEventItem *next = events.Next()) {
        preview.NextText = next->Text;
        preview.NextSecNow = next->TimeSec;
    }
    preview.LastSecNow = events.LastEnabledSec();
    return preview;
}

void TPlaybackEngine::ListEdited()
{
    if (FPlayState != psStopped) {
        FollowListChange();
        return;
    }
    if (stoppedRun && stoppedRun->Content != events.Fingerprint())
        stoppedRun.reset();
    AnnounceUpcoming();
}

void TPlaybackEngine::FollowListChange()
{
    // What was handed over may no longer be due as the list now has it: it is handed over
    // again from the list as it is.
    if (handedOver) {
        const qint32 sec = handedOver->Sec;
        WithdrawHandedOver();
        if (FPlayState == psPlaying && speech && runTime->NowMs() < TickAtMs(sec) - TickSlackMs)
            HandOver(sec);
    }
    UpdateNextLabel();
    view.RepaintGrid();
    AnnounceUpcoming();
    for (IRunListener *listener : listeners)
        listener->RunListChanged();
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
