#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QModelIndex>
#include <QPointer>

class TStringGrid;

// One cell of the event grid as the accessibility layer sees it: a column header (the
// grid's row 0, which the grid draws as its header) or the cell of an event. Event cells
// are numbered from 0 for the first event; the cell names the event's text, time, volume
// or rate as the grid shows it, and its description says the row's state in the run. The
// cells of column 0 are the events' check boxes: checkable, checked exactly when the event
// is enabled, and toggled through the grid's press handler as a click there would be.
// The cell holds its place, not an event, so it reads whatever event stands there now.
// Made and owned by TStringGridAccessible; called on the GUI thread.
class TStringGridCellAccessible : public QAccessibleInterface,
                                  public QAccessibleTableCellInterface,
                                  public QAccessibleActionInterface
{
public:
    // `row` -1 is the column header of `column`.
    TStringGridCellAccessible(TStringGrid *grid, int row, int column);

    bool IsHeader() const { return row < 0; }
    // The grid's row (0: the header row) of this cell.
    int GridRow() const { return row + 1; }

    // QAccessibleInterface
    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column; }
    int rowIndex() const override { return row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    bool IsCheckBox() const { return !IsHeader() && column == 0; }
    QModelIndex Index() const;
    // "being spoken" or "spoken", and "off", as they apply, in the window's language.
    QString RowState() const;

    QPointer<TStringGrid> grid;
    int row;
    int column;
};
