#include "TWebDisplayServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
using TStatus = QHttpServerResponder::StatusCode;

// The page runs its own script and style only; it connects back to this server, or to a
// broker's WebSocket listener when its address asks for one.
const QByteArray PagePolicy =
    QByteArrayLiteral("default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self' ws: wss:; "
                      "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");

const QByteArray StreamHead = QByteArrayLiteral("HTTP/1.1 200 OK\r\n"
                                                "Content-Type: text/event-stream; charset=utf-8\r\n"
                                                "Cache-Control: no-store\r\n"
                                                "X-Content-Type-Options: nosniff\r\n"
                                                "Connection: keep-alive\r\n"
                                                "\r\n"
                                                "retry: 1000\n\n");

// Writes one whole answer. Every answer is kept from caches (the state changes each
// second, the token may be replaced) and from type sniffing, and no address with the
// token in it is sent on to other sites.
void Answer(QHttpServerResponder &responder, TStatus status, const QByteArray &contentType, const QByteArray &body,
            const QList<std::pair<QByteArray, QByteArray>> &extra = {})
{
    responder.writeStatusLine(status);
    responder.writeHeader(QByteArrayLiteral("Content-Type"), contentType);
    responder.writeHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    responder.writeHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    responder.writeHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    for (const auto &[key, value] : extra)
        responder.writeHeader(key, value);
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(body.size()));
    responder.writeBody(body);
}

const QByteArray PlainText = QByteArrayLiteral("text/plain; charset=utf-8");

QByteArray Resource(const char *name)
{
    QFile file(QStringLiteral(":/web/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares without stopping at the first difference, so the time taken tells nothing of
// how much of a guessed token was right.
bool SameToken(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Hands each accepted socket to the server's guard before Qt HttpServer reads it, and
// refuses sockets beyond the limit.
class TGuardedTcpServer final : public QTcpServer
{
public:
    TGuardedTcpServer(std::function<bool()> roomLeft, std::function<void(QTcpSocket *)> accepted, QObject *parent)
        : QTcpServer(parent)
        , roomLeft(std::move(roomLeft))
        , accepted(std::move(accepted))
    {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor) || !roomLeft()) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        accepted(socket);
        addPendingConnection(socket);
    }

private:
    std::function<bool()> roomLeft;
    std::function<void(QTcpSocket *)> accepted;
};

qint64 SteadyMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}
}  // namespace

TWebDisplayServer::TWebDisplayServer(const QByteArray &token, const TLimits &limits, TClock clock, QObject *parent)
    : QAbstractHttpServer(parent)
    , token(token)
    , limits(limits)
    , clock(clock ? std::move(clock) : TClock(SteadyMs))
{
    auto *sweeper = new QTimer(this);
    connect(sweeper, &QTimer::timeout, this, &TWebDisplayServer::Sweep);
    sweeper->start(1000);
}

TWebDisplayServer::~TWebDisplayServer()
{
    // The sockets go with the listener; their bookkeeping must not outlive it.
    connections.clear();
    streams.clear();
}

quint16 TWebDisplayServer::Listen(const QHostAddress &address, quint16 port, QString *error)
{
    auto *server = new TGuardedTcpServer([this] { return connections.size() < limits.MaxConnections; },
                                         [this](QTcpSocket *socket) { Accepted(socket); }, this);
    if (!server->listen(address, port)) {
        if (error)
            *error = server->errorString();
        delete server;
        return 0;
    }
    listener = server;
    bind(server);
    return server->serverPort();
}

quint16 TWebDisplayServer::Port() const
{
    return listener ? listener->serverPort() : 0;
}

void TWebDisplayServer::SetToken(const QByteArray &newToken)
{
    token = newToken;
    const QList<QPointer<QTcpSocket>> open = std::exchange(streams, {});
    for (const QPointer<QTcpSocket> &socket : open) {
        if (socket)
            socket->abort();
    }
}

void TWebDisplayServer::SetPageTexts(const QByteArray &textsJson, const QString &langCode)
{
    pageTexts = textsJson;
    pageLang = langCode;
}

QByteArray TWebDisplayServer::PagePath(const QByteArray &token)
{
    return QByteArrayLiteral("/d/") + token + '/';
}

void TWebDisplayServer::Broadcast(const QByteArray &stateJson)
{
    latest = stateJson;
    const QByteArray message = QByteArrayLiteral("data: ") + stateJson + QByteArrayLiteral("\n\n");
    // SendTo may cut a stream off, which removes it from the list.
    const QList<QPointer<QTcpSocket>> open = streams;
    for (const QPointer<QTcpSocket> &socket : open) {
        if (socket)
            SendTo(socket, message);
    }
}

void TWebDisplayServer::SendTo(QTcpSocket *socket, const QByteArray &message)
{
    // A client is cut off when states wait unread for it, never for one state alone.
    if (socket->bytesToWrite() > 0 && socket->bytesToWrite() + message.size() > limits.StreamBacklog) {
        streams.removeAll(socket);
        socket->abort();
        return;
    }
    socket->write(message);
}

