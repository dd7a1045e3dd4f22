#pragma once

#include <functional>

// The one-second playback clock. Start begins a new sequence of ticks, the first one
// full interval after the call; Stop ends it. The tick handler runs on the caller's thread.
class IPlaybackClock
{
public:
    virtual ~IPlaybackClock() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetTickHandler(std::function<void()> handler) = 0;
    // While active: the next tick comes `msToNextTick` from now and the sequence goes on
    // a whole interval apart from it, so that the ticks keep to the run's own seconds
    // (a run continued mid-second, a stall, a sleep). A clock that cannot does nothing.
    virtual void Align(int msToNextTick) { (void)msToNextTick; }
};
