#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/IPlaybackView.h"
#include "core/IRunListener.h"
#include "core/IShowListener.h"
#include "core/TPlaybackEngine.h"

class IPlaybackClock;
class IRunTime;
class TCueBank;
class TEventList;
class TListHistory;
class TSpeechEngine;
struct TEventItem;

// The show: the event list, its undo history and the run that plays it, with every
// command a user gives them. Each command changes the list or the run, keeps one step of
// the history when the list changed, lets the run follow, and then tells the listeners
// (IShowListener) once what changed; the run itself tells its own listeners
// (IRunListener) how it goes. Nobody who is told calls back into the one who told them:
// the window, the default list's save, the room displays and the offer each listen for
// themselves. What the commands allow (the Playback and Edit menus) is asked here, never
// read back from a widget.
//
// A run locks the list (playing or paused): only the edits it allows are taken then (a
// row switched on or off or moved, time added), and only the steps of switches and time
// added may be undone and redone during it. Selections are the window's: the row commands take the selected
// grid row (1..N, 0 none) and leave in it the row to select afterwards.
//
// It owns no widget; the window is reached through IPlaybackView (the engine's display)
// and the tick through IPlaybackClock. Every function is called on the window's thread
// and returns without waiting for speech.
class TShow final : private IRunListener
{
public:
    // Told which enabled texts will pass in silence when a run starts (nothing to say, or
    // no voice reads them); empty: none does.
    using TSilentRule = std::function<bool(const QString &text)>;

    TShow(IPlaybackView &view, IPlaybackClock &clock, std::shared_ptr<const IRunTime> runTime);
    ~TShow() override;
    TShow(const TShow &) = delete;
    TShow &operator=(const TShow &) = delete;

    const TEventList &Events() const { return *events; }
    // The run, for what follows it (its listeners, the room board) and reads its state.
    TPlaybackEngine &Playback() { return *engine; }
    const TPlaybackEngine &Playback() const { return *engine; }

    // The speech engine and the cues may come later than construction; both tolerate none.
    void SetSpeechEngine(TSpeechEngine *speech);
    void SetCues(TCueBank *cues);
    void SetSilentRule(TSilentRule rule) { silentRule = std::move(rule); }

    // Listeners are told from then on, in the order added; each must outlive the show or
    // be removed first.
    void AddListener(IShowListener *listener);
    void RemoveListener(IShowListener *listener);

    // --- The list's edits, each one step of the history. Not while a run locks the list.
    // Adds an event with the user values of `values` after the list; `row` becomes its row.
    void Add(const TEventItem &values, int &row);
    // The event in `row` takes the user values; its place and run state stay.
    void Apply(int row, const TEventItem &values);
    // Deletes the event in `row`; `row` becomes the row to select (0 when none is left).
    void Delete(int &row);
    // Moves the event in `row` up or down; `row` follows it. Whether it moved.
    bool MoveUp(int &row);
    bool MoveDown(int &row);
    // Switches the event in `row` on or off (1..N, nothing otherwise), during a run too.
    void Switch(int row);
    // Ends any run at once (no stop cue, no run to continue) and empties the list as one
    // step; `row` becomes 0.
    void DeleteAll(int &row);
    // Ends any run at once and makes `items` the list: as one step named `label` when
    // `undoable` (an import the user chose), or without one (the list left last time).
    void Replace(std::vector<std::unique_ptr<TEventItem>> items, bool undoable, const QString &label);
    // Ends any run at once and leaves the list as it is (a list that could not be read).
    void Halt();

    // --- The history. The labels are the TUiTexts keys of the steps ("Undo.Add").
    bool CanUndo() const;
    bool CanRedo() const;
    QString UndoLabel() const;
    QString RedoLabel() const;
    void Undo();
    void Redo();

    // --- The run.
    // Start from the stopped state, pause a run that goes, resume a paused one. Nothing
    // when no event is enabled.
    void StartOrPause();
    // From the stopped state: the clock at `sec` (see TPlaybackEngine::StartFrom).
    void StartFrom(qint32 sec);
    // A run cut off, continued at `passedMs` since its zero; what fell due after
    // `saidThroughSec` is said at once (see TPlaybackEngine::ContinueAtMs).
    void ContinueAtMs(qint64 passedMs, std::optional<qint32> resaySec,
                      std::optional<qint32> saidThroughSec = std::nullopt);
    // The run the latest Stop ended, at the time passed since it began; whether it started.
    bool ContinueStopped();
    void Stop();
    // Moves what the run has still to come by `deltaSec`, as one step of the history the
    // run allows; nothing while stopped.
    void AddTime(qint32 deltaSec);
    TAddTimePreview PreviewAddTime(qint32 deltaSec) const { return engine->PreviewAddTime(deltaSec); }
    // The run's clock woke (the tick).
    void ClockWoke() { engine->ClockWoke(); }

    // --- What the commands allow now.
    TPlayState PlayState() const { return engine->PlayState(); }
    // The list may be edited, and Start from and Preview used: no run is going.
    bool Editable() const { return engine->PlayState() == psStopped; }
    bool CanStartFrom() const { return Editable(); }
    bool CanAddTime() const { return !Editable(); }
    bool CanContinueStopped() const { return Editable() && engine->StoppedRunPassedSec().has_value(); }
    std::optional<qint32> StoppedRunPassedSec() const { return engine->StoppedRunPassedSec(); }

    // The enabled events whose texts will pass in silence by the silent rule, in list order.
    std::vector<const TEventItem *> SilentTexts() const;

private:
    // IRunListener: the run's own changes of state change what the commands allow.
    void RunStarted(qint64 fromMs) override;
    void RunTicked(qint32 elapsedSec) override { Q_UNUSED(elapsedSec); }
    void RunPaused(bool paused) override;
    void RunEnded() override;

    bool Locked() const { return !Editable(); }
    // Moves the event in `row` with `move` as one step named `label`; whether it moved.
    bool Move(void (TEventList::*move)(int &), const QString &label, int &row);
    // Runs `change` as one step of the history; whether the list changed.
    bool Record(const QString &label, const std::function<void()> &change, bool duringRun = false);
    // After a change: the listeners, then the run follows (unless it already has), then
    // what the commands allow.
    void Changed(TListChange change, bool runFollowed = false);
    // A run begins: the listeners hear of it first, and the silent texts are logged.
    void BeginRun();
    void TellCommandsChanged();

    std::unique_ptr<TEventList> events;
    std::unique_ptr<TListHistory> history;
    std::unique_ptr<TPlaybackEngine> engine;
    std::vector<IShowListener *> listeners;
    TSilentRule silentRule;
};
