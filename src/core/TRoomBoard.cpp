#include "TRoomBoard.h"

#include <QStringList>

#include <algorithm>

#include "core/TEventList.h"
#include "core/TPlaybackEngine.h"

TRoomBoard::TRoomBoard(const TEventList &events, const TPlaybackEngine &engine, TSpeakingQuery speaking)
    : events(events)
    , engine(engine)
    , speaking(std::move(speaking))
{
    // Fills the snapshot without Publish, as no handler can be set yet; the engine and the list
    // must already be readable here.
    ReadClock();
}

void TRoomBoard::Refresh()
{
    const TShown before = shown;
    if (engine.PlayState() == psStopped) {
        shown.SpeakingText.clear();
    } else if (shown.SpeakingText.isEmpty() && IsSpeaking()) {
        // Opened during a run: what the voice is saying now, as far as the list tells it.
        shown.SpeakingText = LatestSpoken();
    }
    ReadClock();
    Publish(before);
}

void TRoomBoard::RunStarted(qint64)
{
    const TShown before = shown;
    shown.SpeakingText.clear();
    ReadClock();
    Publish(before);
}

void TRoomBoard::RunTicked(qint32)
{
    const TShown before = shown;
    const QString due = DueTexts();
    // Newly due texts replace the old ones even if the voice is still busy; the query matters only
    // on a tick that brings none.
    if (!due.isEmpty())
        shown.SpeakingText = due;
    else if (!shown.SpeakingText.isEmpty() && !IsSpeaking())
        shown.SpeakingText.clear();
    ReadClock();
    Publish(before);
}

void TRoomBoard::RunPaused(bool)
{
    const TShown before = shown;
    ReadClock();
    Publish(before);
}

void TRoomBoard::RunListChanged()
{
    const TShown before = shown;
    ReadClock();
    Publish(before);
}

void TRoomBoard::RunEnded()
{
    const TShown before = shown;
    shown.SpeakingText.clear();
    ReadClock();
    Publish(before);
}

void TRoomBoard::ReadClock()
{
    shown.ElapsedSec = engine.ElapsedSec();
    shown.State = engine.PlayState();
    const bool stopped = shown.State == psStopped;
    const std::optional<qint32> last = events.LastEnabledSec();
    shown.SecondsToEnd =
        last ? std::optional<qint32>(std::max<qint64>(qint64(*last) - (stopped ? 0 : shown.ElapsedSec), 0))
             : std::nullopt;
    const TEventItem *next = nullptr;
    if (stopped) {
        next = events.FirstEnabled();
        shown.SecondsToNext = next ? std::optional<qint32>(std::max(next->TimeSec, 0)) : std::nullopt;
    } else {
        // What the run has not handled yet, whatever its time, as the window shows it.
        next = events.Next();
        shown.SecondsToNext = events.SecondsToNext(shown.ElapsedSec);
    }
    shown.NextText = next ? next->Text : QString();
}

QString TRoomBoard::DueTexts() const
{
    QStringList texts;
    for (const int i : engine.DueOnLatestTick()) {
        const TEventItem &item = events.At(i);
        // Events without text add no blank line; if none has text, RunTicked treats the tick as
        // having nothing due.
        if (!item.Text.isEmpty())
            texts << item.Text;
    }
    return texts.join(u'\n');
}

QString TRoomBoard::LatestSpoken() const
{
    QStringList texts;
    for (const TEventItem *item : events.LatestSpoken())
        texts << item->Text;
    return texts.join(u'\n');
}

void TRoomBoard::Publish(const TShown &before)
{
    // Comparing whole snapshots keeps a call that changed nothing from reaching the handler, which
    // may be unset.
    if (shown != before && changed)
        changed();
}
