#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The clock the broker publisher's worker waits by: between connection attempts, and for
// a broker to answer one. The program uses the machine's monotonic clock (Steady); a test
// gives one it moves on itself, so the waits (1 s doubling to 10 s, a minute after a
// refusal) pass with a call instead of a sleep.
//
// Threads: NowMs on any thread, never blocking. WaitUntil on the worker's thread only,
// with `lock` held on the mutex that `changed` waits with; it blocks.
class IRetryClock
{
public:
    virtual ~IRetryClock() = default;
    // Milliseconds since a fixed moment; never goes back.
    virtual qint64 NowMs() const = 0;
    // Waits on `changed` until `done` says true or the clock reads atMs; returns done().
    virtual bool WaitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, qint64 atMs,
                           const std::function<bool()> &done) = 0;

    // The machine's monotonic clock, shared by every publisher.
    static std::shared_ptr<IRetryClock> Steady();
};

// The machine's monotonic clock: WaitUntil is the condition variable's own timed wait.
class TSteadyRetryClock final : public IRetryClock
{
public:
    qint64 NowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool WaitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, qint64 atMs,
                   const std::function<bool()> &done) override
    {
        const std::chrono::steady_clock::time_point at{std::chrono::milliseconds(atMs)};
        return changed.wait_until(lock, at, done);
    }
};

inline std::shared_ptr<IRetryClock> IRetryClock::Steady()
{
    static const std::shared_ptr<IRetryClock> clock = std::make_shared<TSteadyRetryClock>();
    return clock;
}
