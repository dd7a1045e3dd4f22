#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "banner/TBanner.h"
#include "banner/TFeedDownloader.h"

class QThread;
class QTimer;
class TBannerText;

// The banner line at the window's foot: shows TBanner's entry on the banner control,
// turns to another entry at each tick of the window's banner timer while the feed
// rotates, and opens the entry's link in the desktop's browser when the banner is
// clicked. The control and the timer are the window's; this is a child of the window.
//
// The feed is fetched on a thread of its own, so that neither the window's first paint
// nor its clock and keys wait for the network: the built-in entry shows until the
// download answers, then the feed's entry (or, when it failed, the built-in entry for
// the whole run). GUI thread only; nothing here blocks, but destroying the panel during
// a download, which then ends within 50 ms.
class TBannerPanel : public QObject
{
    Q_OBJECT

public:
    TBannerPanel(TBannerText *text, QTimer *timer, QObject *parent);
    ~TBannerPanel() override;

    // Shows the language's built-in entry and keeps `downloader` (null: the built-in
    // entry for the whole run) for Fetch.
    void Start(std::unique_ptr<IFeedDownloader> downloader, const QString &langCode);
    // Asks the downloader for the feed, on a thread of its own; the entry changes when
    // it answers. Once only.
    void Fetch();
    // True once the feed is settled: had, failed or never asked for.
    bool Settled() const { return settled; }
    // The timer's tick: another entry of the feed.
    void Turn();
    const TBanner &Banner() const { return banner; }

private:
    void FeedArrived(std::optional<QStringList> feed);
    void Show();
    void Clicked();

    TBannerText *text;
    QTimer *timer;
    std::shared_ptr<IFeedDownloader> downloader;  // shared with the download's thread
    QString langCode;
    std::unique_ptr<QThread> fetching;
    bool settled = false;
    TBanner banner;
};
