#include "TStringGridCellAccessible.h"

#include "core/TEventTableModel.h"
#include "ui/TUiTexts.h"
#include "ui/a11y/TStringGridAccessible.h"
#include "ui/list/TEventGridDelegate.h"
#include "ui/list/TStringGrid.h"

TStringGridCellAccessible::TStringGridCellAccessible(TStringGrid *grid, int row, int column)
    : grid(grid)
    , row(row)
    , column(column)
{}

QModelIndex TStringGridCellAccessible::Index() const
{
    if (!grid || !grid->model())
        return {};
    return grid->model()->index(GridRow(), column);
}

bool TStringGridCellAccessible::isValid() const
{
    return Index().isValid();
}

QAccessibleInterface *TStringGridCellAccessible::parent() const
{
    return grid ? QAccessible::queryAccessibleInterface(grid.data()) : nullptr;
}

QString TStringGridCellAccessible::RowState() const
{
    const QModelIndex index = Index();
    if (!index.isValid() || IsHeader())
        return {};
    const QString code = grid->property(TStringGridAccessible::LanguageProperty).toString();
    QStringList states;
    const auto *delegate = qobject_cast<const TEventGridDelegate *>(grid->itemDelegate());
    if (delegate && delegate->FiringRow() == GridRow())
        states << TUiTexts::Text("Screen.RowFiring", code);
    else if (index.data(TEventTableModel::MissedRole).toBool())
        states << TUiTexts::Text("Screen.RowMissed", code);
    else if (index.data(TEventTableModel::FiredRole).toBool())
        states << TUiTexts::Text("Screen.RowFired", code);
    if (!index.data(TEventTableModel::EnabledRole).toBool())
        states << TUiTexts::Text("Screen.RowOff", code);
    return states.join(TUiTexts::Text("Screen.ListSeparator", code));
}

QString TStringGridCellAccessible::text(QAccessible::Text t) const
{
    const QModelIndex index = Index();
    if (!index.isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
        // A check box has no text of its own: it is named by its column.
        if (IsCheckBox())
            return grid->model()->index(0, 0).data(Qt::AccessibleTextRole).toString();
        return index.data(Qt::AccessibleTextRole).toString();
    case QAccessible::Description:
        return RowState();
    default:
        return {};
    }
}

QRect TStringGridCellAccessible::rect() const
{
    const QModelIndex index = Index();
    if (!index.isValid())
        return {};
    QRect area = grid->visualRect(index);
    if (area.isEmpty())
        return {};
    area.moveTopLeft(grid->viewport()->mapToGlobal(area.topLeft()));
    return area;
}

QAccessible::Role TStringGridCellAccessible::role() const
{
    // An "On" cell is a check box to a screen reader, which then reads it as one
    // ("check box, checked"), whatever the bridge makes of the checkable state.
    if (IsHeader())
        return QAccessible::ColumnHeader;
    return IsCheckBox() ? QAccessible::CheckBox : QAccessible::Cell;
}

QAccessible::State TStringGridCellAccessible::state() const
{
    QAccessible::State state;
    const QModelIndex index = Index();
    if (!index.isValid()) {
        state.invalid = true;
        return state;
    }
    if (!grid->viewport()->rect().intersects(grid->visualRect(index)) || !grid->isVisible())
        state.invisible = state.offscreen = true;
    if (IsHeader())
        return state;
    state.selectable = true;
    state.selected = isSelected();
    state.focusable = true;
    state.focused = grid->hasFocus() && grid->currentIndex() == index;
    if (IsCheckBox()) {
        state.checkable = true;
        state.checked = index.data(TEventTableModel::EnabledRole).toBool();
    }
    return state;
}

void *TStringGridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    if (type == QAccessible::ActionInterface && IsCheckBox())
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

bool TStringGridCellAccessible::isSelected() const
{
    return grid && !IsHeader() && grid->Row() == GridRow();
}

QList<QAccessibleInterface *> TStringGridCellAccessible::columnHeaderCells() const
{
    if (IsHeader() || !grid)
        return {};
    auto *table = dynamic_cast<TStringGridAccessible *>(QAccessible::queryAccessibleInterface(grid.data()));
    QAccessibleInterface *header = table ? table->HeaderCell(column) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

QStringList TStringGridCellAccessible::actionNames() const
{
    return IsCheckBox() && isValid() ? QStringList{toggleAction()} : QStringList{};
}

void TStringGridCellAccessible::doAction(const QString &actionName)
{
    // A press in column 0 toggles the event and repaints, whatever the button; with no
    // button the selection stays where it is and no menu opens.
    if (actionName == toggleAction() && IsCheckBox() && isValid() && grid->MouseDown)
        grid->MouseDown(Qt::NoButton, column, GridRow());
}
