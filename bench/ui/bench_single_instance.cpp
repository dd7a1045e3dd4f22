// How long the single-instance lock takes to take over a stale lock file, the way a start
// finds it after a crash: the lock of a process that has ended, an empty file, a file that
// is no lock, and the lock of a process id that does not exist. Median and largest of
// [rounds] starts each (default 20).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "EndedLockFile.h"
#include "app/TSingleInstance.h"

namespace {

bool Leave(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTextStream out(stdout);
    struct TCase
    {
        const char *name;
        QByteArray content;  // empty with ended: the lock of an ended process
        bool ended;
    };
    const TCase cases[] = {
        {"holder ended", {}, true},
        {"empty file", {}, false},
        {"not a lock", "\x01\x02 garbage\n", false},
        {"no such process", "2147480000\nvoxtide\n\n", false},
    };
    for (const TCase &c : cases) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            QTemporaryDir dir;
            TSingleInstance instance(dir.path());
            if (!(c.ended ? LeaveLockOfEndedProcess(instance.FilePath()) : Leave(instance.FilePath(), c.content))) {
                out << c.name << ": cannot leave the stale lock\n";
                return 1;
            }
            QElapsedTimer timer;
            timer.start();
            const bool acquired = instance.TryAcquire() == TSingleInstance::TAcquire::Acquired;
            ms.push_back(timer.nsecsElapsed() / 1e6);
            if (!acquired) {
                out << c.name << ": not taken over\n";
                return 1;
            }
        }
        std::sort(ms.begin(), ms.end());
        out << QString("stale lock, %1: taken over in %2 ms median, %3 ms at most (%4 starts)\n")
                   .arg(QLatin1String(c.name))
                   .arg(ms[ms.size() / 2], 0, 'f', 2)
                   .arg(ms.back(), 0, 'f', 2)
                   .arg(rounds);
    }
    return 0;
}
