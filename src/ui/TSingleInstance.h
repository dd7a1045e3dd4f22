#pragma once

#include <QLockFile>
#include <QString>

// Keeps one copy of the program running per signed-in user: a lock file in the user's
// runtime directory. The lock is taken without waiting and given back on destruction.
// A lock left behind by a process that has died (a crash, a kill) is taken over.
class TSingleInstance
{
public:
    static constexpr const char *LockFileName = "VoxtideMutex.lock";

    TSingleInstance();
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // True when this process now holds the lock; false when another running instance
    // holds it (or the lock file cannot be written). Never waits.
    bool TryAcquire();
    void Release();
    bool Held() const;

    QString FilePath() const { return path; }

    // The user's runtime directory; the lock lives there.
    static QString Directory();

private:
    QString path;
    QLockFile lock;
};
