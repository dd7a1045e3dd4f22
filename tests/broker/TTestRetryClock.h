#pragma once

#include <QList>

#include <atomic>
#include <mutex>

#include "broker/IRetryClock.h"

// A retry clock that stands still until the test moves it on, for the broker publisher:
// a wait between attempts ends once the test has advanced past it, and the clock keeps
// how long each wait was meant to be, so a test reads the waits instead of sitting them
// out.
//
// Threads: the test's thread advances it and reads the waits; the publisher's worker
// waits on it. A waiting worker looks at the clock again every millisecond, as nothing
// here can wake it: the test's advance takes no lock of the worker's.
class TTestRetryClock final : public IRetryClock
{
public:
    qint64 NowMs() const override { return nowMs.load(); }

    bool WaitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, qint64 atMs,
                   const std::function<bool()> &done) override
    {
        if (done())
            return true;
        {
            std::lock_guard own(mutex);
            waits.append(atMs - NowMs());
        }
        while (!done() && NowMs() < atMs)
            changed.wait_for(lock, std::chrono::milliseconds(1));
        return done();
    }

    void AdvanceMs(qint64 ms) { nowMs += ms; }

    // How long each wait begun so far was to last, in order.
    QList<qint64> Waits() const
    {
        std::lock_guard own(mutex);
        return waits;
    }

private:
    std::atomic<qint64> nowMs{3600LL * 1000};
    mutable std::mutex mutex;
    QList<qint64> waits;
};
