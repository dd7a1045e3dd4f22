/*
 * Answers HTTP requests on the loopback address with canned responses chosen by path, over TLS
 * when it was given a certificate. Each connection's bytes gather in a buffer of its own until the
 * blank line that ends the request head; the head is then recorded and the route for its path
 * decides the answer, 404 if there is none. Start has to come before BaseUrl, as the port is known
 * only once the server listens.
 */
#include "TTestFeedServer.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

TTestFeedServer::TTestFeedServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : QTcpServer(parent)
    , FCertificate(certificate)
    , FKey(key)
{}

// Port 0 lets the system pick a free one, so servers running side by side don't collide.
bool TTestFeedServer::Start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QString TTestFeedServer::BaseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(FCertificate.isNull() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(serverPort());
}

void TTestFeedServer::SetRoute(const QByteArray &path, const TRoute &route)
{
    FRoutes.insert(path, route);
}

QList<QByteArray> TTestFeedServer::RequestHeads() const
{
    return FRequestHeads;
}

void TTestFeedServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (FCertificate.isNull()) {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    } else {
        auto *tls = new QSslSocket(this);
        tls->setSocketDescriptor(descriptor);
        tls->setLocalCertificate(FCertificate);
        tls->setPrivateKey(FKey);
        // Needs the descriptor, certificate and key set first. The handshake goes on in the event
        // loop, and readyRead then brings decrypted bytes.
        tls->startServerEncryption();
        socket = tls;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Buffers are keyed by the socket's address, which a later socket may get again; it must
        // not find old bytes there.
        FBuffers.remove(socket);
        socket->deleteLater();
    });
}

void TTestFeedServer::OnReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = FBuffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.clear();
    FRequestHeads.append(head);
    // Stays last: closing the socket can run the disconnected handler, which removes the entry
    // that buffer refers to.
    Respond(socket, head);
}

void TTestFeedServer::Respond(QTcpSocket *socket, const QByteArray &head)
{
    // "GET /path HTTP/1.1"
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.size() >= 2 ? requestLine.at(1) : QByteArray();
    const TRoute route = FRoutes.value(path, TRoute{TMode::Reply, 404, "not found", {}});

    QByteArray response = "HTTP/1.1 " + QByteArray::number(route.Status) + " Status\r\n";
    if (!route.Location.isEmpty())
        response += "Location: " + route.Location + "\r\n";

    switch (route.Mode) {
    case TMode::Reply:
        response += "Content-Length: " + QByteArray::number(route.Body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n" + route.Body;
        socket->write(response);
        // Closes only after the pending bytes are written.
        socket->disconnectFromHost();
        break;
    // Promises 1000 bytes and sends one a second, so data keeps arriving but the body would take
    // over a quarter of an hour. The timer belongs to the socket and ends with it.
    case TMode::Trickle: {
        response += "Content-Length: 1000\r\nConnection: close\r\n\r\n";
        socket->write(response);
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        timer->start(1000);
        break;
    }
    // Gives no length and leaves the connection open, so the client learns the body's size only by
    // reading it.
    case TMode::Flood:
        response += "Connection: close\r\n\r\n" + route.Body;
        socket->write(response);
        break;
    }
}
