#include "TFeedDownloader.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "banner/TAdFeed.h"

#include <algorithm>
#include <functional>

namespace {

const QByteArray UserAgent = QByteArrayLiteral("Voxtide_CSV_Downloader");
constexpr int MaxRedirects = 5;

// A download on a thread of its own ends early once that thread is asked to stop
// (QThread::requestInterruption), as when the window closes during it.
constexpr int InterruptionPollMs = 50;

bool Interrupted()
{
    return QThread::currentThread()->isInterruptionRequested();
}

// Runs `stop` within InterruptionPollMs of the thread being asked to stop, while `poll`
// lives and its thread's event loop runs.
void StopOnInterruption(QTimer &poll, QObject *context, std::function<void()> stop)
{
    poll.setInterval(InterruptionPollMs);
    QObject::connect(&poll, &QTimer::timeout, context, [stop = std::move(stop)] {
        if (Interrupted())
            stop();
    });
    poll.start();
}

bool IsHttpsUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

QSslConfiguration TlsConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QString caFile = qEnvironmentVariable("VOXTIDE_CA_FILE");
    if (!caFile.isEmpty()) {
        // An unreadable file gives an empty list, and the default configuration then stays as it
        // is.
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

// Whether the host can be reached at all. A direct connection needs the name to resolve,
// so it is looked up first: without a network the request then ends here, before the
// TLS library is loaded for it (loading it takes a noticeable part of start-up). A proxy may
// reach a name this machine cannot resolve, so with one in the way the answer is yes.
// The lookup shares the download's time limit.
bool HostReachable(const QUrl &url, const QDeadlineTimer &limit)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    const bool direct = std::all_of(proxies.cbegin(), proxies.cend(),
                                    [](const QNetworkProxy &proxy) { return proxy.type() == QNetworkProxy::NoProxy; });
    if (!direct || !QHostAddress(url.host()).isNull())
        return true;

    QEventLoop loop;
    bool answered = false;
    bool resolved = false;
    const int lookup = QHostInfo::lookupHost(url.host(), &loop, [&](const QHostInfo &info) {
        answered = true;
        resolved = info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(static_cast<int>(std::max<qint64>(0, limit.remainingTime())));
    QTimer poll;
    StopOnInterruption(poll, &loop, [&loop] { loop.quit(); });
    if (!answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answered)
        QHostInfo::abortHostLookup(lookup);
    return resolved;
}

}  // namespace

IFeedDownloader::~IFeedDownloader() = default;

TFeedDownloader::TFeedDownloader(int timeLimitMs)
    : FTimeLimitMs(timeLimitMs)
{}

std::optional<QStringList> TFeedDownloader::Download(const QString &url)
{
    const QUrl target(url);
    if (!IsHttpsUrl(target))
        return std::nullopt;
    const QDeadlineTimer limit(FTimeLimitMs);
    if (!HostReachable(target, limit) || Interrupted())
        return std::nullopt;

    QNetworkAccessManager manager;
    manager.setCache(nullptr);

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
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

    deadline.start(static_cast<int>(std::max<qint64>(0, limit.remainingTime())));
    QTimer poll;
    StopOnInterruption(poll, reply, giveUp);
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
