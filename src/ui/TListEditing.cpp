/*
 * Turns the commands of the buttons, the Edit menu and the grid into edits of the event list. A
 * command takes the selected row, runs its change through Record, which makes it a step of the
 * history, and ends in ListChanged, which refills the grid, tells `changed` and restores the
 * selection. Switching a row on or off takes a shorter way, as no row moves. Rows count from 1,
 * and 0 is the header, meaning no selection. UpdateUndoActions must be called at each change of
 * the play state, because that is also how the history learns that a run has started.
 */
#include "TListEditing.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "core/IPlaybackView.h"
#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TListHistory.h"
#include "core/TPlaybackEngine.h"
#include "ui/TEventEditor.h"
#include "ui/TForm1Layout.h"
#include "ui/TStringGrid.h"
#include "ui/TUiTexts.h"

TListEditing::TListEditing(TForm1Layout &layout, TEventEditor &editor, QObject *parent)
    : QObject(parent)
    , layout(layout)
    , editor(editor)
{
    // The grid calls these directly and gets an answer back: SelectCell says whether the row may
    // be selected, KeyDown whether the key was used.
    TStringGrid *grid = layout.StringGridEvents;
    grid->SelectCell = [this](int row) { return SelectCell(row); };
    grid->MouseDown = [this](Qt::MouseButton button, int column, int row) { MouseDown(button, column, row); };
    grid->KeyDown = [this](int key, Qt::KeyboardModifiers modifiers) { return KeyDown(key, modifiers); };
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
        // The menu key may ask twice (its key press and a context-menu event).
        if (!this->layout.PopupMenuEvents->isVisible())
            this->layout.PopupMenuEvents->popup(grid->viewport()->mapToGlobal(pos));
    });
    connect(layout.MainMenuEditUndo, &QAction::triggered, this, &TListEditing::Undo);
    connect(layout.MainMenuEditRedo, &QAction::triggered, this, &TListEditing::Redo);
    // There is no history before Attach, so this disables both items and gives them their plain
    // names.
    UpdateUndoActions();
}

// Defined here, where TListHistory is a complete type, as the unique_ptr needs it to delete the
// history.
TListEditing::~TListEditing() = default;

void TListEditing::SetLangCode(const QString &code)
{
    langCode = code;
    UpdateUndoActions();
}

void TListEditing::Attach(TEventList &list, TPlaybackEngine &engine, IPlaybackView &playbackView,
                          TEventTableModel &rows)
{
    events = &list;
    playback = &engine;
    view = &playbackView;
    model = &rows;
    // The history belongs to one list; attaching again drops the steps recorded before.
    history = std::make_unique<TListHistory>(list);
    UpdateUndoActions();
}

bool TListEditing::Locked() const
{
    // A paused run locks the list as a playing one does. Before Attach nothing is locked.
    return playback && playback->PlayState() != psStopped;
}

// Callers test `events` first; Attach sets it together with the history used here.
bool TListEditing::Record(const QString &label, const std::function<void()> &change, bool duringRun)
{
    const bool kept = history->Edit(label, change, duringRun);
    UpdateUndoActions();
    return kept;
}

bool TListEditing::Edit(const QString &label, const std::function<void()> &change, bool duringRun)
{
    if (!events)
        return false;
    const bool kept = Record(label, change, duringRun);
    // The count is taken after the change. With row 5 selected and 3 events left this selects row
    // 3, and with an empty list row 0.
    ListChanged(std::min(SelectedRow(), events->Count()));
    return kept;
}

void TListEditing::Undo()
{
    // The history refuses when it has no step or the run's lock forbids it; the grid and `changed`
    // are then left alone.
    if (!events || !history->Undo(Locked()))
        return;
    UpdateUndoActions();
    ListChanged(std::min(SelectedRow(), events->Count()));
}

void TListEditing::Redo()
{
    if (!events || !history->Redo(Locked()))
        return;
    UpdateUndoActions();
    ListChanged(std::min(SelectedRow(), events->Count()));
}

