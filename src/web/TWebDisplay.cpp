#include "TWebDisplay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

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

// What the window's thread hands to the server's, and the server's answers, under one
// mutex: the window never waits on Qt's event queue for it, and every hand-over is one
// that a thread checker sees.
struct TWebDisplay::TShared
{
    std::mutex mutex;
    std::condition_variable changed;
    // Start's answer.
    bool answered = false;
    quint16 port = 0;
    QString error;
    // The mailbox; a field is taken when its flag is set.
    QByteArray state;
    bool stateNew = false;
    QByteArray token;
    bool tokenNew = false;
    QByteArray texts = QByteArrayLiteral("{}");
    QString langCode = QStringLiteral("en");
    bool textsNew = true;
    bool ending = false;
    QObject *pump = nullptr;  // on the server's thread, between its start and its end
    std::atomic<int> viewers{0};
};

namespace {
const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the server's thread: takes the mailbox's content on each wake-up event, and
// ends the thread's event loop once the display is stopping.
class TPump final : public QObject
{
public:
    TPump(TWebDisplay::TShared &shared, TWebDisplayServer &server, QEventLoop &loop)
        : shared(shared)
        , server(server)
        , loop(loop)
    {}

    bool event(QEvent *event) override
    {
        if (event->type() != WakeEvent)
            return QObject::event(event);
        Take();
        return true;
    }

    void Take()
    {
        std::optional<QByteArray> state;
        std::optional<QByteArray> token;
        std::optional<std::pair<QByteArray, QString>> texts;
        bool ending = false;
        {
            std::lock_guard lock(shared.mutex);
            if (std::exchange(shared.stateNew, false))
                state = shared.state;
            if (std::exchange(shared.tokenNew, false))
                token = shared.token;
            if (std::exchange(shared.textsNew, false))
                texts = std::make_pair(shared.texts, shared.langCode);
            ending = shared.ending;
        }
        if (ending) {
            loop.quit();
            return;
        }
        if (texts)
            server.SetPageTexts(texts->first, texts->second);
        if (token)
            server.SetToken(*token);
        if (state)
            server.Broadcast(*state);
    }

private:
    TWebDisplay::TShared &shared;
    TWebDisplayServer &server;
    QEventLoop &loop;
};

// The server's thread: makes and binds the server, answers Start, serves until Stop.
void Serve(const std::shared_ptr<TWebDisplay::TShared> &shared, quint16 wantedPort, QByteArray token)
{
    TWebDisplayServer server(token, {}, {});
    QEventLoop loop;
    TPump pump(*shared, server, loop);
    pump.Take();
    QString why;
    const quint16 bound = server.Listen(QHostAddress::Any, wantedPort, &why);
    {
        std::lock_guard lock(shared->mutex);
        shared->answered = true;
        shared->port = bound;
        shared->error = why;
        if (bound)
            shared->pump = &pump;
    }
    shared->changed.notify_all();
    if (!bound)
        return;
    // The viewers' count, for the window to show, taken once a second.
    QTimer count;
    QObject::connect(&count, &QTimer::timeout, &server, [&] { shared->viewers.store(server.StreamCount()); });
    count.start(1000);
    // Anything handed over between the answer and now.
    pump.Take();
    loop.exec();
    std::lock_guard lock(shared->mutex);
    shared->pump = nullptr;
}
}  // namespace

TWebDisplay::TWebDisplay()
    : shared(std::make_shared<TShared>())
{}

TWebDisplay::~TWebDisplay()
{
    Stop();
}

bool TWebDisplay::Start(quint16 wantedPort, const QByteArray &token, QString *error)
{
    Stop();
    AllowManyConnections();
    {
        std::lock_guard lock(shared->mutex);
        shared->answered = false;
        shared->ending = false;
        shared->stateNew = !shared->state.isEmpty();
        shared->textsNew = true;
        shared->tokenNew = false;
    }
    thread.reset(QThread::create(Serve, shared, wantedPort, token));
    thread->setObjectName(QStringLiteral("web display"));
    thread->start();

    std::unique_lock lock(shared->mutex);
    shared->changed.wait(lock, [this] { return shared->answered; });
    if (shared->port == 0) {
        if (error)
            *error = shared->error;
        lock.unlock();
        thread->wait();
        thread.reset();
        return false;
    }
    port = shared->port;
    return true;
}

void TWebDisplay::Stop()
{
    if (!thread)
        return;
    {
        std::lock_guard lock(shared->mutex);
        shared->ending = true;
    }
    Wake();
    thread->wait();
    thread.reset();
    port = 0;
    shared->viewers.store(0);
}

void TWebDisplay::Wake()
{
    std::lock_guard lock(shared->mutex);
    // Posting under the mutex: the pump cannot go between the check and the post.
    if (shared->pump)
        QCoreApplication::postEvent(shared->pump, new QEvent(WakeEvent));
}

void TWebDisplay::Publish(const QByteArray &stateJson)
{
    {
        std::lock_guard lock(shared->mutex);
        shared->state = stateJson;
        shared->stateNew = true;
    }
    Wake();
}

void TWebDisplay::SetToken(const QByteArray &token)
{
    {
        std::lock_guard lock(shared->mutex);
        shared->token = token;
        shared->tokenNew = true;
    }
    Wake();
}

void TWebDisplay::SetPageTexts(const QByteArray &texts, const QString &code)
{
    {
        std::lock_guard lock(shared->mutex);
        shared->texts = texts;
        shared->langCode = code;
        shared->textsNew = true;
    }
    Wake();
}

int TWebDisplay::Viewers() const
{
    return shared->viewers.load();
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
