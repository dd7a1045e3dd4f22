#include "TListEditing.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "core/TEventList.h"
#include "core/TEventTableModel.h"
#include "core/TShow.h"
#include "ui/TUiTexts.h"
#include "ui/list/TEventEditor.h"
#include "ui/list/TStringGrid.h"

TListEditing::TListEditing(const TListControls &controls, TEventEditor &editor, TShow &show, TEventTableModel &model,
                           QObject *parent)
    : QObject(parent)
    , controls(controls)
    , editor(editor)
    , show(show)
    , model(model)
{
    TStringGrid *grid = controls.Grid;
    grid->SelectCell = [this](int row) { return SelectCell(row); };
    grid->MouseDown = [this](Qt::MouseButton button, int column, int row) { MouseDown(button, column, row); };
    grid->KeyDown = [this](int key, Qt::KeyboardModifiers modifiers) { return KeyDown(key, modifiers); };
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
        // The menu key may ask twice (its key press and a context-menu event).
        if (!this->controls.PopupMenu->isVisible())
            this->controls.PopupMenu->popup(grid->viewport()->mapToGlobal(pos));
    });
    connect(controls.Add, &QPushButton::clicked, this, &TListEditing::Add);
    connect(controls.Apply, &QPushButton::clicked, this, &TListEditing::Apply);
    connect(controls.Delete, &QPushButton::clicked, this, &TListEditing::Delete);
    connect(controls.MoveUp, &QPushButton::clicked, this, &TListEditing::MoveUp);
    connect(controls.MoveDown, &QPushButton::clicked, this, &TListEditing::MoveDown);
    connect(controls.DeleteAll, &QAction::triggered, this, &TListEditing::DeleteAll);
    connect(controls.Undo, &QAction::triggered, this, [this] { this->show.Undo(); });
    connect(controls.Redo, &QAction::triggered, this, [this] { this->show.Redo(); });
    show.AddListener(this);
    UpdateUndoActions();
}

TListEditing::~TListEditing()
{
    show.RemoveListener(this);
}

void TListEditing::SetLangCode(const QString &code)
{
    langCode = code;
    UpdateUndoActions();
}

void TListEditing::ListChanged(TListChange change)
{
    if (change == TListChange::Switched) {
        controls.Grid->viewport()->update();  // the rows stay
        return;
    }
    RefreshGrid();
    UpdateMoveButtons();
}

void TListEditing::CommandsChanged()
{
    UpdateUndoActions();
}

void TListEditing::UpdateUndoActions()
{
    const auto name = [this](const char *plain, const char *named, const QString &label) {
        return label.isEmpty()
                   ? TUiTexts::Text(plain, langCode)
                   : TUiTexts::Text(named, langCode).arg(TUiTexts::Text(label.toLatin1().constData(), langCode));
    };
    controls.Undo->setEnabled(show.CanUndo());
    controls.Undo->setText(name("Edit.Undo", "Edit.UndoStep", show.UndoLabel()));
    controls.Redo->setEnabled(show.CanRedo());
    controls.Redo->setText(name("Edit.Redo", "Edit.RedoStep", show.RedoLabel()));
}

int TListEditing::SelectedRow() const
{
    return controls.Grid->Row();
}

void TListEditing::SelectRow(int row)
{
    // Selecting the row that is already selected loads nothing; the header row and an
    // empty list mean no selection.
    TStringGrid *grid = controls.Grid;
    if (row == grid->Row())
        return;
    if (row <= 0 || !SelectCell(row))
        grid->SetRow(row <= 0 ? 0 : grid->Row());
    else
        grid->SetRow(row);
}

void TListEditing::RefreshGrid()
{
    model.RefreshGrid();
    const int count = show.Events().Count();
    const int row = SelectedRow();
    if (count == 0)
        controls.Grid->SetRow(0);
    else if (row > count)
        SelectRow(count);  // pulled back to the new last row: a selection change
    else
        controls.Grid->SetRow(row);
}

void TListEditing::UpdateMoveButtons()
{
    UpdateMoveButtons(SelectedRow());
}

void TListEditing::UpdateMoveButtons(int row)
{
    const int count = show.Events().Count();
    controls.MoveUp->setEnabled(row > 1);
    controls.MoveDown->setEnabled(row >= 1 && row < count);
}

bool TListEditing::SelectCell(int row)
{
    if (row == 0)
        return false;
    if (const TEventItem *event = show.Events().AtRow(row)) {
        editor.Load(*event);
        UpdateMoveButtons(row);
    }
    return true;
}

void TListEditing::MouseDown(Qt::MouseButton button, int column, int row)
{
    if (column == 0)
        SwitchRow(row);
    if (button == Qt::RightButton)
        controls.PopupMenu->popup(QCursor::pos());
}

void TListEditing::SwitchRow(int row)
{
    show.Switch(row);
    // The editor's On box shows the row it holds.
    if (row == SelectedRow())
        if (const TEventItem *event = show.Events().AtRow(row))
            editor.ShowEnabled(event->Enabled);
}

bool TListEditing::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Space:
        // As a click on the row's check box; the selection stays.
        SwitchRow(SelectedRow());
        return true;
    case Qt::Key_Delete:
        // The Delete button's command, and only while the button is usable (not in a run).
        if (controls.Delete->isEnabled())
            controls.Delete->click();
        return true;
    default:
        return false;
    }
}

void TListEditing::Select(int selectRow)
{
    SelectRow(std::min(selectRow, show.Events().Count()));
    UpdateMoveButtons();
}

void TListEditing::Add()
{
    TEventItem event;
    if (!editor.ReadChecked(event))
        return;
    int selected = SelectedRow();
    show.Add(event, selected);
    Select(selected);
    editor.Reset();
}

void TListEditing::Apply()
{
    const int selected = SelectedRow();
    if (!show.Events().AtRow(selected))
        return;
    TEventItem values;
    if (!editor.ReadChecked(values))
        return;
    // Fired and the event's place stay.
    show.Apply(selected, values);
    Select(selected);
}

void TListEditing::Delete()
{
    int selected = SelectedRow();
    if (!show.Events().AtRow(selected))
        return;
    show.Delete(selected);
    Select(selected);
}

void TListEditing::MoveUp()
{
    int selected = SelectedRow();
    if (show.MoveUp(selected))
        Select(selected);
}

void TListEditing::MoveDown()
{
    int selected = SelectedRow();
    if (show.MoveDown(selected))
        Select(selected);
}

void TListEditing::DeleteAll()
{
    // A run that is going is not ended by a slip of the mouse: the answer is No unless
    // the user says otherwise.
    if (!show.Editable()) {
        auto *window = qobject_cast<QWidget *>(parent());
        const auto answer = QMessageBox::question(window, TUiTexts::Text("Message.Caption", langCode),
                                                  TUiTexts::Text("Message.DeleteAllDuringRun", langCode),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    int selected = SelectedRow();
    show.DeleteAll(selected);
    editor.Reset();
    Select(selected);
}
