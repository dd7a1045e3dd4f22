#include "TWindowFit.h"

#include <algorithm>

TWindowFit TWindowFit::For(QSize designed, QSize room, int scrollBar)
{
    if (designed.width() <= room.width() && designed.height() <= room.height())
        return {designed, false};
    // A scroll bar takes room of its own, which may make the other one needed too.
    bool horizontal = designed.width() > room.width();
    bool vertical = designed.height() > room.height();
    for (int pass = 0; pass < 2; ++pass) {
        horizontal = horizontal || designed.width() + (vertical ? scrollBar : 0) > room.width();
        vertical = vertical || designed.height() + (horizontal ? scrollBar : 0) > room.height();
    }
    const int width = std::min(designed.width() + (vertical ? scrollBar : 0), room.width());
    const int height = std::min(designed.height() + (horizontal ? scrollBar : 0), room.height());
    return {QSize(std::max(width, 1), std::max(height, 1)), true};
}
