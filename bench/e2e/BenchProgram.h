#pragma once

// The installed program started in English on a private desktop with a sound server,
// for the benchmarks of real runs.

#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TDesktopSession.h"
#include "TInstalledCopy.h"

struct BenchProgram
{
    static constexpr int AppearMs = 30000;
    static constexpr int ClientHeight = 582;       // the window below its menu bar
    static constexpr int StartButtonX = 84;        // the Start button's centre in it
    static constexpr int StartButtonY = 479;

    TDesktopSession desktop;
    TInstalledCopy copy{QStringLiteral(VOXTIDE_PROGRAM), QStringLiteral(VOXTIDE_LANG_DIR)};
    QProcess process;
    QString window;

    [[noreturn]] static void Fail(const QString &why)
    {
        std::fprintf(stderr, "failed: %s\n", qPrintable(why));
        std::exit(1);
    }

    void Start(const QByteArray &defaultFile)
    {
        QString error;
        if (!desktop.Start(&error) || !desktop.StartAudio(&error))
            Fail(error);
        copy.WriteDefault(defaultFile);
        QProcessEnvironment english;
        english.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        english.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        desktop.Launch(process, copy.program, english);
        window = desktop.WaitForWindow(QStringLiteral("^Voxtide ver 1\\.1\\.0$"), AppearMs);
        if (window.isEmpty())
            Fail(QStringLiteral("no window"));
    }

    void PressStart()
    {
        const int menuBar = desktop.Grab(window).height() - ClientHeight;
        if (menuBar <= 0 || !desktop.Click(window, StartButtonX, menuBar + StartButtonY))
            Fail(QStringLiteral("could not press Start"));
    }

    ~BenchProgram() { TDesktopSession::End(process); }
};
