#pragma once

#include <QObject>

#include <functional>

class IPlaybackView;
class TEventEditor;
class TEventList;
class TEventTableModel;
class TForm1Layout;
class TPlaybackEngine;

// The list's edits from the editor panel and the grid: Add, Apply, Delete, ▲ and ▼,
// Delete All, a row switched on or off (a click on its check box, or Space), and the
// selection that follows each (the edited row stays selected or the nearest one is, a
// selected row loads into the editor, the move buttons follow the selection). After an
// edit the grid shows the list again and Changed is told, so that the voice and the
// room display follow. The controls are the window's (TForm1Layout); this is a child of
// the window, which outlives the list and the engine. GUI thread only; nothing blocks.
class TListEditing : public QObject
{
    Q_OBJECT

public:
    TListEditing(TForm1Layout &layout, TEventEditor &editor, QObject *parent);

    // The list, its engine (a halt for Delete All), the window as the engine's view, and
    // the grid's rows; until then every command does nothing.
    void Attach(TEventList &events, TPlaybackEngine &playback, IPlaybackView &view, TEventTableModel &model);
    // Told after every edit, once the grid shows it.
    void SetChanged(std::function<void()> changed) { this->changed = std::move(changed); }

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
    void Move(void (TEventList::*move)(int &));

    TForm1Layout &layout;
    TEventEditor &editor;
    TEventList *events = nullptr;
    TPlaybackEngine *playback = nullptr;
    IPlaybackView *view = nullptr;
    TEventTableModel *model = nullptr;
    std::function<void()> changed;
};
