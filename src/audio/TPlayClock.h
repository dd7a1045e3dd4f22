#pragma once

#include <QtGlobal>

#include <algorithm>

// When the sound written to an output has played, by the clock: each write plays for its
// samples' duration, from where the sound before it ends, or from the moment it is written
// when the output had run dry. The silent output keeps all its time with it; the libpulse
// output keeps IsPlaying with it, and its silent stand-in while no sound server answers.
// Both take silent writes at the pace of Take, the one place that paces them.
//
// Times are nanoseconds of a monotonic clock that the owner reads and passes in; this
// class reads no clock itself. It holds no lock: the output that owns it calls it under
// its own. No call blocks.
class TPlayClock
{
public:
    // The format of the samples counted from now on: rate > 0, channels >= 1. What was
    // counted before keeps its end.
    void SetFormat(int sampleRate, int channels);
    // Counts count samples (whole frames) written at nowNs into the end of the sound, and
    // returns the moment they begin to play. Silence written only to place what follows
    // (`silence`) is not sound: IsPlaying does not count it.
    qint64 Add(qint64 count, qint64 nowNs, bool silence = false);
    // Sound that plays nowhere, taken at the pace it would play: of count samples (whole
    // frames) written at nowNs into a buffer that holds bufferNs of sound, takes what has
    // room there, in whole frames: none while the buffer is full, at least one frame
    // otherwise. Counts them as Add does and returns how many it took; startNs, when
    // given, receives the moment they begin to play.
    qint64 Take(qint64 count, qint64 nowNs, qint64 bufferNs, qint64 *startNs = nullptr);
    // The next sound written begins at atNs, after a silence, unless the sound before it
    // ends later.
    void PlaceNext(qint64 atNs) { endNs = std::max(endNs, atNs); }
    // Forgets the sound that has not played yet: nothing is playing any more.
    void Clear() { endNs = soundEndNs = 0; }

    // The moment the last sample written has played; 0 when nothing was written since Clear.
    qint64 EndNs() const { return endNs; }
    // True at nowNs while written sound has yet to play, or has ended less than lingerNs
    // before (the device's own latency, for an output that plays through one). Silence
    // that places a sound counts only once that sound is written.
    bool IsPlaying(qint64 nowNs, qint64 lingerNs = 0) const { return soundEndNs != 0 && nowNs < soundEndNs + lingerNs; }
    // How long the written sound still plays at nowNs.
    qint64 QueuedNs(qint64 nowNs) const { return endNs > nowNs ? endNs - nowNs : 0; }
    // How long count samples play.
    qint64 DurationNs(qint64 count) const;

private:
    int sampleRate = 1;
    int channels = 1;
    qint64 endNs = 0;
    qint64 soundEndNs = 0;  // the end of the latest sound, silence that places it aside
};
