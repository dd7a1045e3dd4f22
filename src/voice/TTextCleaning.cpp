/*
 * Each rule makes one pass over the UTF-16 text and returns a new string. Only the espeak rule
 * joins surrogate pairs into code points; the other two swap single units, so their result keeps
 * its length.
 */
#include "TTextCleaning.h"

namespace {

// The mask ignores the plane, so the last two code points of each plane match: 0x1FFFF & 0xFFFE is
// 0xFFFE.
bool IsNonCharacter(char32_t codePoint)
{
    return (codePoint & 0xFFFE) == 0xFFFE || (codePoint >= 0xFDD0 && codePoint <= 0xFDEF);
}

}  // namespace

QString TTextCleaning::ForEspeak(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const QChar low = text.at(i + 1);
            // Steps past the low half, which would otherwise count as unpaired next.
            ++i;
            if (IsNonCharacter(QChar::surrogateToUcs4(c, low))) {
                // One space stands for both units, so the result may be shorter.
                clean += QLatin1Char(' ');
            } else {
                clean += c;
                clean += low;
            }
            continue;
        }
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F);
        if (control || c.isSurrogate() || IsNonCharacter(u))
            clean += QLatin1Char(' ');
        else
            clean += c;
    }
    return clean;
}

QString TTextCleaning::ForFlite(const QString &text)
{
    QString clean = text;
    // Control characters all lie below U+0100, so no pair needs joining.
    for (QChar &c : clean) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return clean;
}

QString TTextCleaning::ForOpenJTalk(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        // U+2028 and U+2029 are not controls, hence the two separator categories.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return clean;
}
