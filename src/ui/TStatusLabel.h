#pragma once

#include <QLabel>

// A label whose text is a running reading (the elapsed clock, the countdown to the next
// announcement) that a screen reader should be able to read at any moment without being
// told of every second. Its accessible interface (TStatusLabelAccessible) reads the
// current text as the name; a change is announced only when it says something new: a
// whole minute, a jump (a run starting or stopping, a new next announcement) or a text
// that is not a count at all. The widget's own accessible name says what the reading is
// ("Elapsed time"); set it with setAccessibleName as on any widget. GUI thread only.
class TStatusLabel : public QLabel
{
    Q_OBJECT

public:
    // Which way the reading moves from one second to the next.
    enum class TCount
    {
        Up,
        Down
    };

    TStatusLabel(TCount count, const QString &reading, QWidget *parent);

    // Shows `reading` and announces it when IsWorthAnnouncing says so.
    void SetReading(const QString &reading);

    // Whether going from `previous` to `current` is worth a word: anything but the reading
    // moving on by one second in the label's direction, unless it reaches a whole minute.
    // A reading ends in "m:ss"; a text before it must stay the same to count as a step.
    static bool IsWorthAnnouncing(const QString &previous, const QString &current, TCount count);

private:
    TCount count;
};
