#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reads a whole file that the user or another program may have put anything in place
// of: a named pipe, a device (a link to /dev/zero), a folder or a file far larger than
// its kind ever is. The file is opened without waiting (a pipe with no writer would
// otherwise hold the open for ever), what was opened is checked (the check follows
// links, so a link to a device is a device), and no more than `maxBytes` + 1 bytes are
// ever read, so nothing hangs and nothing fills the memory.
// Any thread; blocks for as long as the disk takes to read at most `maxBytes`.
namespace TSafeRead {
enum class TStatus
{
    Read,      // Bytes holds the whole file
    NoFile,    // nothing at the path (or a link to nothing)
    NotAFile,  // a folder, a device, a pipe or a socket: refused unread
    TooLarge,  // more than maxBytes: refused
    Failed     // could not be opened or read: Error says why
};

struct TResult
{
    TStatus Status = TStatus::NoFile;
    QByteArray Bytes;
    QString Error;  // in English, the system's words: for Failed, NotAFile and TooLarge
};

TResult Read(const QString &path, qint64 maxBytes);
}  // namespace TSafeRead
