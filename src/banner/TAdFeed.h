#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One banner entry: the text shown and the page it opens.
struct TAdItem
{
    QString Title;
    QString Link;
};

// The advertisement feed: where it lives, the entry shown when it cannot be had, and
// the checks a downloaded feed must pass before any of it reaches the window.
// The feed is UTF-8 text, one "title,link" entry a line.
// Pure functions of their arguments; any thread, nothing blocks.
class TAdFeed
{
public:
    static constexpr qsizetype MaxBodyBytes = 1024 * 1024;

    // The maker's web server, without a trailing slash. The environment variable
    // VOXTIDE_MAKER_SERVER overrides the built-in value; anything not starting with
    // "https://" is ignored.
    static QString MakerServer();
    // The link of the Japanese built-in entry; VOXTIDE_SHOP_RANKING_LINK overrides it.
    static QString ShopRankingLink();

    // The feed address for a language: "ja" gets the Japanese feed, all others English.
    static QString FeedUrl(const QString &langCode);
    // The entry shown when no feed is available.
    static TAdItem BuiltInEntry(const QString &langCode);

    // The feed lines, unparsed, when the response is an acceptable feed: status 200, a
    // non-empty body of at most MaxBodyBytes, valid UTF-8, no HTML page, a comma in the
    // first line and at least one line.
    static std::optional<QStringList> Accept(int httpStatus, const QByteArray &body);
    // One line as an entry: the title before the first comma, the link after it, both
    // trimmed of control characters and spaces.
    static std::optional<TAdItem> ParseLine(const QString &line);
};
