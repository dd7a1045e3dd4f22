#pragma once

#include <QString>
#include <QStringList>

// Cuts a text into the pieces a synthesiser is handed one at a time, so that a long
// text starts to sound as soon as its first piece is rendered, no single synthesis runs
// long, and no piece outgrows what a synthesiser reads in one go (open_jtalk reads only
// the first kilobyte of a line).
//
// A text is cut into sentences after 。！？.!?… and at line breaks (closing quotes and
// brackets stay with their sentence; a full stop counts only before a blank or the end,
// so "3.14" and "example.com" stay whole). A sentence longer than the bound is cut after
// its last clause mark (、，,;:：；) that keeps the piece within the bound, else at its
// last blank, else at a script change where a phrase ends (after kana before a kanji,
// katakana or Latin word, around a Latin word), else at the bound itself, never inside a
// surrogate pair. Japanese is held to a tighter bound (JapaneseMaxLength), so a sentence
// without punctuation is read in pieces the synthesiser renders at its normal pace
// rather than in one synthesis of several seconds; the first piece of a Japanese text is
// held to half that. Japanese that runs on for more than LongestRun characters without a
// clause mark, a sentence end or a blank is also given a clause mark at a phrase end
// (kana before a kanji, katakana or Latin word) about every PauseEvery characters, where
// a reader would breathe: Open JTalk reads a long stretch without a pause at a fraction
// of its pace (60 such characters in 37 s instead of about 11 s). After the first,
// which stays a single sentence so that speech starts quickly, short sentences of the
// same script are joined up to the bound, so a synthesiser that starts a process per
// piece is not started for every "Yes.".
//
// Cost: one pass over the text; a 100,000-character text takes about a millisecond.
// Pure functions; any thread, nothing blocks.
class TTextSplitter final
{
public:
    TTextSplitter() = delete;

    // Pieces never exceed this many UTF-16 units: about 360 bytes of Japanese in UTF-8.
    static constexpr int MaxPieceLength = 120;
    // Japanese pieces never exceed this many: about 8 s of speech, which Open JTalk
    // renders with under half a second of CPU.
    static constexpr int JapaneseMaxLength = 60;
    // Japanese that runs on without a pause for more than LongestRun characters gets one
    // at a phrase end about every PauseEvery characters.
    static constexpr int LongestRun = 30;
    static constexpr int PauseEvery = 16;
    // The first piece of a Japanese text never exceeds this many, so it sounds soon.
    static constexpr int JapaneseFirstLength = 30;

    // The pieces in order, each trimmed; pieces with nothing to say (blanks and
    // punctuation only) are left out. Joined, they hold every word of the text.
    static QStringList Split(const QString &text, int maxLength = MaxPieceLength);

    // True when the text holds a letter, a digit or a character outside the basic plane
    // (a rare kanji, an emoji: espeak-ng reads emoji by name), which a synthesiser may
    // turn into sound.
    static bool HasSomethingToSay(const QString &text);
    // True when the text holds a letter or digit. Without one (emoji, symbols and
    // punctuation alone) Flite and Open JTalk say nothing; only espeak-ng says emoji.
    static bool HasLettersOrDigits(const QString &text);
};
