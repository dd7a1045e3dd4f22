#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Draws every cell of the event grid: the header row in button-face colours, event rows
// with the selection, the pale blue of the firing row and the grey text of fired events,
// a standard check box centred in column 0, and texts 4 pixels in from the top-left.
class TEventGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static const QColor FiringRowColor;  // RGB 230, 242, 255

    // `firingRow` answers the grid row of the event fired on the latest tick (0: none).
    explicit TEventGridDelegate(std::function<int()> firingRow, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<int()> firingRow;
};
