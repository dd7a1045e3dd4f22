#include "TDesktopSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <signal.h>

#include "TSinkRecorder.h"

namespace {
constexpr int ServerStartMs = 30000;  // a loaded machine running sanitised tests in parallel
const char *const SinkName = "voxtide_null";

quint32 Card32(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}
}  // namespace

TDesktopSession::TDesktopSession() = default;

TDesktopSession::~TDesktopSession()
{
    StopAudio();
    End(windowManager);
    End(xserver);
}

void TDesktopSession::DiesWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void TDesktopSession::End(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool TDesktopSession::WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(30);
    }
    return true;
}

QString TDesktopSession::LogPath(const char *name) const
{
    return folder.filePath(QString::fromLatin1(name) + QStringLiteral(".log"));
}

QString TDesktopSession::Logs() const
{
    QString logs = QStringLiteral("Xvfb (state %1): %2\nopenbox (state %3): %4")
                       .arg(xserver.state())
                       .arg(LogTail(LogPath("xvfb"), 1500))
                       .arg(windowManager.state())
                       .arg(LogTail(LogPath("openbox"), 1500));
    const QStringList sound = soundServer == SoundServer::PulseAudio
                                  ? QStringList{"pulseaudio"}
                                  : QStringList{"dbus", "pipewire", "wireplumber", "pipewire-pulse"};
    for (const QString &name : sound)
        logs += QStringLiteral("\n%1: %2").arg(name, LogTail(LogPath(name.toLatin1().constData()), 1500));
    return logs;
}

QStringList TDesktopSession::DesktopTools()
{
    return {"Xvfb", "openbox", "xdotool", "xprop", "xwd"};
}

QStringList TDesktopSession::AudioTools(SoundServer server)
{
    return server == SoundServer::PulseAudio
               ? QStringList{"pulseaudio", "pactl", "parec"}
               : QStringList{"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl", "parec"};
}

QString TDesktopSession::Missing(const QStringList &tools)
{
    for (const QString &tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool;
    }
    return QString();
}

bool TDesktopSession::Start(QString *error)
{
    if (const QString tool = Missing(DesktopTools()); !tool.isEmpty()) {
        *error = QStringLiteral("%1 is missing: run scripts/install-deps.sh").arg(tool);
        return false;
    }
    if (!folder.isValid() || !runtime.isValid() || !config.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The X server picks a free display number itself (-displayfd) and writes it to its
    // standard output once it accepts connections, so tests that bring up desktops at the
    // same time, and the machine's own displays, never race for a number. A server that
    // dies while it starts (it happens on a loaded machine) is started again.
    for (int attempt = 0; attempt < 3 && display.isEmpty(); ++attempt) {
        End(xserver);
        StartXServer();
        if (!xserver.waitForStarted())
            continue;
        QByteArray written;
        const QDeadlineTimer deadline(ServerStartMs);
        while (!written.contains('\n') && xserver.state() == QProcess::Running && !deadline.hasExpired()) {
            xserver.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
            written += xserver.readAllStandardOutput();
        }
        bool isNumber = false;
        const int number = written.left(written.indexOf('\n')).trimmed().toInt(&isNumber);
        if (!isNumber || xserver.state() != QProcess::Running)
            continue;
        display = QStringLiteral(":%1").arg(number);
        const bool answers = WaitUntil(
            [&] {
                return xserver.state() == QProcess::NotRunning
                       || Tool(QStringLiteral("xprop"), {"-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"});
            },
            ServerStartMs);
        if (!answers || xserver.state() == QProcess::NotRunning)
            display.clear();
    }
    if (display.isEmpty()) {
        *error = QStringLiteral("Xvfb did not come up\n") + Logs();
        return false;
    }
    if (!monitors.isEmpty() && !SetUpMonitors(error))
        return false;
    return StartWindowManager(error);
}

void TDesktopSession::StartXServer()
{
    // Standard output carries the display number (-displayfd 1); the server's messages go
    // to standard error, into the log.
    DiesWithParent(xserver);
    xserver.setStandardErrorFile(LogPath("xvfb"), QIODevice::Append);
    if (monitors.isEmpty()) {
        xserver.start(QStringLiteral("Xvfb"),
                      {"-displayfd", "1", "-screen", "0",
                       QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height()), "-nolisten",
                       "tcp"});
        return;
    }
    // The dummy driver's one output, with a framebuffer that holds every monitor.
    QRect all;
    for (const QRect &monitor : monitors)
        all |= monitor;
    QFile config(folder.filePath(QStringLiteral("xorg.conf")));
    if (config.open(QIODevice::WriteOnly)) {
        config.write(QStringLiteral("Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                                    "  VideoRam 256000\nEndSection\n"
                                    "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n"
                                    "  VertRefresh 5.0-200.0\nEndSection\n"
                                    "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                                    "  Monitor \"monitor\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
                                    "    Depth 24\n    Virtual %1 %2\n  EndSubSection\nEndSection\n")
                         .arg(all.width())
                         .arg(all.height())
                         .toLatin1());
        config.close();
    }
    xserver.start(QStringLiteral("Xorg"), {"-displayfd", "1", "-config", config.fileName(), "-noreset", "-nolisten",
                                           "tcp", "-logfile", LogPath("xorg"), "-novtswitch", "-sharevts"});
}

