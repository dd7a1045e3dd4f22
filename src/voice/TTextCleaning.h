#pragma once

#include <QString>

// How each synthesiser family's text is cleaned before the family reads it, side by
// side: each rule turns into a space what its reader cannot take, and leaves everything
// else as it is (angle brackets too: no family reads markup). Each family calls its own
// rule on its rendering thread; the rules keep no state, so any thread may call them, and
// none blocks.
class TTextCleaning
{
public:
    TTextCleaning() = delete;

    // espeak-ng reads valid UTF-8 without NUL (which would cut the text): NUL, the other
    // C0 and C1 control characters, unpaired surrogates and noncharacters each become a
    // space. Line breaks and tabs stay.
    static QString ForEspeak(const QString &text);
    // Flite reads a UTF-8 C string: NUL and the other control characters (Unicode's
    // Other_Control, line breaks and tabs included) each become a space, so that a NUL
    // does not end the text early.
    static QString ForFlite(const QString &text);
    // open_jtalk reads its input line by line and cannot take a NUL: every control
    // character, line and paragraph separators and line breaks included, becomes a space.
    static QString ForOpenJTalk(const QString &text);

    // True when a cleaned text has nothing to say: it is empty, or spaces alone. Every
    // family then renders nothing, not even Begin.
    static bool NothingToSay(const QString &cleaned) { return cleaned.trimmed().isEmpty(); }
};
