#pragma once

#include <QByteArray>

#include <cstdint>

// Which of the sound server's outputs (sinks) an output's stream should play on, for
// TPulseAudioOutput. Thread-safe; never blocks.
class ISinkTarget
{
public:
    virtual ~ISinkTarget() = default;
    // The sink's name, empty for the server's default. `generation` changes whenever the
    // answer does, so a caller that keeps the last one sees a change with one compare.
    virtual QByteArray Target(std::uint64_t &generation) const = 0;
};
