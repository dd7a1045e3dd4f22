#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>

#include "audio/IAudioClock.h"
#include "core/IRunTime.h"

// A clock the test moves on itself, given to an output or to the playback engine (as the
// run's clock) in place of the machine's: a test advances it past a wait (the time a
// server is allowed to answer, the pause between attempts, a sound's length, a second of
// a run, a stall of the process) instead of sleeping through it. Stopped, it reads only what
// the test has advanced it by; running, the machine's monotonic time as well, for the
// tests where a real sound server plays while the test skips a wait. It starts an hour
// in, as a machine's clock does, so nothing counts from zero.
//
// Threads: the test's thread advances it; any thread reads it (libpulse's loop does).
class TTestClock final : public IAudioClock, public IRunTime
{
public:
    enum class TMode
    {
        Stopped,
        Running
    };

    static std::shared_ptr<TTestClock> Make(TMode mode = TMode::Stopped) { return std::make_shared<TTestClock>(mode); }

    explicit TTestClock(TMode mode = TMode::Stopped)
        : running(mode == TMode::Running)
    {}

    qint64 NowNs() const override
    {
        const qint64 machineNs = running ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count()
                                         : 0;
        return machineNs + offsetNs.load();
    }

    qint64 NowMs() const override { return NowNs() / 1'000'000; }

    void AdvanceNs(qint64 ns) { offsetNs += ns; }
    void AdvanceMs(qint64 ms) { AdvanceNs(ms * 1'000'000); }
    void AdvanceUs(qint64 us) { AdvanceNs(us * 1'000); }

private:
    const bool running;
    std::atomic<qint64> offsetNs{3600LL * 1'000'000'000};
};
