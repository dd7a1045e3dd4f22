#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "banner/TBanner.h"
#include "banner/TFeedDownloader.h"

class QTimer;
class TBannerText;

// The banner line at the window's foot: shows TBanner's entry on the banner control,
// turns to another entry at each tick of the window's banner timer while the feed
// rotates, and opens the entry's link in the desktop's browser when the banner is
// clicked. The control and the timer are the window's; this is a child of the window.
// GUI thread only; Start blocks for the feed's download (which the downloader bounds).
class TBannerPanel : public QObject
{
    Q_OBJECT

public:
    TBannerPanel(TBannerText *text, QTimer *timer, QObject *parent);

    // The feed from `downloader` (null: the built-in entry for the whole run).
    void Start(std::unique_ptr<IFeedDownloader> downloader, const QString &langCode);
    // The timer's tick: another entry of the feed.
    void Turn();
    const TBanner &Banner() const { return banner; }

private:
    void Show();
    void Clicked();

    TBannerText *text;
    QTimer *timer;
    std::unique_ptr<IFeedDownloader> downloader;
    TBanner banner;
};
