#include "TStatusLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>

#include <utility>

#include "core/TimeText.h"

QString TStatusLabel::TReading::Text() const
{
    if (!Seconds)
        return Lead;
    const QString count = TimeText::FormatMinSec(*Seconds);
    return Lead.isEmpty() ? count : Lead + u' ' + count;
}

TStatusLabel::TStatusLabel(TCount count, const TReading &reading, QWidget *parent)
    : QLabel(reading.Text(), parent)
    , count(count)
    , reading(reading)
{}

void TStatusLabel::Show(const TReading &next)
{
    if (next == reading)
        return;
    const TReading previous = std::exchange(reading, next);
    // QLabel announces a new text itself only while the widget has no accessible name of
    // its own; the name says what the reading is, so the announcement is made here.
    setText(reading.Text());
    FitToWidth();
    if (accessibleName().isEmpty() || !IsWorthAnnouncing(previous, reading, count))
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

bool TStatusLabel::IsWorthAnnouncing(const TReading &previous, const TReading &current, TCount count)
{
    if (previous == current)
        return false;
    if (!previous.Seconds || !current.Seconds || previous.Lead != current.Lead)
        return true;
    const qint32 step = count == TCount::Up ? 1 : -1;
    return *current.Seconds - *previous.Seconds != step || *current.Seconds % 60 == 0;
}

void TStatusLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && !fitting) {
        givenPixelSize = font().pixelSize();
        FitToWidth();
    }
}

void TStatusLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    FitToWidth();
}

void TStatusLabel::FitToWidth()
{
    if (givenPixelSize <= 0)
        return;  // a font given in points is left as it is
    QFont fitted = font();
    fitted.setPixelSize(givenPixelSize);
    const int room = contentsRect().width() - 2 * margin() - 4;
    const QString shown = text();
    for (int size = givenPixelSize; size > 6 && QFontMetrics(fitted).horizontalAdvance(shown) > room; --size)
        fitted.setPixelSize(size - 1);
    if (fitted.pixelSize() == font().pixelSize())
        return;
    fitting = true;
    setFont(fitted);
    fitting = false;
}
