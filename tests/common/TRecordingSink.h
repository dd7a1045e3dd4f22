#pragma once

#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>

#include "voice/ISynthesizer.h"

// Records what a synthesiser delivers, for the tests that render straight into a sink.
// It can say stop, in one of three ways, once a number of samples has come (0: at
// once), and counts the Writes that still come after it refused. Cancel makes it
// cancelled from any thread. DuringFirstWrite, when set, runs inside the first Write,
// on the rendering thread, while the synthesiser waits for the sink.
class TRecordingSink final : public ISampleSink
{
public:
    enum class TStop
    {
        Never,
        RefuseBegin,
        RefuseWrite,
        Cancel
    };

    explicit TRecordingSink(TStop stop = TStop::Never, qint64 stopAfter = 0)
        : stop(stop)
        , stopAfter(stopAfter)
    {}

    bool Begin(int sampleRate) override
    {
        ++Begins;
        SampleRate = sampleRate;
        return stop != TStop::RefuseBegin;
    }

    bool Write(const qint16 *samples, qint64 count) override
    {
        if (refused) {
            ++WritesAfterStop;
            return false;
        }
        ++Writes;
        Samples.append(QVector<qint16>(samples, samples + count));
        if (Writes == 1 && DuringFirstWrite)
            DuringFirstWrite();
        if (stop == TStop::RefuseWrite && Samples.size() >= stopAfter) {
            refused = true;
            return false;
        }
        return true;
    }

    bool Cancelled() const override { return cancelled || (stop == TStop::Cancel && Samples.size() >= stopAfter); }

    void Cancel() { cancelled = true; }

    double Seconds() const { return SampleRate > 0 ? double(Samples.size()) / SampleRate : 0; }
    // From the first to the last sample louder than silence.
    double SpokenSeconds() const
    {
        const auto loud = [](qint16 s) { return std::abs(s) > 300; };
        const auto first = std::find_if(Samples.begin(), Samples.end(), loud);
        const auto last = std::find_if(Samples.rbegin(), Samples.rend(), loud);
        return first == Samples.end() ? 0 : double(last.base() - first) / SampleRate;
    }
    int Peak() const
    {
        int peak = 0;
        for (qint16 s : Samples)
            peak = std::max(peak, std::abs(int(s)));
        return peak;
    }

    int Begins = 0;
    int SampleRate = 0;
    int Writes = 0;  // the Writes that delivered samples, the refused one included
    int WritesAfterStop = 0;
    QVector<qint16> Samples;
    std::function<void()> DuringFirstWrite;

private:
    const TStop stop;
    const qint64 stopAfter;
    bool refused = false;
    std::atomic<bool> cancelled{false};
};
