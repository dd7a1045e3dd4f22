// Lateness of real playback clock ticks against Start + n seconds, on an idle machine and
// on a loaded one: two CPU loops per core and a loop of `dd` writing 300 MB with a flush
// to the disk, started by the benchmark before the loaded ticks and stopped after them.
//
// Usage: bench_clock [ticks] [idle|loaded|both]   (default 60 ticks, both)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TMachineLoad.h"
#include "core/TBootClock.h"
#include "core/TDriftFreeTimer.h"

namespace {

// The lateness of each tick in ms, against Start + n seconds on the boot clock, the
// clock the ticks are set by.
std::vector<double> Run(QCoreApplication &app, int ticks)
{
    TDriftFreeTimer timer(1000);
    qint64 startNs = 0;
    std::vector<double> lateness;
    timer.SetTickHandler([&] {
        const double ms = double(TBootClock::NowNs() - startNs) / 1e6;
        lateness.push_back(ms - 1000.0 * double(lateness.size() + 1));
        if (int(lateness.size()) == ticks) {
            timer.Stop();
            app.quit();
        }
    });
    startNs = TBootClock::NowNs();
    timer.Start();
    app.exec();
    return lateness;
}

void Report(QTextStream &out, const char *label, const std::vector<double> &lateness)
{
    std::vector<double> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    auto mean = [](auto b, auto e) {
        double s = 0;
        for (auto i = b; i != e; ++i)
            s += *i;
        return s / double(e - b);
    };
    out << label << ", ticks: " << n << "\n";
    out << QString("  lateness ms: median %1, p90 %2, max %3, min %4\n")
               .arg(sorted[n / 2], 0, 'f', 3)
               .arg(sorted[std::min(n - 1, n * 9 / 10)], 0, 'f', 3)
               .arg(sorted.back(), 0, 'f', 3)
               .arg(sorted.front(), 0, 'f', 3);
    const size_t tenth = std::max<size_t>(1, n / 10);
    out << QString("  mean lateness of the first %1 ticks %2 ms, of the last %1 ticks %3 ms\n")
               .arg(tenth)
               .arg(mean(lateness.begin(), lateness.begin() + long(tenth)), 0, 'f', 3)
               .arg(mean(lateness.end() - long(tenth), lateness.end()), 0, 'f', 3);
    out.flush();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("both");
    QTextStream out(stdout);

    if (mode == QLatin1String("idle") || mode == QLatin1String("both"))
        Report(out, "idle", Run(app, ticks));
    if (mode == QLatin1String("loaded") || mode == QLatin1String("both")) {
        QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench_clock-XXXXXX"));
        if (!scratch.isValid()) {
            out << "no scratch folder for the disk load in the current folder\n";
            return 1;
        }
        TMachineLoad load(scratch.path());
        const std::vector<double> loaded = Run(app, ticks);
        Report(out,
               qPrintable(QString("loaded (%1 CPU loops on %2 cores, dd 300 MB with fdatasync in a loop)")
                              .arg(load.CpuLoops())
                              .arg(QThread::idealThreadCount())),
               loaded);
    }
    return 0;
}
