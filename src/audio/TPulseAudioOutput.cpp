#include "TPulseAudioOutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <vector>

#include "audio/TPulseLoopLock.h"

namespace {

// The device's own latency counted into IsPlaying is capped, so a server that reports
// nonsense cannot keep the output playing.
constexpr std::uint64_t MaxDeviceLatencyUs = 500'000;
// A stream exists from the first sound on; its idle timer is parked this far ahead.
constexpr std::uint64_t ParkedUs = 3600ULL * 1'000'000;

// libpulse's clock in microseconds, as the play clock counts it: in nanoseconds.
qint64 Ns(std::uint64_t us)
{
    return qint64(us) * 1000;
}

// Time from since to now; none when since was taken a moment after now, on another thread.
std::uint64_t Elapsed(std::uint64_t since, std::uint64_t now)
{
    return now > since ? now - since : 0;
}

// What the server or libpulse gave as the reason of the last failure on the context.
const char *Reason(pa_context *context)
{
    return context ? pa_strerror(pa_context_errno(context)) : "libpulse made no context";
}

void Forget(pa_operation *operation)
{
    if (operation)
        pa_operation_unref(operation);
}

}  // namespace

TPulseAudioOutput::TPulseAudioOutput(const QByteArray &streamName, int bufferMs, std::shared_ptr<IAudioClock> clock,
                                     std::shared_ptr<ISinkTarget> target)
    : streamName(streamName)
    , bufferMs(std::max(bufferMs, 10))
    , clock(std::move(clock))
    , target(std::move(target))
{
    loop = pa_threaded_mainloop_new();
    if (loop && pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
    if (!loop)
        qFatal("TPulseAudioOutput: cannot start libpulse's main loop");
    if (this->target) {
        // Every change of the target as it comes, and the target as it is now: the
        // writes themselves never ask. (Watching first, without the loop's lock: a
        // change is told with the target's own lock held, then takes the loop's.)
        watch = this->target->Watch([this] {
            TPulseLoopLock lock(loop);
            FollowTarget(NowUs());
        });
        TPulseLoopLock lock(loop);
        FollowTarget(NowUs());
    }
}

TPulseAudioOutput::~TPulseAudioOutput()
{
    // First, and without the loop's lock: a call of the watch that runs takes it.
    if (target)
        target->Unwatch(watch);
    {
        TPulseLoopLock lock(loop);
        Disconnect();
    }
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

bool TPulseAudioOutput::Open(int rate, int channelCount)
{
    if (rate <= 0 || rate > int(PA_RATE_MAX) || channelCount < 1 || channelCount > int(PA_CHANNELS_MAX))
        return false;
    TPulseLoopLock lock(loop);
    sampleRate = rate;
    channels = channelCount;
    playClock.SetFormat(rate, channelCount);
    // Begins connecting now rather than at the first sound, which should not wait for it.
    EnsureStream(NowUs());
    return true;
}

qint64 TPulseAudioOutput::Write(const qint16 *samples, qint64 count)
{
    if (!samples || count <= 0)
        return 0;
    TPulseLoopLock lock(loop);
    if (sampleRate <= 0)
        return 0;
    count -= count % channels;
    if (count <= 0)
        return 0;
    const std::uint64_t now = NowUs();
    switch (EnsureStream(now)) {
    case TStreamStatus::Ready:
        return WriteToServer(samples, count, now);
    case TStreamStatus::Connecting:
        // A server normally answers within milliseconds: until then the caller comes
        // back, as with a full buffer. One that keeps it waiting longer is not waited
        // for, so the sound keeps its time, silently, while the server may still answer.
        if (Elapsed(connectingSinceUs, now) < HoldBackUs)
            return 0;
        return WriteSilently(count, now);
    case TStreamStatus::Absent:
        break;
    }
    return WriteSilently(count, now);
}

// Hands as many whole frames as the server's buffer has room for to the ready stream.
qint64 TPulseAudioOutput::WriteToServer(const qint16 *samples, qint64 count, std::uint64_t now, bool silence)
{
    // A stream that was corked or had run dry begins to play again with this write: the
    // server's timing from before no longer says where sound plays.
    const bool starting = corked || playClock.QueuedNs(Ns(now)) == 0;
    if (corked) {
        // Before anything else: a corked stream whose buffer is full takes nothing more.
        Forget(pa_stream_cork(stream, 0, nullptr, nullptr));
        corked = false;
    }
    const size_t room = pa_stream_writable_size(stream);
    if (room == size_t(-1)) {
        FailWith("the stream's room cannot be read", now);
        return WriteSilently(count, now);
    }
    qint64 n = std::min<qint64>(count, qint64(room / sizeof(qint16)));
    n -= n % channels;
    if (n <= 0)
        return 0;
    if (pa_stream_write(stream, samples, size_t(n) * sizeof(qint16), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        FailWith("a write to the stream failed", now);
        return WriteSilently(count, now);
    }
    // Plays at once instead of waiting until the server's buffer is full: the end of a
    // sound, or a short one, would otherwise wait for samples that never come.
    Forget(pa_stream_trigger(stream, nullptr, nullptr));
    if (starting) {
        timingFresh = false;
        timingRequested = true;
        Forget(pa_stream_update_timing_info(stream, OnTiming, this));
    }
    playClock.Add(n, Ns(now), silence);
    SetIdleTimer(std::uint64_t(playClock.EndNs() / 1000) + CorkAfterUs, now);
    return n;
}

bool TPulseAudioOutput::PlaceNext(qint64 inNs)
{
    TPulseLoopLock lock(loop);
    if (sampleRate <= 0 || inNs <= 0)
        return true;
    const std::uint64_t now = NowUs();
    switch (EnsureStream(now)) {
    case TStreamStatus::Ready:
        break;
    case TStreamStatus::Connecting:
        if (Elapsed(connectingSinceUs, now) < HoldBackUs)
            return false;
        [[fallthrough]];
    case TStreamStatus::Absent:
        // The silent stand-in keeps time by the play clock alone.
        playClock.PlaceNext(Ns(now) + inNs);
        return true;
    }
    const qint64 delayNs = ServerDelayNs(now);
    if (delayNs < 0) {
        // Not playing: a little silence starts the stream, and the server's account of it
        // comes a moment later.
        const qint64 keepAliveNs = KeepAliveSpanNs();
        if (playClock.QueuedNs(Ns(now)) < keepAliveNs / 2)
            WriteSilence(std::min(keepAliveNs, inNs), now);
        return false;
    }
    const qint64 padNs = inNs - delayNs;
    if (padNs <= 0)
        return true;  // the moment has passed: the sound follows what is queued
    if (padNs > PlaceWithinNs) {
        // Still too far to place: only keep the stream from running dry meanwhile.
        const qint64 keepAliveNs = KeepAliveSpanNs();
        if (delayNs < keepAliveNs)
            WriteSilence(std::min(keepAliveNs, padNs - PlaceWithinNs), now);
        return false;
    }
    if (Elapsed(timingAtUs, now) > FreshTimingUs) {
        // The silence is measured from a timing just read: the interpolation since an
        // older one drifts on a busy machine.
        if (!timingRequested) {
            timingRequested = true;
            Forget(pa_stream_update_timing_info(stream, OnTiming, this));
        }
        return false;
    }
    const qint64 frames = padNs * sampleRate / 1'000'000'000;
    return WriteSilence(padNs, now) >= frames;
}

// Writes ns of silence to the ready stream, as much as it has room for; returns the
// frames written.
qint64 TPulseAudioOutput::WriteSilence(qint64 ns, std::uint64_t now)
{
    const qint64 frames = ns * sampleRate / 1'000'000'000;
    if (frames <= 0)
        return 0;
    silence.assign(size_t(frames * channels), 0);
    return WriteToServer(silence.data(), qint64(silence.size()), now, true) / channels;
}

// How long from now a sample written now waits before it plays, from the server's timing
// (interpolated since the latest update); -1 while the stream is not playing, or its
// timing has not been read since it began to.
qint64 TPulseAudioOutput::ServerDelayNs(std::uint64_t now)
{
    if (corked || !timingFresh || playClock.QueuedNs(Ns(now)) == 0)
        return -1;
    const pa_timing_info *timing = pa_stream_get_timing_info(stream);
    if (!timing || !timing->playing)
        return -1;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &usec, &negative) < 0)
        return -1;
    return negative ? 0 : qint64(usec) * 1000;
}

// The silence that keeps the stream going: KeepAliveNs beyond what the sink plays ahead,
// which it takes from the queue at once.
qint64 TPulseAudioOutput::KeepAliveSpanNs() const
{
    return KeepAliveNs + Ns(DeviceLatencyUs());
}

void TPulseAudioOutput::Discard()
{
    TPulseLoopLock lock(loop);
    if (StreamReady())
        Forget(pa_stream_flush(stream, nullptr, nullptr));
    playClock.Clear();
}

bool TPulseAudioOutput::IsPlaying()
{
    TPulseLoopLock lock(loop);
    return playClock.IsPlaying(Ns(NowUs()), Ns(DeviceLatencyUs()));
}

bool TPulseAudioOutput::StreamReady() const
{
    return stream && !broken && pa_stream_get_state(stream) == PA_STREAM_READY;
}

bool TPulseAudioOutput::IsConnected()
{
    TPulseLoopLock lock(loop);
    return StreamReady();
}

// Makes sure a ready stream of the current format exists, connecting to the server when
// needed, without waiting for it: Connecting while the server has yet to answer, Absent
// when there is none, it failed a moment ago, or it did not answer in time.
TPulseAudioOutput::TStreamStatus TPulseAudioOutput::EnsureStream(std::uint64_t now)
{
    if (broken)
        ReplaceFailedConnection(now);
    DropStreamOfOtherFormat();
    RemakeMovedStreamWhenIdle(now);
    if (StreamReady())
        return PrepareReadyStream(now) ? TStreamStatus::Ready : TStreamStatus::Absent;
    if (!context && !BeginConnecting(now))
        return TStreamStatus::Absent;
    if (!stream && pa_context_get_state(context) == PA_CONTEXT_READY && !StartStream(now)) {
        FailWith("no playback stream can be made", now);
        return TStreamStatus::Absent;
    }
    if (Elapsed(connectingSinceUs, now) > ConnectTimeoutUs) {
        if (failedAtUs == 0)
            qWarning("TPulseAudioOutput: the sound server does not answer (%s); sound is played silently",
                     Reason(context));
        Fail(now);
        return TStreamStatus::Absent;
    }
    return TStreamStatus::Connecting;
}

// A callback found the server or the stream failed: says so once, and drops both.
void TPulseAudioOutput::ReplaceFailedConnection(std::uint64_t now)
{
    if (streamWasReady)
        qWarning(
            "TPulseAudioOutput: the connection to the sound server was lost (%s); sound is dropped until it is back",
            Reason(context));
    else if (failedAtUs == 0)
        qWarning("TPulseAudioOutput: no sound server answers (%s); sound is played silently", Reason(context));
    Fail(now);
}

// A stream made for another format is replaced before the next sound.
void TPulseAudioOutput::DropStreamOfOtherFormat()
{
    if (!stream)
        return;
    const pa_sample_spec *format = pa_stream_get_sample_spec(stream);
    if (int(format->rate) != sampleRate || int(format->channels) != channels)
        DropStream();
}

// Takes up a change of the sink to play on: a stream that plays is moved by the server,
// sound and all; an idle one is made anew on the new sink.
void TPulseAudioOutput::FollowTarget(std::uint64_t now)
{
    if (!target)
        return;
    std::uint64_t generation = 0;
    QByteArray next = target->Target(generation);
    if (generation == sinkGeneration)
        return;
    const bool playing = playClock.QueuedNs(Ns(now)) > 0;
    // The server may have moved the stream meanwhile (its sink went away while no call
    // came), so the stream is sent to the target even when the name is the one before.
    sinkGeneration = generation;
    sink = std::move(next);
    remakeWhenIdle = false;
    if (!stream)
        return;
    if (StreamReady() && playing) {
        Forget(pa_context_move_sink_input_by_name(context, pa_stream_get_index(stream),
                                                  sink.isEmpty() ? "@DEFAULT_SINK@" : sink.constData(), nullptr,
                                                  nullptr));
        remakeWhenIdle = sink.isEmpty();
        return;
    }
    // Made anew at once, so that the next sound finds it ready.
    DropStream();
    if (context && pa_context_get_state(context) == PA_CONTEXT_READY && sampleRate > 0 && !StartStream(now))
        FailWith("no playback stream can be made on the new output", now);
}

// A stream moved to the default while it played is made anew once its sound is over, so
// that it follows the default from then on as a new one does.
void TPulseAudioOutput::RemakeMovedStreamWhenIdle(std::uint64_t now)
{
    if (!remakeWhenIdle || playClock.QueuedNs(Ns(now)) > 0)
        return;
    remakeWhenIdle = false;
    DropStream();
}

// The first time a stream is found ready: its idle timer is made, and the connection
// counts as made. False when the timer cannot be made.
bool TPulseAudioOutput::PrepareReadyStream(std::uint64_t now)
{
    if (idleEvent)
        return true;
    idleEvent = pa_context_rttime_new(context, pa_rtclock_now() + ParkedUs, OnIdle, this);
    if (!idleEvent) {
        FailWith("the stream's idle timer cannot be made", now);
        return false;
    }
    corked = false;
    streamWasReady = true;
    failedAtUs = 0;
    return true;
}

// Begins a connection to the server, at most once every RetryUs after a failure. False
// when none could be begun.
bool TPulseAudioOutput::BeginConnecting(std::uint64_t now)
{
    if (failedAtUs != 0 && Elapsed(failedAtUs, now) < RetryUs)
        return false;
    connectingSinceUs = now;
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Voxtide");
    if (context) {
        pa_context_set_state_callback(context, OnContextState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            broken = true;
    }
    if (!context || broken) {
        if (failedAtUs == 0)
            qWarning("TPulseAudioOutput: no sound server answers (%s); sound is played silently", Reason(context));
        Fail(now);
        return false;
    }
    return true;
}

// Begins a playback stream of the current format on the ready context. The stream
// becomes ready on the loop's thread a moment later.
bool TPulseAudioOutput::StartStream(std::uint64_t now)
{
    pa_sample_spec sampleFormat;
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = quint32(sampleRate);
    sampleFormat.channels = quint8(channels);
    if (!pa_sample_spec_valid(&sampleFormat))
        return false;
    stream = pa_stream_new(context, streamName.constData(), &sampleFormat, nullptr);
    if (!stream)
        return false;
    connectingSinceUs = now;
    pa_stream_set_state_callback(stream, OnStreamState, this);

    pa_buffer_attr attr;
    attr.maxlength = quint32(-1);
    attr.tlength = quint32(pa_usec_to_bytes(pa_usec_t(bufferMs) * 1000, &sampleFormat));
    // Playing begins as soon as PrebufferMs of sound is there, not once the whole buffer
    // is full, so a sound starts at once however large the buffer.
    attr.prebuf = std::min(attr.tlength, quint32(pa_usec_to_bytes(pa_usec_t(PrebufferMs) * 1000, &sampleFormat)));
    // The sink's latency is asked for on its own, as minreq with early requests: the
    // server then keeps the whole buffer in the stream's queue, as a reserve against a
    // writer held up by a busy machine, while the sink plays only SinkLatencyMs ahead.
    // Without it the server would set the sink's latency from the buffer (nearly all of
    // it, or half with ADJUST_LATENCY): a sink that plays a second ahead swallows the
    // keep-alive silence at once, the stream never counts as playing, and a sound is
    // neither placed nor heard on time.
    attr.minreq = quint32(pa_usec_to_bytes(pa_usec_t(SinkLatencyMs) * 1000, &sampleFormat));
    attr.fragsize = quint32(-1);
    const auto flags =
        pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_EARLY_REQUESTS);
    return pa_stream_connect_playback(stream, sink.isEmpty() ? nullptr : sink.constData(), &attr, flags, nullptr,
                                      nullptr)
           >= 0;
}

void TPulseAudioOutput::DropStream()
{
    if (idleEvent) {
        pa_threaded_mainloop_get_api(loop)->time_free(idleEvent);
        idleEvent = nullptr;
    }
    if (stream) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
    corked = false;
    timingFresh = false;
    timingRequested = false;
}

void TPulseAudioOutput::Disconnect()
{
    DropStream();
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    broken = false;
    streamWasReady = false;
}

// The server or the stream failed: both are dropped, and the next connection is tried
// RetryUs later. What was written goes on "playing" silently until its time is up.
void TPulseAudioOutput::Fail(std::uint64_t now)
{
    Disconnect();
    failedAtUs = std::max<std::uint64_t>(now, 1);
}

// A libpulse call failed: says so with libpulse's reason, once for each failure episode
// (the first failure since a stream was last ready, not every retry after it), then
// fails as Fail does. Sound written meanwhile goes on silently by the clock.
void TPulseAudioOutput::FailWith(const char *what, std::uint64_t now)
{
    if (failedAtUs == 0)
        qWarning("TPulseAudioOutput: %s (%s); sound is played silently until the sound server takes it again", what,
                 Reason(context));
    Fail(now);
}

// The silent stand-in: takes what would fit into the buffer, by the clock.
qint64 TPulseAudioOutput::WriteSilently(qint64 count, std::uint64_t now)
{
    return playClock.Take(count, Ns(now), qint64(bufferMs) * 1'000'000);
}

// How long the device takes to sound what the server hands it.
std::uint64_t TPulseAudioOutput::DeviceLatencyUs() const
{
    if (!StreamReady())
        return 0;
    const pa_timing_info *timing = pa_stream_get_timing_info(stream);
    if (!timing)
        return 0;
    return std::min<std::uint64_t>(timing->sink_usec, MaxDeviceLatencyUs);
}

std::uint64_t TPulseAudioOutput::NowUs() const
{
    return std::uint64_t(clock->NowNs() / 1000);
}

// The timer runs on libpulse's clock: it goes off as far ahead of that clock's now as
// atUs is ahead of the output's.
void TPulseAudioOutput::SetIdleTimer(std::uint64_t atUs, std::uint64_t nowUs)
{
    pa_context_rttime_restart(context, idleEvent, pa_rtclock_now() + Elapsed(nowUs, atUs));
}

void TPulseAudioOutput::OnContextState(pa_context *context, void *self)
{
    auto *output = static_cast<TPulseAudioOutput *>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        output->broken = true;
    // The stream is begun as soon as the server has answered, so it is ready by the
    // first sound; a stream that cannot be begun counts as a failed connection.
    if (state == PA_CONTEXT_READY && !output->stream && output->sampleRate > 0 && !output->StartStream(output->NowUs()))
        output->broken = true;
}

void TPulseAudioOutput::OnTiming(pa_stream *stream, int success, void *self)
{
    auto *output = static_cast<TPulseAudioOutput *>(self);
    if (stream != output->stream)
        return;
    output->timingRequested = false;
    if (success) {
        output->timingFresh = true;
        output->timingAtUs = output->NowUs();
    }
}

void TPulseAudioOutput::OnStreamState(pa_stream *stream, void *self)
{
    auto *output = static_cast<TPulseAudioOutput *>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        output->broken = true;
}

// Corks the stream once its last sound has played, so the server stops mixing it. The
// next Write uncorks it. The clock says when the sound should be over; the server's own
// account of its buffer says whether it is, as a server that was slow to start playing
// is behind the clock.
void TPulseAudioOutput::OnIdle(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto *output = static_cast<TPulseAudioOutput *>(self);
    if (!output->stream || output->broken || output->corked)
        return;
    const std::uint64_t now = output->NowUs();
    if (Ns(now + 1000) < output->playClock.EndNs() + Ns(CorkAfterUs)) {
        // The output's clock is not libpulse's: one a test holds back is waited for.
        output->SetIdleTimer(std::uint64_t(output->playClock.EndNs() / 1000) + CorkAfterUs, now);
        return;
    }
    const pa_timing_info *timing = pa_stream_get_timing_info(output->stream);
    const bool drained = timing && !timing->write_index_corrupt && !timing->read_index_corrupt
                         && timing->read_index >= timing->write_index;
    if (!drained) {
        output->SetIdleTimer(now + CorkAfterUs, now);
        return;
    }
    Forget(pa_stream_cork(output->stream, 1, nullptr, nullptr));
    output->corked = true;
}
