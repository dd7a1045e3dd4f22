#include "TBanner.h"

#include "banner/TFeedDownloader.h"

TBanner::TBanner(std::mt19937::result_type seed)
    : random(seed)
{}

void TBanner::Start(IFeedDownloader *downloader, const QString &langCode)
{
    UseFeed(downloader ? downloader->Download(TAdFeed::FeedUrl(langCode)) : std::nullopt, langCode);
}

void TBanner::ShowBuiltIn(const QString &langCode)
{
    lines.reset();
    shown = TAdFeed::BuiltInEntry(langCode);
}

void TBanner::UseFeed(std::optional<QStringList> feed, const QString &langCode)
{
    shown.reset();
    lines = std::move(feed);
    if (lines)
        ShowRandom();
    else
        shown = TAdFeed::BuiltInEntry(langCode);
}

bool TBanner::ShowRandom()
{
    if (!lines || lines->isEmpty())
        return false;
    // Both bounds are inclusive, so three lines give 0 to 2. An empty list would make the range
    // invalid, hence the return above.
    std::uniform_int_distribution<qsizetype> pick(0, lines->size() - 1);
    std::optional<TAdItem> entry = TAdFeed::ParseLine(lines->at(pick(random)));
    if (!entry)
        return false;
    shown = std::move(entry);
    return true;
}

QString TBanner::ClickLink() const
{
    const QString link = Link();
    if (link.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        || link.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return link;
    return QString();
}
