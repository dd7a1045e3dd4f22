#include "TEventGridDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "TEventTableModel.h"

const QColor TEventGridDelegate::FiringRowColor(230, 242, 255);

TEventGridDelegate::TEventGridDelegate(std::function<int()> firingRow, QObject *parent)
    : QStyledItemDelegate(parent)
    , firingRow(std::move(firingRow))
{
}

void TEventGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const QRect rect = option.rect;
    const QPalette &pal = option.palette;
    const int row = index.row();
    const QString text = index.data(Qt::DisplayRole).toString();
    constexpr int Inset = 4;

    painter->save();
    if (row == 0) {
        painter->fillRect(rect, pal.color(QPalette::Button));
        painter->setPen(pal.color(QPalette::WindowText));
        painter->drawText(rect.adjusted(Inset, Inset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          text);
        painter->restore();
        return;
    }

    const QVariant fired = index.data(TEventTableModel::FiredRole);
    const bool hasEvent = fired.isValid();
    const bool selected = option.state & QStyle::State_Selected;

    QColor background = pal.color(QPalette::Base);
    if (selected)
        background = pal.color(QPalette::Highlight);
    else if (firingRow && row == firingRow())
        background = FiringRowColor;

    QColor foreground = pal.color(QPalette::Text);
    if (hasEvent && fired.toBool())
        foreground = pal.color(QPalette::Disabled, QPalette::Text);
    else if (selected)
        foreground = pal.color(QPalette::HighlightedText);

    painter->fillRect(rect, background);

    if (index.column() == 0) {
        if (hasEvent) {
            QStyleOptionButton box;
            const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget);
            const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, option.widget);
            box.rect = QRect(rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h);
            box.state = QStyle::State_Enabled
                        | (index.data(TEventTableModel::EnabledRole).toBool() ? QStyle::State_On : QStyle::State_Off);
            box.palette = pal;
            style->drawControl(QStyle::CE_CheckBox, &box, painter, option.widget);
        }
    } else {
        painter->setPen(foreground);
        painter->drawText(rect.adjusted(Inset, Inset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter->restore();
}
