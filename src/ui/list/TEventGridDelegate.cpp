#include "TEventGridDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "core/TEventTableModel.h"

const QColor TEventGridDelegate::FiringRowColor(230, 242, 255);
const QColor TEventGridDelegate::WarningMarkColor(240, 170, 0);

namespace {
// The smallest advance among the narrowest printing glyphs of the font. Zero-width
// characters (combining marks, joiners) are not counted: a text full of them is cut
// a little earlier than it would need to be, and still ends with an ellipsis.
int NarrowestAdvance(const QFontMetrics &metrics)
{
    int narrowest = metrics.horizontalAdvance(u' ');
    for (const QChar c : QStringView(u"!'.,:;|iIl1jft"))
        narrowest = qMin(narrowest, metrics.horizontalAdvance(c));
    return qMax(1, narrowest);
}
}  // namespace

QString TEventGridDelegate::FittedText(const QString &text, const QFontMetrics &metrics, int width)
{
    if (width <= 0)
        return {};
    const QChar ellipsis(0x2026);
    qsizetype room = width / NarrowestAdvance(metrics) + FitMargin;
    const bool cut = text.size() > room;
    if (cut && text.at(room - 1).isHighSurrogate())
        --room;
    QString shown = cut ? text.left(room) + ellipsis : text;
    for (QChar &c : shown) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    // A cut prefix that fits whole keeps the ellipsis appended to it; one that does not
    // is cut again by elidedText, which ends it with its own.
    return metrics.elidedText(shown, Qt::ElideRight, width);
}

// A small warning triangle with an exclamation mark, drawn rather than taken from a
// font, so that it shows with any font.
void TEventGridDelegate::DrawWarningMark(QPainter *painter, const QRect &box)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPolygonF triangle({QPointF(box.left() + box.width() / 2.0, box.top()), QPointF(box.right(), box.bottom()),
                              QPointF(box.left(), box.bottom())});
    painter->setPen(Qt::NoPen);
    painter->setBrush(WarningMarkColor);
    painter->drawPolygon(triangle);
    painter->setPen(QPen(Qt::black, std::max(1.0, box.width() / 8.0)));
    const qreal x = box.left() + box.width() / 2.0;
    painter->drawLine(QPointF(x, box.top() + box.height() * 0.35), QPointF(x, box.top() + box.height() * 0.7));
    painter->drawPoint(QPointF(x, box.top() + box.height() * 0.85));
    painter->restore();
}

TEventGridDelegate::TEventGridDelegate(std::function<int()> firingRow, QObject *parent)
    : QStyledItemDelegate(parent)
    , firingRow(std::move(firingRow))
{}

void TEventGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect rect = option.rect;
    const QPalette &pal = option.palette;
    const int row = index.row();
    constexpr int Inset = 4;
    // A text still to come that will pass in silence ends its cell with a mark (the
    // tooltip says why); once fired, its row is grey like the others.
    const bool warned = row > 0 && !index.data(TEventTableModel::FiredRole).toBool()
                        && index.data(TEventTableModel::WarningRole).toBool();
    const int markSize = std::max(8, painter->fontMetrics().height() * 2 / 3);
    const QRect textRect = rect.adjusted(Inset, Inset, warned ? -(markSize + 2 * Inset) : 0, 0);
    const QString text = FittedText(index.data(Qt::DisplayRole).toString(), painter->fontMetrics(), textRect.width());

    painter->save();
    if (row == 0) {
        painter->fillRect(rect, pal.color(QPalette::Button));
        painter->setPen(pal.color(QPalette::WindowText));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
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
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        if (warned)
            DrawWarningMark(painter, QRect(rect.right() - Inset - markSize, rect.top() + (rect.height() - markSize) / 2,
                                           markSize, markSize));
    }
    painter->restore();
}
