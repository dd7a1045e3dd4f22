#pragma once

#include <memory>

#include "audio/IAudioClock.h"

// The machine's monotonic clock (CLOCK_MONOTONIC, as libpulse's own): what the outputs
// keep time by unless a test gives them another. Thread-safe; never blocks.
class TSteadyClock final : public IAudioClock
{
public:
    qint64 NowNs() const override;

    // The one instance every output shares by default.
    static std::shared_ptr<IAudioClock> Shared();
};
