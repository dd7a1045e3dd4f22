#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
class TWebDisplayServer;

// The web room display as the window sees it: starts and stops TWebDisplayServer on a
// thread of its own, so that serving any number of browsers never touches the window's
// thread, and hands it each state. Every function is called on the window's thread.
// Start and Stop wait for the server's thread to bind or let go of the port (a few
// milliseconds); Publish and the setters only post to it and never wait.
class TWebDisplay
{
public:
    TWebDisplay();
    ~TWebDisplay();

    // Serves on every address of the machine at `port` (0: any free port). False when the
    // port cannot be had; `error` says why.
    bool Start(quint16 port, const QByteArray &token, QString *error = nullptr);
    void Stop();
    bool Running() const { return server != nullptr; }
    quint16 Port() const { return port; }

    void Publish(const QByteArray &stateJson);
    void SetToken(const QByteArray &token);
    void SetPageTexts(const QByteArray &textsJson, const QString &langCode);
    // Open event streams, as the server last counted them.
    int Viewers() const { return viewers->load(); }

    // A new token: 128 random bits from the system's generator, URL-safe.
    static QByteArray NewToken();
    // The machine's addresses a browser on the local network can reach, IPv4 first; the
    // loopback address when there is none.
    static QList<QHostAddress> LocalAddresses();
    // The address a browser opens: http://<host>:<port>/d/<token>/
    static QString PageUrl(const QHostAddress &host, quint16 port, const QByteArray &token);

private:
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QObject> anchor;      // lives on `thread`
    TWebDisplayServer *server = nullptr;  // lives on `thread`
    quint16 port = 0;
    QByteArray textsJson = QByteArrayLiteral("{}");
    QString langCode = QStringLiteral("en");
    QByteArray latest;
    std::shared_ptr<std::atomic<int>> viewers = std::make_shared<std::atomic<int>>(0);
};
