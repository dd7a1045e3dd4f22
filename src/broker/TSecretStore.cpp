#include "TSecretStore.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <qt6keychain/keychain.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

using TResult = TSecretStore::TResult;
using TStatus = TSecretStore::TStatus;

QString ErrnoText(int error)
{
    return QString::fromStdString(std::system_category().message(error));
}

// Where the keyring did not answer at all, as opposed to answering no.
bool NoKeyring(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
           || error == QKeychain::OtherError;
}

TResult Failed(const QString &detail)
{
    TResult result;
    result.Status = TStatus::Failed;
    result.Detail = detail;
    return result;
}

// The fallback file's one entry as it is on the disk, whether or not it may be used.
struct TEntry
{
    bool Exists = false;
    QString Unsafe;  // why the file may not be used; empty when it may
    QString Error;   // why it could not be read
    QByteArray Key;
    QByteArray Secret;
};

TEntry ReadEntry(const QString &path)
{
    TEntry entry;
    const QByteArray name = QFile::encodeName(path);
    // No symbolic link is followed, and O_NONBLOCK keeps a FIFO put there from holding the
    // thread; only a regular file is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return entry;
        entry.Exists = true;
        if (error == ELOOP)
            entry.Unsafe = QStringLiteral("%1 is a symbolic link").arg(path);
        else
            entry.Error = QStringLiteral("%1 cannot be read: %2").arg(path, ErrnoText(error));
        return entry;
    }
    entry.Exists = true;
    struct stat info
    {};
    if (::fstat(fd, &info) != 0) {
        entry.Error = QStringLiteral("%1 cannot be read: %2").arg(path, ErrnoText(errno));
    } else if (!S_ISREG(info.st_mode)) {
        entry.Unsafe = QStringLiteral("%1 is not a regular file").arg(path);
    } else if (info.st_uid != ::geteuid()) {
        entry.Unsafe = QStringLiteral("%1 belongs to another user").arg(path);
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        entry.Unsafe =
            QStringLiteral("%1 can be read by others (mode %2)").arg(path, QString::number(info.st_mode & 07777, 8));
    } else if (info.st_size > TSecretStore::MaxFileBytes) {
        entry.Error = QStringLiteral("%1 is too large").arg(path);
    }
    // The key is read even from a file that may not be used, so that Remove can take it
    // away; its secret is then never handed out.
    if (entry.Error.isEmpty()) {
        QByteArray bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                entry.Error = QStringLiteral("%1 cannot be read: %2").arg(path, ErrnoText(errno));
                break;
            }
            if (got == 0)
                break;
            bytes.append(buffer, got);
            if (bytes.size() > TSecretStore::MaxFileBytes) {
                entry.Error = QStringLiteral("%1 is too large").arg(path);
                break;
            }
        }
        const qsizetype lineEnd = bytes.indexOf('\n');
        if (entry.Error.isEmpty() && lineEnd >= 0) {
            entry.Key = bytes.left(lineEnd);
            entry.Secret = bytes.mid(lineEnd + 1);
        }
        bytes.fill('\0');
    }
    ::close(fd);
    return entry;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// Writes the entry as the whole file: a file beside it, made 0600 before anything is
// written, synced and renamed over it. An error's text, or empty.
QString WriteEntry(const QString &path, const QByteArray &key, const QByteArray &secret)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    if (!folder.exists()) {
        if (!folder.mkpath(QStringLiteral(".")))
            return QStringLiteral("the folder %1 cannot be made").arg(folder.path());
        // A folder made for the password is the user's alone too.
        ::chmod(QFile::encodeName(folder.path()).constData(), S_IRWXU);
    }
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // mkstemp makes the file with mode 0600 whatever the umask; the fchmod says so again.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return QStringLiteral("%1 cannot be written: %2").arg(path, ErrnoText(errno));
    QByteArray bytes = key + '\n' + secret;
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    bytes.fill('\0');
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.constData());
        return QStringLiteral("%1 cannot be written: %2").arg(path, ErrnoText(error));
    }
    return QString();
}

QByteArray FileKey(const QString &key)
{
    return QUrl::toPercentEncoding(key);
}

