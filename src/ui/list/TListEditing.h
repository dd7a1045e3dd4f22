#pragma once

#include <QObject>
#include <QString>

#include "core/IShowListener.h"

class QAction;
class QMenu;
class QPushButton;
class TEventEditor;
class TEventTableModel;
class TShow;
class TStringGrid;

// The controls the list's edits are given by the window.
struct TListControls
{
    TStringGrid *Grid = nullptr;
    QMenu *PopupMenu = nullptr;  // the grid's pop-up menu
    QAction *DeleteAll = nullptr;
    QPushButton *Add = nullptr;
    QPushButton *Apply = nullptr;
    QPushButton *Delete = nullptr;
    QPushButton *MoveUp = nullptr;
    QPushButton *MoveDown = nullptr;
    QAction *Undo = nullptr;
    QAction *Redo = nullptr;
};

// The list's edits from the editor panel and the grid, handed to the show (TShow): Add,
// Apply, Delete, ▲ and ▼, Delete All, a row switched on or off (a click on its check
// box, or Space), Undo and Redo; and the selection that follows each (the edited row
// stays selected or the nearest one is, a selected row loads into the editor, the move
// buttons follow the selection). It listens to the show: after any change of the list,
// whoever made it, the grid shows the list again and the selection stays on its row or
// the new last one; the Edit menu's items name their step and follow what a run allows.
// The editor's time and text are checked before Add and Apply: a time that is not one or
// an empty text is refused with a message beside the fields. The controls are the
// window's; this is a child of the window, which outlives the show.
// GUI thread only; nothing blocks but the question Delete All asks during a run.
class TListEditing : public QObject, private IShowListener
{
    Q_OBJECT

public:
    TListEditing(const TListControls &controls, TEventEditor &editor, TShow &show, TEventTableModel &model,
                 QObject *parent);
    ~TListEditing() override;

    // The language of the questions and of the Edit menu's step names ("ja" or "en").
    void SetLangCode(const QString &code);

    int SelectedRow() const;
    void Add();
    void Apply();
    void Delete();
    void MoveUp();
    void MoveDown();
    void DeleteAll();
    // Refills the grid from the list; the selection stays on its row or the new last one.
    void RefreshGrid();
    void UpdateMoveButtons();

private:
    // IShowListener
    void ListChanged(TListChange change) override;
    void CommandsChanged() override;

    // The Edit menu's items name their step and follow the lock of a run.
    void UpdateUndoActions();
    // The move buttons for a selection of `row`.
    void UpdateMoveButtons(int row);
    void SelectRow(int row);
    bool SelectCell(int row);
    void MouseDown(Qt::MouseButton button, int column, int row);
    // Space switches the selected row on or off, Delete deletes it as the Delete button
    // does; returns whether the key was one of them.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Switches the event in `row` on or off (nothing outside 1..N), any play state.
    void SwitchRow(int row);
    // After a command of this panel: `selectRow` selected, the buttons updated.
    void Select(int selectRow);

    TListControls controls;
    TEventEditor &editor;
    TShow &show;
    TEventTableModel &model;
    QString langCode;
};
