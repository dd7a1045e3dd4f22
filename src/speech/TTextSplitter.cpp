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

// Cuts one sentence longer than maxLength into pieces of at most maxLength.
void CutLong(const QString &text, qsizetype from, qsizetype to, int maxLength, QStringList &out)
{
    while (to - from > maxLength) {
        const qsizetype limit = from + maxLength;  // the piece is [from, cut)
        qsizetype cut = -1;
        for (qsizetype i = limit - 1; i > from && cut < 0; --i)
            if (IsClauseMark(text[i]))
                cut = i + 1;
        for (qsizetype i = limit; i > from && cut < 0; --i)
            if (text[i].isSpace())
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

}  // namespace

bool TTextSplitter::HasSomethingToSay(const QString &text)
{
    for (QChar c : text)
        if (c.isLetterOrNumber() || c.isSurrogate())
            return true;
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
            CutLong(text, start, end, maxLength, sentences);
        start = IsLineBreak(c) ? i + 1 : end;
    }
    if (start < n)
        CutLong(text, start, n, maxLength, sentences);

    // Then trimmed, empty ones left out, and short neighbours of one script joined.
    QStringList pieces;
    TScriptVoices::TScript lastScript = TScriptVoices::None;
    for (const QString &sentence : std::as_const(sentences)) {
        const QString piece = sentence.trimmed();
        if (!HasSomethingToSay(piece))
            continue;
        const TScriptVoices::TScript script = TScriptVoices::ScriptOf(piece);
        // Japanese runs on without blanks; other scripts are joined with one.
        const QString joint = script == TScriptVoices::Japanese ? QString() : QStringLiteral(" ");
        if (pieces.size() >= 2 && script == lastScript
            && pieces.last().size() + joint.size() + piece.size() <= maxLength) {
            pieces.last() += joint + piece;
            continue;
        }
        pieces << piece;
        lastScript = script;
    }
    return pieces;
}
