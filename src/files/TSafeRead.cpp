/*
 * Opens the path once, checks the open descriptor and reads from that same descriptor, so a file
 * swapped in at the path meanwhile cannot slip past the check. Past the open, each way out goes
 * through `done`, which closes the descriptor.
 */
#include "TSafeRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TSafeRead {
TResult Read(const QString &path, qint64 maxBytes)
{
    TResult result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, before another call can change errno.
        const int error = errno;
        // ENOTDIR means that a parent in the path is not a folder, so no file can be there either.
        if (error == ENOENT || error == ENOTDIR) {
            result.Status = TStatus::NoFile;
        } else {
            result.Status = TStatus::Failed;
            result.Error = qt_error_string(error);
        }
        return result;
    }
    const auto done = [fd, &result](TStatus status, const QString &error = QString()) {
        ::close(fd);
        result.Status = status;
        result.Error = error;
        // A read that failed midway hands out no partial content.
        if (status != TStatus::Read)
            result.Bytes.clear();
        return result;
    };

    struct stat info
    {};
    if (::fstat(fd, &info) != 0)
        return done(TStatus::Failed, qt_error_string(errno));
    if (!S_ISREG(info.st_mode))
        return done(TStatus::NotAFile, QStringLiteral("not a regular file"));
    if (info.st_size > maxBytes)
        return done(TStatus::TooLarge, QStringLiteral("larger than %1 bytes").arg(maxBytes));

    // The size said may be out of date: read to the end, but never past the bound.
    result.Bytes.resize(qsizetype(info.st_size) + 1);
    // The buffer has one byte more than the size reported, so an unchanged file reaches its end
    // without growing it.
    qint64 got = 0;
    for (;;) {
        // Growing stops at `maxBytes` + 1: with a bound of 4096, a full buffer of 201 bytes grows
        // to 4097, and filling that proves the file too large. Since there is always room left
        // here, a read of 0 can only mean the end.
        if (got == result.Bytes.size()) {
            if (got > maxBytes)
                return done(TStatus::TooLarge, QStringLiteral("larger than %1 bytes").arg(maxBytes));
            result.Bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, result.Bytes.data() + got, size_t(result.Bytes.size() - got));
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done(TStatus::Failed, qt_error_string(errno));
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes)
        return done(TStatus::TooLarge, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    result.Bytes.resize(qsizetype(got));
    return done(TStatus::Read);
}
}  // namespace TSafeRead