void TListEditing::UpdateUndoActions()
{
    const bool locked = Locked();
    // Only the step from unlocked to locked counts as a start. Stopped to playing tells the
    // history once; playing to paused and back stays locked and tells it nothing. It comes before
    // CanUndo and CanRedo, so that their answers take the start into account.
    if (locked && !runLocked && history)
        history->RunStarted();
    runLocked = locked;
    // A step's label is itself a TUiTexts key, such as "Undo.Add", so it is translated before it
    // goes into the item's text.
    const auto name = [this](const char *plain, const char *named, const QString &label) {
        return label.isEmpty()
                   ? TUiTexts::Text(plain, langCode)
                   : TUiTexts::Text(named, langCode).arg(TUiTexts::Text(label.toLatin1().constData(), langCode));
    };
    layout.MainMenuEditUndo->setEnabled(history && history->CanUndo(locked));
    layout.MainMenuEditUndo->setText(name("Edit.Undo", "Edit.UndoStep", history ? history->UndoLabel() : QString()));
    layout.MainMenuEditRedo->setEnabled(history && history->CanRedo(locked));
    layout.MainMenuEditRedo->setText(name("Edit.Redo", "Edit.RedoStep", history ? history->RedoLabel() : QString()));
}

int TListEditing::SelectedRow() const
{
    return layout.StringGridEvents->Row();
}

void TListEditing::SelectRow(int row)
{
    // Selecting the row that is already selected loads nothing; the header row and an
    // empty list mean no selection.
    TStringGrid *grid = layout.StringGridEvents;
    if (row == grid->Row())
        return;
    if (row <= 0 || !SelectCell(row))
        grid->SetRow(row <= 0 ? 0 : grid->Row());
    else
        grid->SetRow(row);
}

void TListEditing::RefreshGrid()
{
    if (!events)
        return;
    model->RefreshGrid();
    const int count = events->Count();
    const int row = SelectedRow();
    if (count == 0)
        layout.StringGridEvents->SetRow(0);
    else if (row > count)
        SelectRow(count);  // pulled back to the new last row: a selection change
    else
        layout.StringGridEvents->SetRow(row);
    // ListChanged selects its final row after this, so the callback must not rely on the
    // selection.
    if (changed)
        changed();
}

void TListEditing::Replaced()
{
    ListChanged(std::min(SelectedRow(), events->Count()));
}

void TListEditing::UpdateMoveButtons()
{
    UpdateMoveButtons(SelectedRow());
}

void TListEditing::UpdateMoveButtons(int row)
{
    const int count = events ? events->Count() : 0;
    // With 3 events, row 1 can only go down, row 3 only up and row 2 both ways; row 0 disables
    // both buttons.
    layout.ButtonUp->setEnabled(row > 1);
    layout.ButtonDown->setEnabled(row >= 1 && row < count);
}

// SelectRow calls this before the grid has moved, so the buttons must follow `row` and not
// SelectedRow(), which is still the old one.
bool TListEditing::SelectCell(int row)
{
    if (row == 0)
        return false;
    if (const TEventItem *event = events ? events->AtRow(row) : nullptr) {
        editor.Load(*event);
        UpdateMoveButtons(row);
    }
    return true;
}

void TListEditing::MouseDown(Qt::MouseButton button, int column, int row)
{
    if (column == 0)
        ToggleRow(row);
    if (button == Qt::RightButton)
        layout.PopupMenuEvents->popup(QCursor::pos());
}

void TListEditing::ToggleRow(int row)
{
    if (!events || row < 1 || row > events->Count())
        return;
    // A run allows it, and its undo.
    Record(
        QStringLiteral("Undo.Switch"), [this, row] { events->ToggleEventEnabled(row); }, true);
    // The editor's On box shows the row it holds.
    if (row == SelectedRow())
        layout.CheckBoxEnabled->setChecked(events->AtRow(row)->Enabled);
    // No row has come, gone or moved, so a repaint is enough and the other editor fields keep what
    // was typed. As RefreshGrid is not run, `changed` is told here.
    layout.StringGridEvents->viewport()->update();
    if (changed)
        changed();
}

