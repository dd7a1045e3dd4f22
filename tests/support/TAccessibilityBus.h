#pragma once

// The buses a desktop session gives its programs and its assistive technologies, for a
// private desktop (TDesktopSession): a session bus of its own, the accessibility bus that
// at-spi-bus-launcher starts and announces on it, and the accessibility registry that
// clients such as screen readers ask for the running applications. Every process is
// started here, dies with the caller and is ended by the destructor; the buses' sockets
// live in the desktop's runtime folder and in a temporary folder of their own.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

class TDesktopSession;

class TAccessibilityBus
{
public:
    explicit TAccessibilityBus(const TDesktopSession &desktop);
    ~TAccessibilityBus();
    TAccessibilityBus(const TAccessibilityBus &) = delete;
    TAccessibilityBus &operator=(const TAccessibilityBus &) = delete;

    // Starts the session bus, the accessibility bus and the registry, and waits until the
    // registry answers; on failure says why in *error.
    bool Start(QString *error);

    // The extra environment that puts a program on these buses with Qt's accessibility
    // bridge on, whether or not a screen reader has asked for it; for TDesktopSession::Launch.
    QProcessEnvironment ProgramEnvironment() const;
    // Starts a client of the buses on the desktop (a Python script, a tool); it dies with
    // the caller, and its output is kept merged.
    void LaunchClient(QProcess &process, const QString &program, const QStringList &args) const;

    // The last lines the buses printed, for failure messages.
    QString Logs() const;

private:
    QProcessEnvironment BusEnvironment() const;
    bool Ask(const QStringList &dbusSendArgs, QString *reply) const;
    void StartProcess(QProcess &process, const QString &program, const QStringList &args, const char *log);
    QString LogPath(const char *name) const;

    const TDesktopSession &desktop;
    QTemporaryDir folder;  // the session bus's socket, logs, the buses' home
    QString sessionAddress;
    QProcess sessionBus;  // dbus-daemon --session
    QProcess launcher;    // at-spi-bus-launcher, and below it the accessibility bus
    QProcess registry;    // at-spi2-registryd
};