// The framebuffer takes in every monitor; the first monitor is the dummy output's, the
// others have none, as RandR lets monitors be declared.
bool TDesktopSession::SetUpMonitors(QString *error)
{
    QRect all;
    for (const QRect &monitor : monitors)
        all |= monitor;
    bool done = Tool(QStringLiteral("xrandr"), {"--fb", QStringLiteral("%1x%2").arg(all.width()).arg(all.height())});
    for (qsizetype i = 0; i < monitors.size() && done; ++i) {
        const QRect &m = monitors[i];
        // The millimetres give 96 dots per inch.
        done = Tool(QStringLiteral("xrandr"), {"--setmonitor", QStringLiteral("MONITOR-%1").arg(i + 1),
                                               QStringLiteral("%1/%2x%3/%4+%5+%6")
                                                   .arg(m.width())
                                                   .arg(m.width() * 254 / 960)
                                                   .arg(m.height())
                                                   .arg(m.height() * 254 / 960)
                                                   .arg(m.x())
                                                   .arg(m.y()),
                                               i == 0 ? QStringLiteral("DUMMY0") : QStringLiteral("none")});
    }
    if (!done)
        *error = QStringLiteral("xrandr could not set the monitors up\n") + Logs();
    return done;
}

bool TDesktopSession::StartWindowManager(QString *error)
{
    const auto managed = [&] {
        QString check;
        Tool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, &check);
        return check.contains(QLatin1String("window id"));
    };
    // A window manager that dies while it starts (it happens on a loaded machine) is
    // started again, three times in all, before giving up; its log says what went wrong.
    for (int attempt = 0; attempt < 3; ++attempt) {
        End(windowManager);
        DiesWithParent(windowManager);
        windowManager.setProcessEnvironment(Environment());
        windowManager.setStandardOutputFile(LogPath("openbox"), QIODevice::Append);
        windowManager.setStandardErrorFile(LogPath("openbox"), QIODevice::Append);
        windowManager.start(QStringLiteral("openbox"), QStringList());
        if (!windowManager.waitForStarted())
            continue;
        if (WaitUntil([&] { return managed() || windowManager.state() == QProcess::NotRunning; }, ServerStartMs)
            && managed())
            return true;
        QThread::msleep(500);
    }
    QString root;
    Tool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, &root);
    *error = QStringLiteral("openbox did not take over display %1 (xprop: %2)\n").arg(display, root.trimmed()) + Logs();
    return false;
}

bool TDesktopSession::StartAudio(QString *error, SoundServer server)
{
    // A server that fails while it starts (it happens on a loaded machine) is started
    // again once, from nothing, before giving up; its logs say what went wrong.
    if (StartAudioOnce(error, server))
        return true;
    qWarning("the sound server failed to start; trying again:\n%s", qPrintable(*error));
    StopAudio();
    return StartAudioOnce(error, server);
}

