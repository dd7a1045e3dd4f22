#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include "speech/TVoiceToken.h"

// Which voice reads which text. A voice reads the writing systems (scripts) of its
// language: Open JTalk and espeak-ng's Japanese voice read Japanese (kana and kanji,
// with Latin letters inside Japanese sentences), Flite reads Latin script only, and each
// espeak-ng voice reads the script of its language. A voice handed a script it cannot
// read says nothing or "letter" for every character, so a text is read piece by piece,
// each piece by the chosen voice where it reads the piece's script, else by the voice
// the default rule would pick for that script:
// - Japanese: Open JTalk, then espeak-ng's Japanese voice;
// - Chinese characters without kana: the chosen voice if it reads them (espeak-ng's
//   Chinese voices), else as Japanese;
// - Latin: Flite, then espeak-ng's English voice;
// - any other script: the espeak-ng voice of the language written in it (Russian for
//   Cyrillic, Greek for Greek...), else any espeak-ng voice of that script.
// A piece without letters (digits, "10:00") goes to the voice of the text's main
// script. Inside a piece, a run of another script that the piece's voice cannot read
// (an English word in a Japanese sentence read by Flite) becomes a piece of its own.
//
// Plain rules over a list of voice tokens: no synthesiser is asked anything.
// Any thread; nothing blocks.
class TScriptVoices final
{
public:
    // Unicode's script of a text's letters, with two conventions: Japanese (any kana,
    // with or without kanji) is Script_Hiragana, and a text without letters is
    // Script_Common.
    using TScript = QChar::Script;
    static constexpr TScript Japanese = QChar::Script_Hiragana;
    static constexpr TScript None = QChar::Script_Common;

    // One piece of a text and the voice that reads it; an empty Voice.Id and Family
    // when no voice of the list reads it.
    struct TPiece
    {
        QString Text;
        TVoiceToken Voice;
        bool operator==(const TPiece &) const = default;
    };

    explicit TScriptVoices(QList<TVoiceToken> voices = {});

    // The script most of the text's letters are written in; Japanese as soon as a kana
    // is there and kana and kanji are not outnumbered; None without any letter.
    static TScript ScriptOf(const QString &text);
    // Whether the voice reads text of that script. Japanese voices read Latin letters
    // only inside Japanese text (they spell them), not English sentences.
    static bool Reads(const TVoiceToken &voice, TScript script, bool insideJapanese = false);

    // The voice that reads a text of the script when chosen is the user's choice: chosen
    // when it reads it, else the voice the default rule picks among the list's. An empty
    // token when none does; chosen whatever the script when the list is empty.
    TVoiceToken VoiceFor(TScript script, const TVoiceToken &chosen) const;

    // The voice that reads a piece in place of `failed`, whose synthesiser failed or hung
    // on it: the next voice of another family in the default order for the piece's
    // script (Open JTalk, then espeak-ng's Japanese voice; Flite, then espeak-ng's
    // English voice; for other scripts the espeak-ng voices of that script). A piece
    // without letters counts as the script `failed` reads. An empty token when the list
    // has none.
    TVoiceToken FallbackFor(const QString &piece, const TVoiceToken &failed) const;

    // The text cut into pieces (TTextSplitter), each with its voice; neighbours read by
    // the same voice stay apart only where the splitter cut them.
    QList<TPiece> Pieces(const QString &text, const TVoiceToken &chosen, int maxLength = -1) const;

    // True when every piece of the text has a voice (a text with nothing to say too).
    bool CanRead(const QString &text, const TVoiceToken &chosen) const;

    // The token of the list with this family and id; the bare pair when the list lacks it.
    TVoiceToken Find(const QString &family, const QString &id) const;

    const QList<TVoiceToken> &Voices() const { return voices; }

private:
    QList<TVoiceToken> voices;
};
