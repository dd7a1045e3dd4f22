// A real run heard from the recording: the program plays one announcement every few seconds
// (5 by default) for 10 minutes (the length can be given in minutes), its sound going to
// a recorded PulseAudio null sink, on an idle machine and beside a load like a parallel
// build (TMachineLoad). Each announcement's onset is measured against the start cue's
// onset plus the event's time.
//
// A null sink's clock runs a few ms a minute off the system's, and the recording keeps
// the sink's time: so a straight line is fitted through the onsets, and the band of the
// onsets around it is the figure. The sink's own drift is measured in the same sitting
// with clicks played by `pacat` at the same spacing on the system clock, for comparison.
//
// Usage: bench_real_run [minutes [seconds between announcements]] [ja] [idle|loaded|both]
// (default 10, 5, both). With "ja" the program runs on a Japanese desktop, so its default
// voice speaks a Japanese announcement with kanji.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchProgram.h"
#include "TMachineLoad.h"
#include "TSoundBursts.h"

namespace {

struct TFit
{
    double mean = 0, low = 0, high = 0;  // of the offsets, ms
    double slopeMsPerMin = 0;            // of the fitted line
    double bandMs = 0;                   // max - min of the offsets around the line
};

// Offsets in ms at times in s: their mean and spread, and the band around a fitted line.
TFit Fit(const std::vector<int> &times, const std::vector<double> &offsets)
{
    TFit fit;
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    fit.low = *low;
    fit.high = *high;
    double st = 0, so = 0, stt = 0, sto = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        st += times[i];
        so += offsets[i];
        stt += double(times[i]) * times[i];
        sto += times[i] * offsets[i];
    }
    const double n = double(times.size());
    fit.mean = so / n;
    const double slope = n * stt - st * st == 0 ? 0 : (n * sto - st * so) / (n * stt - st * st);
    const double intercept = (so - slope * st) / n;
    double rLow = 1e9, rHigh = -1e9;
    for (size_t i = 0; i < times.size(); ++i) {
        const double r = offsets[i] - (intercept + slope * times[i]);
        rLow = std::min(rLow, r);
        rHigh = std::max(rHigh, r);
    }
    fit.slopeMsPerMin = slope * 60;
    fit.bandMs = rHigh - rLow;
    return fit;
}

std::vector<int> Times(int lastTime, int every)
{
    std::vector<int> times;
    for (int t = every; t <= lastTime; t += every)
        times.push_back(t);
    return times;
}

// A click of 50 ms played by a `pacat` started at each of the times on the system clock:
// the null sink's drift against that clock, as the onsets of a plain stream show it (each
// start adds a few ms of its own).
void MeasureSinkDrift(BenchProgram &bench, int minutes, int every, const char *label)
{
    constexpr int Rate = 48000;
    const std::vector<int> times = Times(minutes * 60, every);
    std::vector<qint16> click(size_t(Rate / 20));
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = qint16((i / 24) % 2 ? 8000 : -8000);
    QTemporaryDir dir;
    QFile raw(dir.filePath("click.raw"));
    if (!raw.open(QIODevice::WriteOnly))
        BenchProgram::Fail(QStringLiteral("cannot write the click"));
    raw.write(reinterpret_cast<const char *>(click.data()), qint64(click.size() * 2));
    raw.close();
    QString error;
    if (!bench.desktop.StartRecording(&error))
        BenchProgram::Fail(error);
    const auto play = [&] {
        auto pacat = std::make_unique<QProcess>();
        pacat->setProcessEnvironment(bench.desktop.Environment());
        pacat->start(QStringLiteral("pacat"),
                     {"--raw", "--format=s16le", "--rate=48000", "--channels=1", raw.fileName()});
        return pacat;
    };
    std::vector<std::unique_ptr<QProcess>> players;
    QElapsedTimer clock;
    clock.start();
    players.push_back(play());
    for (int t : times) {
        TDesktopSession::WaitUntil([&] { return clock.elapsed() >= qint64(t) * 1000; }, t * 1000 + 1000);
        players.push_back(play());
    }
    for (auto &p : players)
        p->waitForFinished(5000);
    TDesktopSession::WaitUntil([] { return false; }, 500);
    const std::vector<qint16> recording = bench.desktop.StopRecording();
    const std::vector<TSoundBurst> bursts = TSoundBursts::Find(recording, TDesktopSession::RecordRate);
    if (bursts.size() != times.size() + 1) {
        std::printf("  %s pacat clicks: heard %zu, expected %zu\n", label, bursts.size(), times.size() + 1);
        return;
    }
    std::vector<double> offsets;
    for (size_t i = 0; i < times.size(); ++i)
        offsets.push_back((bursts[i + 1].onsetSec - bursts[0].onsetSec - times[i]) * 1000.0);
    const TFit fit = Fit(times, offsets);
    std::printf("  %s pacat clicks over %d min: drift %.2f ms/min, band around the line %.1f ms\n", label, minutes,
                fit.slopeMsPerMin, fit.bandMs);
}

