#include "TSpeechPlayer.h"

#include <QDebug>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "voice/TRenderSink.h"

namespace {

// How long the player waits before offering samples again to a full output.
constexpr auto RetryInterval = std::chrono::milliseconds(5);
// While a text is placed, the output is asked this often whether it is placed yet.
constexpr auto PlaceRetryInterval = std::chrono::milliseconds(2);
// The player hands the output at most this many samples at a time.
constexpr qint64 ChunkSamples = 2048;
constexpr qint64 NsPerMs = 1'000'000;

// The player is what a busy machine must not hold up: it asks for the scheduling that
// audio threads get on a Linux desktop (real-time round robin, at a low priority), else
// a raised nice level, else it runs as it is.
void RaisePlayerPriority()
{
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_min(SCHED_RR), 5);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return;
    if (::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), -11) == 0)
        return;
    qInfo("TSpeechVoice: the player runs at normal priority (no real-time scheduling or raised priority allowed)");
}

}  // namespace

TSpeechPlayer::TSpeechPlayer(TSpeechQueue &queue, IAudioOutput &output, std::shared_ptr<IAudioClock> clock)
    : queue(queue)
    , output(output)
    , clock(std::move(clock))
{}

TSpeechPlayer::~TSpeechPlayer()
{
    Join();
}

void TSpeechPlayer::Start()
{
    thread = std::thread([this] { Run(); });
}

void TSpeechPlayer::Join()
{
    if (thread.joinable())
        thread.join();
}

void TSpeechPlayer::Discard()
{
    std::lock_guard writeLock(writeMutex);
    output.Discard();
}

void TSpeechPlayer::Run()
{
    RaisePlayerPriority();
    // Opened before the first text, so that the connection to the sound server is made
    // at start-up rather than at the first announcement.
    output.Open(TRenderSink::OutputRate);
    TPlayhead at;
    std::vector<qint16> chunk;

    std::unique_lock lock(queue.Mutex());
    while (TSpeechQueue::TItem *item = WaitForSamples(lock, at)) {
        if (item->Serial != at.Serial) {
            if (item->StartAtNs && !item->Placed) {
                // Placed, or taken back meanwhile: either way the queue is looked at again.
                Place(lock, item->Serial);
                continue;
            }
            at = {item->Serial, 0, 0};
            item->Started = true;
        }
        const std::shared_ptr<TSpeechQueue::TText> text = item->Text;
        if (at.Piece >= text->Pieces.size()) {
            // Every piece handed over: the rest plays from the output's buffer.
            queue.Finish(at.Serial);
            queue.RenderersWake().notify_all();
            continue;
        }
        TSpeechQueue::TPiece &piece = text->Pieces[at.Piece];
        const std::shared_ptr<TSpeechQueue::TPieceSamples> audio = piece.Audio;
        if (at.Position >= audio->End()) {
            // Done and wholly handed over (or failed): on with the next piece.
            queue.LetGo(piece);
            ++at.Piece;
            at.Position = 0;
            queue.RenderersWake().notify_all();
            continue;
        }
        at.Position += HandOver(lock, *audio, at.Position, item->PurgesWhenQueued, chunk);
    }
}

// Waits until the player has something to do: the item to play whose next samples (or
// end) are there. nullptr once the voice stops.
TSpeechQueue::TItem *TSpeechPlayer::WaitForSamples(std::unique_lock<std::mutex> &lock, const TPlayhead &at)
{
    constexpr qint64 Never = std::numeric_limits<qint64>::max();
    TSpeechQueue::TItem *item = nullptr;
    qint64 recheckNs = Never;
    const auto canPlay = [&] {
        if (queue.Stopping())
            return true;
        recheckNs = Never;
        item = queue.NextItem(clock->NowNs(), recheckNs);
        if (!item)
            return false;
        if (item->Serial != at.Serial)
            return true;
        if (at.Piece >= item->Text->Pieces.size())
            return true;
        const TSpeechQueue::TPiece &piece = item->Text->Pieces[at.Piece];
        return piece.Audio && (piece.Audio->Done || piece.Audio->End() > at.Position);
    };
    while (!canPlay()) {
        if (recheckNs == Never)
            queue.PlayerWake().wait(lock);
        else
            WaitUntil(lock, recheckNs);
    }
    return queue.Stopping() ? nullptr : item;
}

// Waits until the queued text `serial` is due to be placed, then has the output place its
// first sample at the text's moment (less the lead-in before its sound), asking again
// every few milliseconds until it is placed. Returns early when the text is purged or
// taken back. Holds the lock but while it waits and while the output places.
void TSpeechPlayer::Place(std::unique_lock<std::mutex> &lock, quint64 serial)
{
    for (;;) {
        TSpeechQueue::TItem *item = queue.FindItem(serial);
        if (!item || queue.IsPurged(item->PurgesWhenQueued))
            return;
        const qint64 firstSampleAtNs = *item->StartAtNs - TRenderSink::LeadInMs * NsPerMs;
        const qint64 placeFromNs = firstSampleAtNs - PlaceAheadMs * NsPerMs;
        if (clock->NowNs() < placeFromNs) {
            WaitUntil(lock, placeFromNs);
            continue;
        }
        const quint64 purgesWhenQueued = item->PurgesWhenQueued;
        lock.unlock();
        bool placed = true;
        {
            std::lock_guard writeLock(writeMutex);
            if (!queue.IsPurged(purgesWhenQueued))
                placed = output.PlaceNext(firstSampleAtNs - clock->NowNs());
        }
        lock.lock();
        item = queue.FindItem(serial);
        if (!item)
            return;
        if (placed) {
            item->Placed = true;
            return;
        }
        queue.PlayerWake().wait_for(lock, PlaceRetryInterval);
    }
}

// Hands the output the next chunk of a piece from `from` on, offering again while it is
// full, without the lock. Returns how many samples it took; none when the item was
// purged meanwhile (its place no longer counts).
qint64 TSpeechPlayer::HandOver(std::unique_lock<std::mutex> &lock, const TSpeechQueue::TPieceSamples &audio,
                               qint64 from, quint64 purgesWhenQueued, std::vector<qint16> &chunk)
{
    const qint64 n = std::min(ChunkSamples, audio.End() - from);
    chunk.assign(audio.Samples.begin() + from, audio.Samples.begin() + from + n);
    lock.unlock();
    qint64 done = 0;
    while (done < n) {
        {
            std::lock_guard writeLock(writeMutex);
            if (queue.IsPurged(purgesWhenQueued))
                break;
            done += output.Write(chunk.data() + done, n - done);
        }
        if (done < n) {
            std::unique_lock waitLock(queue.Mutex());
            queue.PlayerWake().wait_for(waitLock, RetryInterval, [&] { return queue.IsPurged(purgesWhenQueued); });
        }
    }
    lock.lock();
    return queue.IsPurged(purgesWhenQueued) ? 0 : done;
}

void TSpeechPlayer::WaitUntil(std::unique_lock<std::mutex> &lock, qint64 atNs)
{
    const qint64 leftNs = atNs - clock->NowNs();
    if (leftNs > 0)
        queue.PlayerWake().wait_for(lock, std::chrono::nanoseconds(leftNs));
}