bool TDesktopSession::StartAudioOnce(QString *error, SoundServer server)
{
    if (const QString tool = Missing(AudioTools(server)); !tool.isEmpty()) {
        *error = QStringLiteral("%1 is missing: run scripts/install-deps.sh").arg(tool);
        return false;
    }
    soundServer = server;
    QProcessEnvironment env = Environment();
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.insert(QStringLiteral("HOME"), folder.path());
    if (server == SoundServer::PulseAudio) {
        pulseSocket = runtime.filePath(QStringLiteral("pulse-native"));
        // No default script, no modules but the socket and the null sink, never idle out.
        StartLogged(audioServer, QStringLiteral("pulseaudio"),
                    QStringList{"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                                "--log-target=stderr",
                                "--load=module-native-protocol-unix auth-anonymous=1 socket=" + pulseSocket,
                                QStringLiteral("--load=module-null-sink sink_name=%1 rate=44100 channels=2")
                                    .arg(QLatin1String(SinkName))}
                        + (moduleLoading ? QStringList() : QStringList{"--disallow-module-loading"}),
                    env, LogPath("pulseaudio"));
    } else {
        // PipeWire as a desktop runs it: the graph, its session manager and the PulseAudio
        // front, which listens in the runtime folder. The null sink is made through that front.
        // WirePlumber needs a session bus: it gets a private one, which the program does
        // not see.
        pulseSocket = runtime.filePath(QStringLiteral("pulse/native"));
        const QString bus = folder.filePath(QStringLiteral("bus"));
        QFile::remove(bus);  // left by the server that ran before a restart
        StartLogged(audioBus, QStringLiteral("dbus-daemon"),
                    {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus}, env, LogPath("dbus"));
        if (!WaitUntil([&] { return QFileInfo::exists(bus) || audioBus.state() == QProcess::NotRunning; },
                       ServerStartMs)) {
            *error = QStringLiteral("dbus-daemon did not come up\n") + Logs();
            return false;
        }
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + bus);
        // The session manager gives up at once when the graph is not listening yet.
        const QString graph = runtime.filePath(QStringLiteral("pipewire-0"));
        QFile::remove(graph);  // left by the server that ran before a restart
        StartLogged(audioServer, QStringLiteral("pipewire"), {}, env, LogPath("pipewire"));
        if (!WaitUntil([&] { return QFileInfo::exists(graph) || audioServer.state() == QProcess::NotRunning; },
                       ServerStartMs)) {
            *error = QStringLiteral("pipewire did not come up\n") + Logs();
            return false;
        }
        StartLogged(audioSession, QStringLiteral("wireplumber"), {}, env, LogPath("wireplumber"));
        StartLogged(audioFront, QStringLiteral("pipewire-pulse"), {}, env, LogPath("pipewire-pulse"));
    }
    if (audioServer.state() == QProcess::NotRunning) {
        *error = QStringLiteral("the sound server did not start\n") + Logs();
        return false;
    }
    const auto serverDown = [&] {
        return audioServer.state() == QProcess::NotRunning
               || (server == SoundServer::PipeWire
                   && (audioFront.state() == QProcess::NotRunning || audioSession.state() == QProcess::NotRunning));
    };
    const bool answering =
        WaitUntil([&] { return serverDown() || Tool(QStringLiteral("pactl"), {"info"}); }, ServerStartMs);
    if (answering && !serverDown() && server == SoundServer::PipeWire)
        Tool(QStringLiteral("pactl"),
             {"load-module", "module-null-sink", QStringLiteral("sink_name=%1").arg(QLatin1String(SinkName))});
    const bool ready = answering
                       && WaitUntil(
                           [&] {
                               if (serverDown())
                                   return true;
                               QString sinks;
                               return Tool(QStringLiteral("pactl"), {"list", "short", "sinks"}, &sinks)
                                      && sinks.contains(QLatin1String(SinkName));
                           },
                           ServerStartMs);
    if (!ready || serverDown()) {
        *error = QStringLiteral("the sound server did not come up\n") + Logs();
        return false;
    }
    if (server == SoundServer::PipeWire)
        Tool(QStringLiteral("pactl"), {"set-default-sink", QLatin1String(SinkName)});
    return true;
}

void TDesktopSession::StopAudio()
{
    recording.reset();
    End(audioFront);
    End(audioSession);
    End(audioServer);
    End(audioBus);
}

void TDesktopSession::StartLogged(QProcess &process, const QString &program, const QStringList &args,
                                  const QProcessEnvironment &env, const QString &logPath)
{
    DiesWithParent(process);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(logPath, QIODevice::Append);
    process.setStandardErrorFile(logPath, QIODevice::Append);
    process.start(program, args);
    process.waitForStarted();
}

QString TDesktopSession::LogTail(const QString &path, int chars)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    return QString::fromLocal8Bit(file.readAll().right(chars));
}

QProcessEnvironment TDesktopSession::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // There is no session bus here: without one, Qt's accessibility bridge and the sound
    // server can block waiting for a bus that never answers.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!pulseSocket.isEmpty()) {
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + pulseSocket);
        env.insert(QStringLiteral("PULSE_SINK"), QString::fromLatin1(SinkName));
    } else {
        env.remove(QStringLiteral("PULSE_SERVER"));
    }
    return env;
}

void TDesktopSession::Launch(QProcess &process, const QString &program, const QProcessEnvironment &extra) const
{
    DiesWithParent(process);
    QProcessEnvironment env = Environment();
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, QStringList());
}

QString TDesktopSession::WaitForWindow(const QString &titlePattern, int timeoutMs) const
{
    QString window;
    WaitUntil(
        [&] {
            window = Windows(titlePattern).value(0);
            return !window.isEmpty();
        },
        timeoutMs);
    return window;
}

