/*
 * Keeps undo and redo as pairs of whole-list snapshots: Edit stores one pair for each real change,
 * and Undo and Redo write one side back and pass the step to the other stack. Since a restore
 * replaces the stored fields of the complete list, a change made without Edit is lost at the next
 * one.
 */
#include "TListHistory.h"

#include <memory>

#include "core/TEventList.h"

TListHistory::TListHistory(TEventList &events)
    : events(events)
{}

TListHistory::TSnapshot TListHistory::Take() const
{
    TSnapshot snapshot;
    snapshot.reserve(size_t(events.Count()));
    for (int i = 0; i < events.Count(); ++i) {
        const TEventItem &e = events.At(i);
        snapshot.push_back({e.Enabled, e.TimeSec, e.Text, e.Volume, e.Rate});
    }
    return snapshot;
}

void TListHistory::Restore(const TSnapshot &snapshot)
{
    if (int(snapshot.size()) == events.Count()) {
        // The records stay, with their run state: only the stored fields go back.
        for (int i = 0; i < events.Count(); ++i) {
            TEventItem &e = events.At(i);
            const TStored &s = snapshot[size_t(i)];
            e.Enabled = s.Enabled;
            e.TimeSec = s.TimeSec;
            e.Text = s.Text;
            e.Volume = s.Volume;
            e.Rate = s.Rate;
        }
        return;
    }
    // With another count, rows cannot be matched by position, so every record is rebuilt; pointers
    // to the old ones dangle afterwards.
    events.Clear();
    for (const TStored &s : snapshot) {
        auto item = std::make_unique<TEventItem>();
        item->Enabled = s.Enabled;
        item->TimeSec = s.TimeSec;
        item->Text = s.Text;
        item->Volume = s.Volume;
        item->Rate = s.Rate;
        events.Append(std::move(item));
    }
}

bool TListHistory::Edit(const QString &label, const std::function<void()> &change, bool duringRun)
{
    TSnapshot before = Take();
    change();
    TSnapshot after = Take();
    // Compared by value: switching an event off and on again within one change keeps no step and
    // leaves redo intact.
    if (after == before)
        return false;
    undo.push_back({label, std::move(before), std::move(after), duringRun});
    // One step is added at a time, so dropping one is enough: the 201st pushes out the first.
    if (undo.size() > size_t(Limit))
        undo.erase(undo.begin());
    redo.clear();
    return true;
}

bool TListHistory::CanUndo(bool locked) const
{
    // Only the latest step is looked at, as steps must be undone in order.
    return !undo.empty() && (!locked || undo.back().DuringRun);
}

bool TListHistory::CanRedo(bool locked) const
{
    return !redo.empty() && (!locked || redo.back().DuringRun);
}

QString TListHistory::UndoLabel() const
{
    return undo.empty() ? QString() : undo.back().Label;
}

QString TListHistory::RedoLabel() const
{
    return redo.empty() ? QString() : redo.back().Label;
}

bool TListHistory::Undo(bool locked)
{
    if (!CanUndo(locked))
        return false;
    // Moved out before pop_back destroys its slot; the step keeps its DuringRun mark on the other
    // stack.
    TStep step = std::move(undo.back());
    undo.pop_back();
    Restore(step.Before);
    redo.push_back(std::move(step));
    return true;
}

bool TListHistory::Redo(bool locked)
{
    if (!CanRedo(locked))
        return false;
    TStep step = std::move(redo.back());
    redo.pop_back();
    Restore(step.After);
    undo.push_back(std::move(step));
    return true;
}

void TListHistory::RunStarted()
{
    // Without this, an edit made during an earlier run could be undone while the next one holds
    // the list locked.
    for (TStep &step : undo)
        step.DuringRun = false;
    for (TStep &step : redo)
        step.DuringRun = false;
}

void TListHistory::Clear()
{
    undo.clear();
    redo.clear();
}
