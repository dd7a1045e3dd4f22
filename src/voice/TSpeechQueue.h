#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The texts of the speaking voice: those queued to be spoken, first in, first out, and
// those due next (rendered ahead), with the schedule of their rendering under the one
// memory bound, and the lock and wake-ups every part of the voice shares.
//
// Schedule: a family's rendering thread takes the earliest-due piece of its family that
// is not rendered yet: queued texts in queue order, then the texts due next. Within the
// memory bound (MemoryBytes, every rendered sample held, queued and ahead alike) any piece
// may be rendered; beyond it only one of the text at the head of the queue, or of the
// text playing, and only while less than HeadReserveSeconds of its text's audio is ahead
// of what has been handed to the output. The player takes the text that has begun; else
// the head, unless its first samples are late by StallMs, when a later one that is ready
// goes first.
//
// Threads: one mutex (Mutex) guards everything here; every function is called with it
// held, on any of the voice's threads (the window's, a rendering thread, the player),
// unless said otherwise, and none blocks. The queue reads no clock: callers pass the
// moment (nanoseconds on the voice's clock).
class TSpeechQueue final
{
public:
    static constexpr qint64 MemoryBytes = 64LL * 1024 * 1024;
    // How far the text playing is rendered ahead of its playing once the memory bound is
    // reached (by texts rendered ahead of it): enough to ride out a slow piece.
    static constexpr int HeadReserveSeconds = 20;
    static constexpr int StallMs = 1000;

    // The samples of one piece, already scaled to the text's volume, as they arrive from
    // the synthesiser; the bytes they take count into the memory bound.
    struct TPieceSamples
    {
        explicit TPieceSamples(std::atomic<qint64> &held)
            : Held(held)
        {}
        ~TPieceSamples() { Held -= qint64(Samples.size() * sizeof(qint16)); }
        TPieceSamples(const TPieceSamples &) = delete;
        TPieceSamples &operator=(const TPieceSamples &) = delete;
        std::atomic<qint64> &Held;
        int SampleRate = 0;
        std::vector<qint16> Samples;
        bool Done = false;
        bool Failed = false;
        qint64 End() const { return qint64(Samples.size()); }
        // Appends samples and counts them into the bound.
        void Append(const std::vector<qint16> &more);
        // Drops the samples from `end` on.
        void CutAt(size_t end);
    };
    struct TPiece
    {
        QString Text;
        QString Family;
        QString Voice;
        std::shared_ptr<TPieceSamples> Audio;  // null until its rendering begins
        bool HandedOver = false;               // wholly handed to the output; its audio let go
        std::vector<QString> FailedFamilies;   // the families that failed or hung on it
    };
    struct TKey
    {
        QString Text;
        int Volume = 100;
        int Rate = 0;
        QString Family;
        QString Voice;
        bool operator==(const TKey &other) const = default;
    };
    // One use of a text: queued, or due next and then queued when it is spoken.
    struct TText
    {
        TKey Key;
        std::vector<TPiece> Pieces;
        std::atomic<bool> Abandoned{false};
    };
    struct TItem
    {
        std::shared_ptr<TText> Text;
        quint64 PurgesWhenQueued = 0;  // a purge since counts it out
        quint64 Serial = 0;
        qint64 QueuedNs = 0;              // or the moment it is to begin, when later
        std::optional<qint64> StartAtNs;  // SpeakAt: when its first sound is due
        bool Placed = false;              // its first sample is placed at StartAtNs
        bool Started = false;
    };
    // A piece to render.
    struct TWork
    {
        std::shared_ptr<TText> Text;
        size_t Piece = 0;
    };

    TSpeechQueue() = default;
    TSpeechQueue(const TSpeechQueue &) = delete;
    TSpeechQueue &operator=(const TSpeechQueue &) = delete;

    // Any thread, without the lock.
    std::mutex &Mutex() const { return mutex; }
    std::condition_variable &RenderersWake() { return wakeRenderers; }
    std::condition_variable &PlayerWake() { return wakePlayer; }
    // Wakes every rendering thread and the player to look again. Any thread, with or
    // without the lock.
    void WakeAll();

    // New samples for a piece, counted into the bound.
    std::shared_ptr<TPieceSamples> NewSamples() { return std::make_shared<TPieceSamples>(heldBytes); }

    // Queues a text at nowNs; startAtNs: the moment its first sound is due (SpeakAt).
    void Push(std::shared_ptr<TText> text, qint64 nowNs, std::optional<qint64> startAtNs);
    // Takes back the placed texts that have not begun: they become due next again, their
    // speech kept.
    void Withdraw();
    // Drops every queued text; those not due next are abandoned.
    void Purge();
    // The voice ends: every text ahead is abandoned, and IsPurged is true from now on.
    void Stop();
    bool IsEmpty() const { return items.empty(); }
    int Size() const { return int(items.size()); }

    // The first text due next with this key, taken out of the list; null when none.
    std::shared_ptr<TText> TakeAhead(const TKey &key);
    // The texts due next, earliest first: taken out (leaving none), and set anew. What was
    // taken and is not set again is for the caller to hand to AbandonUnwanted.
    std::vector<std::shared_ptr<TText>> TakeAheadList();
    void SetAhead(std::vector<std::shared_ptr<TText>> texts);
    // How many texts due next are wholly rendered.
    int AheadReady() const;

    // The earliest-due piece of `family` that may be rendered now, by the schedule above.
    bool FindWork(const QString &family, TWork &work) const;
    // Whether piece `index` of the text may be rendered now; `head`: the text is at the
    // head of the queue or playing.
    bool MayRender(const TText &text, size_t index, bool head) const;
    // The item to play next, by the schedule above; nullptr when none can play yet, and
    // then recheckNs says when to look again for a stalled head (left as it was when there
    // is nothing to wait for).
    TItem *NextItem(qint64 nowNs, qint64 &recheckNs);
    TItem *FindItem(quint64 serial);
    // The item `serial` is wholly handed over: it leaves the queue.
    void Finish(quint64 serial);
    // The piece is wholly handed over (or failed): its audio is let go.
    void LetGo(TPiece &piece);

    // Texts neither queued nor due next any more are abandoned.
    void AbandonUnwanted(const std::vector<std::shared_ptr<TText>> &texts);
    // The text is not to be heard: its synthesis stops at its next check, and what it has
    // rendered is let go at once.
    static void Abandon(TText &text);

    // Any thread, without the lock: whether a purge (or the voice's end) came since a text
    // was queued with `purgesWhenQueued`, and whether the voice ends.
    bool IsPurged(quint64 purgesWhenQueued) const { return stopping || purges != purgesWhenQueued; }
    bool Stopping() const { return stopping; }
    // Any thread, without the lock: the bytes of every rendered sample held.
    qint64 HeldBytes() const { return heldBytes.load(); }
    // Changes the memory bound (tests).
    void SetMemoryLimit(qint64 bytes) { memoryLimit = bytes; }

private:
    bool Wanted(const TText &text) const;

    mutable std::mutex mutex;  // guards everything below but the atomics
    std::condition_variable wakeRenderers;
    std::condition_variable wakePlayer;
    std::deque<TItem> items;
    std::vector<std::shared_ptr<TText>> ahead;
    quint64 serials = 0;
    qint64 memoryLimit = MemoryBytes;
    std::atomic<qint64> heldBytes{0};
    // Written under the lock, read anywhere: the cancellation checks run inside it and out.
    std::atomic<bool> stopping{false};
    std::atomic<quint64> purges{0};  // how many times Purge has run
};
