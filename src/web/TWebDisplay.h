#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>

class QThread;
class TWebDisplayServer;

// The web room display as the window sees it: starts and stops TWebDisplayServer on a
// thread of its own, so that serving any number of browsers never touches the window's
// thread, and hands it each state. Every function is called on the window's thread.
// Start and Stop wait for the server's thread to bind or let go of the port (a few
// milliseconds); Publish and the setters leave what they hand over in a mailbox under a
// mutex and post an event that has the server's thread take it, and never wait for it.
class TWebDisplay
{
public:
    TWebDisplay();
    ~TWebDisplay();

    // Serves on every address of the machine at `port` (0: any free port). False when the
    // port cannot be had; `error` says why.
    bool Start(quint16 port, const QByteArray &token, QString *error = nullptr);
    void Stop();
    bool Running() const { return thread != nullptr; }
    quint16 Port() const { return port; }

    void Publish(const QByteArray &stateJson);
    void SetToken(const QByteArray &token);
    void SetPageTexts(const QByteArray &textsJson, const QString &langCode);
    // Open event streams, as the server last counted them.
    int Viewers() const;

    // A new token: 128 random bits from the system's generator, URL-safe.
    static QByteArray NewToken();
    // The machine's addresses a browser on the local network can reach, IPv4 first; the
    // loopback address when there is none.
    static QList<QHostAddress> LocalAddresses();
    // The address a browser opens: http://<host>:<port>/d/<token>/
    static QString PageUrl(const QHostAddress &host, quint16 port, const QByteArray &token);

    struct TShared;

private:
    // Has the server's thread take what the mailbox holds.
    void Wake();

    std::shared_ptr<TShared> shared;
    std::unique_ptr<QThread> thread;
    quint16 port = 0;
};
