#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "audio/IAudioOutput.h"
#include "speech/ISpeechVoice.h"
#include "speech/TScriptVoices.h"
#include "speech/TVoiceToken.h"
#include "voice/ISynthesizer.h"

// The one speaking voice over every synthesiser family (espeak-ng, Flite, Open JTalk):
// a first-in, first-out queue of texts, each spoken with the volume, rate and voice set
// when it was queued, through one audio output.
//
// Pieces: a text is cut into pieces of a sentence or a clause (TScriptVoices, which also
// gives each piece the voice that reads its script: a Japanese sentence in an English
// list is read by a Japanese voice). Pieces are rendered in order into memory, and the
// player plays each as soon as its first samples are there, so the first piece sounds
// while the rest are rendered. A piece whose synthesiser fails, or delivers no samples
// for HangLimitMs (hung), is handed at once to the next family that reads its script
// (TScriptVoices::FallbackFor: Open JTalk to espeak-ng's Japanese voice, Flite to
// espeak-ng's English), with a log line, so it is heard late rather than never; without
// such a family it is skipped with a log line and the rest of its text goes on. To the
// queue, the pieces of a text are one text.
//
// Threads and lifetimes: the voice owns one rendering thread per family for its whole
// life, which creates that family's synthesiser (espeak-ng must live on one thread) and
// is the only one that renders with it, and one player thread, the only one that writes
// to the output. So a slow or hung synthesis of one family never holds up another
// family's text. Rendering is background work: the rendering threads, and the
// open_jtalk processes they start, run as batch work at a lowered priority, below the
// player and the window. Each rendering thread takes the earliest-due piece of its family
// first: queued texts in queue order, then the texts due next (RenderAhead), and goes on
// with the next piece as soon as one is done, so a family slower than real time is as
// far ahead of the player as it can be. The
// caller's thread (the window's) only queues, purges and asks: every ISpeechVoice call
// holds the voice's mutex only for bookkeeping and never waits for a synthesis or for
// the output (SetVoice asks the synthesiser's CanSpeak, which never blocks either; it
// and SetCatalog wait, during start-up only, for the families still starting).
// The rendering threads take the mutex between renders and for each delivery of
// samples; the player takes it between chunks and writes to the output without it.
//
// Abandoning: a text that is purged, no longer due next, or rendered ahead with a voice
// that is no longer chosen is abandoned; its synthesis is told so through the sink's
// Cancelled and stops at the synthesiser's next check (Open JTalk every 20 ms, the
// library synthesisers between chunks of a bounded piece).
//
// Placed texts: a text queued with SpeakAt is due at a moment. From PlaceAheadMs before
// it the player has the output place the text's first sample (less its lead-in) at that
// moment in the stream (IAudioOutput::PlaceNext), then plays it as any other; so its
// onset follows from the moment it is due, not from when the tick came or the player
// woke. Withdraw takes back those that have not begun; their speech stays rendered.
//
// Waiting texts: a text at the head of the queue whose first samples have not come
// StallMs after it was queued (a hung synthesis) lets a later text that is ready play
// first; once a text has begun it plays to its end.
//
// Memory: one bound (MemoryBytes) covers every rendered sample, queued and ahead alike.
// Within it every text due is rendered whole, as early as it can be: a long instruction
// is ready before it starts wherever time allows. Beyond it only the text playing (or at
// the head of the queue) goes on rendering, at most HeadReserveSeconds ahead of its own
// playing; what has been played is let go, so a text of any length plays in bounded
// memory.
//
// Uses: each use of a text has its own rendering. The texts due next are rendered once
// for each time they are named (the same text due twice is rendered twice), and Speak
// takes the first of them that fits, so two events with one text never take each
// other's audio.
class TSpeechVoice : public ISpeechVoice
{
public:
    struct TFamily
    {
        QString Name;  // TVoiceToken::Family
        // Makes the synthesiser, on the family's thread; nullptr when it cannot start.
        std::function<std::unique_ptr<ISynthesizer>()> Create;
    };
    static constexpr qint64 MemoryBytes = 64LL * 1024 * 1024;
    // How far the text playing is rendered ahead of its playing once the memory bound is
    // reached (by texts rendered ahead of it): enough to ride out a slow piece.
    static constexpr int HeadReserveSeconds = 20;
    static constexpr int StallMs = 1000;
    // A text queued to begin at a moment is placed in the output's stream from this long
    // before it.
    static constexpr int PlaceAheadMs = 400;
    // A synthesis that has delivered no samples for HangLimitMs plus HangPerCharacterMs
    // for each character of its piece is hung, and its piece goes to the next family.
    // Open JTalk delivers a piece only once it is wholly rendered: a piece of 60
    // characters takes about 0.4 s idle, and was seen to take over 5 s beside a build
    // and a benchmark on 2 cores, so such a piece is given 10 s; espeak-ng and Flite
    // deliver their first samples within tenths of a second.
    static constexpr int HangLimitMs = 4000;
    static constexpr int HangPerCharacterMs = 100;

