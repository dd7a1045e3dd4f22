// A real run heard from the recording: the program plays a list of announcements every
// 15 seconds for 10 minutes (the length can be given in minutes), its sound going to a
// recorded PulseAudio null sink. Each announcement's onset is measured against the start
// cue's onset plus the event's time; their spread and the drift from the first to the
// last are the figures.
//
// Usage: bench_real_run [minutes [seconds between announcements [ja]]]   (default 10, 15)
// With "ja" the program runs on a Japanese desktop, so its default voice speaks a
// Japanese announcement with kanji.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchProgram.h"
#include "TSoundBursts.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int Every = argc > 2 ? std::max(2, atoi(argv[2])) : 15;
    const int lastTime = minutes * 60;
    const bool japanese = argc > 3 && QByteArray(argv[3]) == "ja";
    const QByteArray text = japanese ? QByteArray("残り五分です。") : QByteArray("mark");

    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    std::vector<int> times;
    for (int t = Every; t <= lastTime; t += Every) {
        times.push_back(t);
        list += "1," + QByteArray::number(t) + ",\"" + text + "\",100,0\r\n";
    }

    BenchProgram program;
    program.Start(list, japanese ? TWindowLayout::Japanese() : TWindowLayout::English());
    QString error;
    if (!program.desktop.StartRecording(&error))
        BenchProgram::Fail(error);
    QElapsedTimer wall;
    wall.start();
    TDesktopSession::WaitUntil([] { return false; }, 500);
    program.PressStart();
    std::printf("playing %zu announcements over %d minutes...\n", times.size(), minutes);
    std::fflush(stdout);
    TDesktopSession::WaitUntil([] { return false; }, (lastTime + 12) * 1000);
    const std::vector<qint16> recording = program.desktop.StopRecording();
    const double wallSec = wall.elapsed() / 1000.0;
    const int rate = TDesktopSession::RecordRate;
    // Lost samples would shorten the recording's time line and show as false drift.
    std::printf("recording: %.3f s of sound over %.3f s of wall time\n", double(recording.size()) / rate, wallSec);

    if (qEnvironmentVariableIsSet("VOXTIDE_BENCH_DUMP")) {
        QFile dump(qEnvironmentVariable("VOXTIDE_BENCH_DUMP"));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(reinterpret_cast<const char *>(recording.data()), qint64(recording.size() * 2));
    }
    const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, rate);
    if (bursts.size() != times.size() + 2) {
        for (const TSoundBurst &b : bursts)
            std::printf("[%.3f .. %.3f] ", b.onsetSec, b.endSec);
        std::printf("\n");
        BenchProgram::Fail(QStringLiteral("heard %1 sounds, expected %2").arg(bursts.size()).arg(times.size() + 2));
    }
    const double start = bursts.front().onsetSec;

    std::vector<double> offsets;  // ms after Start + the event's time
    for (size_t i = 0; i < times.size(); ++i)
        offsets.push_back((bursts[i + 1].onsetSec - start - times[i]) * 1000.0);
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    double mean = 0;
    for (double o : offsets)
        mean += o;
    mean /= double(offsets.size());
    // Least-squares slope of the offset over the run, as ms over the whole run.
    double st = 0, so = 0, stt = 0, sto = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        st += times[i];
        so += offsets[i];
        stt += double(times[i]) * times[i];
        sto += times[i] * offsets[i];
    }
    const double n = double(times.size());
    const double slope = (n * sto - st * so) / (n * stt - st * st);

    std::printf("announcements: %zu, every %d s, last at %d s\n", times.size(), Every, lastTime);
    std::printf("onset after Start + event time: mean %.1f ms, min %.1f ms, max %.1f ms, spread %.1f ms\n", mean, *low,
                *high, *high - *low);
    std::printf("first %.1f ms, last %.1f ms; drift over the run (fitted) %.1f ms\n", offsets.front(), offsets.back(),
                slope * (lastTime - times.front()));
    std::printf("every onset (ms):");
    for (double o : offsets)
        std::printf(" %.0f", o);
    std::printf("\n");
    std::printf("stop cue %.3f s after the last event\n", bursts.back().onsetSec - start - lastTime);
    return 0;
}
