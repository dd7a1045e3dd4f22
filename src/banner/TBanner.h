#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <random>

#include "banner/TAdFeed.h"

class IFeedDownloader;

// The banner line's rules: which entry it shows, the turn to another entry of the feed,
// and which link a click opens. It owns the downloaded feed lines and the entry shown;
// the window shows the entry, turns it every RotationMs while Rotates() and opens the
// link. Every function is called on the window's thread; only Start blocks, for the
// download (which the downloader bounds). The window does not call Start: it shows the
// built-in entry while the feed is fetched on a thread of its own, then hands the feed
// to UseFeed.
class TBanner
{
public:
    // While a feed is had, another random entry of it is shown this often.
    static constexpr int RotationMs = 20000;

    // `seed` starts the random choice of entries.
    explicit TBanner(std::mt19937::result_type seed);

    // Asks `downloader` (null: no feed) for the feed of the language. With a feed, a
    // random entry of it is shown and the entries turn for the whole run; without, the
    // language's built-in entry is shown and stays, whatever the language becomes later.
    void Start(IFeedDownloader *downloader, const QString &langCode);
    // The language's built-in entry, with no feed: what is shown while a feed is fetched.
    void ShowBuiltIn(const QString &langCode);
    // What Start does once the download has answered: the feed's lines, or nullopt when
    // it failed.
    void UseFeed(std::optional<QStringList> feed, const QString &langCode);
    // Shows a random line of the feed. False when the entry shown stays: no feed, an
    // empty one, or a line picked that is no entry (it has no comma).
    bool ShowRandom();

    // True when a feed was had: its entries turn.
    bool Rotates() const { return lines.has_value(); }
    // The entry shown; none before Start or while no line picked was an entry.
    const std::optional<TAdItem> &Shown() const { return shown; }
    // The link of the entry shown; empty when none is.
    QString Link() const { return shown ? shown->Link : QString(); }
    // The link a click on the banner opens: the shown one when it is a web address
    // (http:// or https://, in any case); empty otherwise, and nothing opens.
    QString ClickLink() const;
    // The feed's lines as downloaded; null without a feed.
    const QStringList *Lines() const { return lines ? &*lines : nullptr; }

private:
    std::mt19937 random;
    std::optional<QStringList> lines;
    std::optional<TAdItem> shown;
};