void RunOnce(int minutes, int every, bool japanese, bool loaded)
{
    const char *label = loaded ? "loaded" : "idle";
    const int lastTime = minutes * 60;
    const std::vector<int> times = Times(lastTime, every);
    const QByteArray text = japanese ? QByteArray("残り五分です。") : QByteArray("mark");
    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    for (int t : times)
        list += "1," + QByteArray::number(t) + ",\"" + text + "\",100,0\r\n";

    BenchProgram program;
    program.Start(list, japanese ? TWindowLayout::Japanese() : TWindowLayout::English());
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench_real_run-XXXXXX"));
    std::unique_ptr<TMachineLoad> load;
    if (loaded)
        load = std::make_unique<TMachineLoad>(scratch.path());
    QString error;
    if (!program.desktop.StartRecording(&error))
        BenchProgram::Fail(error);
    QElapsedTimer wall;
    wall.start();
    TDesktopSession::WaitUntil([] { return false; }, 500);
    program.PressStart();
    std::printf("%s: playing %zu announcements over %d minutes...\n", label, times.size(), minutes);
    std::fflush(stdout);
    TDesktopSession::WaitUntil([] { return false; }, (lastTime + 12) * 1000);
    const std::vector<qint16> recording = program.desktop.StopRecording();
    const double wallSec = wall.elapsed() / 1000.0;
    const int rate = TDesktopSession::RecordRate;
    // Lost samples would shorten the recording's time line and show as false drift.
    std::printf("  recording: %.3f s of sound over %.3f s of wall time\n", double(recording.size()) / rate, wallSec);

    if (qEnvironmentVariableIsSet("VOXTIDE_BENCH_DUMP")) {
        QFile dump(qEnvironmentVariable("VOXTIDE_BENCH_DUMP") + '.' + label);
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
    std::vector<double> offsets;  // ms after the start cue + the event's time
    for (size_t i = 0; i < times.size(); ++i)
        offsets.push_back((bursts[i + 1].onsetSec - start - times[i]) * 1000.0);
    const TFit fit = Fit(times, offsets);
    std::printf("  announcements: %zu, every %d s, last at %d s\n", times.size(), every, lastTime);
    std::printf("  onset after the start cue + event time: mean %.1f ms, min %.1f ms, max %.1f ms, spread %.1f ms\n",
                fit.mean, fit.low, fit.high, fit.high - fit.low);
    std::printf("  first event %.1f ms; fitted drift %.2f ms/min; band around the fitted line %.1f ms\n",
                offsets.front(), fit.slopeMsPerMin, fit.bandMs);
    std::printf("  every onset (ms):");
    for (double o : offsets)
        std::printf(" %.1f", o);
    std::printf("\n");
    std::printf("  stop cue %.3f s after the last event\n", bursts.back().onsetSec - start - lastTime);
    std::fflush(stdout);
    MeasureSinkDrift(program, std::min(minutes, 2), every, label);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::vector<int> numbers;
    bool japanese = false;
    QByteArray mode = "both";
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "ja")
            japanese = true;
        else if (arg == "idle" || arg == "loaded" || arg == "both")
            mode = arg;
        else
            numbers.push_back(atoi(argv[i]));
    }
    const int minutes = numbers.size() > 0 ? std::max(1, numbers[0]) : 10;
    const int every = numbers.size() > 1 ? std::max(2, numbers[1]) : 5;
    if (mode != "loaded")
        RunOnce(minutes, every, japanese, false);
    if (mode != "idle")
        RunOnce(minutes, every, japanese, true);
    return 0;
}
