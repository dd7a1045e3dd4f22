#pragma once

#include "core/IRunTime.h"

// The machine's boot clock (CLOCK_BOOTTIME): monotonic, and unlike the steady clock it
// goes on counting while the machine is suspended. Holds no state; any thread, nothing
// blocks.
class TBootClock final : public IRunTime
{
public:
    qint64 NowMs() const override;
    // The same clock in nanoseconds, for timers set to an absolute moment on it.
    static qint64 NowNs();
};
