#include "TTextSplitter.h"

#include "speech/TScriptVoices.h"

#include <algorithm>

namespace {

bool IsSentenceEnd(QChar c)
{
    switch (c.unicode()) {
    case u'。':
    case u'！':
    case u'？':
    case u'!':
    case u'?':
    case u'…':
    case u'．':
        return true;
    default:
        return false;
    }
}

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// Closing quotes and brackets that belong to the sentence they end.
bool IsClosing(QChar c)
{
    switch (c.unicode()) {
    case u'」':
    case u'』':
    case u'）':
    case u')':
    case u'"':
    case u'\'':
    case u'”':
    case u'’':
    case u'】':
    case u'］':
    case u']':
        return true;
    default:
        return false;
    }
}

bool IsClauseMark(QChar c)
{
    switch (c.unicode()) {
    case u'、':
    case u'，':
    case u',':
    case u';':
    case u':':
    case u'：':
    case u'；':
        return true;
    default:
        return false;
    }
}

// What a break between two letters depends on: the kind of letter on either side. A
// blank, a digit or a mark (the long vowel mark ー too) is None and never a break.
enum class TLetter
{
    None,
    Hiragana,
    Katakana,
    Han,
    Latin,
    Other
};

TLetter LetterAt(const QString &text, qsizetype i)
{
    // A pair's high half stands for the whole character; its low half is no letter, so
    // no break falls inside the pair.
    char32_t c = text[i].unicode();
    if (text[i].isLowSurrogate())
        return TLetter::None;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[i], text[i + 1]);
    if (!QChar::isLetter(c))
        return TLetter::None;
    switch (QChar::script(c)) {
    case QChar::Script_Hiragana:
        return TLetter::Hiragana;
    case QChar::Script_Katakana:
        return TLetter::Katakana;
    case QChar::Script_Han:
        return TLetter::Han;
    case QChar::Script_Latin:
        return TLetter::Latin;
    case QChar::Script_Common:
    case QChar::Script_Inherited:
        return TLetter::None;
    default:
        return TLetter::Other;
    }
}

// A script change where a phrase can end: after kana that end a word (a particle or an
// inflection: 試験を|始めます) before a kanji, katakana or Latin word, and on either side
// of a Latin word. Not inside a kanji word with its kana ending (始|めます).
// Where the character before position i begins (a surrogate pair takes two).
qsizetype Previous(const QString &text, qsizetype i)
{
    return i >= 2 && text[i - 1].isLowSurrogate() ? i - 2 : i - 1;
}

bool IsScriptBreak(const QString &text, qsizetype i)
{
    const TLetter before = LetterAt(text, Previous(text, i));
    const TLetter after = LetterAt(text, i);
    if (before == TLetter::None || after == TLetter::None || before == after)
        return false;
    return before == TLetter::Hiragana || before == TLetter::Latin || after == TLetter::Latin;
}

// The end of a phrase where a reader pauses: kana that end a word (a particle or an
// inflection) before a kanji, katakana or Latin word (試験を|始めます, 電話や|スマート).
bool IsPhraseEnd(const QString &text, qsizetype i)
{
    const qsizetype last = Previous(text, i);
    if (last < 0 || i >= text.size() || LetterAt(text, last) != TLetter::Hiragana)
        return false;
    const TLetter after = LetterAt(text, i);
    return after == TLetter::Han || after == TLetter::Katakana || after == TLetter::Latin;
}

// What ends a run of words without a pause: a clause mark, a sentence end or a blank.
bool IsPause(QChar c)
{
    return IsClauseMark(c) || IsSentenceEnd(c) || c.isSpace();
}

// Japanese without any pause for more than TTextSplitter::LongestRun characters gets a
// clause mark at the end of a phrase, the latest before each PauseEvery characters: Open
// JTalk reads a long stretch without a pause ever more slowly (60 characters at a third
// of its pace), as one breath stretched to its length. Text with its own pauses, and a
// stretch with no phrase end to pause at, stay as they are.
QString WithPauses(const QString &sentence)
{
    QString paced;
    const qsizetype n = sentence.size();
    qsizetype run = 0;  // where the stretch without a pause begins
    for (qsizetype end = 0; end <= n; ++end) {
        if (end < n && !IsPause(sentence[end]))
            continue;
        // The stretch is [run, end).
        if (end - run > TTextSplitter::LongestRun) {
            qsizetype from = run;   // the piece of the stretch not yet copied
            qsizetype latest = -1;  // the latest phrase end since `from`
            for (qsizetype i = run + 1; i < end; ++i) {
                if (IsPhraseEnd(sentence, i))
                    latest = i;
                if (i - from >= TTextSplitter::PauseEvery && latest > from && end - latest > 2) {
                    paced += sentence.mid(from, latest - from) + u'、';
                    from = latest;
                    latest = -1;
                }
            }
            paced += sentence.mid(from, end - from);
        } else {
            paced += sentence.mid(run, end - run);
        }
        if (end < n)
            paced += sentence[end];
        run = end + 1;
    }
    return paced;
}

