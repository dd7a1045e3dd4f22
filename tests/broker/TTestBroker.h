#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

// A mosquitto broker of the test's own on 127.0.0.1, at a port that was free when the
// object was made, with its configuration (and password file) in a temporary folder.
// Persistence is off, so a restarted broker has lost every retained message. Kill ends it
// as a crash would (SIGKILL); Start brings it back on the same port.
//
// Used on one thread; Start blocks until the port accepts connections (10 s at most).
class TTestBroker
{
public:
    struct TOptions
    {
        // With a user, anonymous clients are refused and the user logs in with Password.
        QString User;
        QString Password;
        // Both set: the listener speaks TLS with this certificate and key.
        QString CertFile;
        QString KeyFile;
        // Not 0: a second listener on 127.0.0.1 at this port speaks MQTT over WebSockets,
        // as a broker serves web pages.
        quint16 WebSocketPort = 0;
    };

    // The mosquitto program (also found in /usr/sbin, which a user's PATH may leave out),
    // or empty when it is not installed.
    static QString Program();

    TTestBroker();
    explicit TTestBroker(TOptions options);
    ~TTestBroker();
    TTestBroker(const TTestBroker &) = delete;
    TTestBroker &operator=(const TTestBroker &) = delete;

    // False, with Error() saying why, when it did not come up.
    bool Start();
    void Kill();

    quint16 Port() const { return port; }
    qint64 ProcessId() const;
    bool Running() const;
    // Why Start failed, with what the broker printed.
    QString Error() const { return error; }

private:
    bool WriteConfig();

    TOptions options;
    QTemporaryDir folder;
    QString configFile;
    quint16 port = 0;
    std::unique_ptr<QProcess> process;
    QString error;
};
