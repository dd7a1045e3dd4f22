#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QVector>

#include <mutex>

#include "audio/IAudioOutput.h"
#include "audio/TPlayClock.h"

// An audio output without a device: it "plays" the samples by the clock, in real time,
// and makes no sound. Where no sound card exists (continuous integration, servers)
// speech then takes as long as it would through a speaker, so IsSpeaking and the end
// of a run behave the same.
//
// In recording mode it also keeps every sample it played together with the moment it
// played it, so tests can examine the rendered speech. Samples dropped by Discard
// before their time never count as played.
//
// Threads: every call is thread-safe (one mutex, held only for bookkeeping) and none
// blocks; the recording is read on any thread.
class TSilentAudioOutput final : public IAudioOutput
{
public:
    // A run of samples played back to back, the first at StartNs on this output's clock.
    struct TPlayedChunk
    {
        qint64 StartNs = 0;
        QVector<qint16> Samples;
    };

    explicit TSilentAudioOutput(bool record = false, int bufferMs = 150);

    bool Open(int sampleRate, int channels = 1) override;
    qint64 Write(const qint16 *samples, qint64 count) override;
    void Discard() override;
    bool IsPlaying() override;

    int SampleRate() const;
    // Nanoseconds since this output was created: the clock of the recording.
    qint64 NowNs() const;
    // What has been played up to now, oldest first (recording mode only, else empty).
    QList<TPlayedChunk> Played() const;
    // Forgets every sample recorded so far, including those still waiting to be played.
    void ClearRecording();

private:
    const bool record;
    const int bufferMs;
    QElapsedTimer clock;
    mutable std::mutex mutex;
    int sampleRate = 0;
    int channels = 1;
    qint64 capacity = 0;            // samples that may wait to be played
    TPlayClock playClock;           // when the written samples play, on this output's clock
    QList<TPlayedChunk> recording;  // including samples still waiting to be played
    qint64 recordEndNs = -1;        // where the last recorded chunk ends, -1 after a gap
};
