#pragma once

// The built program on a private desktop, as the live tests set it up: a desktop
// (TDesktopSession) with, as the test asks, a sound server and the accessibility buses
// (TAccessibilityBus), and on it a fresh copy of the program (TRunningProgram) holding the
// test's list as its default file. StartDesktop and StartProgram bring them up and say why
// when they cannot. A test's cleanup() calls EndProgram, or End: the program is ended and,
// when the test failed, what it printed and the servers' last lines are printed with
// qWarning; End then stops the buses, the sound server and the display, so the next test
// starts from nothing. The destructor stops whatever still runs. Lives on the test's
// thread; StartDesktop, StartProgram, EndProgram and End block while processes start or end.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "TAccessibilityBus.h"
#include "TDesktopSession.h"
#include "TRunningProgram.h"

class TProgramOnDesktop
{
public:
    // What the desktop brings up besides its display and window manager.
    struct TOptions
    {
        // The sound server whose null sink the program plays to, or none.
        std::optional<TDesktopSession::SoundServer> sound = TDesktopSession::SoundServer::PulseAudio;
        // The session and accessibility buses, and the program started on them.
        bool accessibilityBuses = false;
        // The sound server's outputs may be loaded and unloaded (SetModuleLoading).
        bool soundModules = false;
        // Screens side by side (TDesktopSession::SetMonitors); empty for one screen.
        QList<QRect> monitors{};
        // The screen's size; empty for the desktop's own.
        QSize screen{};
    };

    // builtProgram, languageFolder: as for TRunningProgram.
    TProgramOnDesktop(const QString &builtProgram, const QString &languageFolder);
    ~TProgramOnDesktop();
    TProgramOnDesktop(const TProgramOnDesktop &) = delete;
    TProgramOnDesktop &operator=(const TProgramOnDesktop &) = delete;

    // The first program that StartDesktop with these options, or the test itself
    // (alsoNeeded), needs and is not installed; empty when all are. For VOXTIDE_REQUIRE_TOOL.
    static QString Missing(const TOptions &options, const QStringList &alsoNeeded = {});

    // Starts a fresh desktop with what the options ask for; an earlier desktop and its
    // program are stopped first. False with the reason in *error.
    bool StartDesktop(const TOptions &options, QString *error);
    // Starts a fresh copy of the program on the desktop, with list as its default file
    // (none when empty), in the language's environment and, when the buses run, on them;
    // returns once its main window is shown and settled. False with the reason in *error.
    // A later start of the same copy is Program().Start.
    bool StartProgram(const QByteArray &list, const QProcessEnvironment &language, QString *error);
    // Ends the program and drops its copy; when the current test failed, first prints what
    // the program printed and the servers' last lines. The desktop stays up.
    void EndProgram();
    // EndProgram, then stops the buses, the sound server and the display.
    void End();

    // Valid from StartDesktop (Buses: with accessibilityBuses) and StartProgram on, until End.
    TDesktopSession &Desktop() { return *desktop; }
    TAccessibilityBus &Buses() { return *buses; }
    TRunningProgram &Program() { return *program; }

private:
    const QString builtProgram;
    const QString languageFolder;
    // Declared in the order they start, so that they are destroyed in the reverse order.
    std::unique_ptr<TDesktopSession> desktop;
    std::unique_ptr<TAccessibilityBus> buses;
    std::unique_ptr<TRunningProgram> program;
};
