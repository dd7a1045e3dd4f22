#include "TWebDisplay.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include "web/TWebDisplayServer.h"

namespace {
// Each browser holds a socket: the soft limit of open files (1024 on Debian) would leave
// no room for the server's MaxConnections beside the program's own files, so it is
// raised to the hard limit, which the system sets far higher.
void AllowManyConnections()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}
}  // namespace

TWebDisplay::TWebDisplay() = default;

TWebDisplay::~TWebDisplay()
{
    Stop();
}

bool TWebDisplay::Start(quint16 wantedPort, const QByteArray &token, QString *error)
{
    Stop();
    AllowManyConnections();
    thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("web display"));
    thread->start();

    TWebDisplayServer *made = nullptr;
    quint16 bound = 0;
    QString why;
    auto counter = viewers;
    // The server is made, bound and given its first state on its own thread, and let go
    // there; the anchor receives those two calls.
    anchor = std::make_unique<QObject>();
    anchor->moveToThread(thread.get());
    QMetaObject::invokeMethod(
        anchor.get(),
        [&] {
            made = new TWebDisplayServer(token, {}, {});
            made->SetPageTexts(textsJson, langCode);
            if (!latest.isEmpty())
                made->Broadcast(latest);
            bound = made->Listen(QHostAddress::Any, wantedPort, &why);
            if (!bound) {
                delete made;
                made = nullptr;
                return;
            }
            // The viewers' count, for the window to show, taken once a second.
            auto *count = new QTimer(made);
            QObject::connect(count, &QTimer::timeout, made, [made, counter] { counter->store(made->StreamCount()); });
            count->start(1000);
        },
        Qt::BlockingQueuedConnection);

    if (!made) {
        if (error)
            *error = why;
        Stop();
        return false;
    }
    server = made;
    port = bound;
    return true;
}

void TWebDisplay::Stop()
{
    if (!thread)
        return;
    if (server) {
        QMetaObject::invokeMethod(
            anchor.get(), [s = server] { delete s; }, Qt::BlockingQueuedConnection);
        server = nullptr;
    }
    thread->quit();
    thread->wait();
    // Its thread has ended: nothing can be delivered to it any more.
    anchor.reset();
    thread.reset();
    port = 0;
    viewers->store(0);
}

void TWebDisplay::Publish(const QByteArray &stateJson)
{
    latest = stateJson;
    if (server)
        QMetaObject::invokeMethod(
            server, [s = server, stateJson] { s->Broadcast(stateJson); }, Qt::QueuedConnection);
}

void TWebDisplay::SetToken(const QByteArray &token)
{
    if (server)
        QMetaObject::invokeMethod(
            server, [s = server, token] { s->SetToken(token); }, Qt::QueuedConnection);
}

void TWebDisplay::SetPageTexts(const QByteArray &texts, const QString &code)
{
    textsJson = texts;
    langCode = code;
    if (server)
        QMetaObject::invokeMethod(
            server, [s = server, texts, code] { s->SetPageTexts(texts, code); }, Qt::QueuedConnection);
}

QByteArray TWebDisplay::NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QList<QHostAddress> TWebDisplay::LocalAddresses()
{
    QList<QHostAddress> v4;
    QList<QHostAddress> v6;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                v4.append(address);
            else if (address.protocol() == QAbstractSocket::IPv6Protocol && !address.isLinkLocal())
                v6.append(address);
        }
    }
    QList<QHostAddress> all = v4 + v6;
    if (all.isEmpty())
        all.append(QHostAddress(QHostAddress::LocalHost));
    return all;
}

QString TWebDisplay::PageUrl(const QHostAddress &host, quint16 port, const QByteArray &token)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.toString());
    url.setPort(port);
    url.setPath(QString::fromLatin1(TWebDisplayServer::PagePath(token)));
    return url.toString();
}