TResult ReadFromFile(const QString &path, const QString &key)
{
    TEntry entry = ReadEntry(path);
    TResult result;
    result.InFile = true;
    if (!entry.Error.isEmpty()) {
        result.Status = TStatus::Failed;
        result.Detail = entry.Error;
    } else if (!entry.Unsafe.isEmpty()) {
        result.Status = TStatus::Unsafe;
        result.Detail = entry.Unsafe + QStringLiteral(": the password in it is not used");
    } else if (!entry.Exists || entry.Key != FileKey(key)) {
        result.Status = TStatus::NotFound;
    } else {
        result.Status = TStatus::Done;
        result.Secret = QString::fromUtf8(entry.Secret);
    }
    entry.Secret.fill('\0');
    return result;
}

// Takes the file away when it holds the entry of `key`. An error's text, or empty.
QString RemoveFromFile(const QString &path, const QString &key)
{
    TEntry entry = ReadEntry(path);
    entry.Secret.fill('\0');
    if (!entry.Exists || entry.Key != FileKey(key))
        return QString();
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return QStringLiteral("%1 cannot be removed: %2").arg(path, ErrnoText(errno));
    return QString();
}

}  // namespace

TSecretStore::TSecretStore(QString fallbackPath, QObject *parent)
    : QObject(parent)
    , fallbackPath(fallbackPath.isEmpty() ? DefaultFallbackPath() : std::move(fallbackPath))
{}

QString TSecretStore::DefaultFallbackPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("broker-password"));
}

QString TSecretStore::KeyFor(const TBrokerSettings &broker)
{
    return QStringLiteral("broker/%1@%2:%3").arg(broker.User, broker.Host).arg(broker.Port);
}

void TSecretStore::Write(const QString &key, const QString &secret, TDone done)
{
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(Service), this);
    job->setKey(key);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [this, key, secret, done = std::move(done)](QKeychain::Job *ended) {
        TResult result;
        if (ended->error() == QKeychain::NoError) {
            result.Status = TStatus::Done;
            const QString left = RemoveFromFile(fallbackPath, key);
            if (!left.isEmpty())
                result.Detail = QStringLiteral("kept in the keyring, but an older copy stays: %1").arg(left);
        } else if (NoKeyring(ended->error())) {
            QByteArray bytes = secret.toUtf8();
            const QString error = WriteEntry(fallbackPath, FileKey(key), bytes);
            bytes.fill('\0');
            result = error.isEmpty() ? TResult{TStatus::Done, QString(), true, QString()} : Failed(error);
            result.InFile = true;
        } else {
            result = Failed(QStringLiteral("the keyring refused: %1").arg(ended->errorString()));
        }
        done(result);
    });
    job->start();
}

void TSecretStore::Read(const QString &key, TDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(Service), this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, key, done = std::move(done)](QKeychain::Job *ended) {
        const QKeychain::Error error = ended->error();
        TResult result;
        if (error == QKeychain::NoError) {
            result.Status = TStatus::Done;
            result.Secret = static_cast<QKeychain::ReadPasswordJob *>(ended)->textData();
        } else if (error == QKeychain::EntryNotFound || NoKeyring(error)) {
            // Not in the keyring: it may have been kept in the file while none answered.
            result = ReadFromFile(fallbackPath, key);
        } else {
            result = Failed(QStringLiteral("the keyring refused: %1").arg(ended->errorString()));
        }
        done(result);
    });
    job->start();
}

void TSecretStore::Remove(const QString &key, TDone done)
{
    auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(Service), this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, key, done = std::move(done)](QKeychain::Job *ended) {
        const QKeychain::Error error = ended->error();
        const QString fileError = RemoveFromFile(fallbackPath, key);
        TResult result;
        result.InFile = NoKeyring(error);
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound && !NoKeyring(error))
            result = Failed(QStringLiteral("the keyring refused: %1").arg(ended->errorString()));
        else if (!fileError.isEmpty())
            result = Failed(fileError);
        else
            result.Status = TStatus::Done;
        done(result);
    });
    job->start();
}
