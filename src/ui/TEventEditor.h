#pragma once

#include <QObject>
#include <QString>

class TForm1Layout;
struct TEventItem;

// The editor panel's fields as one event: read into an event, loaded from one, reset
// to the defaults (on, 0 s, no text, volume 100, rate 0); and the "(m:ss)" beside the
// time field following what is typed. A time is read as people write it
// (TimeText::ParseTime); a time that is not one, or an empty text, is refused with a
// message beside the fields (LabelEditMessage, which screen readers are told of), until
// the field is typed in again. The fields are the window's (TForm1Layout); this is a
// child of the window. GUI thread only; nothing blocks.
class TEventEditor : public QObject
{
    Q_OBJECT

public:
    TEventEditor(TForm1Layout &layout, QObject *parent);

    // The message's language ("ja" or "en").
    void SetLangCode(const QString &code) { langCode = code; }
    // The fields into `event`; a time that is no time reads as 0.
    void Read(TEventItem &event) const;
    // The fields into `event` for Add and Apply: false, with the message shown and the
    // focus on the field at fault, when the time is no time or the text is empty.
    bool ReadChecked(TEventItem &event);
    void Load(const TEventItem &event);
    void Reset();

private:
    void TimeChanged();
    void ShowMessage(const QString &text);

    TForm1Layout &layout;
    QString langCode;
};
