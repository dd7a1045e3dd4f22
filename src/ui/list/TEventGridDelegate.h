#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Draws every cell of the event grid: the header row in button-face colours, event rows
// with the selection, the pale blue of the firing row and the grey text of fired events,
// a standard check box centred in column 0, and texts 4 pixels in from the top-left,
// cut to the cell's width with an ellipsis; a text not yet fired that carries a warning
// (it will pass in silence: TEventTableModel::WarningRole) ends its cell with a small
// warning mark. However long an event text is, only a prefix
// that can fill the cell is measured and drawn, so a repaint costs the same for a text of
// ten characters and one of a hundred thousand.
// Window's thread only; nothing blocks.
class TEventGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static const QColor FiringRowColor;    // RGB 230, 242, 255
    static const QColor WarningMarkColor;  // RGB 240, 170, 0

    // `firingRow` answers the grid row of the event fired on the latest tick (0: none).
    explicit TEventGridDelegate(std::function<int()> firingRow, QObject *parent = nullptr);
    // The row drawn as the firing row now (0: none); the grid's accessibility reads it.
    int FiringRow() const { return firingRow ? firingRow() : 0; }

    // The text as a cell `width` pixels wide shows it: whole when it fits, else cut with
    // an ellipsis. Only the first width / (narrowest glyph advance) + FitMargin characters
    // are measured, and line breaks and tabs show as spaces.
    static QString FittedText(const QString &text, const QFontMetrics &metrics, int width);
    static constexpr int FitMargin = 8;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static void DrawWarningMark(QPainter *painter, const QRect &box);
    std::function<int()> firingRow;
};
