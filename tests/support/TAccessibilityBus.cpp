/*
 * Brings up a private accessibility stack for a test: a session bus, the at-spi launcher with its
 * accessibility bus, and the registry. Start runs them in that order, because each needs the one
 * before, and waits until each answers before going on. The session bus address it sets is shared
 * by the environments for the daemons, for the dbus-send calls and for the programs under test, so
 * these are of use only after Start. Sockets, logs and the daemons' home lie in one temporary
 * folder.
 */
#include "TAccessibilityBus.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "TDesktopSession.h"

namespace {
constexpr int BusStartMs = 30000;  // a loaded machine running sanitised tests in parallel
// Where Debian's at-spi2-core keeps its daemons; they are not on the PATH.
const QString BusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString Registry = QStringLiteral("/usr/libexec/at-spi2-registryd");
}  // namespace

TAccessibilityBus::TAccessibilityBus(const TDesktopSession &desktop)
    : desktop(desktop)
{}

// Ends them in the reverse of their starting order, so no daemon loses the bus it is connected to
// while it still runs.
TAccessibilityBus::~TAccessibilityBus()
{
    TDesktopSession::End(registry);
    TDesktopSession::End(launcher);  // ends the accessibility bus it started
    TDesktopSession::End(sessionBus);
}

QString TAccessibilityBus::LogPath(const char *name) const
{
    return folder.filePath(QString::fromLatin1(name) + QStringLiteral(".log"));
}

QString TAccessibilityBus::Logs() const
{
    QString logs;
    // These names must match the log names that Start passes to StartProcess, or the tail of a
    // wrong path is read.
    for (const char *name : {"dbus", "at-spi-bus-launcher", "at-spi2-registryd"})
        logs += QStringLiteral("\n%1: %2").arg(QLatin1String(name), TDesktopSession::LogTail(LogPath(name), 1500));
    return logs;
}

QProcessEnvironment TAccessibilityBus::BusEnvironment() const
{
    QProcessEnvironment env = desktop.Environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress);
    // Keeps the daemons and clients away from the settings in the user's real home.
    env.insert(QStringLiteral("HOME"), folder.path());
    return env;
}

// Holds just the two additions, not a complete environment; the caller has to merge them into its
// own. The second variable makes Qt switch its accessibility bridge on without asking whether an
// assistive tool is running.
QProcessEnvironment TAccessibilityBus::ProgramEnvironment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

void TAccessibilityBus::StartProcess(QProcess &process, const QString &program, const QStringList &args,
                                     const char *log)
{
    TDesktopSession::StartLogged(process, program, args, BusEnvironment(), LogPath(log));
}

// Returns without waiting for the program to start. Its error output is merged into standard
// output, so the caller reads both from one channel.
void TAccessibilityBus::LaunchClient(QProcess &process, const QString &program, const QStringList &args) const
{
    TDesktopSession::DiesWithParent(process);
    process.setProcessEnvironment(BusEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
}

// True only if dbus-send exited normally with code 0. After a timeout the reply is left as it was;
// after a failed call it holds whatever was printed to standard output.
bool TAccessibilityBus::Ask(const QStringList &dbusSendArgs, QString *reply) const
{
    QProcess tool;
    TDesktopSession::DiesWithParent(tool);
    tool.setProcessEnvironment(BusEnvironment());
    tool.start(QStringLiteral("dbus-send"), QStringList{"--print-reply"} + dbusSendArgs);
    if (!tool.waitForFinished(TDesktopSession::ToolMs)) {
        TDesktopSession::End(tool);
        return false;
    }
    *reply = QString::fromLocal8Bit(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// On failure the error is filled in and daemons already started keep running until the destructor
// ends them.
bool TAccessibilityBus::Start(QString *error)
{
    for (const QString &tool : {QStringLiteral("dbus-daemon"), QStringLiteral("dbus-send")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *error = QStringLiteral("%1 is missing: run scripts/install-deps.sh").arg(tool);
            return false;
        }
    }
    for (const QString &daemon : {BusLauncher, Registry}) {
        if (!QFileInfo(daemon).isExecutable()) {
            *error = QStringLiteral("%1 is missing (at-spi2-core): run scripts/install-deps.sh").arg(daemon);
            return false;
        }
    }
    if (!folder.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }

    const QString socket = folder.filePath(QStringLiteral("bus"));
    sessionAddress = QStringLiteral("unix:path=") + socket;
    // With --nofork the daemon stays the direct child, so the state of sessionBus tells whether it
    // is alive.
    StartProcess(sessionBus, QStringLiteral("dbus-daemon"),
                 {"--session", "--nofork", "--nopidfile", "--address=" + sessionAddress}, "dbus");
    // A daemon that dies ends the wait early, which is why its state is checked again afterwards:
    // a socket file alone does not prove that the bus runs.
    if (!TDesktopSession::WaitUntil(
            [&] { return QFileInfo::exists(socket) || sessionBus.state() == QProcess::NotRunning; }, BusStartMs)
        || sessionBus.state() == QProcess::NotRunning) {
        *error = QStringLiteral("the session bus did not come up") + Logs();
        return false;
    }

    // The launcher starts the accessibility bus at once and tells its address to whoever
    // asks on the session bus; it also puts the address on the display's root window.
    StartProcess(launcher, BusLauncher, {"--launch-immediately"}, "at-spi-bus-launcher");
    QString accessibilityAddress;
    const bool announced = TDesktopSession::WaitUntil(
        [&] {
            // Stops the wait, not a success: the address is still empty then, and the check after
            // the wait turns that into an error.
            if (launcher.state() == QProcess::NotRunning)
                return true;
            QString reply;
            if (!Ask({"--session", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"}, &reply))
                return false;
            // A reply line such as string "unix:path=/tmp/x" yields unix:path=/tmp/x. Without a
            // match the capture is empty and the wait goes on.
            const QRegularExpressionMatch address =
                QRegularExpression(QStringLiteral("string \"([^\"]+)\"")).match(reply);
            accessibilityAddress = address.captured(1);
            return !accessibilityAddress.isEmpty();
        },
        BusStartMs);
    if (!announced || accessibilityAddress.isEmpty()) {
        *error = QStringLiteral("at-spi-bus-launcher did not announce the accessibility bus") + Logs();
        return false;
    }

    // The registry is started here rather than by the accessibility bus on demand: a daemon
    // that the bus starts leaves the bus's process tree and would outlive the test.
    StartProcess(registry, Registry, {}, "at-spi2-registryd");
    const bool registered = TDesktopSession::WaitUntil(
        [&] {
            if (registry.state() == QProcess::NotRunning)
                return true;
            // Asked on the accessibility bus, not the session bus. NameHasOwner does not start the
            // service, and it also succeeds with "boolean false", so the text of the reply has to
            // be checked too.
            QString reply;
            return Ask({"--bus=" + accessibilityAddress, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry"},
                       &reply)
                   && reply.contains(QLatin1String("boolean true"));
        },
        BusStartMs);
    if (!registered || registry.state() == QProcess::NotRunning) {
        *error = QStringLiteral("the accessibility registry did not come up") + Logs();
        return false;
    }
    return true;
}
