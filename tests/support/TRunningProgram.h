#pragma once

// The built program as a user runs it: copied into a folder of its own as an
// installation holds it, started on a private desktop, its main window found and
// settled, clicks aimed at the window's layout below the menu bar. Shared by the
// end-to-end tests and the benchmarks of real runs. Lives on the caller's thread; the
// process is ended with the object.

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "TInstalledCopy.h"

class TDesktopSession;

class TRunningProgram
{
public:
    static constexpr int AppearMs = 30000;  // a window that takes longer never comes

    // builtProgram: the program the build made; languageFolder: where its lang/ files
    // come from (empty for none).
    TRunningProgram(TDesktopSession &desktop, const QString &builtProgram, const QString &languageFolder);
    ~TRunningProgram();
    TRunningProgram(const TRunningProgram &) = delete;
    TRunningProgram &operator=(const TRunningProgram &) = delete;

    // Starts the copy with the environment (a language from TWindowLayout, plus any
    // extras) and waits until its main window is shown and its drawing has settled.
    // A copy that is already running is ended first; the copy's folder and default file
    // stay, so a second Start is the user's next start. False with the reason in *error.
    bool Start(const QProcessEnvironment &environment, QString *error);
    // Clicks a point given in the window's own layout (TWindowLayout), below the menu bar.
    bool Click(QPoint at, int button = 1) const;
    // Kills the process, if it runs.
    void End();

    TInstalledCopy &Copy() { return copy; }
    QProcess &Process() { return process; }
    const QString &Window() const { return window; }
    // The window as shown once its drawing has settled: two grabs in a row alike.
    QImage SettledGrab() const;
    // What the program printed so far (the last few thousand characters).
    QString Output();

private:
    TDesktopSession &desktop;
    TInstalledCopy copy;
    QProcess process;
    QString window;
    int menuBar = 0;
};
