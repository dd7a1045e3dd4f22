#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "broker/TBrokerSettings.h"

// Keeps the broker's password: in the desktop's keyring through QtKeychain (service
// "Voxtide", one entry per broker, KeyFor), or, where no keyring answers (no Secret
// Service or KWallet on the session bus, or no session bus at all), in a fallback file
// only the user can read. The file holds one entry, the key on the first line
// (percent-encoded) and the password after it; it is written beside itself and renamed
// into place, made with mode 0600 before the password goes in, and a file that others
// could read (any group or world bit), that another user owns, or that is not a regular
// file is refused unread. A password written to the keyring takes the file's copy of
// that entry away.
//
// Lives on the thread that makes it (the window's); Write, Read and Remove are called
// there and return at once: the keyring answers over D-Bus, and `done` is then called on
// that thread, never from within the call itself. The fallback file is small and read or
// written there too, blocking only for the disk. A job still running when the store is
// destroyed ends without calling `done`. The password is never logged, and never part of
// a result's Detail.
class TSecretStore : public QObject
{
    Q_OBJECT

public:
    enum class TStatus
    {
        Done,
        NotFound,  // Read: no password kept for the key
        Unsafe,    // Read: the fallback file could be read by others (or is no plain file of the user's): not used
        Failed,    // the keyring refused (access denied), or the fallback file could not be read or written
    };
    struct TResult
    {
        TStatus Status = TStatus::Failed;
        QString Secret;       // Read, when Done
        bool InFile = false;  // the fallback file was used rather than the keyring
        QString Detail;       // why it was not done, for the log
    };
    using TDone = std::function<void(const TResult &)>;

    static constexpr const char *Service = "Voxtide";
    // The largest fallback file read.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    // fallbackPath: the file used where no keyring answers; empty: DefaultFallbackPath().
    explicit TSecretStore(QString fallbackPath = QString(), QObject *parent = nullptr);

    // "broker-password" in the program's folder of the user's configuration.
    static QString DefaultFallbackPath();
    // "broker/<user>@<host>:<port>".
    static QString KeyFor(const TBrokerSettings &broker);
    const QString &FallbackPath() const { return fallbackPath; }

    void Write(const QString &key, const QString &secret, TDone done);
    void Read(const QString &key, TDone done);
    // Takes the entry away from the keyring and from the fallback file; Done also when
    // there was none.
    void Remove(const QString &key, TDone done);

private:
    const QString fallbackPath;
};
