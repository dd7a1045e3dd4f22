#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/IAudioClock.h"
#include "audio/IAudioOutput.h"
#include "audio/ISinkTarget.h"
#include "audio/TPlayClock.h"
#include "audio/TSteadyClock.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct pa_mainloop_api;

// Plays sound through the user's sound server (PulseAudio, or PipeWire's PulseAudio
// front) with libpulse.
//
// Threads and lifetimes: the output owns one libpulse threaded main loop for its whole
// life. The context and its one playback stream are created, used and freed only with
// that loop's lock held, by whichever thread calls in (the speech player, or the window
// for the cue player and for Discard); every public call is thread-safe and holds the
// lock only for its own bookkeeping and libpulse's non-blocking calls, so none waits for
// the server or for the sound. libpulse calls back only on the loop's own thread, also
// with the lock held, and only into this object, which outlives the loop. Nothing is
// ever freed from inside one of its own callbacks: a callback only records that the
// server or the stream failed (the next call from outside replaces them), or begins the
// stream once the server has answered.
//
// One long-lived stream serves every sound of the output. Write hands samples straight
// to the server, which holds up to bufferMs of them in the stream's queue (long for
// speech, so that a player held up by a busy machine never runs it dry), Discard flushes
// that queue at once, and a stream that has been silent for a moment is corked, so an
// idle output costs the server nothing. However long the queue, the stream asks its sink
// to play only SinkLatencyMs ahead: the sink takes sound from the queue as it plays it,
// and the silence that keeps a stream going, and places a sound, is measured by that.
// When the sample format changes, the stream is replaced before the next sound.
//
// Connecting never blocks the caller: Open begins it, the loop's thread carries it on,
// and until the stream is ready Write takes nothing (a moment, normally; at most
// HoldBackUs, then the sound goes on silently). A server that has not answered within
// ConnectTimeoutUs counts as absent.
//
// When no sound server answers, or it goes away, the output goes on as a silent one
// that takes the samples at the pace they would play (TPlayClock::Take), so timing and
// IsPlaying behave the same and nobody waits for sound that cannot play; a new connection
// is tried a moment later, so speech is heard again once the server is back.
//
// Where the sound goes: to the server's default, or to the sink `target` names (the
// user's chosen output while the server has it). When the answer changes (the target
// tells the output at once, on its own thread, which takes the loop's lock), a stream
// that is playing is moved by the server with the sound it holds, and an idle one is made
// anew on the new sink before the next sound; a stream moved to the default is also made
// anew once idle, so that it follows the default from then on as a new one does. A
// sink that goes away while it plays is left to the server, which moves its streams to
// the default.
//
// Every wait above (the hold-back, the time allowed to answer, the pause between
// attempts) and the play clock read the clock given at construction; only the timer
// that corks an idle stream runs on libpulse's own clock, by the same span.
class TPulseAudioOutput final : public IAudioOutput
{
public:
    static constexpr int BufferMs = 100;
    // Sound begins to play once this much of it is at the server.
    static constexpr int PrebufferMs = 40;
    // The latency every stream asks of its sink, however much sound its queue holds. A
    // sink may still play further ahead (one whose latency is fixed): the keep-alive
    // silence allows for the latency the server reports.
    static constexpr int SinkLatencyMs = 20;
    // A connection is tried again at most this often after a failure.
    static constexpr std::uint64_t RetryUs = 1'000'000;
    // A connection that does not become ready in this time has failed.
    static constexpr std::uint64_t ConnectTimeoutUs = 3'000'000;
    // Write holds sound back at most this long while the server has yet to answer.
    static constexpr std::uint64_t HoldBackUs = 250'000;
    // The stream is corked this long after its last sound has played.
    static constexpr std::uint64_t CorkAfterUs = 500'000;
    // Placing a sound (PlaceNext): a stream that is not playing is started with this much
    // silence beyond the sink's latency, and kept from running dry with it until the
    // moment is near.
    static constexpr qint64 KeepAliveNs = 50'000'000;
    // The silence that places a sound is written once the moment is this near.
    static constexpr qint64 PlaceWithinNs = 250'000'000;
    // The silence that places a sound is measured from a timing at most this old.
    static constexpr std::uint64_t FreshTimingUs = 20'000;

