// How soon the feed download gives up on a server that cannot give the feed: nothing
// listening, one that trickles a byte a second (time limit 1.5 s), and one that floods
// more than the feed may hold and keeps the connection open (time limit 20 s), over TLS
// to a server inside this process with a certificate made for the run (needs openssl).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

#include "TTestFeedServer.h"
#include "banner/TAdFeed.h"
#include "banner/TFeedDownloader.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString certFile = dir.filePath("cert.pem");
    const QString keyFile = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout", keyFile, "-out", certFile});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        out << "openssl could not make a test certificate\n";
        return 1;
    }
    QFile certIn(certFile);
    QFile keyIn(keyFile);
    if (!certIn.open(QIODevice::ReadOnly) || !keyIn.open(QIODevice::ReadOnly))
        return 1;
    TTestFeedServer server{QSslCertificate(&certIn, QSsl::Pem), QSslKey(&keyIn, QSsl::Rsa, QSsl::Pem)};
    if (!server.Start())
        return 1;
    server.SetRoute("/trickle", {TTestFeedServer::TMode::Trickle, 200, {}, {}});
    QByteArray flood(TAdFeed::MaxBodyBytes + 64 * 1024, 'x');
    flood[0] = ',';
    server.SetRoute("/flood", {TTestFeedServer::TMode::Flood, 200, flood, {}});
    qputenv("VOXTIDE_CA_FILE", certFile.toUtf8());

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();

    const auto timed = [&](const char *what, int limitMs, const QString &url) {
        QElapsedTimer clock;
        clock.start();
        TFeedDownloader downloader(limitMs);
        const bool refused = !downloader.Download(url);
        out << QString("%1 (time limit %2 ms): %3 after %4 ms\n")
                   .arg(QLatin1String(what))
                   .arg(limitMs)
                   .arg(refused ? QStringLiteral("given up") : QStringLiteral("ACCEPTED"))
                   .arg(clock.elapsed());
        out.flush();
    };
    timed("nothing listening", 10000, QStringLiteral("https://127.0.0.1:%1/good").arg(port));
    timed("a byte a second", 1500, server.BaseUrl() + "/trickle");
    timed("more than the feed may hold, then silence", 20000, server.BaseUrl() + "/flood");
    return 0;
}
