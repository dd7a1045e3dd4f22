#pragma once

#include <QInputDialog>

#include <optional>

// Playback → Start from: asks for the time a run starts at, as seconds ("2832") or
// minutes and seconds ("47:12"), pre-filled with 0:00; OK is enabled only while the text
// reads as a time (TimeText::ParseRunTime). GUI thread only; Ask is modal.
class TStartFromDialog : public QInputDialog
{
    Q_OBJECT

public:
    TStartFromDialog(const QString &langCode, QWidget *parent);

    // The time given, or nothing when the dialog was cancelled.
    std::optional<qint32> Ask();
};
