#include "TPlayClock.h"

#include <algorithm>

namespace {

constexpr qint64 NsPerSecond = 1'000'000'000;

}  // namespace

void TPlayClock::SetFormat(int rate, int channelCount)
{
    sampleRate = std::max(rate, 1);
    channels = std::max(channelCount, 1);
}

qint64 TPlayClock::Add(qint64 count, qint64 nowNs)
{
    const qint64 startNs = std::max(endNs, nowNs);
    endNs = startNs + DurationNs(count);
    return startNs;
}

qint64 TPlayClock::QueuedSamples(qint64 nowNs) const
{
    return (QueuedNs(nowNs) * sampleRate + NsPerSecond - 1) / NsPerSecond * channels;
}

qint64 TPlayClock::DurationNs(qint64 count) const
{
    return count / channels * NsPerSecond / sampleRate;
}
