// The playback clock on a busy window thread: a tick handler that takes a third of the
// interval, and a stall longer than an interval. Lateness of tick n against Start + n
// intervals; the lateness must not add up from tick to tick, and a stall must not be
// caught up with a burst of ticks.
//   bench_clock_busy [ticks]   (default 40)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/TDriftFreeTimer.h"

namespace {

constexpr int IntervalMs = 100;

// Runs the clock until `ticks` ticks, calling busy(n) inside tick n (from 1); returns the
// moment of each tick in ms since Start.
std::vector<double> Run(QCoreApplication &app, int ticks, const std::function<void(int)> &busy)
{
    TDriftFreeTimer timer(IntervalMs);
    QElapsedTimer sinceStart;
    std::vector<double> at;
    timer.SetTickHandler([&] {
        at.push_back(sinceStart.nsecsElapsed() / 1e6);
        busy(int(at.size()));
        if (int(at.size()) == ticks) {
            timer.Stop();
            app.quit();
        }
    });
    sinceStart.start();
    timer.Start();
    app.exec();
    return at;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 40;
    QTextStream out(stdout);

    // A handler of 35 ms on a 100 ms clock: without compensation each tick would come
    // 35 ms later than the one before it.
    const std::vector<double> slow = Run(app, ticks, [](int) { QThread::msleep(35); });
    const double lateSecond = slow[1] - 2 * IntervalMs;
    const double lateLast = slow.back() - double(slow.size()) * IntervalMs;
    out << QString("handler of 35 ms, %1 ticks of %2 ms: lateness of tick 2 %3 ms, of tick %1 %4 ms, "
                   "growth %5 ms (without compensation: %6 ms)\n")
               .arg(ticks)
               .arg(IntervalMs)
               .arg(lateSecond, 0, 'f', 2)
               .arg(lateLast, 0, 'f', 2)
               .arg(lateLast - lateSecond, 0, 'f', 2)
               .arg(35 * (ticks - 2));

    // A stall of 350 ms inside the first tick: the next ticks come an interval apart.
    const std::vector<double> stall = Run(app, 4, [](int n) {
        if (n == 1)
            QThread::msleep(350);
    });
    out << QString("stall of 350 ms in tick 1: ticks 2-4 at %1, %2, %3 ms; gaps %4 and %5 ms (a burst: about 0)\n")
               .arg(stall[1], 0, 'f', 1)
               .arg(stall[2], 0, 'f', 1)
               .arg(stall[3], 0, 'f', 1)
               .arg(stall[2] - stall[1], 0, 'f', 1)
               .arg(stall[3] - stall[2], 0, 'f', 1);
    return 0;
}
