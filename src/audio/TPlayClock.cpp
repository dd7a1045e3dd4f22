/*
 * Converts between sample counts and time in integer arithmetic and moves one running end time
 * forward with each write. Take limits a write to the free time, then counts it through Add.
 */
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

qint64 TPlayClock::Add(qint64 count, qint64 nowNs, bool silence)
{
    const qint64 startNs = std::max(endNs, nowNs);
    endNs = startNs + DurationNs(count);
    if (!silence)
        soundEndNs = endNs;
    return startNs;
}

qint64 TPlayClock::Take(qint64 count, qint64 nowNs, qint64 bufferNs, qint64 *startNs)
{
    const qint64 queuedNs = QueuedNs(nowNs);
    if (count < channels || queuedNs >= bufferNs)
        return 0;
    // With 100 ms free at 22050 Hz there is room for 2205 frames, so a stereo write of 10000
    // samples is cut to 4410.
    const qint64 roomFrames = (bufferNs - queuedNs) * sampleRate / NsPerSecond;
    const qint64 taken = std::min(count / channels, std::max<qint64>(roomFrames, 1)) * channels;
    const qint64 startsNs = Add(taken, nowNs);
    if (startNs)
        *startNs = startsNs;
    return taken;
}

qint64 TPlayClock::DurationNs(qint64 count) const
{
    return count / channels * NsPerSecond / sampleRate;
}
