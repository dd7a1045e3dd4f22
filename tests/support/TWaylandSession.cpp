#include "TWaylandSession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "TDesktopSession.h"

namespace {

// The unprivileged user sway runs as when the test runs as root.
constexpr uid_t Nobody = 65534;
constexpr int StartMs = 15000;

// Hands a folder to the user sway runs as.
void HandOver(const QString &path)
{
    if (::geteuid() == 0 && ::chown(QFile::encodeName(path).constData(), Nobody, Nobody) != 0)
        qWarning("cannot hand %s to nobody", qPrintable(path));
}

}  // namespace

TWaylandSession::TWaylandSession() = default;

TWaylandSession::~TWaylandSession()
{
    TDesktopSession::End(keyboard);
    TDesktopSession::End(sway);
}

QString TWaylandSession::Missing()
{
    for (const char *tool : {"sway", "swaymsg", "wtype", "grim", "setpriv"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QLatin1String(tool);
    }
    return QString();
}

bool TWaylandSession::Start(QString *error)
{
    if (!folder.isValid() || !runtime.isValid() || !clientRuntime.isValid()) {
        *error = QStringLiteral("no temporary folders");
        return false;
    }
    QFile config(folder.filePath(QStringLiteral("sway.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("output HEADLESS-1 resolution 1280x1024 position 0 0\n"
                 "output HEADLESS-2 resolution 1280x720 position 1280 0\n"
                 "focus_follows_mouse no\n");
    config.close();
    HandOver(folder.path());
    HandOver(runtime.path());
    ::chmod(QFile::encodeName(config.fileName()).constData(), 0644);

    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), folder.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("2"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    QStringList command{QStringLiteral("sway"), QStringLiteral("-c"), config.fileName()};
    if (::geteuid() == 0)
        command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    TDesktopSession::StartLogged(sway, ::geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command, env,
                                 folder.filePath(QStringLiteral("sway.log")));
    // sway takes the first free Wayland socket name in its runtime folder, which is its
    // own: whichever name it took is the one its clients are given.
    const bool up = TDesktopSession::WaitUntil(
        [&] {
            const QDir folder(runtime.path());
            const QStringList ipc = folder.entryList({"sway-ipc.*.sock"}, QDir::System);
            const QStringList wayland = folder.entryList({"wayland-*"}, QDir::System);
            const auto display = std::find_if(wayland.begin(), wayland.end(),
                                              [](const QString &name) { return !name.endsWith(u".lock"); });
            if (!ipc.isEmpty() && display != wayland.end()) {
                swaySocket = runtime.filePath(ipc.first());
                waylandSocket = runtime.filePath(*display);
            }
            return !swaySocket.isEmpty() || sway.state() == QProcess::NotRunning;
        },
        StartMs);
    if (!up || swaySocket.isEmpty()) {
        *error = QStringLiteral("sway did not come up\n") + Logs();
        return false;
    }
    if (!TDesktopSession::WaitUntil([&] { return OutputRect(QStringLiteral("HEADLESS-2")).isValid(); }, StartMs)) {
        *error = QStringLiteral("sway has not two outputs\n") + Logs();
        return false;
    }
    // A keyboard for the whole session: clients see a seat with a keyboard from their
    // start, and the keys typed later reach the focused window at once.
    TDesktopSession::DiesWithParent(keyboard);
    keyboard.setProcessEnvironment(ToolEnvironment());
    keyboard.start(QStringLiteral("wtype"), {"-s", "86400000"});
    if (!keyboard.waitForStarted()) {
        *error = QStringLiteral("wtype did not start");
        return false;
    }
    return true;
}

QProcessEnvironment TWaylandSession::ClientEnvironment(QProcessEnvironment base) const
{
    base.remove(QStringLiteral("DISPLAY"));
    // An absolute socket path: the client keeps a runtime folder of its own.
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return base;
}

QProcessEnvironment TWaylandSession::ToolEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), clientRuntime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    env.insert(QStringLiteral("SWAYSOCK"), swaySocket);
    return env;
}

bool TWaylandSession::Tool(const QString &program, const QStringList &args, QByteArray *output) const
{
    QProcess tool;
    TDesktopSession::DiesWithParent(tool);
    tool.setProcessEnvironment(ToolEnvironment());
    tool.start(program, args);
    if (!tool.waitForFinished(ToolMs)) {
        TDesktopSession::End(tool);
        return false;
    }
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QList<TWaylandSession::TWindow> TWaylandSession::Windows() const
{
    QByteArray json;
    if (!Tool(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"}, &json))
        return {};
    QList<TWindow> windows;
    std::function<void(const QJsonObject &, const QString &)> walk = [&](const QJsonObject &node, QString output) {
        if (node.value(QStringLiteral("type")).toString() == QLatin1String("output"))
            output = node.value(QStringLiteral("name")).toString();
        if (node.contains(QStringLiteral("pid")) && node.value(QStringLiteral("pid")).toInteger() > 0) {
            const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
            windows.append(
                {output, node.value(QStringLiteral("app_id")).toString(), node.value(QStringLiteral("name")).toString(),
                 QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                       rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()),
                 node.value(QStringLiteral("fullscreen_mode")).toInt() != 0,
                 node.value(QStringLiteral("focused")).toBool(), node.value(QStringLiteral("pid")).toInteger()});
        }
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject(), output);
        }
    };
    walk(QJsonDocument::fromJson(json).object(), QString());
    return windows;
}

QRect TWaylandSession::OutputRect(const QString &output) const
{
    QByteArray json;
    if (!Tool(QStringLiteral("swaymsg"), {"-r", "-t", "get_outputs"}, &json))
        return {};
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("name")).toString() != output)
            continue;
        const QJsonObject rect = item.value(QStringLiteral("rect")).toObject();
        return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                     rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
    }
    return {};
}

bool TWaylandSession::Type(const QStringList &keys) const
{
    for (const QString &key : keys) {
        QStringList parts = key.split(u'+');
        const QString last = parts.takeLast();
        QStringList args;
        for (const QString &modifier : parts)
            args << QStringLiteral("-M") << modifier.toLower();
        args << QStringLiteral("-k") << last;
        for (const QString &modifier : parts)
            args << QStringLiteral("-m") << modifier.toLower();
        if (!Tool(QStringLiteral("wtype"), args))
            return false;
        // A menu opened by one key is open before the next.
        QThread::msleep(300);
    }
    return true;
}

bool TWaylandSession::Command(const QString &command) const
{
    return Tool(QStringLiteral("swaymsg"), {command});
}

QImage TWaylandSession::Screenshot(const QString &output) const
{
    QByteArray png;
    if (!Tool(QStringLiteral("grim"), {"-o", output, "-"}, &png))
        return {};
    return QImage::fromData(png, "PNG");
}

QString TWaylandSession::Logs() const
{
    return QStringLiteral("sway: ") + TDesktopSession::LogTail(folder.filePath(QStringLiteral("sway.log")), 2000);
}