bool TListEditing::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys of the numeric keypad carry a modifier of their own, which is ignored. With Shift, Ctrl
    // or Alt held the key is left to the grid.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Space:
        // As a click on the row's check box; the selection stays.
        ToggleRow(SelectedRow());
        return true;
    case Qt::Key_Delete:
        // The Delete button's command, and only while the button is usable (not in a run).
        if (layout.ButtonDelete->isEnabled())
            layout.ButtonDelete->click();
        // The key counts as used even while the button is disabled.
        return true;
    default:
        return false;
    }
}

// The grid is refilled first, as `selectRow` is a row of the changed list. The buttons need their
// own update because SelectRow returns early for an unchanged row: with row 3 of 3 selected, an
// added fourth event must still enable the down button.
void TListEditing::ListChanged(int selectRow)
{
    RefreshGrid();
    SelectRow(selectRow);
    UpdateMoveButtons();
}

void TListEditing::Add()
{
    if (!events)
        return;
    TEventItem event;
    // Refused fields end the command before Record, so they leave no step to undo.
    if (!editor.ReadChecked(event))
        return;
    int selected = SelectedRow();
    Record(QStringLiteral("Undo.Add"), [&] { events->AddEvent(event, selected); });
    ListChanged(selected);
    // Comes last, because selecting a row can load it into the editor and would fill the fields
    // again.
    editor.Reset();
}

void TListEditing::Apply()
{
    if (!events)
        return;
    int selected = SelectedRow();
    // Tested before the fields are read, so that without a selected event no message about them
    // appears.
    if (!events->AtRow(selected))
        return;
    TEventItem values;
    if (!editor.ReadChecked(values))
        return;
    // Fired and the event's place stay.
    Record(QStringLiteral("Undo.Apply"), [&] { events->ApplyEvent(selected, values); });
    ListChanged(selected);
}

void TListEditing::Delete()
{
    if (!events)
        return;
    int selected = SelectedRow();
    if (!events->AtRow(selected))
        return;
    Record(QStringLiteral("Undo.Delete"), [&] { events->DeleteEvent(selected); });
    ListChanged(selected);
}

void TListEditing::MoveUp()
{
    Move(&TEventList::MoveEventUp, QStringLiteral("Undo.MoveUp"));
}

void TListEditing::MoveDown()
{
    Move(&TEventList::MoveEventDown, QStringLiteral("Undo.MoveDown"));
}

void TListEditing::Move(void (TEventList::*move)(int &), const QString &label)
{
    if (!events)
        return;
    int selected = SelectedRow();
    const int before = selected;
    TEventList *list = events;
    // The list's method moves `selected` along with the event: moving row 3 up leaves 2 in it, and
    // that row is selected next. At row 1 it stays 1, which is how the test below knows that
    // nothing moved.
    Record(label, [list, move, &selected] { (list->*move)(selected); });
    if (selected == before)
        return;  // no event, or already at the end it moves to
    ListChanged(selected);
}

void TListEditing::DeleteAll()
{
    if (!events)
        return;
    // A run that is going is not ended by a slip of the mouse: the answer is No unless
    // the user says otherwise.
    if (Locked()) {
        auto *window = qobject_cast<QWidget *>(parent());
        // The question runs its own event loop, so the run goes on behind it and may have ended by
        // the time of the answer.
        const auto answer = QMessageBox::question(window, TUiTexts::Text("Message.Caption", langCode),
                                                  TUiTexts::Text("Message.DeleteAllDuringRun", langCode),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // Ends any run without the stop cue: clock off, voice silenced, state stopped; the
    // voice then hears of the texts due next in the emptied list.
    playback->HaltPlayback([this] {
        // Read inside the callback, so that it is the row selected when the events are deleted.
        int selected = SelectedRow();
        Record(QStringLiteral("Undo.DeleteAll"), [&] { events->DeleteAllEvents(selected); });
        editor.Reset();
        playback->ResetClock();
        view->SetEditingEnabled(true);
        // Last, so that `changed` is told when the list is empty, the clock reset and editing
        // enabled.
        ListChanged(selected);
    });
}
