#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// The web room display's HTTP server: serves the page, its script and style, the
// current state and the event stream of states, all under one path that carries the
// display's token (/d/<token>/...). Qt HttpServer parses the requests; this class
// routes them and guards the connections:
//
// - only GET is answered (405 otherwise); a path without the right token gets 403 and
//   nothing else, a wrong path under it 404;
// - the stream (/d/<token>/events) is Server-Sent Events: each state handed to
//   Broadcast goes to every stream as one message; a stream whose client does not read
//   (more than StreamBacklog bytes waiting) is cut off, never buffered without bound;
// - a connection that sends more than RequestBytes without making a whole request, or
//   that stays idle without a request for IdleMs, is dropped; beyond MaxConnections a
//   new connection is closed at once.
//
// It lives on one thread (TWebDisplay's, in the program; a test's own in tests) and every
// function is called there; nothing blocks. The sweep of idle connections reads the clock
// it is given, so a test moves time on instead of waiting.
class TWebDisplayServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    struct TLimits
    {
        int MaxConnections = 1024;
        qint64 StreamBacklog = 64 * 1024;
        qint64 RequestBytes = 64 * 1024;
        qint64 IdleMs = 15000;
    };
    using TClock = std::function<qint64()>;  // milliseconds, steady

    // `token` is the path part that opens the display; `clock` may be empty (the steady
    // clock).
    TWebDisplayServer(const QByteArray &token, const TLimits &limits, TClock clock, QObject *parent = nullptr);
    ~TWebDisplayServer() override;

    // Listens on `address`:`port` (0: any free port). The port listened on, 0 when the
    // port is taken or not allowed; `error` then says why.
    quint16 Listen(const QHostAddress &address, quint16 port, QString *error = nullptr);
    quint16 Port() const;

    // A new token: the streams opened with the old one are closed.
    void SetToken(const QByteArray &token);
    // The page's texts (a JSON object, both languages) and the language the page starts
    // in until the first state says otherwise.
    void SetPageTexts(const QByteArray &textsJson, const QString &langCode);
    // Sends `stateJson` (one line) to every stream and keeps it for new streams and for
    // /state.
    void Broadcast(const QByteArray &stateJson);
    // Drops the connections idle for too long; run every second by the server's timer.
    void Sweep();

    int StreamCount() const { return int(streams.size()); }
    int ConnectionCount() const { return int(connections.size()); }

    // The page's path for `token`, as the address shown to the user ends.
    static QByteArray PagePath(const QByteArray &token);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct TConnection
    {
        qint64 LastRequestMs = 0;
        bool Stream = false;
    };

    void Accepted(QTcpSocket *socket);
    void DataArrived(QTcpSocket *socket);
    void OpenStream(QTcpSocket *socket);
    void SendTo(QTcpSocket *socket, const QByteArray &message);
    QByteArray Page() const;
    qint64 Now() const { return clock(); }

    QByteArray token;
    TLimits limits;
    TClock clock;
    QTcpServer *listener = nullptr;
    QHash<QTcpSocket *, TConnection> connections;
    QList<QPointer<QTcpSocket>> streams;
    QByteArray latest;
    QByteArray pageTexts = QByteArrayLiteral("{}");
    QString pageLang = QStringLiteral("en");
};
