#pragma once

// A load like a parallel build beside the program: two CPU-bound loops per core and a loop
// of `dd` writing 300 MB with a flush to the disk, for as long as the object lives.
//
// Each piece is a shell loop in a session of its own, as a build started from a terminal
// runs beside a desktop program (the kernel then schedules it as a group of its own);
// stopping the session's process group also ends the `dd` it is running, and every piece
// dies with the benchmark.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QThread>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

class TMachineLoad
{
public:
    // scratchFolder: where `dd` writes its file (a folder on the disk under test).
    explicit TMachineLoad(const QString &scratchFolder)
    {
        const int loops = 2 * QThread::idealThreadCount();
        for (int i = 0; i < loops; ++i)
            Launch(QStringLiteral("while :; do :; done"));
        const QString file = QDir(scratchFolder).filePath(QStringLiteral("load.bin"));
        Launch(QStringLiteral("while :; do dd if=/dev/zero of='%1' bs=1M count=300 conv=fdatasync 2>/dev/null; done")
                   .arg(file));
    }
    ~TMachineLoad()
    {
        for (const auto &process : pieces) {
            if (process->processId() > 0)
                ::kill(-pid_t(process->processId()), SIGKILL);
            process->waitForFinished(5000);
        }
    }
    TMachineLoad(const TMachineLoad &) = delete;
    TMachineLoad &operator=(const TMachineLoad &) = delete;

    int CpuLoops() const { return int(pieces.size()) - 1; }

private:
    void Launch(const QString &script)
    {
        auto process = std::make_unique<QProcess>();
        process->setChildProcessModifier([] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        process->waitForStarted();
        pieces.push_back(std::move(process));
    }

    std::vector<std::unique_ptr<QProcess>> pieces;
};
