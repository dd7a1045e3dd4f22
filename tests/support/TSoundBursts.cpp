/*
 * Measures recorded samples by simple scans, with times in seconds from the first sample. Find
 * yields bursts, ToneDirection compares the pitch at both ends of one through ToneFrequency, and
 * Describe prints them. Nothing is kept between calls.
 */
#include "TSoundBursts.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

std::vector<TSoundBurst> TSoundBursts::Find(const std::vector<qint16> &samples, int rate, int threshold,
                                            double bridgeSec)
{
    std::vector<TSoundBurst> bursts;
    const size_t bridge = size_t(bridgeSec * rate);
    size_t start = 0;
    size_t last = 0;
    bool open = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < threshold)
            continue;
        // Only loud samples move last, so i - last is the gap. With a bridge of 300, loud samples
        // at 100 and 400 share a burst, while 100 and 401 make two.
        if (open && i - last > bridge) {
            bursts.push_back({double(start) / rate, double(last) / rate});
            open = false;
        }
        if (!open) {
            start = i;
            open = true;
        }
        last = i;
    }
    // Closes a burst still open when the samples run out.
    if (open)
        bursts.push_back({double(start) / rate, double(last) / rate});
    return bursts;
}

double TSoundBursts::ToneFrequency(const std::vector<qint16> &samples, int rate, double fromSec, double toSec)
{
    // Times before the start or past the end are clamped to the recording.
    const size_t from = std::min(samples.size(), size_t(std::max(0.0, fromSec) * rate));
    const size_t to = std::min(samples.size(), size_t(std::max(0.0, toSec) * rate));
    if (to <= from + 1)
        return 0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    // A cycle crosses zero twice: 440 crossings in 0.5 s make 220 cycles, so 440 Hz.
    return crossings / 2.0 / (double(to - from) / rate);
}

int TSoundBursts::ToneDirection(const std::vector<qint16> &samples, int rate, const TSoundBurst &burst)
{
    const double third = burst.LengthSec() / 3;
    const double first = ToneFrequency(samples, rate, burst.onsetSec, burst.onsetSec + third);
    const double lastThird = ToneFrequency(samples, rate, burst.endSec - third, burst.endSec);
    if (first <= 0 || lastThird <= 0)
        return 0;
    // From 500 Hz, 610 counts as rising and 590 does not.
    if (lastThird > first * 1.2)
        return 1;
    if (first > lastThird * 1.2)
        return -1;
    return 0;
}

QString TSoundBursts::Describe(const std::vector<TSoundBurst> &bursts, double origin)
{
    QStringList parts;
    for (const TSoundBurst &burst : bursts)
        parts
            << QStringLiteral("%1..%2 s").arg(burst.onsetSec - origin, 0, 'f', 2).arg(burst.endSec - origin, 0, 'f', 2);
    return parts.join(QStringLiteral(", "));
}
