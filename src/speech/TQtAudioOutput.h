#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QVector>

#include <memory>
#include <mutex>

#include "IAudioOutput.h"

class QAudioSink;
class QIODevice;
class QObject;
class QThread;
class QTimer;

// Plays the synthesiser's samples through Qt Multimedia on an audio device.
//
// The QAudioSink lives on a thread of its own with an event loop, as Qt requires; the
// synthesis thread only appends to a short queue here and wakes that thread. A timer
// on the audio thread moves the queue into the sink while there is something to play,
// and the sink is stopped once it has played everything, so nothing runs while silent.
//
// Latency is kept low: the queue holds at most QueueMs and the sink's own buffer about
// SinkBufferMs, so Discard, which empties both, stops the sound within a few
// milliseconds plus the device's latency.
//
// Should the device fail while playing (the sound server went away), the queued sound
// is dropped rather than waited for, so IsPlaying never sticks; the device is tried
// again a little later.
class TQtAudioOutput final : public IAudioOutput
{
public:
    static constexpr int QueueMs = 150;
    static constexpr int SinkBufferMs = 50;

    // The default output device when the system has one, otherwise a silent output
    // that keeps the timing of real playback.
    static std::unique_ptr<IAudioOutput> CreateDefault();

    explicit TQtAudioOutput(const QAudioDevice &device);
    ~TQtAudioOutput() override;

    TQtAudioOutput(const TQtAudioOutput &) = delete;
    TQtAudioOutput &operator=(const TQtAudioOutput &) = delete;

    bool Open(int sampleRate) override;
    qint64 Write(const qint16 *samples, qint64 count) override;
    void Discard() override;
    bool IsPlaying() override;

private:
    // After the device failed, new sound is dropped for this long before it is tried again.
    static constexpr qint64 RetryAfterFailureNs = 2'000'000'000;

    // Everything below runs on the audio thread.
    void CreateSink(int sampleRate, bool *opened);
    void MakeSink();
    void DestroySink();
    void Pump();
    void PushToSink(const QByteArray &bytes);
    void GiveUp();
    void StopSink();
    bool SinkHasPlayedAll();

    const QAudioDevice device;
    QThread *thread = nullptr;
    QObject *context = nullptr;  // lives on the audio thread; its queued calls run there

    // Shared between the threads, guarded by mutex.
    std::mutex mutex;
    QVector<qint16> queue;
    qint64 queueCapacity = 0;
    bool pumping = false;       // the audio thread is moving samples and will see new ones
    bool sinkBusy = false;      // the sink holds samples that have not been played
    quint64 discards = 0;       // how many times Discard was called

    // Owned by the audio thread.
    QAudioSink *sink = nullptr;
    QIODevice *sinkInput = nullptr;
    QTimer *pumpTimer = nullptr;
    QElapsedTimer clock;
    QAudioFormat format;
    int sampleRate = 0;
    quint64 discardsHandled = 0;
    qint64 pushedUs = 0;         // audio pushed since the sink started
    qint64 expectedEndNs = 0;    // when the pushed audio should be over, played in real time
    qint64 idleSinceNs = -1;     // when the sink was first seen idle with nothing to push
    qint64 failedAtNs = -RetryAfterFailureNs;  // when the device last failed
};