void TWebDisplayServer::Sweep()
{
    const qint64 now = Now();
    QList<QTcpSocket *> idle;
    for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
        if (!it->Stream && now - it->LastRequestMs >= limits.IdleMs)
            idle.append(it.key());
    }
    // Let go here, not on their signals: Qt HttpServer disconnects every signal of a
    // socket whose request it cannot parse, ours too.
    for (QTcpSocket *socket : idle) {
        connections.remove(socket);
        socket->abort();
        socket->deleteLater();
    }
    streams.removeAll(nullptr);
}

void TWebDisplayServer::Accepted(QTcpSocket *socket)
{
    connections.insert(socket, TConnection{Now(), false});
    // The socket takes in no more than one request may hold, so no client can fill the
    // server's memory faster than the guard drops it.
    socket->setReadBufferSize(limits.RequestBytes + 1);
    // Connected before Qt HttpServer's own reading, so the guard sees each byte first.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { DataArrived(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { connections.remove(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        streams.removeAll(socket);
        socket->deleteLater();
    });
}

void TWebDisplayServer::DataArrived(QTcpSocket *socket)
{
    // Qt HttpServer keeps a request's bytes in the socket until the request is whole: all
    // that waits there belongs to one request (or to a stream's client, which has nothing
    // to send).
    const auto found = connections.find(socket);
    if (found == connections.end())
        return;
    // Dropped on the next turn: Qt HttpServer reads the socket after this handler.
    if (found->Stream || socket->bytesAvailable() > limits.RequestBytes)
        QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
}

bool TWebDisplayServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const auto found = connections.find(socket);
    if (found != connections.end())
        found->LastRequestMs = Now();

    QHttpServerResponder responder = makeResponder(request, socket);
    if (request.method() != QHttpServerRequest::Method::Get) {
        Answer(responder, TStatus::MethodNotAllowed, PlainText, QByteArrayLiteral("Only GET is served.\n"),
               {{QByteArrayLiteral("Allow"), QByteArrayLiteral("GET")}});
        return true;
    }

    // /d/<token>/<name>
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toLatin1();
    const QList<QByteArray> parts = path.split('/');
    // The page's address typed without its last slash.
    if (parts.size() == 3 && parts[0].isEmpty() && parts[1] == "d" && SameToken(parts[2], token)) {
        Answer(responder, TStatus::MovedPermanently, PlainText, QByteArrayLiteral("Moved.\n"),
               {{QByteArrayLiteral("Location"), PagePath(token)}});
        return true;
    }
    if (parts.size() != 4 || !parts[0].isEmpty() || parts[1] != "d" || !SameToken(parts[2], token)) {
        Answer(responder, TStatus::Forbidden, PlainText, QByteArrayLiteral("Forbidden.\n"));
        return true;
    }

    const QByteArray &name = parts[3];
    if (name == "events")
        OpenStream(socket);
    else if (name.isEmpty())
        Answer(responder, TStatus::Ok, QByteArrayLiteral("text/html; charset=utf-8"), Page(),
               {{QByteArrayLiteral("Content-Security-Policy"), PagePolicy}});
    else if (name == "display.js")
        Answer(responder, TStatus::Ok, QByteArrayLiteral("text/javascript; charset=utf-8"), Resource("display.js"));
    else if (name == "display.css")
        Answer(responder, TStatus::Ok, QByteArrayLiteral("text/css; charset=utf-8"), Resource("display.css"));
    else if (name == "state")
        Answer(responder, TStatus::Ok, QByteArrayLiteral("application/json"),
               latest.isEmpty() ? QByteArrayLiteral("{}") : latest);
    else
        Answer(responder, TStatus::NotFound, PlainText, QByteArrayLiteral("Not found.\n"));
    return true;
}

void TWebDisplayServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    Answer(responder, TStatus::NotFound, PlainText, QByteArrayLiteral("Not found.\n"));
}

void TWebDisplayServer::OpenStream(QTcpSocket *socket)
{
    const auto found = connections.find(socket);
    if (found == connections.end())
        return;
    found->Stream = true;
    streams.append(socket);
    // Each state goes out as it is written: Nagle's wait for the client's delayed
    // acknowledgement would hold a state back by up to 40 ms.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->write(StreamHead);
    if (!latest.isEmpty())
        SendTo(socket, QByteArrayLiteral("data: ") + latest + QByteArrayLiteral("\n\n"));
}

QByteArray TWebDisplayServer::Page() const
{
    // The texts go into a JSON data block: "<" is written escaped so no text can close it.
    QByteArray texts = pageTexts;
    texts.replace('<', "\\u003c");
    QByteArray page = Resource("index.html");
    page.replace("@LANG@", pageLang == QLatin1String("ja") ? "ja" : "en");
    page.replace("@TEXTS@", texts);
    return page;
}
