#pragma once

// The memory of a running process as the kernel counts it, for the tests and benchmarks
// that watch the built program.

#include <QFile>
#include <QtGlobal>

struct TProcessMemory
{
    // The process's peak resident memory (VmHWM) in MB, or -1 when unknown.
    static double PeakMb(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return -1;
    }
};
