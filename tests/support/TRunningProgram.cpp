/*
 * Runs one copy of the program at a time and keeps what later calls need to reach it: the window
 * and the height of its menu bar. Start sets both, and Click and SettledGrab rely on them.
 */
#include "TRunningProgram.h"

#include <QThread>

#include "TDesktopSession.h"
#include "TWindowLayout.h"

TRunningProgram::TRunningProgram(TDesktopSession &desktop, const QString &builtProgram, const QString &languageFolder)
    : desktop(desktop)
    , copy(builtProgram, languageFolder)
{}

TRunningProgram::~TRunningProgram()
{
    End();
}

bool TRunningProgram::Start(const QProcessEnvironment &environment, QString *error)
{
    End();
    window.clear();
    menuBar = 0;
    desktop.Launch(process, copy.program, environment);
    window = desktop.WaitForWindow(TWindowLayout::TitlePattern(), AppearMs);
    if (window.isEmpty()) {
        *error = QStringLiteral("the window did not appear:\n") + Output();
        return false;
    }
    const QImage shown = SettledGrab();
    // A shown window 606 pixels high gives 606 - 582 = 24. A null image has height 0, so the
    // result is negative and Click refuses too.
    menuBar = shown.height() - TWindowLayout::ClientHeight;
    if (shown.isNull() || menuBar <= 0) {
        *error = QStringLiteral("the window could not be read (%1 pixels high)").arg(shown.height());
        return false;
    }
    return true;
}

QImage TRunningProgram::SettledGrab() const
{
    QImage last = desktop.Grab(window);
    QImage now;
    TDesktopSession::WaitUntil(
        [&] {
            QThread::msleep(300);
            now = desktop.Grab(window);
            // Failed grabs are null and never count as settled, even two in a row.
            const bool same = !now.isNull() && now == last;
            last = now;
            return same;
        },
        10000);
    return now;
}

bool TRunningProgram::Click(QPoint at, int button) const
{
    return menuBar > 0 && desktop.Click(window, at.x(), menuBar + at.y(), button);
}

void TRunningProgram::End()
{
    TDesktopSession::End(process);
}

QString TRunningProgram::Output()
{
    // readAll empties the buffer, so a later call returns only newer output.
    return QString::fromLocal8Bit(process.readAll().right(4000));
}
