#include "TStatusLabel.h"

#include <QAccessible>
#include <QRegularExpression>

#include "ui/TStatusLabelAccessible.h"

namespace {
struct TReading
{
    bool isCount = false;
    QString lead;  // the text before the count ("Next ")
    int seconds = 0;
    int secondsField = 0;
};

TReading Parse(const QString &text)
{
    static const QRegularExpression count(QStringLiteral("^(.*?)(\\d+):(\\d\\d)$"));
    const QRegularExpressionMatch match = count.match(text);
    if (!match.hasMatch())
        return {};
    TReading reading;
    reading.isCount = true;
    reading.lead = match.captured(1);
    reading.secondsField = match.captured(3).toInt();
    reading.seconds = match.captured(2).toInt() * 60 + reading.secondsField;
    return reading;
}
}  // namespace

TStatusLabel::TStatusLabel(TCount count, const QString &reading, QWidget *parent)
    : QLabel(reading, parent)
    , count(count)
{
    TStatusLabelAccessible::Install();
}

void TStatusLabel::SetReading(const QString &reading)
{
    const QString previous = text();
    if (previous == reading)
        return;
    // QLabel announces a new text itself only while the widget has no accessible name of
    // its own; the name says what the reading is, so the announcement is made here.
    setText(reading);
    if (accessibleName().isEmpty() || !IsWorthAnnouncing(previous, reading, count))
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

bool TStatusLabel::IsWorthAnnouncing(const QString &previous, const QString &current, TCount count)
{
    if (previous == current)
        return false;
    const TReading before = Parse(previous);
    const TReading after = Parse(current);
    if (!before.isCount || !after.isCount || before.lead != after.lead)
        return true;
    const int step = count == TCount::Up ? 1 : -1;
    return after.seconds - before.seconds != step || after.secondsField == 0;
}
