// The cost of keeping the record of a run that is going: what a tick costs the window's
// thread, what one atomic write costs the writer's thread (synced to disk), the record's
// size, the fingerprint at a run's start, and the writes of a run and of the stopped state.
//   bench_run_record [folder]   (default: a temporary folder; give one on the disk to measure)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/TEventList.h"
#include "files/TRunKeeper.h"
#include "files/TRunRecord.h"
#include "files/TRunRecordWriter.h"

namespace {
double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void AddEvents(TEventList &list, int count)
{
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TEventItem>();
        item->TimeSec = i * 7;
        item->Text = QStringLiteral("残り%1分です。 Announcement number %1").arg(i);
        list.Append(std::move(item));
    }
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString path = TRunRecord::PathFor(folder + QStringLiteral("/bench_list.csv"));

    TEventList list;
    AddEvents(list, 100);
    TRunRecordWriter writer(path);
    TRunKeeper keeper(list, writer);
    keeper.RunStarted(0);
    writer.Flush();
    std::printf("record size: %lld bytes\n", qint64(QFile(path).size()));

    // The window's thread: a tick hands the record over and returns.
    std::vector<double> tickUs;
    QElapsedTimer timer;
    for (int second = 1; second <= 10000; ++second) {
        timer.start();
        keeper.RunReached(second, std::nullopt);
        tickUs.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    writer.Flush();
    std::printf("tick on the window's thread: median %.1f us, 99th %.1f us, max %.1f us\n", Percentile(tickUs, 0.5),
                Percentile(tickUs, 0.99), Percentile(tickUs, 1.0));

    // The writer's thread: one whole atomic write, synced, at a time.
    std::vector<double> writeMs;
    for (int second = 1; second <= 200; ++second) {
        timer.start();
        keeper.RunReached(second, std::nullopt);
        writer.Flush();
        writeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("one atomic write (temporary file, sync, rename): median %.2f ms, 99th %.2f ms, max %.2f ms\n",
                Percentile(writeMs, 0.5), Percentile(writeMs, 0.99), Percentile(writeMs, 1.0));

    // A run of 60 ticks at one a second's pace is 61 writes at most; the stopped state none.
    const qint64 before = writer.Writes();
    keeper.RunStarted(0);
    for (int second = 1; second <= 60; ++second) {
        keeper.RunReached(second, std::nullopt);
        writer.Flush();
    }
    std::printf("writes in a run of 60 ticks: %lld\n", writer.Writes() - before);
    keeper.RunEnded();
    writer.Flush();
    const qint64 ended = writer.Writes();
    QCoreApplication::processEvents();
    std::printf("writes while stopped: %lld; record left after the end: %s\n", writer.Writes() - ended,
                QFile::exists(path) ? "yes" : "no");

    TEventList large;
    AddEvents(large, 10000);
    timer.start();
    const QString print = TRunRecord::Fingerprint(large);
    std::printf("fingerprint of a 10,000-event list at a run's start: %.2f ms\n", double(timer.nsecsElapsed()) / 1e6);
    return print.isEmpty() ? 1 : 0;
}
