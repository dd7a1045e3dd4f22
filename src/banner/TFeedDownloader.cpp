#include "TFeedDownloader.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "TAdFeed.h"

namespace {

const QByteArray UserAgent = QByteArrayLiteral("Voxtide_CSV_Downloader");
constexpr int MaxRedirects = 5;

bool IsHttpsUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

QSslConfiguration TlsConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QString caFile = qEnvironmentVariable("VOXTIDE_CA_FILE");
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (!extra.isEmpty()) {
            // Setting a CA list turns off the on-demand loading of the system store,
            // so the system certificates go into the list explicitly.
            QList<QSslCertificate> cas = config.caCertificates();
            if (cas.isEmpty())
                cas = QSslConfiguration::systemCaCertificates();
            cas += extra;
            config.setCaCertificates(cas);
        }
    }
    return config;
}

}  // namespace

IFeedDownloader::~IFeedDownloader() = default;

TFeedDownloader::TFeedDownloader(int timeLimitMs)
    : FTimeLimitMs(timeLimitMs)
{
}

std::optional<QStringList> TFeedDownloader::Download(const QString &url)
{
    const QUrl target(url);
    if (!IsHttpsUrl(target))
        return std::nullopt;

    QNetworkAccessManager manager;
    manager.setCache(nullptr);

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setSslConfiguration(TlsConfiguration());

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool failed = false;

    QNetworkReply *reply = manager.get(request);
    auto giveUp = [&failed, reply] {
        failed = true;
        reply->abort();
    };

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, giveUp](const QUrl &next) {
        if (IsHttpsUrl(next))
            emit reply->redirectAllowed();
        else
            giveUp();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, giveUp] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > TAdFeed::MaxBodyBytes)
            giveUp();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [giveUp](qint64 received, qint64) {
        if (received > TAdFeed::MaxBodyBytes)
            giveUp();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, giveUp] {
        if (reply->bytesAvailable() > TAdFeed::MaxBodyBytes)
            giveUp();
    });
    QObject::connect(&deadline, &QTimer::timeout, reply, giveUp);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    deadline.start(FTimeLimitMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    std::optional<QStringList> result;
    if (!failed && reply->error() == QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result = TAdFeed::Accept(status, reply->readAll());
    }
    delete reply;
    return result;
}
