#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "audio/IAudioClock.h"
#include "audio/IAudioOutput.h"
#include "audio/TSteadyClock.h"
#include "speech/ISpeechVoice.h"
#include "speech/TScriptVoices.h"
#include "speech/TVoiceToken.h"
#include "voice/ISynthesizer.h"
#include "voice/TFamilyFallback.h"
#include "voice/TSpeechPlayer.h"
#include "voice/TSpeechQueue.h"

// The one speaking voice over every synthesiser family (espeak-ng, Flite, Open JTalk):
// a first-in, first-out queue of texts, each spoken with the volume, rate and voice set
// when it was queued, through one audio output.
//
// Parts: the voice is the facade over them, and owns the rendering threads itself.
// - TSpeechQueue: the texts queued and due next, which piece is rendered next under the
//   memory bound, which text plays next; its lock is the one every part shares.
// - TFamilyFallback: which family reads a piece its own failed or hung on.
// - TRenderSink: where a synthesiser delivers a piece (silence cut, 48 kHz, volume), and
//   what says a synthesis is hung.
// - TSpeechPlayer: the player thread, which places and plays the texts in order.
//
// Pieces: a text is cut into pieces of a sentence or a clause (TScriptVoices, which also
// gives each piece the voice that reads its script: a Japanese sentence in an English
// list is read by a Japanese voice). Pieces are rendered in order into memory, and the
// player plays each as soon as its first samples are there, so the first piece sounds
// while the rest are rendered. A piece whose synthesiser fails, or delivers no samples
// for HangLimitMs (hung), is handed at once to the next family that reads its script
// (TFamilyFallback), with a log line, so it is heard late rather than never; without
// such a family it is skipped with a log line and the rest of its text goes on. To the
// queue, the pieces of a text are one text.
//
// Threads and lifetimes: the voice owns one rendering thread per family for its whole
// life, which creates that family's synthesiser (espeak-ng must live on one thread) and
// is the only one that renders with it, and the player (TSpeechPlayer), the only thread
// that writes to the output. So a slow or hung synthesis of one family never holds up
// another family's text. Rendering is background work: the rendering threads, and the
// open_jtalk processes they start, run as batch work at a lowered priority, below the
// player and the window. Each rendering thread takes the earliest-due piece of its
// family (TSpeechQueue::FindWork) and goes on with the next piece as soon as one is done,
// so a family slower than real time is as far ahead of the player as it can be. The
// caller's thread (the window's) only queues, purges and asks: every ISpeechVoice call
// holds the queue's lock only for bookkeeping and never waits for a synthesis or for
// the output (SetVoice asks the synthesiser's CanSpeak, which never blocks either; it
// and SetCatalog wait, during start-up only, for the families still starting).
// The rendering threads take the lock between renders and for each delivery of
// samples; the player takes it between chunks and writes to the output without it.
//
// Time: every part reads the clock given at construction (the machine's unless a test
// gives its own), never the machine's directly.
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
    static constexpr qint64 MemoryBytes = TSpeechQueue::MemoryBytes;
    static constexpr int HeadReserveSeconds = TSpeechQueue::HeadReserveSeconds;
    static constexpr int StallMs = TSpeechQueue::StallMs;
    static constexpr int PlaceAheadMs = TSpeechPlayer::PlaceAheadMs;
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
    // is left out: its voices cannot be chosen. clock: what the voice keeps time by (when
    // a placed text is due, when a head counts as stalled, when a synthesis counts as
    // hung); a test passes one that it moves on itself, and calls ClockMoved.
    TSpeechVoice(std::unique_ptr<IAudioOutput> output, std::vector<TFamily> families,
                 std::shared_ptr<IAudioClock> clock = TSteadyClock::Shared());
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
    // rendered, how many texts are queued and not yet wholly handed to the output, and
    // the bytes of every rendered sample held. Each takes the voice's lock for a moment,
    // which no render holds, so none waits for synthesis.
    int AheadReady();
    int Queued();
    qint64 HeldBytes() const { return queue.HeldBytes(); }
    // Tests, any thread, after moving the voice's clock on: the player looks at the
    // clock again at once rather than when the wait it began on the old reading ends.
    void ClockMoved();

protected:
    // The synthesiser of a family, once started; nullptr otherwise. Any thread.
    ISynthesizer *Synthesizer(const QString &family);

private:
    using TKey = TSpeechQueue::TKey;
    using TText = TSpeechQueue::TText;
    using TPiece = TSpeechQueue::TPiece;
    using TWork = TSpeechQueue::TWork;

    // Rendering threads, one per family.
    void RunFamily(size_t index);
    ISynthesizer *StartSynthesizer(const TFamily &own, bool first);
    void WaitAllStarted(std::unique_lock<std::mutex> &lock);
    ISynthesizer *FindSynthesizer(const QString &name) const;  // under the lock
    void RenderPiece(std::unique_lock<std::mutex> &lock, ISynthesizer &synthesizer, const TWork &work);
    void EndSynthesizer(std::unique_lock<std::mutex> &lock, const QString &name);
    // Under the lock.
    std::shared_ptr<TText> TextFor(const TKey &key);
    TKey KeyFor(const QString &text, int volume, int rate) const;
    bool Queue(const QString &text, std::optional<qint64> startAtNs);

    std::unique_ptr<IAudioOutput> output;
    std::vector<TFamily> families;
    const std::shared_ptr<IAudioClock> clock;

    std::atomic<int> hangLimitMs{HangLimitMs};
    // Its lock guards everything below; the player and the rendering threads share it.
    TSpeechQueue queue;
    std::condition_variable wakeStarted;
    size_t familiesTried = 0;
    bool firstTried = false;                                        // the first family has started or failed to
    std::map<QString, std::unique_ptr<ISynthesizer>> synthesizers;  // filled once, before start is reported
    TScriptVoices scriptVoices;
    TFamilyFallback fallback;
    int volume = 100;
    int rate = 0;
    QString family;
    QString voice;  // empty: the family's default

    TSpeechPlayer player;
    std::vector<std::thread> renderers;
};
