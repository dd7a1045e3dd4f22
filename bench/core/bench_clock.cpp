// Lateness of real playback clock ticks against Start + n seconds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include "core/TDriftFreeTimer.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int ticks = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    TDriftFreeTimer timer(1000);
    QElapsedTimer sinceStart;
    std::vector<double> lateness;
    timer.SetTickHandler([&] {
        const double ms = sinceStart.nsecsElapsed() / 1e6;
        lateness.push_back(ms - 1000.0 * double(lateness.size() + 1));
        if (int(lateness.size()) == ticks) {
            timer.Stop();
            app.quit();
        }
    });
    sinceStart.start();
    timer.Start();
    app.exec();

    std::vector<double> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    auto mean = [](auto b, auto e) {
        double s = 0;
        for (auto i = b; i != e; ++i)
            s += *i;
        return s / double(e - b);
    };
    QTextStream out(stdout);
    out << "ticks: " << n << "\n";
    out << QString("lateness ms: median %1, max %2, min %3\n")
               .arg(sorted[n / 2], 0, 'f', 3)
               .arg(sorted.back(), 0, 'f', 3)
               .arg(sorted.front(), 0, 'f', 3);
    const size_t tenth = std::max<size_t>(1, n / 10);
    out << QString("mean lateness of the first %1 ticks %2 ms, of the last %1 ticks %3 ms\n")
               .arg(tenth)
               .arg(mean(lateness.begin(), lateness.begin() + long(tenth)), 0, 'f', 3)
               .arg(mean(lateness.end() - long(tenth), lateness.end()), 0, 'f', 3);
    return 0;
}
