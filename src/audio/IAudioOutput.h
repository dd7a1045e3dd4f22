#pragma once

#include <QtGlobal>

// Where sound goes: signed 16-bit PCM at one sample rate, mono for speech, interleaved
// frames when there is more than one channel.
//
// Threads: one thread writes (the speaking voice's player thread, or the window's thread
// for the cue player), and it alone opens the output; any thread may discard, or ask
// whether it is still playing. Every call is thread-safe, and none blocks: none waits
// for the sound to play, for a device or for a sound server.
class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;

    // The writer's thread. Prepares the output for samples at this rate and channel
    // count. False when it cannot play them. Never blocks: a connection the output needs
    // is begun here, not waited for.
    virtual bool Open(int sampleRate, int channels = 1) = 0;
    // The writer's thread. Queues up to count samples behind the ones already queued and
    // returns how many it took, possibly none, and never part of a frame: the queue is
    // short (a fraction of a second), so the writer waits a little and offers the rest
    // again. Never blocks.
    virtual qint64 Write(const qint16 *samples, qint64 count) = 0;
    // The writer's thread. Makes the next sample written begin to play inNs from now, by
    // writing silence before it: the sound server's own timing says where written sound
    // is. False: not placed yet (the stream is still starting, or the moment is too far
    // ahead to place now); call again a few milliseconds later, with the time left then.
    // True: placed, or the moment has passed (the next sample plays as soon as it can).
    // An output that cannot place sound says true at once. Never blocks.
    virtual bool PlaceNext(qint64 inNs)
    {
        Q_UNUSED(inNs);
        return true;
    }
    // Any thread. Drops every sample not yet played, at once. Never blocks.
    virtual void Discard() = 0;
    // Any thread. True while samples that were written have not all been played. Never blocks.
    virtual bool IsPlaying() = 0;
};
