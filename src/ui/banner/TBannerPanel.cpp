#include "TBannerPanel.h"

#include <QDesktopServices>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <chrono>

#include "ui/banner/TBannerText.h"

TBannerPanel::TBannerPanel(TBannerText *text, QTimer *timer, QObject *parent)
    : QObject(parent)
    , text(text)
    , timer(timer)
    , banner(
          static_cast<std::mt19937::result_type>(std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
    connect(timer, &QTimer::timeout, this, &TBannerPanel::Turn);
    connect(text, &TBannerText::Clicked, this, &TBannerPanel::Clicked);
}

TBannerPanel::~TBannerPanel()
{
    if (fetching) {
        fetching->requestInterruption();
        fetching->wait();
    }
}

void TBannerPanel::Start(std::unique_ptr<IFeedDownloader> feedDownloader, const QString &code)
{
    downloader = std::move(feedDownloader);
    langCode = code;
    banner.ShowBuiltIn(langCode);
    settled = !downloader;
    Show();
}

void TBannerPanel::Fetch()
{
    if (!downloader || fetching || settled)
        return;
    fetching.reset(QThread::create([this, downloader = downloader, url = TAdFeed::FeedUrl(langCode)] {
        std::optional<QStringList> feed = downloader->Download(url);
        // Dropped when the panel has gone meanwhile.
        QMetaObject::invokeMethod(
            this, [this, feed = std::move(feed)]() mutable { FeedArrived(std::move(feed)); }, Qt::QueuedConnection);
    }));
    fetching->setObjectName(QStringLiteral("Voxtide feed"));
    fetching->start(QThread::LowPriority);
}

void TBannerPanel::FeedArrived(std::optional<QStringList> feed)
{
    fetching->wait();
    fetching.reset();
    banner.UseFeed(std::move(feed), langCode);
    settled = true;
    if (banner.Shown())
        Show();
    else
        text->ShowDesigned();  // the first line drawn is no entry
    if (banner.Rotates())
        timer->start();
}

void TBannerPanel::Turn()
{
    if (banner.ShowRandom())
        Show();
}

void TBannerPanel::Show()
{
    if (banner.Shown())
        text->ShowEntry(banner.Shown()->Title);
}

void TBannerPanel::Clicked()
{
    const QString link = banner.ClickLink();
    if (!link.isEmpty())
        QDesktopServices::openUrl(QUrl(link));
}
