/*
 * Reads the standard library's steady clock in nanoseconds and hands out one shared instance,
 * created on first use.
 */
#include "TSteadyClock.h"

#include <chrono>

qint64 TSteadyClock::NowNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<IAudioClock> TSteadyClock::Shared()
{
    static const std::shared_ptr<IAudioClock> clock = std::make_shared<TSteadyClock>();
    return clock;
}
