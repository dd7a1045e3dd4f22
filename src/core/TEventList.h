#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/TEventItem.h"

// The ordered list of events. It owns its records; each record keeps one identity for
// its whole life, so moves and sorts change positions, never records.
//
// The commands count in grid rows: row 0 is the header, row r (1..Count()) shows list
// item r-1, and a selected row of 0 means that no event is selected. A command whose
// precondition does not hold changes neither the list nor the selection.
//
// It also answers what a run has still to do. An event is still to come after a time
// when it is enabled, not fired and its time is later; among equal times the one first
// in the list comes first, as Start's sort leaves them. Events with an empty text fire
// like the others but are never spoken: the queries say whether they count.
// Owned and used on the window's thread only; nothing blocks.
class TEventList
{
public:
    // Whether events with an empty text count in a query.
    enum class TTexts
    {
        Any,        // every event: the countdown and the run's end wait for them too
        SpokenOnly  // only events with a text, the ones the voice says
    };
    // A time before every event's: what is still to come after it is told by Fired alone.
    static constexpr qint64 BeforeAll = std::numeric_limits<qint64>::min();

    int Count() const { return static_cast<int>(items.size()); }
    bool IsEmpty() const { return items.empty(); }
    TEventItem &At(int index) { return *items[static_cast<size_t>(index)]; }
    const TEventItem &At(int index) const { return *items[static_cast<size_t>(index)]; }
    // The event shown in grid row r, or nullptr for the header or a row past the end.
    TEventItem *AtRow(int row);
    const TEventItem *AtRow(int row) const;

    // Appends a record built from the defaults and the five user values of `values`;
    // selects the new last row.
    void AddEvent(const TEventItem &values, int &selectedRow);
    // The event in the selected row takes the five user values; Fired and its place stay.
    void ApplyEvent(int &selectedRow, const TEventItem &values);
    // Removes the event in the selected row; the selection stays on the same row number,
    // pulled back to the last row, or 0 when the list is now empty.
    void DeleteEvent(int &selectedRow);
    void MoveEventUp(int &selectedRow);
    void MoveEventDown(int &selectedRow);
    void DeleteAllEvents(int &selectedRow);
    void ToggleEventEnabled(int row);
    // The exchange sort by TimeSec that decides which of equal times is spoken first.
    void SortEventsByTime();
    // Whether every event's time is at least that of the one before it.
    bool IsSortedByTime() const;

    // The events still to come after `afterSec`, earliest first, at most `limit` of them.
    std::vector<const TEventItem *> StillToCome(qint64 afterSec, TTexts texts, int limit) const;
    // The next announcement of a run: the earliest enabled event not handled yet (not
    // fired), whatever its time and its place in the list, the one the clock will say
    // next. An event switched on or moved back to a time already passed is next: the
    // next tick says it. Null when none is left. Every display of "what is next" asks
    // this one question.
    const TEventItem *Next() const;
    // Seconds from `sec` to Next(), at least 1 (it is said on a tick); none when none is left.
    std::optional<qint32> SecondsToNext(qint32 sec) const;
    // The first event of a run from the start: the earliest enabled one, fired or not
    // (Start clears Fired); null when none is enabled.
    const TEventItem *FirstEnabled() const;
    bool AnyEnabled() const;
    // The events a run has spoken last: the enabled, fired events with a text at the
    // latest time among them, in list order; none before anything was spoken.
    std::vector<const TEventItem *> LatestSpoken() const;
    // The list indexes of the enabled events not fired yet that are due by `sec` (time at
    // or before it), in list order, into `due`; returns whether any event is still to
    // come after `sec`. One walk: the tick asks it every second of a run.
    bool CollectDue(qint32 sec, std::vector<int> &due) const;
    // The enabled events at or before `sec` count as handled: they are marked fired.
    void MarkFiredThrough(qint32 sec);
    // The time of the latest enabled event, fired or not; none when none is enabled.
    std::optional<qint32> LastEnabledSec() const;

    // Time added to a run: where an event still to come at `timeSec` goes when `deltaSec`
    // is added, never before `earliestSec` nor past TimeText::MaxRunSec, and never against
    // the sign of `deltaSec` (an event already earlier or later than those stays).
    static qint32 MovedTime(qint32 timeSec, qint32 deltaSec, qint32 earliestSec);
    // What moving the events still to come would do: how many change their time, and
    // the earliest and latest time of those still to come afterwards.
    struct TMovePlan
    {
        int Moved = 0;
        std::optional<qint32> NextSec;
        std::optional<qint32> LastSec;
    };
    // Every enabled event not fired yet goes to its MovedTime (MoveStillToCome), or only
    // what that would do is told (PlanMoveStillToCome); the list's order stays and fired
    // events keep their times. One rule for both.
    TMovePlan PlanMoveStillToCome(qint32 deltaSec, qint32 earliestSec) const;
    int MoveStillToCome(qint32 deltaSec, qint32 earliestSec);

    // What identifies the list a run plays: each event's time, volume, rate and text,
    // whatever their order and whether each is on, as a SHA-256 in hex. The run record
    // stores it and a stopped run is remembered while it holds.
    QString Fingerprint() const;

    // Appends an owned record as it is (used by file readers).
    void Append(std::unique_ptr<TEventItem> item);
    // Removes and destroys every record.
    void Clear();
    void ClearFired();

private:
    static void CopyUserValues(TEventItem &target, const TEventItem &values);
    bool IsEventRow(int row) const { return row >= 1 && row <= Count(); }
    static bool Counts(const TEventItem &item, TTexts texts) { return texts == TTexts::Any || !item.Text.isEmpty(); }

    std::vector<std::unique_ptr<TEventItem>> items;
};
