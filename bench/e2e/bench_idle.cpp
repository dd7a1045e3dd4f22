// The cost of an idle window: the program started with a list of 100 events and left
// stopped. CPU time is read from the kernel over a quiet minute (after 5 s of settling);
// memory at rest from the process's resident set and proportional set size.
//
// Usage: bench_idle [seconds]   (default 60)

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <cstdio>

#include "BenchProgram.h"
#include "TProcessMemory.h"

namespace {
// utime + stime of a process, in seconds.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields after the name start at the state (field 3); utime and stime are 14 and 15.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;

    QByteArray list = "\xEF\xBB\xBF"
                      "Enabled,TimeSec,Text,Volume,Rate\r\n";
    for (int i = 1; i <= 100; ++i)
        list += "1," + QByteArray::number(i * 10) + ",\"announcement " + QByteArray::number(i) + "\",100,0\r\n";

    BenchProgram program;
    program.Start(list);
    const qint64 pid = program.process.processId();
    TDesktopSession::WaitUntil([] { return false; }, 5000);

    const double before = CpuSeconds(pid);
    TDesktopSession::WaitUntil([] { return false; }, seconds * 1000);
    const double after = CpuSeconds(pid);

    std::printf("idle for %d s, stopped, 100 events: CPU %.2f s (%.3f %% of one core)\n", seconds, after - before,
                100.0 * (after - before) / seconds);
    std::printf("memory at rest: resident %.1f MB, proportional %.1f MB, peak resident %.1f MB\n",
                TProcessMemory::ResidentMb(pid), TProcessMemory::ProportionalMb(pid), TProcessMemory::PeakMb(pid));
    return 0;
}
