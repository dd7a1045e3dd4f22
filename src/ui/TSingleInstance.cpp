#include "TSingleInstance.h"

#include <QDir>
#include <QStandardPaths>

TSingleInstance::TSingleInstance()
    : path(QDir(Directory()).filePath(QString::fromLatin1(LockFileName))), lock(path)
{
    // A live holder keeps the lock however old it is; only a dead holder's lock is stale.
    lock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

bool TSingleInstance::TryAcquire()
{
    if (lock.isLocked())
        return true;
    return lock.tryLock(0);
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
