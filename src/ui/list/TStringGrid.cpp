#include "TStringGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
}

void TStringGrid::SetRow(int newRow)
{
    row = newRow;
    if (!model() || !selectionModel())
        return;
    if (newRow <= 0 || newRow >= model()->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model()->index(newRow, qMax(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

bool TStringGrid::TrySelectRow(int newRow)
{
    if (!model() || newRow < 0 || newRow >= model()->rowCount() || newRow == row)
        return false;
    if (SelectCell && !SelectCell(newRow))
        return false;
    SetRow(newRow);
    return true;
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        TrySelectRow(index.row());
    if (MouseDown)
        MouseDown(event->button(), index.isValid() ? index.column() : -1, index.isValid() ? index.row() : -1);
    event->accept();
}

void TStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is a second press.
    mousePressEvent(event);
}

int TStringGrid::VisibleRowCount() const
{
    const int height = verticalHeader()->defaultSectionSize();
    return height > 0 ? qMax(1, viewport()->height() / height) : 1;
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (!model()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int last = model()->rowCount() - 1;
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        target = row - 1;
        break;
    case Qt::Key_Down:
        target = row + 1;
        break;
    case Qt::Key_PageUp:
        target = row - VisibleRowCount();
        break;
    case Qt::Key_PageDown:
        target = row + VisibleRowCount();
        break;
    case Qt::Key_Home:
        target = 1;
        break;
    case Qt::Key_End:
        target = last;
        break;
    default:
        // The menu key comes as a key press, and on some platforms also as a context-menu
        // event; the owner opens the menu once.
        if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
            RequestContextMenuAtRow();
            event->accept();
        } else if (KeyDown && KeyDown(event->key(), event->modifiers())) {
            event->accept();
        } else {
            QTableView::keyPressEvent(event);
        }
        return;
    }
    target = qBound(0, target, last);
    // The header row is refused, so a step up from row 1 stays on row 1.
    if (target == 0 && row >= 1)
        target = 1;
    TrySelectRow(target);
    event->accept();
}

void TStringGrid::keyboardSearch(const QString &) {}

void TStringGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse)
        RequestContextMenuAtRow();
    event->accept();
}

void TStringGrid::RequestContextMenuAtRow()
{
    // The menu opens below the selected row's left end while the row is in view, so the
    // row stays readable; else at the top-left corner of the rows.
    QPoint at(0, 0);
    if (model() && row > 0 && row < model()->rowCount()) {
        const QRect cell = visualRect(model()->index(row, 0)).intersected(viewport()->rect());
        if (!cell.isEmpty())
            at = cell.bottomLeft();
    }
    emit customContextMenuRequested(at);
}
