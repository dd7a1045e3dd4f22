#pragma once

#include <QtGlobal>

// The clock a run keeps time by: milliseconds since a fixed moment, never going back, and
// counting on while the process is stopped or the machine sleeps, so that a run's clock
// shows the real time after a stall. The program gives the playback engine TBootClock; a
// test gives one that it moves on itself.
//
// Threads: the window's thread calls NowMs; it never blocks.
class IRunTime
{
public:
    virtual ~IRunTime() = default;
    virtual qint64 NowMs() const = 0;
};
