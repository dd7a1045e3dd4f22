#pragma once

#include <QtGlobal>

// The monotonic clock an audio output keeps time by: when written sound plays, how long
// a server is waited for, when a new connection is tried. The program gives every output
// TSteadyClock; a test gives one that it moves on itself, so nothing waits out the
// output's own constants.
//
// Threads: any thread calls NowNs, libpulse's loop included; it never blocks.
class IAudioClock
{
public:
    virtual ~IAudioClock() = default;
    // Nanoseconds since a fixed moment; never goes back.
    virtual qint64 NowNs() const = 0;
};