    // streamName is what the sound server's mixer shows for this output; clock is what it
    // keeps time by (a test passes one that it moves on itself); target says which sink
    // to play on (null: the server's default).
    explicit TPulseAudioOutput(const QByteArray &streamName, int bufferMs = BufferMs,
                               std::shared_ptr<IAudioClock> clock = TSteadyClock::Shared(),
                               std::shared_ptr<ISinkTarget> target = nullptr);
    ~TPulseAudioOutput() override;

    TPulseAudioOutput(const TPulseAudioOutput &) = delete;
    TPulseAudioOutput &operator=(const TPulseAudioOutput &) = delete;

    bool Open(int sampleRate, int channels = 1) override;
    qint64 Write(const qint16 *samples, qint64 count) override;
    // Starts the stream with silence when it is not playing, waits for the server's
    // account of it, then writes the silence that makes the next sample play inNs from
    // now. Without a server, places by the play clock.
    bool PlaceNext(qint64 inNs) override;
    void Discard() override;
    bool IsPlaying() override;

    // True while the output is connected to a sound server (tests).
    bool IsConnected();

private:
    // Everything below runs with the loop's lock held.
    enum class TStreamStatus
    {
        Ready,       // a stream of the current format takes samples
        Connecting,  // the server has yet to answer, or the stream to become ready
        Absent       // no server, one that failed a moment ago, or one that did not answer in time
    };
    TStreamStatus EnsureStream(std::uint64_t now);
    void ReplaceFailedConnection(std::uint64_t now);
    void DropStreamOfOtherFormat();
    void FollowTarget(std::uint64_t now);
    void RemakeMovedStreamWhenIdle(std::uint64_t now);
    bool PrepareReadyStream(std::uint64_t now);
    bool BeginConnecting(std::uint64_t now);
    bool StreamReady() const;
    bool StartStream(std::uint64_t now);
    qint64 WriteToServer(const qint16 *samples, qint64 count, std::uint64_t now, bool silence = false);
    void DropStream();
    void Disconnect();
    void Fail(std::uint64_t now);
    void FailWith(const char *what, std::uint64_t now);
    qint64 WriteSilently(qint64 count, std::uint64_t now);
    qint64 WriteSilence(qint64 ns, std::uint64_t now);
    qint64 ServerDelayNs(std::uint64_t now);
    qint64 KeepAliveSpanNs() const;
    std::uint64_t DeviceLatencyUs() const;
    // The output's clock in microseconds, as libpulse counts time.
    std::uint64_t NowUs() const;
    // Sets the idle timer to go off when the output's clock reads atUs.
    void SetIdleTimer(std::uint64_t atUs, std::uint64_t nowUs);

    static void OnContextState(pa_context *context, void *self);
    static void OnStreamState(pa_stream *stream, void *self);
    static void OnTiming(pa_stream *stream, int success, void *self);
    static void OnIdle(pa_mainloop_api *api, pa_time_event *event, const struct timeval *tv, void *self);

    const QByteArray streamName;
    const int bufferMs;
    const std::shared_ptr<IAudioClock> clock;  // read on any thread, the loop's included
    const std::shared_ptr<ISinkTarget> target;
    int watch = 0;  // the target's watch of this output
    pa_threaded_mainloop *loop = nullptr;

    // Guarded by the loop's lock.
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_time_event *idleEvent = nullptr;
    bool broken = false;          // the context or the stream failed; replace them on the next call
    bool streamWasReady = false;  // the stream of this connection has been ready
    bool corked = false;
    // The server's timing has been read since the stream last began to play: until then
    // where written sound plays is not known.
    bool timingFresh = false;
    bool timingRequested = false;      // an update of the timing is on its way
    std::uint64_t timingAtUs = 0;      // when the latest timing arrived
    std::vector<qint16> silence;       // what WriteSilence writes, kept between calls
    QByteArray sink;                   // the sink streams are made on; empty for the default
    std::uint64_t sinkGeneration = 0;  // the target's generation that `sink` follows
    bool remakeWhenIdle = false;       // the stream was moved to the default while it played
    int sampleRate = 0;
    int channels = 1;
    std::uint64_t failedAtUs = 0;         // when the last connection failed, 0 for never
    std::uint64_t connectingSinceUs = 0;  // when the connection being made was begun
    TPlayClock playClock;                 // when the written samples play, on the output's clock
};
