#pragma once

#include <QtGlobal>

#include <optional>

enum TPlayState
{
    psStopped = 0,
    psPlaying = 1,
    psPaused = 2
};

// What the playback engine needs of the window: it hands over states and seconds, and
// the window chooses the words (captions in the loaded language, "m:ss"). Called on the
// window's thread; nothing may block.
class IPlaybackView
{
public:
    virtual ~IPlaybackView() = default;

    // The play state changed (or was set again): the Start button says what it does next.
    virtual void ShowPlayState(TPlayState state) = 0;
    // The clock reads `elapsedSec`.
    virtual void ShowClock(qint32 elapsedSec) = 0;
    // The next announcement falls due in `seconds`; none left when empty.
    virtual void ShowNextIn(std::optional<qint32> seconds) = 0;
    // Enables or disables the editor panel and the File and Language menus together.
    virtual void SetEditingEnabled(bool enabled) = 0;
    // Refills every grid row from the list (RefreshGrid).
    virtual void RefreshGrid() = 0;
    // Repaints the whole grid, which reads the firing row and the fired flags.
    virtual void RepaintGrid() = 0;
};
