#pragma once

// The installed program started (in English unless told otherwise) on a private desktop with a sound server,
// for the benchmarks of real runs.

#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TDesktopSession.h"
#include "TInstalledCopy.h"
#include "TWindowLayout.h"

struct BenchProgram
{
    static constexpr int AppearMs = 30000;

    TDesktopSession desktop;
    // VOXTIDE_BENCH_PROGRAM runs another build of the program (an earlier version, to
    // compare against); its Flite module is taken from beside it.
    TInstalledCopy copy{qEnvironmentVariable("VOXTIDE_BENCH_PROGRAM", QStringLiteral(VOXTIDE_PROGRAM)),
                        QStringLiteral(VOXTIDE_LANG_DIR)};
    QProcess process;
    QString window;

    [[noreturn]] static void Fail(const QString &why)
    {
        std::fprintf(stderr, "failed: %s\n", qPrintable(why));
        std::exit(1);
    }

    void Start(const QByteArray &defaultFile, const QProcessEnvironment &language = TWindowLayout::English())
    {
        QString error;
        if (!desktop.Start(&error) || !desktop.StartAudio(&error))
            Fail(error);
        copy.WriteDefault(defaultFile);
        desktop.Launch(process, copy.program, language);
        window = desktop.WaitForWindow(TWindowLayout::TitlePattern(), AppearMs);
        if (window.isEmpty())
            Fail(QStringLiteral("no window"));
    }

    void PressStart()
    {
        const int menuBar = desktop.Grab(window).height() - TWindowLayout::ClientHeight;
        const QPoint start = TWindowLayout::StartButtonCentre;
        if (menuBar <= 0 || !desktop.Click(window, start.x(), menuBar + start.y()))
            Fail(QStringLiteral("could not press Start"));
    }

    ~BenchProgram() { TDesktopSession::End(process); }
};
