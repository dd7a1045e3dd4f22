#pragma once

// The memory of a running process as the kernel counts it, for the tests and benchmarks
// that watch the built program or themselves. The one reader of /proc's memory figures.

#include <QFile>
#include <QString>
#include <QtGlobal>

struct TProcessMemory
{
    // The process whose figures are read: a process id, or this process.
    static constexpr qint64 Self = -1;

    // The process's peak resident memory (VmHWM) in MB, or -1 when unknown.
    static double PeakMb(qint64 pid = Self) { return Mb(Kilobytes(pid, "status", "VmHWM:")); }
    // The process's resident memory now (VmRSS) in MB, or -1 when unknown.
    static double ResidentMb(qint64 pid = Self) { return Mb(Kilobytes(pid, "status", "VmRSS:")); }
    // The process's proportional set size (Pss) in MB, or -1 when unknown.
    static double ProportionalMb(qint64 pid = Self) { return Mb(Kilobytes(pid, "smaps_rollup", "Pss:")); }

    // Restarts this process's peak count (VmHWM) from its resident size now, so that what
    // a benchmark builds first does not count toward the peak of what it measures.
    static bool ResetPeak()
    {
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
    }

    // A figure in kB from a /proc file of the process ("status", "smaps_rollup"), by its
    // key, or -1 when unknown.
    static double Kilobytes(qint64 pid, const char *file, const QByteArray &key)
    {
        const QString process = pid == Self ? QStringLiteral("self") : QString::number(pid);
        QFile proc(QStringLiteral("/proc/%1/%2").arg(process, QLatin1String(file)));
        if (!proc.open(QIODevice::ReadOnly))
            return -1;
        // /proc files report a size of 0, so read to the end rather than test atEnd().
        for (const QByteArray &line : proc.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(key.size()).simplified().split(' ').value(0).toDouble();
        return -1;
    }

    static double Mb(double kilobytes) { return kilobytes < 0 ? -1 : kilobytes / 1024.0; }
};
