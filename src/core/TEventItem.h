#pragma once

#include <QString>
#include <QtGlobal>

// One timed announcement of the event list.
// Plain data; owned by the event list on the window's thread.
struct TEventItem
{
    bool Enabled = true;
    qint32 TimeSec = 0;
    QString Text;
    qint32 Volume = 100;
    qint32 Rate = 0;
    bool Fired = false;  // run state only: set when the clock handles the event, never stored
    // Run state only, never stored: the event fell due while the clock stood still (the
    // process stopped, the machine slept) and was passed by unsaid, too late to be of use.
    // A missed event is Fired as well: the run has handled it.
    bool Missed = false;
};
