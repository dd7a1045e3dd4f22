#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for the downloader tests, over TLS when given a
// certificate and key, plain otherwise. Event driven, so it serves while the code under
// test runs a local event loop on the same thread.
class TTestFeedServer : public QTcpServer
{
    Q_OBJECT

public:
    enum class TMode
    {
        Reply,    // status, headers and the whole body at once
        Trickle,  // announces a body, then sends one byte a second
        Flood,    // sends Body without a length and keeps the connection open
    };
    struct TRoute
    {
        TMode Mode = TMode::Reply;
        int Status = 200;
        QByteArray Body;
        QByteArray Location;  // for redirects
    };

    // Plain HTTP when `certificate` is null.
    TTestFeedServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);

    bool Start();
    // "https://127.0.0.1:port" or "http://127.0.0.1:port".
    QString BaseUrl() const;
    void SetRoute(const QByteArray &path, const TRoute &route);
    // The request heads received so far, each up to the blank line.
    QList<QByteArray> RequestHeads() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void OnReadyRead(QTcpSocket *socket);
    void Respond(QTcpSocket *socket, const QByteArray &head);

    QSslCertificate FCertificate;
    QSslKey FKey;
    QHash<QByteArray, TRoute> FRoutes;
    QHash<QTcpSocket *, QByteArray> FBuffers;
    QList<QByteArray> FRequestHeads;
};
