#include "TSingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace {
// A starting instance creates its lock file and writes its process id into it at once;
// a file that stays unreadable for this long is what a kill between the two left.
constexpr int UnreadableGraceMs = 200;
constexpr int UnreadablePollMs = 20;
}  // namespace

TSingleInstance::TSingleInstance(const QString &directory)
    : path(QDir(directory).filePath(QString::fromLatin1(LockFileName)))
    , lock(path)
{
    // A live holder keeps the lock however old it is; only a dead holder's lock is stale.
    lock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

TSingleInstance::TAcquire TSingleInstance::TryAcquire()
{
    if (lock.isLocked())
        return TAcquire::Acquired;
    // QLockFile itself takes over a lock whose process has ended.
    if (lock.tryLock(0))
        return TAcquire::Acquired;
    if (lock.error() != QLockFile::LockFailedError)
        return TAcquire::Unavailable;

    // A lock file that does not say who holds it cannot be told from a dead one by
    // QLockFile, which then refuses for ever. Unless it is being written right now, it is
    // stale: removed, and the lock taken.
    qint64 pid = 0;
    QString host;
    QString application;
    for (int waited = 0; !lock.getLockInfo(&pid, &host, &application); waited += UnreadablePollMs) {
        if (!QFileInfo::exists(path))
            return lock.tryLock(0) ? TAcquire::Acquired : TAcquire::HeldElsewhere;
        if (waited >= UnreadableGraceMs) {
            lock.removeStaleLockFile();
            if (lock.tryLock(0))
                return TAcquire::Acquired;
            // Another instance that started meanwhile has written its lock; otherwise the
            // stale file could not be replaced, and no instance holds it.
            return lock.getLockInfo(&pid, &host, &application) ? TAcquire::HeldElsewhere : TAcquire::Unavailable;
        }
        QThread::msleep(UnreadablePollMs);
    }
    return TAcquire::HeldElsewhere;
}

void TSingleInstance::Release()
{
    if (lock.isLocked())
        lock.unlock();
}

bool TSingleInstance::Held() const
{
    return lock.isLocked();
}

QString TSingleInstance::Directory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a usable runtime directory, fall back to one that still belongs to the user.
    return runtime.isEmpty() ? QDir::homePath() : runtime;
}
