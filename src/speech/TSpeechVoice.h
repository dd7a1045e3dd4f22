#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IAudioOutput.h"
#include "ISpeechVoice.h"
#include "ISynthesizer.h"
#include "TVoiceToken.h"

// The one speaking voice over every synthesiser family (espeak-ng, Flite, Open JTalk):
// a first-in, first-out queue of texts, each spoken with the volume, rate and voice set
// when it was queued, through one audio output.
//
// Threads and lifetimes: the voice owns two threads for its whole life. The synthesis
// thread creates every synthesiser (espeak-ng must live on one thread) and is the only
// one that renders; the player thread is the only one that writes to the output. The
// caller's thread (the window's) only queues, purges and asks. A text is rendered into
// memory that the player plays from as it fills, so speech starts with the first samples
// a synthesiser makes.
//
// Rendering ahead: the window names the texts that will be due next (RenderAhead); while
// the synthesis thread has nothing to speak, it renders them with the voice in force,
// into memory bounded by AheadBytes (the farthest are dropped first). A Speak whose text,
// volume, rate and voice match a rendered one plays it from memory at once. Texts spoken
// without notice are rendered on demand, before anything ahead.
class TSpeechVoice : public ISpeechVoice
{
public:
    struct TFamily
    {
        QString Name;  // TVoiceToken::Family
        // Makes the synthesiser, on the synthesis thread; nullptr when it cannot start.
        std::function<std::unique_ptr<ISynthesizer>()> Create;
    };
    static constexpr qint64 AheadBytes = 64LL * 1024 * 1024;

    // Starts the threads and the families' synthesisers. The first family is the one the
    // voice speaks with until SetVoice, with its default voice (an empty voice name);
    // without it nothing works and Start reports false. A family that cannot start is
    // left out: its voices cannot be chosen.
    TSpeechVoice(std::unique_ptr<IAudioOutput> output, std::vector<TFamily> families);
    // Purges, then ends both threads.
    ~TSpeechVoice() override;

    TSpeechVoice(const TSpeechVoice &) = delete;
    TSpeechVoice &operator=(const TSpeechVoice &) = delete;

    // Waits for the synthesisers to start. False when the first family could not.
    bool WaitStarted();

    void SetVolume(quint16 volume) override;
    void SetRate(int rate) override;
    bool Speak(const QString &text) override;
    void Purge() override;
    bool IsSpeaking() override;
    // Switches to the token's family and voice when that family's synthesiser says the
    // voice can speak now; otherwise the voice in force stays.
    bool SetVoice(const TVoiceToken &token) override;
    // The texts due next, soonest first, with their volume and rate; replaces the list
    // given before. Renders them in the background with the voice in force.
    void RenderAhead(const QList<TAheadText> &texts) override;

    // Changes the bound of what is rendered ahead (tests).
    void SetAheadLimit(qint64 bytes);
    // Tests and benchmarks: how many texts of the current list are rendered, and the
    // bytes they hold.
    int AheadReady();
    qint64 AheadHeldBytes();

protected:
    // The synthesiser of a family, once started; nullptr otherwise. Any thread.
    ISynthesizer *Synthesizer(const QString &family);

private:
    struct TAudio
    {
        int SampleRate = 0;
        std::vector<qint16> Samples;  // already scaled to the text's volume
        qint64 Base = 0;              // samples already let go of before Samples[0]
        qint64 Played = 0;            // samples handed to the output
        bool Done = false;
        bool Shared = false;          // rendered ahead: may be played again, never trimmed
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
    struct TItem
    {
        TKey Key;
        quint64 Generation = 0;
        quint64 Serial = 0;             // tells apart two items playing the same audio
        std::shared_ptr<TAudio> Audio;  // null until rendering begins
    };
    struct TAhead
    {
        TKey Key;
        std::shared_ptr<TAudio> Audio;  // null until rendered; complete once set
        bool Failed = false;
    };
    class TRenderSink;

    void RunSynthesis(std::promise<bool> started);
    void RunPlayer();
    bool RenderInto(const TKey &key, const std::shared_ptr<TAudio> &audio, bool onDemand,
                    const std::function<bool()> &cancelled);
    bool IsAborted(quint64 itemGeneration) const;
    TKey KeyFor(const QString &text, int volume, int rate) const;  // under mutex
    void TrimAhead();  // under mutex

    std::unique_ptr<IAudioOutput> output;
    std::vector<TFamily> families;
    std::thread synthesis;
    std::thread player;
    std::shared_future<bool> started;  // get() may be asked again

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable wakeSynthesis;
    std::condition_variable wakePlayer;
    std::map<QString, std::unique_ptr<ISynthesizer>> synthesizers;  // filled once, before start is reported
    std::deque<TItem> queue;  // front: being played
    std::vector<TAhead> ahead;
    quint64 serials = 0;
    qint64 aheadLimit = AheadBytes;
    // Written under mutex, read anywhere: the cancellation checks run inside it and out.
    std::atomic<bool> stopping{false};
    std::atomic<quint64> generation{0};
    std::atomic<int> waitingTexts{0};  // queued texts whose rendering has not begun
    int volume = 100;
    int rate = 0;
    QString family;
    QString voice;  // empty: the family's default

    std::mutex writeMutex;  // makes "not purged, so write" and "purge, then discard" atomic
};
