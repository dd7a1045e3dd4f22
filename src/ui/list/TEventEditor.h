#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class TSpinEdit;
struct TEventItem;

// The editor panel's fields, the window's widgets.
struct TEditorFields
{
    QCheckBox *Enabled = nullptr;
    QLineEdit *Time = nullptr;
    QLabel *TimeMinSec = nullptr;  // "(m:ss)" beside the time
    QLineEdit *Text = nullptr;
    TSpinEdit *Volume = nullptr;
    TSpinEdit *Rate = nullptr;
    QLabel *Message = nullptr;  // why Add or Apply refused the fields
};

// The editor panel's fields as one event: read into an event, loaded from one, reset
// to the defaults (on, 0 s, no text, volume 100, rate 0); and the "(m:ss)" beside the
// time field following what is typed. A time is read as people write it
// (TimeText::ParseTime); a time that is not one, or an empty text, is refused with a
// message beside the fields (LabelEditMessage, which screen readers are told of), until
// the field is typed in again. The fields are the window's (TEditorFields); this is a
// child of the window. GUI thread only; nothing blocks.
class TEventEditor : public QObject
{
    Q_OBJECT

public:
    TEventEditor(const TEditorFields &fields, QObject *parent);

    // The message's language ("ja" or "en").
    void SetLangCode(const QString &code) { langCode = code; }
    // The fields into `event`; a time that is no time reads as 0.
    void Read(TEventItem &event) const;
    // The fields into `event` for Add and Apply: false, with the message shown and the
    // focus on the field at fault, when the time is no time or the text is empty.
    bool ReadChecked(TEventItem &event);
    void Load(const TEventItem &event);
    void Reset();
    // The On box shows `enabled` (the row it holds was switched on or off).
    void ShowEnabled(bool enabled);

private:
    void TimeChanged();
    void ShowMessage(const QString &text);

    TEditorFields fields;
    QString langCode;
};
