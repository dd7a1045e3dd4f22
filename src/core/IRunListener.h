#pragma once

#include <QtGlobal>

// Told by the playback engine how a run goes, for what follows a run beside the window
// (the run record, the room display). Called on the window's thread, inside the engine's
// own call; a listener must return at once and must not call back into the engine.
class IRunListener
{
public:
    virtual ~IRunListener() = default;

    // A run began with the clock at `fromSec` (0 for Start).
    virtual void RunStarted(qint32 fromSec) = 0;
    // A tick of the run has been handled: the clock reads `elapsedSec`, the events due
    // have been handed to the speech engine and the labels show the new time.
    virtual void RunTicked(qint32 elapsedSec) = 0;
    // The run was paused (`paused`) or resumed.
    virtual void RunPaused(bool paused) = 0;
    // The run ended: by Stop, at its natural end, or halted (an import, Delete All).
    // Not called when the engine is destroyed during a run (the window closed).
    virtual void RunEnded() = 0;
};
