#pragma once

#include <QSize>

// How the window's designed client area goes onto a screen. When it fits the room the
// screen leaves (its available area less the window frame and the menu bar), nothing
// changes. When it does not (high scaling, a small laptop screen, a projector), the
// client area becomes as large as the room allows and its content scrolls, so every
// control stays reachable at its designed size; fonts never shrink. Plain arithmetic.
// Any thread; nothing blocks.
struct TWindowFit
{
    QSize Client;          // the size the client area takes on the screen
    bool Scrolls = false;  // the designed content scrolls inside it

    // designed: the client area as designed; room: what the screen leaves for it;
    // scrollBar: the width of a scroll bar, added where one is needed.
    static TWindowFit For(QSize designed, QSize room, int scrollBar);
};
