#pragma once

#include <QtGlobal>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/IAudioClock.h"
#include "audio/IAudioOutput.h"
#include "voice/TSpeechQueue.h"

// The speaking voice's player: one thread, the only one that writes to the output. It
// plays the queue's texts in the queue's order (TSpeechQueue::NextItem), each piece as
// soon as its first samples are there, so the first piece sounds while the rest are
// rendered; it hands the output a chunk at a time and offers again while the output is
// full, and lets each piece go once it is wholly handed over. A text queued to begin at a
// moment is placed: from PlaceAheadMs before it the player has the output place the
// text's first sample (less its lead-in) at that moment in the stream
// (IAudioOutput::PlaceNext), then plays it as any other. It asks for real-time
// scheduling.
//
// Time: the moments a text is due and a head counts as stalled are read on the clock
// given at construction, and the player waits for them as long as that clock says; a
// test that moves its clock on wakes the player (TSpeechQueue::WakeAll) to look again.
//
// Threads: Start and Join on the voice's owner's thread (its constructor and
// destructor); Discard and IsPlaying on any thread, never blocking. The player takes the
// queue's lock between chunks and writes to the output without it.
class TSpeechPlayer final
{
public:
    // A text queued to begin at a moment is placed in the output's stream from this long
    // before it.
    static constexpr int PlaceAheadMs = 400;

    // The output and the queue outlive the player.
    TSpeechPlayer(TSpeechQueue &queue, IAudioOutput &output, std::shared_ptr<IAudioClock> clock);
    // Joins the thread if Join has not.
    ~TSpeechPlayer();

    TSpeechPlayer(const TSpeechPlayer &) = delete;
    TSpeechPlayer &operator=(const TSpeechPlayer &) = delete;

    // Opens the output and begins playing what is queued.
    void Start();
    // Waits for the thread to end, once the queue is stopped (TSpeechQueue::Stop).
    void Join();
    // Drops what the output has not played. Called after a purge, it is atomic with the
    // player's writes: no chunk of a purged text is written after it.
    void Discard();
    bool IsPlaying() { return output.IsPlaying(); }

private:
    // Where the player is: the item it plays, its piece, and how many of that piece's
    // samples it has handed to the output.
    struct TPlayhead
    {
        quint64 Serial = 0;
        size_t Piece = 0;
        qint64 Position = 0;
    };

    void Run();
    TSpeechQueue::TItem *WaitForSamples(std::unique_lock<std::mutex> &lock, const TPlayhead &at);
    void Place(std::unique_lock<std::mutex> &lock, quint64 serial);
    qint64 HandOver(std::unique_lock<std::mutex> &lock, const TSpeechQueue::TPieceSamples &audio, qint64 from,
                    quint64 purgesWhenQueued, std::vector<qint16> &chunk);
    // Waits on the player's wake-up until the clock reads atNs, or it is woken.
    void WaitUntil(std::unique_lock<std::mutex> &lock, qint64 atNs);

    TSpeechQueue &queue;
    IAudioOutput &output;
    const std::shared_ptr<IAudioClock> clock;
    std::mutex writeMutex;  // makes "not purged, so write" and "purge, then discard" atomic
    std::thread thread;
};
