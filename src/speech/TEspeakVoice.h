#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IAudioOutput.h"
#include "ISpeechVoice.h"

// The synthesiser: espeak-ng through its C library, streaming into an IAudioOutput.
//
// espeak-ng keeps its state in globals, so a process can hold only one TEspeakVoice at
// a time: Create refuses while another one exists. All espeak-ng calls happen on one
// worker thread owned by the voice, never on the caller's thread. espeak-ng runs in
// synchronous retrieval mode: it hands over short chunks of samples as it makes them,
// and the worker passes them on to the output at once, waiting while the output's short
// queue is full. So speech starts within milliseconds, memory stays small whatever the
// length of the text, and Purge only has to stop that loop and empty the output.
//
// The library's global state outlives the voice: espeak_ng_Terminate is never called,
// because on this espeak-ng (1.51) terminating after a second initialisation deadlocks.
// The next voice initialises the library again, which it allows. Initialising also sets
// the process's LC_CTYPE locale to a UTF-8 one.
class TEspeakVoice final : public ISpeechVoice
{
public:
    // Starts espeak-ng with its data in dataPath (the espeak-ng-data folder or the folder
    // holding it); when empty, ESPEAK_DATA_PATH, or else the installed data. Returns
    // nullptr when espeak-ng cannot start, when the output does not accept its sample
    // rate, or while another TEspeakVoice exists.
    static std::unique_ptr<TEspeakVoice> Create(std::unique_ptr<IAudioOutput> output,
                                                const QString &dataPath = QString());
    // Like Create, but returns at once while espeak-ng starts on the voice's worker
    // thread; the returned function waits for the start and then hands out the voice
    // (once), or nullptr when it could not start. Lets start-up build the window while
    // espeak-ng loads its data.
    static std::function<std::unique_ptr<ISpeechVoice>()> CreateInBackground(std::unique_ptr<IAudioOutput> output,
                                                                              const QString &dataPath = QString());
    // Purges, then waits for the worker thread to end.
    ~TEspeakVoice() override;

    TEspeakVoice(const TEspeakVoice &) = delete;
    TEspeakVoice &operator=(const TEspeakVoice &) = delete;

    void SetVolume(quint16 volume) override;
    void SetRate(int rate) override;
    bool Speak(const QString &text) override;
    void Purge() override;
    bool IsSpeaking() override;
    // token.Id is an espeak-ng voice: its name ("English (America)"), its identifier
    // ("gmw/en-US") or the last part of that ("en-us"), in any letter case, optionally
    // followed by "+" and a variant file name ("en+f3", "en-us+Alicia"). The answer comes
    // from the voice list espeak-ng gave at start and from the data folder as it is now,
    // as the worker may be synthesising and cannot be asked: the voice must be one that
    // espeak-ng listed, and the files it loads must still be there (the voice file, its
    // dictionary and the variant file). A few forms espeak-ng would bend, such as an
    // unknown variant, which it ignores, are refused. On refusal the voice stays as it was.
    bool SetVoice(const TVoiceToken &token) override;

    int SampleRate() const { return sampleRate; }
    // The espeak-ng-data folder in use.
    QString DataFolder() const { return dataFolder; }

private:
    struct TItem
    {
        QByteArray Text;  // UTF-8, as espeak-ng reads it
        int Volume = 100;
        int WordsPerMinute = 175;
        QByteArray Voice;
        quint64 Generation = 0;  // the Purge count when it was queued
    };

    explicit TEspeakVoice(std::unique_ptr<IAudioOutput> output);

    bool Start(const QString &dataPath);
    std::future<bool> StartWorker(const QString &dataPath);
    // Worker thread only.
    void Run(const QString &dataPath, std::promise<bool> started);
    bool InitializeEspeak(const QString &dataPath);
    void Synthesize(const TItem &item);
    bool PlaySamples(const short *samples, int count, const TItem &item);
    bool IsAborted(quint64 generation) const;
    bool IsKnownVoice(const QByteArray &id) const;
    bool VoiceFilesPresent(const QByteArray &id) const;

    std::unique_ptr<IAudioOutput> output;
    std::thread worker;
    // Set by the worker before the start is reported, read-only afterwards.
    int sampleRate = 0;
    QString dataFolder;
    QHash<QByteArray, QByteArray> voiceIdentifiers;  // lower-case name, identifier or file name -> identifier
    QSet<QByteArray> variantNames;                   // variant file names, letter case as on disk

    std::mutex mutex;  // guards everything below except where noted
    std::condition_variable wake;
    std::deque<TItem> queue;
    std::atomic<bool> stopping{false};  // written under mutex, read anywhere
    bool busy = false;  // the worker is synthesising a text queued in busyGeneration
    quint64 busyGeneration = 0;
    std::atomic<quint64> generation{0};  // written under mutex, read anywhere
    int volume = 100;
    int rate = 0;
    QByteArray voice;

    std::mutex writeMutex;  // makes "not purged, so write" and "purge, then discard" atomic

    // Worker thread only.
    QByteArray appliedVoice;
    std::vector<qint16> scaled;
};