bool TDesktopSession::Tool(const QString &program, const QStringList &args, QString *output) const
{
    QProcess tool;
    DiesWithParent(tool);
    tool.setProcessEnvironment(Environment());
    tool.start(program, args);
    if (!tool.waitForFinished(ToolMs)) {
        End(tool);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QStringList TDesktopSession::Windows(const QString &titlePattern) const
{
    QString found;
    Tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", titlePattern}, &found);
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qint64 TDesktopSession::WindowPid(const QString &window) const
{
    QString pid;
    Tool(QStringLiteral("xdotool"), {"getwindowpid", window}, &pid);
    return pid.trimmed().toLongLong();
}

bool TDesktopSession::PressKeys(const QString &window, const QString &keys) const
{
    QStringList args{"windowactivate", "--sync", window, "key", "--clearmodifiers", "--delay", "150"};
    args += keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return Tool(QStringLiteral("xdotool"), args);
}

bool TDesktopSession::Click(const QString &window, int x, int y, int button) const
{
    return Tool(QStringLiteral("xdotool"), {"windowactivate", "--sync", window, "mousemove", "--window", window,
                                            QString::number(x), QString::number(y), "click", QString::number(button)});
}

QImage TDesktopSession::Grab(const QString &window) const
{
    QProcess xwd;
    DiesWithParent(xwd);
    xwd.setProcessEnvironment(Environment());
    xwd.start(QStringLiteral("xwd"), {"-silent", "-id", window});
    if (!xwd.waitForFinished(ToolMs) || xwd.exitCode() != 0)
        return QImage();
    const QByteArray bytes = xwd.readAllStandardOutput();

    // The X window dump: a header of big-endian 32-bit fields, the window's name, the
    // colour map, then the pixels in ZPixmap form. A 24-bit TrueColor screen only.
    if (bytes.size() < 100)
        return QImage();
    const quint32 headerSize = Card32(bytes, 0);
    const quint32 format = Card32(bytes, 8);
    const quint32 width = Card32(bytes, 16);
    const quint32 height = Card32(bytes, 20);
    const quint32 byteOrder = Card32(bytes, 28);
    const quint32 bitsPerPixel = Card32(bytes, 44);
    const quint32 bytesPerLine = Card32(bytes, 48);
    const quint32 colours = Card32(bytes, 76);
    const qsizetype data = qsizetype(headerSize) + qsizetype(colours) * 12;
    // A window overlapped by another one is dumped through xwd's multi-visual path, which
    // says 24 bits a pixel for the same 32-bit units: the line length tells which it is.
    const quint32 pixelBytes = bitsPerPixel == 32 || (bitsPerPixel == 24 && bytesPerLine >= 4 * width) ? 4
                               : bitsPerPixel == 24                                                    ? 3
                                                                                                       : 0;
    if (format != 2 || pixelBytes == 0 || width == 0 || height == 0 || width > 8192 || height > 8192
        || bytesPerLine < pixelBytes * width || bytes.size() < data + qsizetype(bytesPerLine) * height)
        return QImage();

    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const char *line = bytes.constData() + data + qsizetype(bytesPerLine) * y;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const auto *at = reinterpret_cast<const uchar *>(line + pixelBytes * x);
            quint32 pixel = 0;
            if (pixelBytes == 4)
                pixel = byteOrder == 0 ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
            else
                pixel = byteOrder == 0 ? at[0] | at[1] << 8 | at[2] << 16 : at[0] << 16 | at[1] << 8 | at[2];
            out[x] = 0xff000000u | (pixel & 0xffffffu);
        }
    }
    return image;
}

bool TDesktopSession::StartRecording(QString *error, int latencyMs)
{
    if (pulseSocket.isEmpty()) {
        *error = QStringLiteral("no sound server");
        return false;
    }
    // A sound server that has just come up may still be setting up its graph (PipeWire's
    // session manager links the monitor a moment later): a recorder that gives up is
    // started again.
    for (int attempt = 1;; ++attempt) {
        if (TryStartRecording(error, latencyMs))
            return true;
        if (attempt == 3)
            return false;
        QThread::msleep(1000);
    }
}

bool TDesktopSession::TryStartRecording(QString *error, int latencyMs)
{
    recording = std::make_unique<TSinkRecorder>(Environment(), QLatin1String(SinkName), latencyMs);
    if (recording->Start(error))
        return true;
    recording.reset();
    return false;
}

std::vector<qint16> TDesktopSession::StopRecording()
{
    if (!recording)
        return {};
    const std::vector<qint16> samples = recording->Stop();
    recording.reset();
    return samples;
}

std::vector<qint16> TDesktopSession::RecordingSoFar() const
{
    return recording ? recording->SoFar() : std::vector<qint16>();
}
