/*
 * Cuts a text to a limit that includes the ellipsis.
 */
#include "TextCut.h"

#include <algorithm>

namespace TextCut {
QString Shortened(const QString &text, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 1);
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit - 1;  // room for the ellipsis
    // At limit 1 cut is 0, leaving the ellipsis alone.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
}  // namespace TextCut
