#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TStringGrid;
class TStringGridCellAccessible;

// The event grid as a table for screen readers. The grid's row 0 is drawn as its header,
// so it is the table's column headers here, not a row: the table has one row per event,
// row r (from 0) being event r, and its column headers read the captions of the loaded
// language. The first ColumnCount children are the header cells and the event cells
// follow row by row, so that child r * ColumnCount + c is the grid's row r, column c, the
// numbering Qt's item view uses in its focus and selection events. Selecting a row goes
// through the grid's owner as a click would. Installed for every TStringGrid by Install;
// owns the cell interfaces it hands out. Called on the GUI thread.
class TStringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    // The grid's property that holds the window's language code ("ja", "en"): the row
    // states are said in it.
    static constexpr const char *LanguageProperty = "accessibleLanguage";

    // Makes Qt's accessibility build this interface for every TStringGrid. Idempotent.
    static void Install();

    explicit TStringGridAccessible(TStringGrid *grid);
    ~TStringGridAccessible() override;

    // The header cell of `column`.
    QAccessibleInterface *HeaderCell(int column) const;

    // QAccessibleInterface
    QAccessible::Role role() const override { return QAccessible::Table; }
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    TStringGrid *Grid() const;
    // The cell for the grid's `gridRow` (0: the header row) and `column`, made on first use.
    QAccessibleInterface *Cell(int gridRow, int column) const;

    mutable QHash<qint64, QAccessible::Id> cells;  // by gridRow * ColumnCount + column
};
