#pragma once

#include <QObject>

#include <QString>

#include <functional>
#include <memory>

class IPlaybackView;
class TEventEditor;
class TEventList;
class TEventTableModel;
class TForm1Layout;
class TListHistory;
class TPlaybackEngine;

// The list's edits from the editor panel and the grid: Add, Apply, Delete, ▲ and ▼,
// Delete All, a row switched on or off (a click on its check box, or Space), and the
// selection that follows each (the edited row stays selected or the nearest one is, a
// selected row loads into the editor, the move buttons follow the selection). After an
// edit the grid shows the list again and Changed is told, so that the voice, the room
// display and the default file follow. Every edit is one step of the list's undo
// history (TListHistory), which the Edit menu's Undo and Redo walk. The editor's time
// and text are checked before Add and Apply: a time that is not one or an empty text is
// refused with a message beside the fields. The controls are the window's
// (TForm1Layout); this is a child of the window, which outlives the list and the engine.
// GUI thread only; nothing blocks but the question Delete All asks during a run.
class TListEditing : public QObject
{
    Q_OBJECT

public:
    TListEditing(TForm1Layout &layout, TEventEditor &editor, QObject *parent);
    ~TListEditing() override;

    // The list, its engine (a halt for Delete All), the window as the engine's view, and
    // the grid's rows; until then every command does nothing.
    void Attach(TEventList &events, TPlaybackEngine &playback, IPlaybackView &view, TEventTableModel &model);
    // Told after every edit, once the grid shows it.
    void SetChanged(std::function<void()> changed) { this->changed = std::move(changed); }
    // The language of the questions and of the Edit menu's step names ("ja" or "en").
    void SetLangCode(const QString &code);

    // Any edit of the list from outside the editor (an import, Add time): `change` runs
    // as one undoable step named by the TUiTexts key `label` ("Undo.AddTime"); then the
    // grid shows the list and Changed is told. `duringRun`: an edit a run allows, which
    // may also be undone and redone during one. Returns whether the list changed.
    bool Edit(const QString &label, const std::function<void()> &change, bool duringRun = false);
    // The Edit menu's commands; nothing when the history has no step the lock allows.
    void Undo();
    void Redo();
    // The Edit menu's items name their step and follow the lock of a run; told of every
    // play state.
    void UpdateUndoActions();

    int SelectedRow() const;
    void Add();
    void Apply();
    void Delete();
    void MoveUp();
    void MoveDown();
    void DeleteAll();
    // Refills the grid from the list; the selection stays on its row or the new last one.
    void RefreshGrid();
    // The list was replaced (an import): the selection stays on its row or the new last one.
    void Replaced();
    void UpdateMoveButtons();

private:
    // The move buttons for a selection of `row`.
    void UpdateMoveButtons(int row);
    void SelectRow(int row);
    bool SelectCell(int row);
    void MouseDown(Qt::MouseButton button, int column, int row);
    // Space switches the selected row on or off, Delete deletes it as the Delete button
    // does; returns whether the key was one of them.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Switches the event in `row` on or off (nothing outside 1..N), any play state.
    void ToggleRow(int row);
    // Every edit ends here: the grid refilled, `selectRow` selected, the buttons updated.
    void ListChanged(int selectRow);
    void Move(void (TEventList::*move)(int &), const QString &label);
    // Runs `change` as one step of the history; whether the list changed.
    bool Record(const QString &label, const std::function<void()> &change, bool duringRun = false);
    // Whether a run locks the list (playing or paused).
    bool Locked() const;

    TForm1Layout &layout;
    TEventEditor &editor;
    TEventList *events = nullptr;
    TPlaybackEngine *playback = nullptr;
    IPlaybackView *view = nullptr;
    TEventTableModel *model = nullptr;
    std::unique_ptr<TListHistory> history;
    std::function<void()> changed;
    QString langCode;
    bool runLocked = false;  // the lock the Edit menu last followed
};
