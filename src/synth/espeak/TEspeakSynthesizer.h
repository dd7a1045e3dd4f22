#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include "voice/ISynthesizer.h"

// espeak-ng through its C library.
//
// Threads and lifetimes: espeak-ng keeps its state in globals, so a process holds only
// one TEspeakSynthesizer at a time (Create refuses while another exists), and every
// espeak-ng call happens on the thread that created it, which is the only one that may
// call Render. CanSpeak reads only what was gathered at creation and the data files, so
// any thread may call it, also while Render runs, and it never blocks. espeak-ng runs in
// synchronous retrieval mode: it hands over short chunks of samples as it makes them,
// and Render passes them on at once.
//
// The library's global state outlives the synthesiser: espeak_ng_Terminate is never
// called, because on this espeak-ng (1.51) terminating after a second initialisation
// deadlocks. The next synthesiser initialises the library again, which it allows.
// Initialising also sets the process's LC_CTYPE locale to a UTF-8 one.
class TEspeakSynthesizer final : public ISynthesizer
{
public:
    // Turns Japanese text into the katakana of its pronunciation, for espeak-ng's
    // Japanese voice, which reads kana but not kanji. Called on the rendering thread.
    using TReading = std::function<QString(const QString &)>;

    // Starts espeak-ng on the calling thread with its data in dataPath (the
    // espeak-ng-data folder or the folder holding it); when empty, ESPEAK_DATA_PATH, or
    // else the installed data. nullptr when espeak-ng cannot start or another
    // TEspeakSynthesizer exists.
    static std::unique_ptr<TEspeakSynthesizer> Create(const QString &dataPath = QString(), TReading japanese = {});
    ~TEspeakSynthesizer() override;

    TEspeakSynthesizer(const TEspeakSynthesizer &) = delete;
    TEspeakSynthesizer &operator=(const TEspeakSynthesizer &) = delete;

    // voice: an espeak-ng voice, its name ("English (America)"), its identifier
    // ("gmw/en-US") or the last part of that ("en-us"), in any letter case, optionally
    // followed by "+" and a variant file name ("en+f3"); empty for espeak-ng's default.
    // Accepted only when espeak-ng lists it and its files (voice, dictionary, variant)
    // are all still there: espeak-ng itself reports success on a voice whose files are
    // gone and then speaks silence. A few forms espeak-ng would bend, such as an unknown
    // variant, are refused.
    bool CanSpeak(const QString &voice) override;
    // The creating thread; blocks for the synthesis. The text is cleaned by
    // TTextCleaning::ForEspeak; one with nothing to say renders nothing. A voice that does not load when its text comes (one
    // CanSpeak refuses, too) is replaced by the one that spoke last, so the text is still
    // heard: Render succeeds.
    bool Render(const TRequest &request, ISampleSink &sink) override;

    int SampleRate() const { return sampleRate; }
    // The espeak-ng-data folder in use.
    QString DataFolder() const { return dataFolder; }

    // Words per minute for a rate of -10..10: 175 * 2.5^(rate / 10), at least 80, so
    // that a text lasts 2.5^(-rate / 10) times as long as at rate 0.
    static int WordsPerMinute(int rate);
    // The pause added between words (espeakWORDGAP, 10 ms units) for a rate of -10..10:
    // where espeak-ng cannot speak slower than 80 wpm (rates -9 and -10), it makes up the
    // rest of the length; 0 elsewhere.
    static int WordGap(int rate);

private:
    TEspeakSynthesizer() = default;

    bool Initialize(const QString &dataPath);
    bool IsKnownVoice(const QByteArray &id) const;
    bool VoiceFilesPresent(const QByteArray &id) const;
    bool IsJapanese(const QByteArray &id) const;

    TReading japanese;
    // Set at creation, read-only afterwards.
    int sampleRate = 0;
    QString dataFolder;
    QHash<QByteArray, QByteArray> voiceIdentifiers;  // lower-case name, identifier or file name -> identifier
    QSet<QByteArray> variantNames;                   // variant file names, letter case as on disk

    // Rendering thread only.
    QByteArray appliedVoice;
};
