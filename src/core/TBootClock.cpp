/*
 * NowMs cuts the nanosecond reading down to whole milliseconds: 1,999,999 ns gives 1.
 */
#include "TBootClock.h"

#include <time.h>

qint64 TBootClock::NowMs() const
{
    return NowNs() / 1'000'000;
}

qint64 TBootClock::NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
