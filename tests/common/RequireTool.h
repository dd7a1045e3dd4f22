#pragma once

// A test that needs an installed program (a synthesiser, an X server, a sound server)
// skips with a message when it is missing, so the rest still runs on a developer's
// machine. Under CI (the CI environment variable set) a missing program fails instead:
// CI installs every dependency first, so a missing one is a fault there.

#include <QString>
#include <QtTest>

// missing: the name of the missing program, or empty when everything is there.
#define VOXTIDE_REQUIRE_TOOL(missing)                                                                                  \
    do {                                                                                                               \
        const QString missingTool = (missing);                                                                         \
        if (!missingTool.isEmpty()) {                                                                                  \
            const QString why = missingTool + QStringLiteral(" is not installed: run scripts/install-deps.sh");        \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                QFAIL(qPrintable(why));                                                                                \
            QSKIP(qPrintable(why));                                                                                    \
        }                                                                                                              \
    } while (false)