// Cuts one sentence longer than maxLength into pieces of at most maxLength (the first of
// them at most firstLength): after the last clause mark within the bound, else at the
// last blank, else at the last script change in its later two thirds (so no piece is a
// mere word), else at the bound.
void CutLong(const QString &text, qsizetype from, qsizetype to, int maxLength, int firstLength, QStringList &out)
{
    for (int bound = firstLength; to - from > bound; bound = maxLength) {
        const qsizetype limit = from + bound;  // the piece is [from, cut)
        qsizetype cut = -1;
        for (qsizetype i = limit - 1; i > from && cut < 0; --i)
            if (IsClauseMark(text[i]))
                cut = i + 1;
        for (qsizetype i = limit; i > from && cut < 0; --i)
            if (text[i].isSpace())
                cut = i;
        for (qsizetype i = limit; i > from + bound / 3 && cut < 0; --i)
            if (IsScriptBreak(text, i))
                cut = i;
        if (cut < 0) {
            cut = limit;
            if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
                --cut;
        }
        out << text.mid(from, cut - from);
        from = cut;
    }
    out << text.mid(from, to - from);
}

// Cuts one sentence into pieces: Japanese (and Chinese characters alone) gets its pauses
// (WithPauses) and is held to JapaneseMaxLength, about 8 s of speech, which Open JTalk
// renders with under half a second of CPU, and the text's first piece to
// JapaneseFirstLength, so that its first sound comes in half that even when nothing was
// rendered ahead.
void CutSentence(const QString &text, qsizetype from, qsizetype to, int maxLength, QStringList &out)
{
    const TScriptVoices::TScript script = TScriptVoices::ScriptOf(text.mid(from, to - from));
    if (script == TScriptVoices::Japanese || script == QChar::Script_Han) {
        const int bound = std::min(maxLength, TTextSplitter::JapaneseMaxLength);
        const QString paced = WithPauses(text.mid(from, to - from));
        CutLong(paced, 0, paced.size(), bound, out.isEmpty() ? TTextSplitter::JapaneseFirstLength : bound, out);
    } else {
        CutLong(text, from, to, maxLength, maxLength, out);
    }
}

}  // namespace

bool TTextSplitter::HasSomethingToSay(const QString &text)
{
    for (QChar c : text)
        if (c.isLetterOrNumber() || c.isSurrogate())
            return true;
    return false;
}

bool TTextSplitter::HasLettersOrDigits(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::isLetterOrNumber(c))
            return true;
    }
    return false;
}

QStringList TTextSplitter::Split(const QString &text, int maxLength)
{
    maxLength = std::max(maxLength, 2);
    // Sentences first.
    QStringList sentences;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        qsizetype end = -1;  // the sentence is [start, end)
        if (IsLineBreak(c)) {
            end = i;
        } else if (IsSentenceEnd(c) || (c == u'.' && (i + 1 == n || text[i + 1].isSpace() || IsClosing(text[i + 1])))) {
            while (i + 1 < n && (IsSentenceEnd(text[i + 1]) || text[i + 1] == u'.' || IsClosing(text[i + 1])))
                ++i;
            end = i + 1;
        }
        if (end < 0)
            continue;
        if (end > start)
            CutSentence(text, start, end, maxLength, sentences);
        start = IsLineBreak(c) ? i + 1 : end;
    }
    if (start < n)
        CutSentence(text, start, n, maxLength, sentences);

    // Then trimmed, empty ones left out, and short neighbours of one script joined.
    QStringList pieces;
    TScriptVoices::TScript lastScript = TScriptVoices::None;
    for (const QString &sentence : std::as_const(sentences)) {
        const QString piece = sentence.trimmed();
        if (!HasSomethingToSay(piece))
            continue;
        const TScriptVoices::TScript script = TScriptVoices::ScriptOf(piece);
        // Japanese and Chinese run on without blanks; other scripts are joined with one.
        const bool cjk = script == TScriptVoices::Japanese || script == QChar::Script_Han;
        const QString joint = cjk ? QString() : QStringLiteral(" ");
        const int bound = cjk ? std::min(maxLength, JapaneseMaxLength) : maxLength;
        if (pieces.size() >= 2 && script == lastScript && pieces.last().size() + joint.size() + piece.size() <= bound) {
            pieces.last() += joint + piece;
            continue;
        }
        pieces << piece;
        lastScript = script;
    }
    return pieces;
}
