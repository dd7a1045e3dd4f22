#pragma once

// What a lock holder that was killed leaves: the lock file of a process that has ended.

#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>

// Takes the lock at `path` in a child process that ends without unlocking. False when the
// child could not take it or no lock file is left.
inline bool LeaveLockOfEndedProcess(const QString &path)
{
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(path);
        _exit(lock.tryLock(0) ? 0 : 1);  // ends without unlocking
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0
           && QFileInfo::exists(path);
}