    // Starts the threads and the families' synthesisers. The first family is the one the
    // voice speaks with until SetVoice, with its default voice (an empty voice name);
    // without it nothing works and WaitStarted reports false. A family that cannot start
    // is left out: its voices cannot be chosen.
    TSpeechVoice(std::unique_ptr<IAudioOutput> output, std::vector<TFamily> families);
    // Purges, abandons every synthesis, then ends the threads.
    ~TSpeechVoice() override;

    TSpeechVoice(const TSpeechVoice &) = delete;
    TSpeechVoice &operator=(const TSpeechVoice &) = delete;

    // Blocks until the first family has started or failed to; false when it could not.
    // The others go on starting meanwhile: SetCatalog and SetVoice wait for them (the
    // window's start-up asks for the catalogue after its first paint). Any thread; the
    // start-up's, before the window uses the voice.
    bool WaitStarted();

    void SetVolume(quint16 volume) override;
    void SetRate(int rate) override;
    bool Speak(const QString &text) override;
    // The player places the text's first sound at its moment (IAudioOutput::PlaceNext),
    // beginning PlaceAheadMs before it.
    bool SpeakAt(const QString &text, qint64 inUs) override;
    void Withdraw() override;
    void Purge() override;
    bool IsSpeaking() override;
    // Switches to the token's family and voice when that family's synthesiser says the
    // voice can speak now; otherwise the voice in force stays. The texts due next are
    // rendered again with the new voice at once.
    bool SetVoice(const TVoiceToken &token) override;
    void RenderAhead(const QList<TAheadText> &texts) override;
    // The installed voices, from which a voice for a script the chosen one cannot read
    // is taken. Without them every piece goes to the chosen voice.
    void SetCatalog(const QList<TVoiceToken> &voices) override;

    // Changes the memory bound (tests). Any thread; takes the voice's lock for a moment,
    // which no render holds, so it never waits for synthesis.
    void SetMemoryLimit(qint64 bytes);
    // Changes the time after which a synthesis without samples counts as hung, before
    // the time per character is added (tests). Any thread; applies to renders begun
    // afterwards.
    void SetHangLimit(std::chrono::milliseconds limit) { hangLimitMs = int(limit.count()); }
    // Tests and benchmarks, any thread: how many texts of the current list are wholly
    // rendered, and the bytes of every rendered sample held. Each takes the voice's lock
    // for a moment, which no render holds, so neither waits for synthesis.
    int AheadReady();
    qint64 HeldBytes() const { return heldBytes.load(); }

protected:
    // The synthesiser of a family, once started; nullptr otherwise. Any thread.
    ISynthesizer *Synthesizer(const QString &family);

private:
    using TClock = std::chrono::steady_clock;
    // The samples of one piece, already scaled to the text's volume, as they arrive from
    // the synthesiser; the bytes they take count into the voice's memory bound.
    struct TPieceSamples
    {
        explicit TPieceSamples(std::atomic<qint64> &held)
            : Held(held)
        {}
        ~TPieceSamples() { Held -= qint64(Samples.size() * sizeof(qint16)); }
        std::atomic<qint64> &Held;
        int SampleRate = 0;
        std::vector<qint16> Samples;
        bool Done = false;
        bool Failed = false;
        qint64 End() const { return qint64(Samples.size()); }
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
        TClock::time_point Queued;                  // or the moment it is to begin, when later
        std::optional<TClock::time_point> StartAt;  // SpeakAt: when its first sound is due
        bool Placed = false;                        // its first sample is placed at StartAt
        bool Started = false;
    };
    struct TWork
    {
        std::shared_ptr<TText> Text;
        size_t Piece = 0;
    };
    // Where the player is: the item it plays, its piece, and how many of that piece's
    // samples it has handed to the output.
    struct TPlayhead
    {
        quint64 Serial = 0;
        size_t Piece = 0;
        qint64 Position = 0;
    };
    class TRenderSink;

