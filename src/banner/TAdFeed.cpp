/*
 * Chooses where the advertisement feed is fetched from, supplies a built-in entry, and turns a
 * response into entries. Accept judges the response as a whole and splits it into lines; ParseLine
 * then divides one line into its two parts. Both answer nullopt for what they refuse, and no state
 * is kept between calls.
 */
#include "TAdFeed.h"

#include <QStringDecoder>
#include <QtGlobal>

namespace {

const QString BuiltInMakerServer = QStringLiteral("https://voxtide.example");

bool IsHttps(const QString &url)
{
    return url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

QString WithoutTrailingSlashes(QString url)
{
    while (url.endsWith(QLatin1Char('/')) && url.size() > 8)  // never eat "https://"
        url.chop(1);
    return url;
}

// Strips characters up to U+0020 (controls and space) from both ends.
QString TrimLow(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Text made up only of such characters brings begin up to end, and the result is empty.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

QString TAdFeed::MakerServer()
{
    const QString fromEnv = qEnvironmentVariable("VOXTIDE_MAKER_SERVER");
    // An unset variable reads as empty and fails this test, as does any other scheme; the build's
    // value is then tried by the same rule.
    if (IsHttps(fromEnv))
        return WithoutTrailingSlashes(fromEnv);
    const QString builtIn = QString::fromUtf8(VOXTIDE_MAKER_SERVER);
    if (IsHttps(builtIn))
        return WithoutTrailingSlashes(builtIn);
    return BuiltInMakerServer;
}

QString TAdFeed::ShopRankingLink()
{
    const QString fromEnv = qEnvironmentVariable("VOXTIDE_SHOP_RANKING_LINK");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QString::fromUtf8(VOXTIDE_SHOP_RANKING_LINK);
}

QString TAdFeed::FeedUrl(const QString &langCode)
{
    // Only the exact code "ja" selects this feed; every other value shares the second, and
    // BuiltInEntry divides them the same way.
    if (langCode == QStringLiteral("ja"))
        return MakerServer() + QStringLiteral("/software/ads/voxtide.csv");
    return MakerServer() + QStringLiteral("/software/ads/voxtide_en.csv");
}

TAdItem TAdFeed::BuiltInEntry(const QString &langCode)
{
    if (langCode == QStringLiteral("ja"))
        return {QStringLiteral("[PR] 今爆売れしてるのは何？楽天市場の売れ筋ランキングをチェックしよう！"),
                ShopRankingLink()};
    return {QStringLiteral("Check for the latest version of Voxtide."), MakerServer() + QStringLiteral("/voxtide_en/")};
}

std::optional<QStringList> TAdFeed::Accept(int httpStatus, const QByteArray &body)
{
    if (httpStatus != 200)
        return std::nullopt;
    if (body.isEmpty())
        return std::nullopt;
    if (body.size() > MaxBodyBytes)
        return std::nullopt;

    // ConvertInitialBom keeps a leading byte order mark as U+FEFF, so that exactly one
    // mark, the body's own, is taken off below; a second one is text of the first title.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Assigning to a QString is what runs the decoder, since decode returns a lazy result. With
    // auto here, hasError would be asked before any byte had been converted.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;

    // A web page can arrive with status 200 and valid UTF-8, so the checks above would let it
    // through.
    if (text.contains(QStringLiteral("<html")) || text.contains(QStringLiteral("<HTML"))
        || text.contains(QStringLiteral("<!DOCTYPE")))
        return std::nullopt;

    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const qsizetype firstLf = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = firstLf < 0 ? text : text.left(firstLf);
    // A body that begins with a line feed has an empty first line and is refused.
    if (!firstLine.contains(QLatin1Char(',')))
        return std::nullopt;

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    // CR, LF and CR LF each end one line: "a\r\nb\rc" gives a, b and c. Blank lines stay in the
    // list as empty strings.
    while (i < size) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last line end still counts as a line, while a closing line end adds no empty
    // one.
    if (start < size)
        lines.append(text.mid(start));

    if (lines.isEmpty())
        return std::nullopt;
    return lines;
}

std::optional<TAdItem> TAdFeed::ParseLine(const QString &line)
{
    // Only the first comma divides, so the second part may hold more of them: "A, b,c" gives "A"
    // and "b,c".
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    return TAdItem{TrimLow(line.left(comma)), TrimLow(line.mid(comma + 1))};
}
