#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Writes or removes one file on a thread of its own, the latest request winning: a run's
// record is written once a second from the window's thread, which must not wait for the
// disk. A write is atomic (a temporary file, synced, renamed over the old one), so the
// file is always a whole record or absent. A removal that fails (the folder turned
// read-only) may instead rewrite the file in place with bytes given for that case, the
// one write that is not atomic: an existing file can often still be written when its
// folder refuses deleting and renaming. Write, Remove and Flush are called from one
// thread (the owner's) and never block on the disk except Flush; a failure is logged once
// per kind, not reported, since the run must go on whatever becomes of its record.
class TRunRecordWriter
{
public:
    explicit TRunRecordWriter(QString path);
    // Carries out the latest request, then ends the thread.
    ~TRunRecordWriter();

    TRunRecordWriter(const TRunRecordWriter &) = delete;
    TRunRecordWriter &operator=(const TRunRecordWriter &) = delete;

    const QString &Path() const { return path; }
    void Write(QByteArray bytes);
    // Removes the file; when it cannot be removed and `stuckBytes` is not empty, rewrites
    // it in place with them.
    void Remove(QByteArray stuckBytes = {});
    // Waits until the latest request has been carried out.
    void Flush();
    // The writes carried out so far.
    qint64 Writes() const;

private:
    enum class TRequest
    {
        None,
        Write,
        Remove
    };
    void Loop();
    void Carry(TRequest request, const QByteArray &bytes);
    void RemoveFile(const QByteArray &stuckBytes);

    const QString path;
    mutable std::mutex mutex;
    std::condition_variable changed;
    TRequest pending = TRequest::None;
    QByteArray pendingBytes;
    bool busy = false;
    bool ending = false;
    qint64 writes = 0;
    bool writeFailureLogged = false;
    std::thread thread;  // last: started once the members above exist
};
