#pragma once

#include <QList>
#include <QVector>

#include <memory>
#include <mutex>

#include "audio/IAudioClock.h"
#include "audio/IAudioOutput.h"
#include "audio/TPlayClock.h"
#include "audio/TSteadyClock.h"

// An audio output without a device: it "plays" the samples by the clock, in real time,
// and makes no sound; it takes them at the play clock's silent pace (TPlayClock::Take). Where no sound card exists (continuous integration, servers)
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

    // clock: what the output keeps time by; a test passes one that it moves on itself.
    explicit TSilentAudioOutput(bool record = false, int bufferMs = 150,
                                std::shared_ptr<IAudioClock> clock = TSteadyClock::Shared());

    bool Open(int sampleRate, int channels = 1) override;
    qint64 Write(const qint16 *samples, qint64 count) override;
    // Places at once, by the play clock: the recording shows the silence as a gap.
    bool PlaceNext(qint64 inNs) override;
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
    const std::shared_ptr<IAudioClock> clock;
    const qint64 createdNs;  // where NowNs counts from
    mutable std::mutex mutex;
    int sampleRate = 0;
    int channels = 1;
    TPlayClock playClock;           // when the written samples play, on this output's clock
    QList<TPlayedChunk> recording;  // including samples still waiting to be played
    qint64 recordEndNs = -1;        // where the last recorded chunk ends, -1 after a gap
};
