#include "TQtAudioOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "TSilentAudioOutput.h"

namespace {

constexpr int PumpIntervalMs = 10;
// Once the sink reports that it ran dry, its clock may still lag behind by the device's
// latency; wait for it at most this long.
constexpr qint64 DrainTailNs = 100'000'000;
// For a backend that never reports running dry: give up this long after the pushed audio
// should have ended.
constexpr qint64 DrainTimeoutNs = 500'000'000;

}  // namespace

std::unique_ptr<IAudioOutput> TQtAudioOutput::CreateDefault()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return std::make_unique<TSilentAudioOutput>();
    return std::make_unique<TQtAudioOutput>(device);
}

TQtAudioOutput::TQtAudioOutput(const QAudioDevice &device)
    : device(device)
{
    clock.start();
    thread = new QThread;
    thread->setObjectName(QStringLiteral("audio output"));
    context = new QObject;
    context->moveToThread(thread);
    thread->start();
}

TQtAudioOutput::~TQtAudioOutput()
{
    QMetaObject::invokeMethod(context, [this] { DestroySink(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete context;
    delete thread;
}

bool TQtAudioOutput::Open(int rate)
{
    if (rate <= 0 || device.isNull())
        return false;
    bool opened = false;
    QMetaObject::invokeMethod(context, [this, rate, &opened] { CreateSink(rate, &opened); },
                              Qt::BlockingQueuedConnection);
    if (!opened)
        return false;
    std::unique_lock lock(mutex);
    queue.clear();
    queueCapacity = qint64(rate) * QueueMs / 1000;
    queue.reserve(queueCapacity);
    return true;
}

qint64 TQtAudioOutput::Write(const qint16 *samples, qint64 count)
{
    if (!samples || count <= 0)
        return 0;
    qint64 accepted = 0;
    bool wake = false;
    {
        std::unique_lock lock(mutex);
        accepted = std::min(count, queueCapacity - queue.size());
        if (accepted <= 0)
            return 0;
        const qsizetype old = queue.size();
        queue.resize(old + accepted);
        std::copy_n(samples, accepted, queue.begin() + old);
        if (!pumping) {
            pumping = true;
            wake = true;
        }
    }
    if (wake) {
        QMetaObject::invokeMethod(context, [this] {
            if (pumpTimer)
                pumpTimer->start();
            Pump();
        }, Qt::QueuedConnection);
    }
    return accepted;
}

void TQtAudioOutput::Discard()
{
    bool wake = false;
    {
        std::unique_lock lock(mutex);
        queue.clear();
        ++discards;
        sinkBusy = false;
        wake = pumping;  // when not pumping, the sink holds nothing
    }
    if (wake)
        QMetaObject::invokeMethod(context, [this] { Pump(); }, Qt::QueuedConnection);
}

bool TQtAudioOutput::IsPlaying()
{
    std::unique_lock lock(mutex);
    return !queue.isEmpty() || sinkBusy;
}

void TQtAudioOutput::CreateSink(int rate, bool *opened)
{
    DestroySink();
    format = QAudioFormat();
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    sampleRate = rate;
    MakeSink();
    pumpTimer = new QTimer;
    pumpTimer->setTimerType(Qt::PreciseTimer);
    pumpTimer->setInterval(PumpIntervalMs);
    QObject::connect(pumpTimer, &QTimer::timeout, context, [this] { Pump(); });
    *opened = true;
}

void TQtAudioOutput::MakeSink()
{
    sink = new QAudioSink(device, format);
    sink->setBufferSize(format.bytesForDuration(qint64(SinkBufferMs) * 1000));
}

void TQtAudioOutput::DestroySink()
{
    delete pumpTimer;
    pumpTimer = nullptr;
    if (sink) {
        sink->reset();
        sink->stop();
    }
    delete sink;
    sink = nullptr;
    sinkInput = nullptr;
}

// Moves queued samples into the sink, starting it when needed, and stops it and the
// timer once everything has been played.
void TQtAudioOutput::Pump()
{
    if (!pumpTimer)
        return;  // not open, or closing
    bool discarded = false;
    bool haveSamples = false;
    {
        std::unique_lock lock(mutex);
        discarded = discards != discardsHandled;
        discardsHandled = discards;
        haveSamples = !queue.isEmpty();
    }
    if (discarded && sinkInput) {
        sink->reset();  // drops what the sink still holds
        StopSink();
    }

    if (!sink && haveSamples) {
        if (clock.nsecsElapsed() - failedAtNs < RetryAfterFailureNs) {
            std::unique_lock lock(mutex);
            queue.clear();  // the device is down: the sound is lost
        } else {
            MakeSink();
        }
    }
    if (sink && haveSamples && !sinkInput) {
        sinkInput = sink->start();
        pushedUs = 0;
        expectedEndNs = clock.nsecsElapsed();
        idleSinceNs = -1;
        if (!sinkInput || sink->error() == QAudio::OpenError)
            GiveUp();
    }
    if (sinkInput && sink->state() == QAudio::StoppedState)
        GiveUp();  // the sink stopped by itself: the device or the sound server failed

    if (sinkInput) {
        const qint64 room = sink->bytesFree() / qint64(sizeof(qint16));
        QByteArray bytes;
        {
            std::unique_lock lock(mutex);
            if (discards != discardsHandled)
                return;  // the Discard that just came in posted another call
            const qint64 n = std::min<qint64>(room, queue.size());
            if (n > 0) {
                bytes = QByteArray(reinterpret_cast<const char *>(queue.constData()),
                                   n * qint64(sizeof(qint16)));
                queue.remove(0, n);
                sinkBusy = true;
            }
        }
        if (!bytes.isEmpty())
            PushToSink(bytes);
    }

    std::unique_lock lock(mutex);
    if (!queue.isEmpty() || discards != discardsHandled)
        return;
    if (sinkInput && !SinkHasPlayedAll())
        return;
    sinkBusy = false;
    pumping = false;
    lock.unlock();
    // A Write from now on posts a call that restarts the timer after this one.
    StopSink();
    pumpTimer->stop();
}

// Hands bytes to the sink; what it does not take goes back to the front of the queue.
void TQtAudioOutput::PushToSink(const QByteArray &bytes)
{
    qint64 written = sinkInput->write(bytes);
    if (written < 0)
        written = 0;
    written -= written % qint64(sizeof(qint16));
    const qint64 samples = written / qint64(sizeof(qint16));
    const qint64 durationUs = samples * 1'000'000 / sampleRate;
    pushedUs += durationUs;
    expectedEndNs = std::max(expectedEndNs, clock.nsecsElapsed()) + durationUs * 1000;
    idleSinceNs = -1;
    if (written == bytes.size())
        return;
    std::unique_lock lock(mutex);
    if (discards == discardsHandled) {
        const auto *rest = reinterpret_cast<const qint16 *>(bytes.constData() + written);
        const qint64 restCount = (bytes.size() - written) / qint64(sizeof(qint16));
        queue.insert(0, restCount, 0);
        std::copy(rest, rest + restCount, queue.begin());
    }
}

// The device failed (the sound server went away, say). Its sink is dropped together
// with the queued sound, so that nobody waits for sound that will not play; for a while
// new sound is dropped as well, then a new sink tries the device again.
void TQtAudioOutput::GiveUp()
{
    qWarning("TQtAudioOutput: the audio device failed (error %d); its sound is dropped", int(sink->error()));
    sink->reset();
    sink->stop();
    delete sink;
    sink = nullptr;
    sinkInput = nullptr;
    pushedUs = 0;
    idleSinceNs = -1;
    failedAtNs = clock.nsecsElapsed();
    std::unique_lock lock(mutex);
    queue.clear();
}

// Ends the sink's session and drops the sink: the next sound gets a new one. A sink
// started again after a stop keeps the buffer size the server granted last time, which
// can shrink from session to session until the sound plays with gaps, stretched.
void TQtAudioOutput::StopSink()
{
    if (sink) {
        sink->stop();
        delete sink;
        sink = nullptr;
    }
    sinkInput = nullptr;
    pushedUs = 0;
    idleSinceNs = -1;
}

// True once the sink has played everything pushed into it. The sink's clock (the
// played position) tells first; a sink that reports running dry gets a short tail for
// its clock to catch up, and one whose clock never does gets a timeout.
bool TQtAudioOutput::SinkHasPlayedAll()
{
    const qint64 now = clock.nsecsElapsed();
    if (sink->state() == QAudio::StoppedState || sink->processedUSecs() >= pushedUs)
        return true;
    if (sink->state() == QAudio::IdleState) {
        if (idleSinceNs < 0)
            idleSinceNs = now;
        if (now - idleSinceNs >= DrainTailNs)
            return true;
    } else {
        idleSinceNs = -1;
    }
    return now >= expectedEndNs + DrainTimeoutNs;
}
