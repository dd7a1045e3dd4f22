#pragma once

// A private desktop for running the built program as a user starts it: an Xvfb display
// with the openbox window manager and, on request, a PulseAudio server whose only output
// is a null sink that can be recorded from its monitor. The X server picks a free display
// number itself, and the sound server listens in the desktop's own runtime folder, so
// any number of desktops run side by side. Everything lives in a temporary folder of its
// own and is stopped by the destructor, so no real user's display, sound server or lock
// is touched.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "TSinkRecorder.h"

class TDesktopSession
{
public:
    static constexpr int ToolMs = 10000;      // an X tool that takes longer has hung
    static constexpr int RecordRate = 16000;  // recordings are mono, signed 16 bit, this rate

    TDesktopSession();
    ~TDesktopSession();
    TDesktopSession(const TDesktopSession &) = delete;
    TDesktopSession &operator=(const TDesktopSession &) = delete;

    // Starts the display and the window manager; on failure says why in *error.
    bool Start(QString *error);
    // The screen's size in pixels, set before Start; 1280 x 1024 unless told otherwise.
    void SetScreenSize(QSize size) { screenSize = size; }
    // Screens side by side, as a desk with a projector has them (set before Start). The
    // display is then an X.Org server with the dummy driver, whose RandR monitors are
    // these, instead of Xvfb, which has a single screen; it needs root, as CI runs.
    void SetMonitors(const QList<QRect> &rects) { monitors = rects; }
    static QStringList MonitorTools() { return {"Xorg", "xrandr"}; }
    // Lets `pactl load-module` and `unload-module` change the PulseAudio server's outputs
    // (set before StartAudio; PipeWire's front always lets them).
    void SetModuleLoading(bool allowed) { moduleLoading = allowed; }
    enum class SoundServer
    {
        PulseAudio,
        PipeWire
    };
    // Starts the sound server with the null sink as its default output: PulseAudio, or
    // PipeWire with its PulseAudio front as Debian's desktops run it.
    bool StartAudio(QString *error, SoundServer server = SoundServer::PulseAudio);
    // Ends the sound server (and a recording), as when it crashes or is restarted;
    // StartAudio brings it back on the same socket.
    void StopAudio();

    // The environment for a program on this desktop: its display, a private runtime
    // folder (and so a private single-instance lock), no session bus, and the sound
    // server once started.
    QProcessEnvironment Environment() const;
    QString RuntimeDir() const { return runtime.path(); }

    // Starts a program on this desktop, with extra environment variables; it dies with
    // the caller, and its output is kept merged.
    void Launch(QProcess &process, const QString &program, const QProcessEnvironment &extra = {}) const;
    // Waits for a shown window whose title matches; its id, or empty after timeoutMs.
    QString WaitForWindow(const QString &titlePattern, int timeoutMs) const;

    // Runs a tool on this desktop; false when it failed or hung.
    bool Tool(const QString &program, const QStringList &args, QString *output = nullptr) const;
    // The shown windows whose title matches the pattern (xdotool's extended regular
    // expression, case-insensitive).
    QStringList Windows(const QString &titlePattern) const;
    qint64 WindowPid(const QString &window) const;
    // Focuses a window through the window manager, then types keys into it.
    bool PressKeys(const QString &window, const QString &keys) const;
    // Clicks a mouse button (1 left, 3 right) at a point given in the window's own coordinates.
    bool Click(const QString &window, int x, int y, int button = 1) const;
    // The window's content as the X server holds it; null on failure.
    QImage Grab(const QString &window) const;

    // Records the null sink's monitor from now on, asking the monitor for latencyMs
    // (TSinkRecorder: the default pins the sink's latency low, UnpinnedLatencyMs leaves it
    // to the players).
    bool StartRecording(QString *error, int latencyMs = TSinkRecorder::PinnedLatencyMs);
    // Ends the recording and returns its samples.
    std::vector<qint16> StopRecording();
    // The samples recorded so far, the recording going on; empty when none goes.
    std::vector<qint16> RecordingSoFar() const;

    // The last lines the servers printed, for failure messages.
    QString Logs() const;

    // The programs Start and StartAudio need; Missing names the first of them that is not
    // installed, or is empty.
    static QStringList DesktopTools();
    static QStringList AudioTools(SoundServer server);
    static QString Missing(const QStringList &tools);

    // Helpers for the programs a test starts itself.
    static void DiesWithParent(QProcess &process);
    static void End(QProcess &process);
    static bool WaitUntil(const std::function<bool()> &condition, int timeoutMs);
    // Starts a server that dies with the test, its output appended to logPath.
    static void StartLogged(QProcess &process, const QString &program, const QStringList &args,
                            const QProcessEnvironment &env, const QString &logPath);
    // The last chars of a log, or "(no log)".
    static QString LogTail(const QString &path, int chars);

private:
    bool StartWindowManager(QString *error);
    // The X server, on a display number it picks: Xvfb, or X.Org with the dummy driver.
    void StartXServer();
    bool SetUpMonitors(QString *error);
    bool StartAudioOnce(QString *error, SoundServer server);
    bool TryStartRecording(QString *error, int latencyMs);
    QString LogPath(const char *name) const;

    QTemporaryDir folder;   // logs, recordings, the sound server's home
    QTemporaryDir runtime;  // XDG_RUNTIME_DIR
    QTemporaryDir config;   // XDG_CONFIG_HOME: the tools' stock configurations only
    QProcess xserver;
    QProcess windowManager;

    SoundServer soundServer = SoundServer::PulseAudio;
    QProcess audioServer;                      // pulseaudio, or pipewire
    QProcess audioSession;                     // wireplumber
    QProcess audioFront;                       // pipewire-pulse
    QProcess audioBus;                         // the session bus that wireplumber needs
    std::unique_ptr<TSinkRecorder> recording;  // the null sink's, from StartRecording on
    QString display;
    QSize screenSize{1280, 1024};
    bool moduleLoading = false;
    QList<QRect> monitors;
    QString pulseSocket;
};
