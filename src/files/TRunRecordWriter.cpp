/*
 * Hands requests from the owner's thread to a worker through a single slot guarded by `mutex`.
 * Write and Remove fill the slot, replacing what was not yet taken; Loop empties it and calls
 * Carry with the lock released. The one condition variable serves both the worker waiting for work
 * and Flush waiting for its end, so each change wakes all waiters.
 */
#include "TRunRecordWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QtDebug>

TRunRecordWriter::TRunRecordWriter(QString path)
    : path(std::move(path))
    , thread([this] { Loop(); })
{}

TRunRecordWriter::~TRunRecordWriter()
{
    {
        std::lock_guard lock(mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        ending = true;
    }
    changed.notify_all();
    thread.join();
}

void TRunRecordWriter::Write(QByteArray bytes)
{
    {
        std::lock_guard lock(mutex);
        // If three writes arrive while the disk is busy, only the third is carried out.
        pending = TRequest::Write;
        pendingBytes = std::move(bytes);
    }
    changed.notify_all();
}

void TRunRecordWriter::Remove(QByteArray stuckBytes)
{
    {
        std::lock_guard lock(mutex);
        pending = TRequest::Remove;
        pendingBytes = std::move(stuckBytes);
    }
    changed.notify_all();
}

void TRunRecordWriter::Flush()
{
    std::unique_lock lock(mutex);
    // An empty slot is not enough: Loop clears it before touching the disk, and `busy` covers that
    // time.
    changed.wait(lock, [this] { return pending == TRequest::None && !busy; });
}

qint64 TRunRecordWriter::Writes() const
{
    std::lock_guard lock(mutex);
    return writes;
}

void TRunRecordWriter::Loop()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return pending != TRequest::None || ending; });
        // The slot is looked at before `ending`, so a request made just before destruction is
        // still carried out.
        if (pending == TRequest::None)
            return;  // ending, nothing left to do
        const TRequest request = std::exchange(pending, TRequest::None);
        const QByteArray bytes = std::exchange(pendingBytes, QByteArray());
        busy = true;
        // Released during the disk work, so that Write and Remove need not wait for it.
        lock.unlock();
        Carry(request, bytes);
        lock.lock();
        busy = false;
        // Counts attempts, including those that failed; requests replaced in the slot are not
        // counted.
        if (request == TRequest::Write)
            ++writes;
        changed.notify_all();
    }
}

void TRunRecordWriter::Carry(TRequest request, const QByteArray &bytes)
{
    if (request == TRequest::Remove) {
        RemoveFile(bytes);
        return;
    }
    // QSaveFile writes beside the target, syncs and renames over it.
    QSaveFile file(path);
    // A short write counts as a failure. Without a commit QSaveFile drops its temporary file and
    // the old record stays.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    // Only the worker reads or sets this flag, so it needs no lock.
    if (!written && !writeFailureLogged) {
        writeFailureLogged = true;
        qWarning("The run record %s could not be written: %s", qPrintable(path), qPrintable(file.errorString()));
    }
}

void TRunRecordWriter::RemoveFile(const QByteArray &stuckBytes)
{
    QFile file(path);
    // A file that is already gone counts as removed.
    if (!file.exists() || file.remove())
        return;
    if (stuckBytes.isEmpty()) {
        qWarning("The run record %s could not be removed: %s", qPrintable(path), qPrintable(file.errorString()));
        return;
    }
    // In place: truncated and rewritten, since nothing can be made beside it.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && file.write(stuckBytes) == stuckBytes.size() && file.flush();
    if (written)
        qWarning("The run record %s could not be removed; it is marked as ended", qPrintable(path));
    else
        qWarning("The run record %s could neither be removed nor marked as ended: %s", qPrintable(path),
                 qPrintable(file.errorString()));
}