    // Rendering threads, one per family.
    void RunFamily(size_t index);
    ISynthesizer *StartSynthesizer(const TFamily &own, bool first);
    void WaitAllStarted(std::unique_lock<std::mutex> &lock);
    ISynthesizer *FindSynthesizer(const QString &name) const;  // under mutex
    void RenderPiece(std::unique_lock<std::mutex> &lock, ISynthesizer &synthesizer, const TWork &work);
    bool GiveToFallback(TPiece &piece, bool hung);  // under mutex
    void EndSynthesizer(std::unique_lock<std::mutex> &lock, const QString &name);
    // The player thread.
    void RunPlayer();
    TItem *WaitForSamples(std::unique_lock<std::mutex> &lock, const TPlayhead &at);
    void Place(std::unique_lock<std::mutex> &lock, quint64 serial);
    TItem *FindItem(quint64 serial);                                     // under mutex
    void FinishItem(TPlayhead &at, const std::shared_ptr<TText> &text);  // under mutex
    void LetPieceGo(TPiece &piece, TPlayhead &at);                       // under mutex
    qint64 HandOver(std::unique_lock<std::mutex> &lock, const TPieceSamples &audio, qint64 from,
                    quint64 purgesWhenQueued, std::vector<qint16> &chunk);
    // Under mutex unless said otherwise.
    bool FindWork(const QString &family, TWork &work);
    bool MayRender(const TText &text, size_t piece, bool head) const;
    TItem *NextItem(TClock::time_point now, TClock::time_point &recheck);
    bool Wanted(const TText &text) const;
    void AbandonUnwanted(const std::vector<std::shared_ptr<TText>> &texts);
    void Abandon(TText &text);
    std::shared_ptr<TText> TextFor(const TKey &key);
    std::shared_ptr<TText> TakeAhead(const TKey &key);
    bool IsPurged(quint64 purgesWhenQueued) const;  // any thread
    TKey KeyFor(const QString &text, int volume, int rate) const;
    bool Queue(const QString &text, std::optional<TClock::time_point> startAt);
    void Finish(TPieceSamples &audio);

    std::unique_ptr<IAudioOutput> output;
    std::vector<TFamily> families;

    std::atomic<qint64> heldBytes{0};
    std::atomic<int> hangLimitMs{HangLimitMs};
    mutable std::mutex mutex;  // guards everything below
    std::condition_variable wakeRenderers;
    std::condition_variable wakePlayer;
    std::condition_variable wakeStarted;
    size_t familiesTried = 0;
    bool firstTried = false;                                        // the first family has started or failed to
    std::map<QString, std::unique_ptr<ISynthesizer>> synthesizers;  // filled once, before start is reported
    std::deque<TItem> queue;
    std::vector<std::shared_ptr<TText>> ahead;
    TScriptVoices scriptVoices;
    quint64 serials = 0;
    qint64 memoryLimit = MemoryBytes;
    // Written under mutex, read anywhere: the cancellation checks run inside it and out.
    std::atomic<bool> stopping{false};
    std::atomic<quint64> purges{0};  // how many times Purge has run
    int volume = 100;
    int rate = 0;
    QString family;
    QString voice;  // empty: the family's default

    std::mutex writeMutex;  // makes "not purged, so write" and "purge, then discard" atomic

    std::vector<std::thread> renderers;
    std::thread player;
};
