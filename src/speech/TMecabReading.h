#pragma once

#include <QString>

#include <memory>
#include <mutex>

namespace MeCab {
class Model;
class Tagger;
class Lattice;
}

// Japanese text as espeak-ng's Japanese voice can read it: MeCab splits the text into
// words, and each word is replaced by its pronunciation in katakana from the IPA
// dictionary (mecab-ipadic-utf8), so kanji are read instead of named. The particles
// は, へ and を become ワ, エ and オ as they are said; long vowels stay as the dictionary
// writes them (トーキョー). A word written without Japanese script (digits, Latin
// letters, punctuation, in half or full width) and a word the dictionary has no reading
// for pass through unchanged, as do the spaces between words.
//
// The dictionary (about 50 MB) is loaded on the first call of Reading or Load, not at
// construction, so creating the object costs nothing at start-up. Without the
// dictionary every text passes through unchanged.
//
// Thread: the object belongs to the espeak-ng voice's worker thread, which calls
// Reading for each text before synthesising it. A mutex serialises Load and Reading,
// so a call from another thread (a preload at start-up, say) is safe too; it only waits
// for the worker's call in progress.
class TMecabReading
{
public:
    // The IPA dictionary in UTF-8 as Debian installs it.
    static QString DefaultDictionary();

    explicit TMecabReading(const QString &dictionaryFolder = DefaultDictionary());
    ~TMecabReading();

    TMecabReading(const TMecabReading &) = delete;
    TMecabReading &operator=(const TMecabReading &) = delete;

    // Loads the dictionary unless done already (the first attempt decides, a failure is
    // not retried). True when texts are read through MeCab.
    bool Load();
    // The text with every word that has a reading replaced by its pronunciation.
    QString Reading(const QString &text);

private:
    bool LoadLocked();

    const QString dictionaryFolder;
    std::mutex mutex;
    bool loadTried = false;
    struct TMecab;
    std::unique_ptr<TMecab> mecab;  // null until loaded, and when loading failed
};
