#pragma once

#include <QString>

// The check that the running system is new enough for this build: the Qt run-time
// libraries must be at least the version the program was built against.
// Any thread; nothing blocks.
class TSystemCheck
{
public:
    static bool IsSupported();
    // The same test for a given run-time version, such as "6.4.2".
    static bool IsSupported(const QString &runtimeVersion);
    static QString MinimumVersion();
};
