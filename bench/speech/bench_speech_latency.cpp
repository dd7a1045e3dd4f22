// Measures how long a 12-word announcement takes from Speak to its first samples
// reaching the audio output's Write, over a number of runs, and prints the median and
// the maximum. The output is a recording silent one: the first recorded chunk starts at
// the moment of the Write that brought it, as the output is idle before each run.

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "TEspeakVoice.h"
#include "TSilentAudioOutput.h"

namespace {

constexpr int Runs = 20;
const char *const Sentence = "Please proceed to gate twelve where flight two nine four is boarding.";

// Nanoseconds from `since` to the first sample written to the output, or -1 on timeout.
qint64 WaitForFirstSample(const TSilentAudioOutput &output, qint64 since)
{
    while (output.NowNs() - since < 2'000'000'000) {
        const auto played = output.Played();
        if (!played.isEmpty())
            return played.first().StartNs - since;
        QThread::usleep(100);
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto recorder = std::make_unique<TSilentAudioOutput>(true);
    TSilentAudioOutput *output = recorder.get();
    std::unique_ptr<TEspeakVoice> voice = TEspeakVoice::Create(std::move(recorder));
    if (!voice) {
        std::fprintf(stderr, "espeak-ng did not start\n");
        return 1;
    }

    std::vector<double> latenciesMs;
    for (int run = -1; run < Runs; ++run) {  // run -1 warms up caches and is not counted
        output->ClearRecording();
        const qint64 start = output->NowNs();
        voice->Speak(QString::fromLatin1(Sentence));
        const qint64 latency = WaitForFirstSample(*output, start);
        voice->Purge();
        while (voice->IsSpeaking())
            QThread::msleep(1);
        if (latency < 0) {
            std::fprintf(stderr, "no samples within 2 s\n");
            return 1;
        }
        if (run >= 0)
            latenciesMs.push_back(latency / 1e6);
    }

    std::sort(latenciesMs.begin(), latenciesMs.end());
    const double median = (latenciesMs[Runs / 2 - 1] + latenciesMs[Runs / 2]) / 2;
    std::printf("speak to first sample, 12 words, %d runs: median %.2f ms, min %.2f ms, max %.2f ms (target < 30 ms)\n",
                Runs, median, latenciesMs.front(), latenciesMs.back());
    return 0;
}
