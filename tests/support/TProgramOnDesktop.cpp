#include "TProgramOnDesktop.h"

#include <QTest>

TProgramOnDesktop::TProgramOnDesktop(const QString &builtProgram, const QString &languageFolder)
    : builtProgram(builtProgram)
    , languageFolder(languageFolder)
{}

TProgramOnDesktop::~TProgramOnDesktop() = default;

QString TProgramOnDesktop::Missing(const TOptions &options, const QStringList &alsoNeeded)
{
    QStringList tools = TDesktopSession::DesktopTools();
    if (!options.monitors.isEmpty())
        tools += TDesktopSession::MonitorTools();
    if (options.sound)
        tools += TDesktopSession::AudioTools(*options.sound);
    return TDesktopSession::Missing(tools + alsoNeeded);
}

bool TProgramOnDesktop::StartDesktop(const TOptions &options, QString *error)
{
    program.reset();
    buses.reset();
    desktop = std::make_unique<TDesktopSession>();
    if (options.screen.isValid())
        desktop->SetScreenSize(options.screen);
    desktop->SetModuleLoading(options.soundModules);
    desktop->SetMonitors(options.monitors);
    if (!desktop->Start(error))
        return false;
    if (options.sound && !desktop->StartAudio(error, *options.sound))
        return false;
    if (options.accessibilityBuses) {
        buses = std::make_unique<TAccessibilityBus>(*desktop);
        if (!buses->Start(error))
            return false;
    }
    return true;
}

bool TProgramOnDesktop::StartProgram(const QByteArray &list, const QProcessEnvironment &language, QString *error)
{
    // Without this reset, the new copy would be made while the old program still ran.
    program.reset();
    program = std::make_unique<TRunningProgram>(*desktop, builtProgram, languageFolder);
    if (!list.isEmpty())
        program->Copy().WriteDefault(list);
    // Where both environments set a variable, the buses' value replaces the language's.
    QProcessEnvironment environment = language;
    if (buses) {
        const QProcessEnvironment onTheBuses = buses->ProgramEnvironment();
        for (const QString &key : onTheBuses.keys())
            environment.insert(key, onTheBuses.value(key));
    }
    return program->Start(environment, error);
}

void TProgramOnDesktop::EndProgram()
{
    if (program) {
        program->End();
        // Printed before the resets, while the program and servers can still be asked for their
        // output.
        if (QTest::currentTestFailed())
            qWarning("program output:\n%s\n%s%s", qPrintable(program->Output()), qPrintable(desktop->Logs()),
                     qPrintable(buses ? buses->Logs() : QString()));
    }
    program.reset();
}

void TProgramOnDesktop::End()
{
    EndProgram();
    buses.reset();
    desktop.reset();
}
