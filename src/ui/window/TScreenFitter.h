#pragma once

#include <QMargins>
#include <QObject>

class QMainWindow;
class TForm1Layout;

// Keeps the main window on its screen: when it is first shown, when the window manager's
// frame becomes known (which moves the window) and when it moves to another screen, the
// window is fitted to that screen's available area (TForm1Layout::FitToScreen) and, when
// it grew past the screen's edge, brought back inside it. It watches the window's events;
// the window and its layout must outlive it (it is a child of the window). GUI thread
// only; nothing blocks.
class TScreenFitter : public QObject
{
    Q_OBJECT

public:
    TScreenFitter(QMainWindow *window, TForm1Layout &layout);

    // Fits the window to the screen it is on now.
    void Fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMainWindow *window;
    TForm1Layout &layout;
    bool shownOnce = false;
    QMargins fittedFrame;  // the window frame the window was last fitted with
};
