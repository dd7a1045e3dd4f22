#pragma once

#include <QObject>

class TForm1Layout;
struct TEventItem;

// The editor panel's fields as one event: read into an event, loaded from one, reset
// to the defaults (on, 0 s, no text, volume 100, rate 0); and the "(m:ss)" beside the
// time field following what is typed. The fields are the window's (TForm1Layout); this
// is a child of the window. GUI thread only; nothing blocks.
class TEventEditor : public QObject
{
    Q_OBJECT

public:
    TEventEditor(TForm1Layout &layout, QObject *parent);

    void Read(TEventItem &event) const;
    void Load(const TEventItem &event);
    void Reset();

private:
    void TimeChanged();

    TForm1Layout &layout;
};
