#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

class TEventList;

// The undo and redo history of the event list's edits. Every edit runs through Edit,
// which keeps the list's stored fields (on or off, time, text, volume, rate) from before
// and after the change as one step with a label, and only when something changed. A
// run's state (Fired) is never part of a step: restoring a step with as many events as
// the list has keeps each row's run state by position (the only edits a run allows, the
// On box and Add time, never change the count); any other restore clears it.
//
// A step made with `duringRun` (the edits a run allows) during the run that is going may
// be undone and redone while the list is locked for it; the others wait until it ends.
// Owned and used on the window's thread with the list it edits; nothing blocks.
class TListHistory
{
public:
    // Steps kept back; the oldest go first.
    static constexpr int Limit = 200;

    explicit TListHistory(TEventList &events);

    // Runs `change` on the list and keeps a step named `label` when the list's stored
    // fields differ afterwards. A new step drops whatever could be redone. Returns
    // whether a step was kept.
    bool Edit(const QString &label, const std::function<void()> &change, bool duringRun = false);

    bool CanUndo(bool locked) const;
    bool CanRedo(bool locked) const;
    // The label of the step Undo or Redo would take; empty when there is none.
    QString UndoLabel() const;
    QString RedoLabel() const;
    // Puts the list back as it was before (Undo) or after (Redo) the step; false, with
    // nothing changed, when CanUndo or CanRedo says no.
    bool Undo(bool locked);
    bool Redo(bool locked);
    // A run starts: the steps kept so far wait for its end, whatever their kind (the run
    // sorts the list, so their positions are not the run's).
    void RunStarted();
    // Forgets every step (a list that is not the user's edit: the one left last time).
    void Clear();

private:
    // An event's stored fields.
    struct TStored
    {
        bool Enabled = true;
        qint32 TimeSec = 0;
        QString Text;
        qint32 Volume = 100;
        qint32 Rate = 0;
        bool operator==(const TStored &) const = default;
    };
    using TSnapshot = std::vector<TStored>;
    struct TStep
    {
        QString Label;
        TSnapshot Before;
        TSnapshot After;
        bool DuringRun = false;
    };

    TSnapshot Take() const;
    void Restore(const TSnapshot &snapshot);

    TEventList &events;
    std::vector<TStep> undo;  // the latest last
    std::vector<TStep> redo;  // the next to redo last
};
