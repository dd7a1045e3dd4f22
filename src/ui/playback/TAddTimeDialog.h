#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QSpinBox;
class QComboBox;

// Playback → Add time: asks for minutes and seconds to add to every announcement of the
// run not yet spoken, or to take away, and shows before OK what the change would do
// (the preview the caller gives for a change of so many seconds). OK is enabled only for
// a change of at least a second. GUI thread only; Ask is modal.
class TAddTimeDialog : public QDialog
{
    Q_OBJECT

public:
    // What a change of `deltaSec` seconds would do, in words, for the dialog to show.
    using TPreview = std::function<QString(qint32 deltaSec)>;

    TAddTimeDialog(const QString &langCode, TPreview preview, QWidget *parent);

    // The change in seconds (negative: taken away), or nothing when cancelled.
    std::optional<qint32> Ask();
    // The change as the fields give it now.
    qint32 DeltaSec() const;

    QComboBox *Direction = nullptr;  // add, take away
    QSpinBox *Minutes = nullptr;
    QSpinBox *Seconds = nullptr;
    QLabel *Preview = nullptr;

private:
    void ShowPreview();

    TPreview preview;
    QPushButton *ok = nullptr;
};
