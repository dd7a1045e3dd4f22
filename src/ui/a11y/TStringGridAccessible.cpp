#include "TStringGridAccessible.h"

#include "core/TEventTableModel.h"
#include "ui/a11y/TStringGridCellAccessible.h"
#include "ui/list/TStringGrid.h"

namespace {
QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStringGrid")) {
        if (auto *grid = qobject_cast<TStringGrid *>(object))
            return new TStringGridAccessible(grid);
    }
    return nullptr;
}
}  // namespace

void TStringGridAccessible::Install()
{
    // Qt ignores a factory that is already installed.
    QAccessible::installFactory(Factory);
}

TStringGridAccessible::TStringGridAccessible(TStringGrid *grid)
    : QAccessibleWidget(grid, QAccessible::Table)
{}

TStringGridAccessible::~TStringGridAccessible()
{
    for (const QAccessible::Id id : std::as_const(cells))
        QAccessible::deleteAccessibleInterface(id);
}

TStringGrid *TStringGridAccessible::Grid() const
{
    return static_cast<TStringGrid *>(widget());
}

int TStringGridAccessible::columnCount() const
{
    const QAbstractItemModel *model = Grid()->model();
    return model ? model->columnCount() : 0;
}

int TStringGridAccessible::rowCount() const
{
    const QAbstractItemModel *model = Grid()->model();
    return model ? qMax(0, model->rowCount() - 1) : 0;
}

QAccessibleInterface *TStringGridAccessible::Cell(int gridRow, int column) const
{
    const int columns = columnCount();
    if (gridRow < 0 || gridRow > rowCount() || column < 0 || column >= columns)
        return nullptr;
    const qint64 key = qint64(gridRow) * columns + column;
    if (const auto found = cells.constFind(key); found != cells.cend())
        return QAccessible::accessibleInterface(*found);
    auto *cell = new TStringGridCellAccessible(Grid(), gridRow - 1, column);
    cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface *TStringGridAccessible::HeaderCell(int column) const
{
    return Cell(0, column);
}

QAccessibleInterface *TStringGridAccessible::cellAt(int row, int column) const
{
    return row < 0 ? nullptr : Cell(row + 1, column);
}

int TStringGridAccessible::childCount() const
{
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface *TStringGridAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0)
        return nullptr;
    return Cell(index / columns, index % columns);
}

int TStringGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const TStringGridCellAccessible *>(child);
    if (!cell || !cell->isValid() || cell->table() != this)
        return -1;
    return cell->GridRow() * columnCount() + const_cast<TStringGridCellAccessible *>(cell)->columnIndex();
}

QAccessibleInterface *TStringGridAccessible::childAt(int x, int y) const
{
    const QPoint inViewport = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = Grid()->indexAt(inViewport);
    return index.isValid() ? Cell(index.row(), index.column()) : nullptr;
}

QAccessibleInterface *TStringGridAccessible::focusChild() const
{
    const QModelIndex current = Grid()->currentIndex();
    if (!Grid()->hasFocus() || !current.isValid() || current.row() == 0)
        return nullptr;
    return Cell(current.row(), current.column());
}

void *TStringGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TStringGridAccessible::columnDescription(int column) const
{
    const QAbstractItemModel *model = Grid()->model();
    return model ? model->index(0, column).data(Qt::AccessibleTextRole).toString() : QString();
}

int TStringGridAccessible::selectedRowCount() const
{
    return Grid()->Row() >= 1 && Grid()->Row() <= rowCount() ? 1 : 0;
}

QList<int> TStringGridAccessible::selectedRows() const
{
    return selectedRowCount() ? QList<int>{Grid()->Row() - 1} : QList<int>{};
}

bool TStringGridAccessible::isRowSelected(int row) const
{
    return selectedRowCount() && Grid()->Row() == row + 1;
}

int TStringGridAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> TStringGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> selected;
    if (selectedRowCount()) {
        for (int c = 0; c < columnCount(); ++c)
            selected << Cell(Grid()->Row(), c);
    }
    return selected;
}

bool TStringGridAccessible::selectRow(int row)
{
    // The owner may refuse, as it does for a click.
    return row >= 0 && row < rowCount() && (Grid()->Row() == row + 1 || Grid()->TrySelectRow(row + 1));
}

void TStringGridAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    // A cell stands for a place, so only the places that are gone lose their cells.
    const int columns = columnCount();
    const qint64 end = qint64(rowCount() + 1) * columns;
    for (auto it = cells.begin(); it != cells.end();) {
        if (columns == 0 || it.key() >= end) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = cells.erase(it);
        } else {
            ++it;
        }
    }
}
