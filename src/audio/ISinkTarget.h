#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

// Which of the sound server's outputs (sinks) an output's stream should play on, for
// TPulseAudioOutput. Thread-safe; Target never blocks.
class ISinkTarget
{
public:
    virtual ~ISinkTarget() = default;
    // The sink's name, empty for the server's default. `generation` changes whenever the
    // answer does, so a caller that keeps the last one sees a change with one compare.
    virtual QByteArray Target(std::uint64_t &generation) const = 0;
    // Calls `changed` whenever the target may have changed, on whichever thread changed
    // it, so that a stream that plays is moved at once rather than at its next write.
    // Returns what Unwatch takes; after Unwatch returns, `changed` is not called again
    // (Unwatch waits for a call that is running).
    virtual int Watch(std::function<void()> changed) = 0;
    virtual void Unwatch(int watch) = 0;
};
