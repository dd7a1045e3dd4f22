#pragma once

#include <QTableView>

#include <functional>

// The event grid's view. The selected row is the owner's to decide: a click or a key
// that would move the selection first asks `SelectCell`, which may refuse (row 0, the
// header, is never selectable), and Qt's own selection handling is bypassed so that the
// selected row changes only through the owner. A press of any mouse button is reported
// through `MouseDown` after a left press has moved the selection; the owner opens the
// pop-up menu for a right press there, so only the keyboard's menu key and Shift+F10
// reach the grid's own context-menu request, which names the selected row's place (the
// top-left corner when no row is selected). Other keys the grid does not use itself are
// offered to the owner through `KeyDown`.
// Window's thread only; nothing blocks.
class TStringGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TStringGrid(QWidget *parent = nullptr);

    // Asked before the selection moves to a row; returns false to refuse it.
    std::function<bool(int row)> SelectCell;
    // A mouse button went down on the cell (column, row), or on no cell (-1, -1).
    std::function<void(Qt::MouseButton button, int column, int row)> MouseDown;
    // A key the grid does not use went down; returns whether the owner took it.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> KeyDown;

    int Row() const { return row; }
    // Shows `newRow` as the selected row (0: none) without asking SelectCell.
    void SetRow(int newRow);
    // Asks SelectCell, then selects the row if allowed. Returns whether it moved.
    bool TrySelectRow(int newRow);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int VisibleRowCount() const;
    // Asks for the pop-up menu at the selected row, from the keyboard.
    void RequestContextMenuAtRow();

    int row = 0;
};
