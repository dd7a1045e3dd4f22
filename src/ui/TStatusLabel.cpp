#include "TStatusLabel.h"

#include <QAccessible>

#include <utility>

#include "core/TimeText.h"
#include "ui/TStatusLabelAccessible.h"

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
{
    TStatusLabelAccessible::Install();
}

void TStatusLabel::Show(const TReading &next)
{
    if (next == reading)
        return;
    const TReading previous = std::exchange(reading, next);
    // QLabel announces a new text itself only while the widget has no accessible name of
    // its own; the name says what the reading is, so the announcement is made here.
    setText(reading.Text());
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
