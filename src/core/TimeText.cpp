/*
 * Turns typed text into seconds and seconds into display text. ParseInteger scans the number
 * syntax by hand, and ToSeconds and ParseTime build on it; the colon forms and ParseRunTime use
 * anchored patterns whose digit limits keep the 64-bit sums from overflowing. Failure is an empty
 * optional, except in ToSeconds, where it becomes 0 and cannot be told from a typed zero.
 */
#include "TimeText.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace {
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
}  // namespace

namespace TimeText {
std::optional<qint32> ParseInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    const qsizetype digitsStart = i;
    if (hex) {
        quint32 value = 0;
        for (; i < n; ++i) {
            const int d = HexValue(text[i]);
            // A ninth digit is refused, even after leading zeros, since the shift would push the
            // first one out of the 32 bits.
            if (d < 0 || i - digitsStart >= 8)
                return std::nullopt;
            value = (value << 4) | static_cast<quint32>(d);
        }
        if (i == digitsStart)
            return std::nullopt;
        // Negating as unsigned wraps in a defined way: "-$1" becomes 0xFFFFFFFF, which reads as
        // -1, just as "$FFFFFFFF" does.
        if (negative)
            value = 0u - value;
        return static_cast<qint32>(value);
    }
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + (u - u'0');
        // The limit is one above the largest qint32 because the sign is applied later:
        // "-2147483648" is valid, while the same digits without the minus fail at the last check.
        // Testing after each digit also keeps long input from overflowing the sum.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    // Catches empty text and a lone sign, which pass the loop without a digit.
    if (i == digitsStart)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<qint32>(value);
}

qint32 ToSeconds(const QString &text)
{
    return ParseInteger(text).value_or(0);
}

std::optional<qint32> ParseTime(const QString &text)
{
    // Full width read as ASCII (digits, colon, "$", "x", the ideographic space).
    const QString typed = text.normalized(QString::NormalizationForm_KC).trimmed();
    qint64 seconds = 0;
    if (typed.contains(u':')) {
        // Groups 1 and 2 are hours and minutes, group 3 is minutes alone, group 4 the seconds.
        // "1:02:03" gives 3600 + 120 + 3 = 3723, and "90:00" gives 5400 through group 3.
        static const QRegularExpression form(
            QStringLiteral("^(?:([0-9]{1,6}):([0-5][0-9]):|([0-9]{1,8}):)([0-5][0-9])$"));
        const QRegularExpressionMatch match = form.match(typed);
        if (!match.hasMatch())
            return std::nullopt;
        if (match.hasCaptured(1))
            seconds = match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60;
        else
            seconds = match.captured(3).toLongLong() * 60;
        seconds += match.captured(4).toLongLong();
    } else {
        const std::optional<qint32> number = ParseInteger(typed);
        if (!number)
            return std::nullopt;
        seconds = *number;
    }
    // A negative value can come only from the plain number form, such as "-5".
    if (seconds < 0 || seconds > MaxRunSec)
        return std::nullopt;
    return qint32(seconds);
}

QString FormatMinSec(qint32 seconds)
{
    const qint64 t = seconds;
    const qint64 m = t / 60;
    const qint64 s = t - 60 * m;
    // The remainder keeps the sign of the input, so -5 gives "0:-05". The minus is written apart
    // from the padded digits, as padding "-5" to two places would add no zero.
    const QString secs =
        s < 0 ? QStringLiteral("-%1").arg(-s, 2, 10, QChar(u'0')) : QStringLiteral("%1").arg(s, 2, 10, QChar(u'0'));
    return QString::number(m) + u':' + secs;
}

std::optional<qint32> ParseRunTime(const QString &text)
{
    // Full-width digits, as a Japanese input method types them, read as ASCII ones.
    const QString typed = text.normalized(QString::NormalizationForm_KC).trimmed();
    static const QRegularExpression form(QStringLiteral("^(?:([0-9]{1,8}):([0-5][0-9])|([0-9]{1,10}))$"));
    const QRegularExpressionMatch match = form.match(typed);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 seconds = match.hasCaptured(3) ? match.captured(3).toLongLong()
                                                : match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong();
    // Both forms can exceed the range, for instance ten nines or 99999999 minutes. MaxRunSec is
    // not applied here, unlike in ParseTime.
    if (seconds > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(seconds);
}
}  // namespace TimeText
