#pragma once

#include <QString>

#include <memory>
#include <mutex>

namespace MeCab {
class Model;
class Tagger;
class Lattice;
}  // namespace MeCab

// Japanese text as espeak-ng's Japanese voice can read it. The text is first folded to
// its compatibility forms (NFKC): full-width digits and Latin letters become plain ones
// (１５ -> 15, ＷｉＦｉ -> WiFi), half-width katakana full-width ones, full-width
// punctuation plain; espeak-ng skips full-width digits and mishears full-width letters.
// MeCab then splits the text into words, and each word is replaced by its pronunciation
// in katakana from the IPA dictionary (mecab-ipadic-utf8), so kanji are read instead of
// named. The pronunciation writes long vowels with ー as they are said (トーキョー, not
// the reading トウキョウ), which espeak-ng lengthens; the particles は, へ and を become
// ワ, エ and オ as they are said. A word written without Japanese script (digits, Latin
// letters, punctuation) and a word the dictionary has no reading for pass through
// unchanged, as do the spaces between words. Last, a blank is put wherever a Latin
// letter or a digit touches Japanese script: espeak-ng then reads "Start" or "15" as a
// word or a number, where it would otherwise drop it or name the kana beside it one by
// one as "Japanese letter".
//
// The dictionary (about 50 MB) is loaded on the first call of Reading or Load, not at
// construction, so creating the object costs nothing at start-up. Without the
// dictionary a text is only folded and spaced.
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
    // The text folded, with every word that has a reading replaced by its pronunciation,
    // and spaced, as described above.
    QString Reading(const QString &text);

private:
    bool LoadLocked();
    // The text with each word that has a reading replaced by its pronunciation; the
    // dictionary is loaded and the mutex held.
    QString WordsSaid(const QString &text);

    const QString dictionaryFolder;
    std::mutex mutex;
    bool loadTried = false;
    struct TMecab;
    std::unique_ptr<TMecab> mecab;  // null until loaded, and when loading failed
};
