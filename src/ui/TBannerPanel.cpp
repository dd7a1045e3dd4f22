/*
 * Links the banner's current entry to the text control: Start loads and shows the first one, timer
 * ticks may replace it, and a click asks for its link.
 */
#include "TBannerPanel.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <chrono>

#include "ui/TBannerText.h"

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

void TBannerPanel::Start(std::unique_ptr<IFeedDownloader> feedDownloader, const QString &langCode)
{
    // The panel keeps the downloader alive as a member, since banner is handed only a raw pointer.
    downloader = std::move(feedDownloader);
    banner.Start(downloader.get(), langCode);
    Show();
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
    // An empty link makes the click do nothing.
    const QString link = banner.ClickLink();
    if (!link.isEmpty())
        QDesktopServices::openUrl(QUrl(link));
}
