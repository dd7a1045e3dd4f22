#pragma once

// A private Wayland desktop for running the built program natively on Wayland: sway
// with its headless back end and two outputs (HEADLESS-1, 1280 x 1024, and HEADLESS-2,
// 1280 x 720, to its right), a virtual keyboard held for the session so that clients
// have a keyboard from their start, keys typed with wtype, the compositor's own tree
// read with swaymsg, and screenshots taken with grim. sway refuses to run as root: run
// as root, it runs as the unprivileged user nobody, in folders handed to that user.
// Everything lives in temporary folders of its own and is stopped by the destructor.
// Lives on the test's thread; Start and the tools block while they run.

#include <QImage>
#include <QJsonObject>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class TWaylandSession
{
public:
    static constexpr int ToolMs = 10000;

    TWaylandSession();
    ~TWaylandSession();
    TWaylandSession(const TWaylandSession &) = delete;
    TWaylandSession &operator=(const TWaylandSession &) = delete;

    // The programs it needs; the first of them missing, or empty.
    static QString Missing();

    // Starts sway and the held keyboard; false with the reason in *error.
    bool Start(QString *error);

    // What a client of this compositor needs in its environment: added to `base`, with
    // the X display removed and Qt set to its Wayland platform.
    QProcessEnvironment ClientEnvironment(QProcessEnvironment base) const;

    // A toplevel window as the compositor's tree has it.
    struct TWindow
    {
        QString Output;  // "HEADLESS-1"
        QString AppId;
        QString Title;
        QRect Rect;
        bool FullScreen = false;
        bool Focused = false;
        qint64 Pid = 0;
    };
    QList<TWindow> Windows() const;
    // The output's place in the layout; empty when there is no such output.
    QRect OutputRect(const QString &output) const;

    // Types keys with wtype: "alt+i", "F5", "Down", "o" (one key or chord per item).
    bool Type(const QStringList &keys) const;
    // A sway command ("[app_id=voxtide] kill").
    bool Command(const QString &command) const;
    // The output's picture; null on failure.
    QImage Screenshot(const QString &output) const;

    QString Logs() const;

private:
    bool Tool(const QString &program, const QStringList &args, QByteArray *output = nullptr) const;
    QProcessEnvironment ToolEnvironment() const;

    QTemporaryDir folder;         // the configuration and the log, readable by sway's user
    QTemporaryDir runtime;        // sway's XDG_RUNTIME_DIR, holding its sockets
    QTemporaryDir clientRuntime;  // the tools' XDG_RUNTIME_DIR
    QProcess sway;
    QProcess keyboard;  // wtype holding a virtual keyboard
    QString waylandSocket;
    QString swaySocket;
};
