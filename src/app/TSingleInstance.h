#pragma once

#include <QLockFile>
#include <QString>

// Keeps one copy of the program running per signed-in user: a lock file in the user's
// runtime directory. The lock is taken without waiting and given back on destruction.
// A lock that names no live process (its holder crashed or was killed) or that cannot be
// read (a kill between creating the file and writing it) is stale and is taken over.
// When no lock can be made at all (the folder refuses it), the program runs anyway, as
// it would without a lock: only a lock held by another running instance refuses a start.
// Called on the main thread before the window exists; TryAcquire does file I/O in the
// runtime folder and may wait a moment for a lock file being written by another start.
class TSingleInstance
{
public:
    static constexpr const char *LockFileName = "VoxtideMutex.lock";

    enum class TAcquire
    {
        Acquired,       // this process now holds the lock
        HeldElsewhere,  // another running instance holds it
        Unavailable,    // no lock could be made; nothing says another instance runs
    };

    explicit TSingleInstance(const QString &directory = Directory());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // Never waits longer than a lock being written takes (a few milliseconds at most).
    TAcquire TryAcquire();
    void Release();
    bool Held() const;

    QString FilePath() const { return path; }

    // The user's runtime directory; the lock lives there.
    static QString Directory();

private:
    QString path;
    QLockFile lock;
};
