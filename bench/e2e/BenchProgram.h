#pragma once

// The installed program started (in English unless told otherwise) on a private desktop with a sound server,
// for the benchmarks of real runs.

#include <cstdio>
#include <cstdlib>

#include "TDesktopSession.h"
#include "TRunningProgram.h"
#include "TWindowLayout.h"

struct BenchProgram
{
    TDesktopSession desktop;
    // VOXTIDE_BENCH_PROGRAM runs another build of the program (an earlier version, to
    // compare against); its Flite module is taken from beside it.
    TRunningProgram program{desktop, qEnvironmentVariable("VOXTIDE_BENCH_PROGRAM", QStringLiteral(VOXTIDE_PROGRAM)),
                            QStringLiteral(VOXTIDE_LANG_DIR)};
    QProcess &process = program.Process();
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
        program.Copy().WriteDefault(defaultFile);
        if (!program.Start(language, &error))
            Fail(error);
        window = program.Window();
    }

    void PressStart()
    {
        if (!program.Click(TWindowLayout::StartButtonCentre))
            Fail(QStringLiteral("could not press Start"));
    }
};
