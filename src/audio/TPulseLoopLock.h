#pragma once

#include <pulse/thread-mainloop.h>

// Holds a libpulse threaded main loop's lock for a scope: it guards libpulse's objects on
// that loop and the fields its owner keeps with them.
class TPulseLoopLock
{
public:
    explicit TPulseLoopLock(pa_threaded_mainloop *loop)
        : loop(loop)
    {
        pa_threaded_mainloop_lock(loop);
    }
    ~TPulseLoopLock() { pa_threaded_mainloop_unlock(loop); }
    TPulseLoopLock(const TPulseLoopLock &) = delete;
    TPulseLoopLock &operator=(const TPulseLoopLock &) = delete;

private:
    pa_threaded_mainloop *loop;
};
