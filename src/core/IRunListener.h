#pragma once

#include <QtGlobal>

#include <optional>

// Told by the playback engine how a run goes, for what follows a run beside the window
// (the run record, the room display). Called on the window's thread, inside the engine's
// own call; a listener must return at once and must not call back into the engine.
class IRunListener
{
public:
    virtual ~IRunListener() = default;

    // A run began with the clock at `fromMs` milliseconds: 0 for Start, whole seconds for
    // Start from, the time passed to the millisecond for a run continued. A run begun
    // afresh has its zero at the start cue's first sound, a moment after: its `fromMs`
    // is then up to TPlaybackEngine::CueLeadMs less (below 0 for Start).
    virtual void RunStarted(qint64 fromMs) = 0;
    // A tick reached `elapsedSec`, and the events due on it (the engine's DueOnLatestTick)
    // are about to be handed to the speech engine: `saidSec` is the time of the latest of
    // them with a text, none when the tick says nothing. Called before any of them is
    // spoken, so that whatever a listener keeps of a run cut off right after this belongs
    // to this second. Does nothing unless overridden.
    virtual void RunReached(qint32 elapsedSec, std::optional<qint32> saidSec)
    {
        Q_UNUSED(elapsedSec);
        Q_UNUSED(saidSec);
    }
    // A tick of the run has been handled: the clock reads `elapsedSec`, the events due
    // have been handed to the speech engine and the labels show the new time.
    virtual void RunTicked(qint32 elapsedSec) = 0;
    // The run was paused (`paused`) or resumed.
    virtual void RunPaused(bool paused) = 0;
    // The list changed while a run goes (time added, an undo, a row switched on or off):
    // the events' times, texts or which are on. Does nothing unless overridden.
    virtual void RunListChanged() {}
    // The run ended: by Stop, at its natural end, or halted (an import, Delete All).
    // Not called when the engine is destroyed during a run (the window closed).
    virtual void RunEnded() = 0;
};
