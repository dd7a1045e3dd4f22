// Measures each Flite voice on a typical announcement: the time from Render to the first
// samples reaching the sink, the time the whole render takes, and the real-time factor
// (render time over the length of the speech made). Prints the medians over a number of
// runs, after a first run that is not counted; the load (the voice's first CanSpeak) and
// that first run's time to the first samples are printed too.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "synth/flite/TFliteSynthesizer.h"

namespace {

constexpr int Runs = 20;
const char *const Announcement = "Please proceed to gate twelve where flight two nine four is boarding.";

// Notes when the first samples arrive and counts them.
class TTimingSink final : public ISampleSink
{
public:
    explicit TTimingSink(const QElapsedTimer &clock)
        : clock(clock)
    {}

    bool Begin(int rate) override
    {
        SampleRate = rate;
        return true;
    }

    bool Write(const qint16 *, qint64 count) override
    {
        if (FirstNs < 0)
            FirstNs = clock.nsecsElapsed();
        Samples += count;
        return true;
    }

    bool Cancelled() const override { return false; }

    int SampleRate = 0;
    qint64 Samples = 0;
    qint64 FirstNs = -1;

private:
    const QElapsedTimer &clock;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main()
{
    TFliteSynthesizer flite;
    const QString text = QString::fromLatin1(Announcement);
    std::printf("Flite, \"%s\", median of %d runs\n", Announcement, Runs);
    std::printf("%-6s %8s %15s %9s %10s %8s %7s\n", "voice", "load ms", "cold first ms", "first ms", "render ms",
                "audio s", "RTF");
    for (const TVoiceToken &voice : TFliteSynthesizer::Voices()) {
        QElapsedTimer loadClock;
        loadClock.start();
        if (!flite.CanSpeak(voice.Id)) {
            std::fprintf(stderr, "%s does not load\n", qPrintable(voice.Id));
            return 1;
        }
        const double loadMs = loadClock.nsecsElapsed() / 1e6;

        std::vector<double> firstMs;
        std::vector<double> renderMs;
        double audioSeconds = 0;
        double firstRunMs = 0;
        for (int run = -1; run < Runs; ++run) {  // run -1 warms up caches and is not counted
            QElapsedTimer clock;
            clock.start();
            TTimingSink sink(clock);
            if (!flite.Render({voice.Id, text, 0}, sink) || sink.FirstNs < 0) {
                std::fprintf(stderr, "%s rendered nothing\n", qPrintable(voice.Id));
                return 1;
            }
            const qint64 totalNs = clock.nsecsElapsed();
            if (run < 0) {
                firstRunMs = sink.FirstNs / 1e6;
                continue;
            }
            firstMs.push_back(sink.FirstNs / 1e6);
            renderMs.push_back(totalNs / 1e6);
            audioSeconds = double(sink.Samples) / sink.SampleRate;
        }
        const double render = Median(renderMs);
        std::printf("%-6s %8.2f %15.2f %9.2f %10.2f %8.2f %7.4f\n", qPrintable(voice.Id), loadMs, firstRunMs,
                    Median(firstMs), render, audioSeconds, render / 1000 / audioSeconds);
    }
    return 0;
}
