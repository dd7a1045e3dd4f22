#pragma once

#include <QtGlobal>

// Where sound goes: signed 16-bit PCM at one sample rate, mono for speech, interleaved
// frames when there is more than one channel. The synthesis thread writes into it; any
// thread may discard, or ask whether it is still playing. Every call is thread-safe and
// none of them waits for the sound.
class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;

    // Prepares the output for samples at this rate and channel count. False when it
    // cannot play them.
    virtual bool Open(int sampleRate, int channels = 1) = 0;
    // Queues up to count samples behind the ones already queued and returns how many it
    // took, possibly none, and never part of a frame: the queue is short (a fraction of a
    // second), so the writer waits a little and offers the rest again. Never blocks.
    virtual qint64 Write(const qint16 *samples, qint64 count) = 0;
    // Drops every sample not yet played, at once.
    virtual void Discard() = 0;
    // True while samples that were written have not all been played.
    virtual bool IsPlaying() = 0;
};
