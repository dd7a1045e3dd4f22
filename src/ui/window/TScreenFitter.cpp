#include "TScreenFitter.h"

#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "ui/window/TForm1Layout.h"

TScreenFitter::TScreenFitter(QMainWindow *window, TForm1Layout &layout)
    : QObject(window)
    , window(window)
    , layout(layout)
{
    window->installEventFilter(this);
}

bool TScreenFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window)
        return false;
    if (event->type() == QEvent::Show) {
        if (!shownOnce && window->windowHandle()) {
            shownOnce = true;
            // Again when the window moves to another screen.
            connect(window->windowHandle(), &QWindow::screenChanged, this, &TScreenFitter::Fit);
        }
        Fit();
    } else if (event->type() == QEvent::Move) {
        // The window manager's frame is known only once it has framed the window, which
        // moves it: the window is fitted again with the frame it really has.
        if (shownOnce && window->windowHandle() && window->windowHandle()->frameMargins() != fittedFrame)
            Fit();
    }
    return false;
}

void TScreenFitter::Fit()
{
    const QScreen *where = window->screen();
    if (!where || !window->windowHandle())
        return;
    fittedFrame = window->windowHandle()->frameMargins();
    const QRect available = where->availableGeometry();
    layout.FitToScreen(available, fittedFrame);
    // A window that grew past the screen's edge comes back inside it.
    const QRect frame = window->frameGeometry();
    if (!available.contains(frame)) {
        const int x = std::clamp(frame.left(), available.left(),
                                 std::max(available.left(), available.right() - frame.width() + 1));
        const int y = std::clamp(frame.top(), available.top(),
                                 std::max(available.top(), available.bottom() - frame.height() + 1));
        window->windowHandle()->setFramePosition(QPoint(x, y));
    }
}
