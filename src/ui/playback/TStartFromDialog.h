#pragma once

#include <QInputDialog>

#include <optional>

// Playback → Start from: asks for the time a run starts at, as seconds ("2832") or
// minutes and seconds ("47:12"), pre-filled with 0:00 or with the time a stopped run has
// reached since (to continue it). OK is enabled only while the text reads as a time
// (TimeText::ParseRunTime) within the list's reach: not after its last announcement
// (nothing would be said) and not past 99:59:59; the label says why a time is refused.
// GUI thread only; Ask is modal.
class TStartFromDialog : public QInputDialog
{
    Q_OBJECT

public:
    // `lastSec`: the time of the list's last enabled announcement; `prefill`: the time
    // offered, 0:00 when none.
    TStartFromDialog(const QString &langCode, std::optional<qint32> lastSec, std::optional<qint32> prefill,
                     QWidget *parent);

    // Why `text` is refused, or nothing when it is a time to start at.
    static std::optional<QString> Refusal(const QString &text, std::optional<qint32> lastSec, const QString &langCode);

    // The time given, or nothing when the dialog was cancelled.
    std::optional<qint32> Ask();
};
