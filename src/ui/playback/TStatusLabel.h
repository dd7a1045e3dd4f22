#pragma once

#include <QLabel>

#include <optional>

// A label whose text is a running reading (the elapsed clock, the countdown to the next
// announcement) that a screen reader should be able to read at any moment without being
// told of every second. Its accessible interface (TStatusLabelAccessible) reads the
// current text as the name; a change is announced only when it says something new: a
// whole minute, a jump (a run starting or stopping, a new next announcement) or a text
// that is not a count at all. The widget's own accessible name says what the reading is
// ("Elapsed time"); set it with setAccessibleName as on any widget. A reading wider than
// the label (a long lead in Japanese, a paused run's) is drawn in a smaller size of the
// label's font rather than cut off; one that fits is drawn in the size it was given.
// GUI thread only.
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

    // What the label reads: a count of seconds shown as "m:ss" after `Lead` ("Next 1:05",
    // or "1:05" with no lead), or, without seconds, `Lead` alone ("Next --:--").
    struct TReading
    {
        QString Lead;
        std::optional<qint32> Seconds;

        bool operator==(const TReading &other) const = default;
        QString Text() const;
    };

    TStatusLabel(TCount count, const TReading &reading, QWidget *parent);

    // Shows `reading` and announces it when IsWorthAnnouncing says so.
    void Show(const TReading &reading);
    const TReading &Reading() const { return reading; }

    // Whether going from `previous` to `current` is worth a word: anything but the count
    // moving on by one second in the label's direction under the same lead, unless it
    // reaches a whole minute.
    static bool IsWorthAnnouncing(const TReading &previous, const TReading &current, TCount count);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitToWidth();

    TCount count;
    TReading reading;
    int givenPixelSize = -1;  // the font's size as set from outside
    bool fitting = false;     // the font change is FitToWidth's own
};
