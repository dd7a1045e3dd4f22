// The feed download over a real TLS connection to a server inside this process, with a
// certificate made for the test run.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include "RequireTool.h"
#include "TTestFeedServer.h"
#include "banner/TAdFeed.h"
#include "banner/TFeedDownloader.h"

namespace {
// Longer than the test is allowed to run (its TIMEOUT in CMakeLists.txt).
constexpr int LongerThanTheTestMs = 10 * 60 * 1000;
const QByteArray GoodBody("New version,https://a.test/\r\nShop,https://b.test/\r\n");
const QStringList GoodLines{"New version,https://a.test/", "Shop,https://b.test/"};
}  // namespace

class TestFeedDownloader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FCertFile;
    std::unique_ptr<TTestFeedServer> FTls;
    std::unique_ptr<TTestFeedServer> FPlain;

private slots:
    void initTestCase()
    {
        // The openssl command makes the test certificate.
        VOXTIDE_REQUIRE_TOOL(QStandardPaths::findExecutable("openssl").isEmpty() ? QStringLiteral("openssl")
                                                                                 : QString());
        QVERIFY(FDir.isValid());
        FCertFile = FDir.filePath("cert.pem");
        const QString keyFile = FDir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1,DNS:localhost", "-days", "1", "-keyout", keyFile, "-out",
                                  FCertFile});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);

        QFile certIn(FCertFile);
        QFile keyIn(keyFile);
        QVERIFY(certIn.open(QIODevice::ReadOnly));
        QVERIFY(keyIn.open(QIODevice::ReadOnly));
        const QSslCertificate cert(&certIn, QSsl::Pem);
        const QSslKey key(&keyIn, QSsl::Rsa, QSsl::Pem);
        QVERIFY(!cert.isNull());
        QVERIFY(!key.isNull());

        FTls = std::make_unique<TTestFeedServer>(cert, key);
        FPlain = std::make_unique<TTestFeedServer>(QSslCertificate(), QSslKey());
        QVERIFY(FTls->Start());
        QVERIFY(FPlain->Start());

        FTls->SetRoute("/software/ads/voxtide_en.csv", {TTestFeedServer::TMode::Reply, 200, GoodBody, {}});
        FTls->SetRoute("/good", {TTestFeedServer::TMode::Reply, 200, GoodBody, {}});
        FTls->SetRoute("/missing", {TTestFeedServer::TMode::Reply, 404, GoodBody, {}});
        FTls->SetRoute("/page", {TTestFeedServer::TMode::Reply, 200, "<!DOCTYPE html>,<p>", {}});
        FTls->SetRoute("/to-https", {TTestFeedServer::TMode::Reply, 302, {}, FTls->BaseUrl().toUtf8() + "/good"});
        FTls->SetRoute("/to-http", {TTestFeedServer::TMode::Reply, 302, {}, FPlain->BaseUrl().toUtf8() + "/good"});
        FTls->SetRoute("/trickle", {TTestFeedServer::TMode::Trickle, 200, {}, {}});
        QByteArray flood(TAdFeed::MaxBodyBytes + 64 * 1024, 'x');
        flood[0] = ',';
        FTls->SetRoute("/flood", {TTestFeedServer::TMode::Flood, 200, flood, {}});
        FPlain->SetRoute("/good", {TTestFeedServer::TMode::Reply, 200, GoodBody, {}});
    }

    void init() { qputenv("VOXTIDE_CA_FILE", FCertFile.toUtf8()); }

    void cleanup()
    {
        qunsetenv("VOXTIDE_CA_FILE");
        qunsetenv("VOXTIDE_MAKER_SERVER");
    }

    // The address comes from the maker server setting; the request names the feed and
    // carries the program's user agent.
    void downloadsTheFeed()
    {
        qputenv("VOXTIDE_MAKER_SERVER", FTls->BaseUrl().toUtf8());
        const qsizetype before = FTls->RequestHeads().size();

        TFeedDownloader downloader;
        const auto lines = downloader.Download(TAdFeed::FeedUrl("en"));
        QVERIFY(lines);
        QCOMPARE(*lines, GoodLines);

        QCOMPARE(FTls->RequestHeads().size(), before + 1);
        const QByteArray head = FTls->RequestHeads().last();
        QVERIFY2(head.startsWith("GET /software/ads/voxtide_en.csv HTTP/1.1\r\n"), head.constData());
        QVERIFY2(head.toLower().contains("\r\nuser-agent: voxtide_csv_downloader\r\n"), head.constData());
    }

    void download_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("200") << FTls->BaseUrl() + "/good" << true;
        QTest::newRow("404 with a feed body") << FTls->BaseUrl() + "/missing" << false;
        QTest::newRow("HTML page") << FTls->BaseUrl() + "/page" << false;
        QTest::newRow("redirect to https followed") << FTls->BaseUrl() + "/to-https" << true;
        QTest::newRow("redirect to http refused") << FTls->BaseUrl() + "/to-http" << false;
        QTest::newRow("http address refused") << FPlain->BaseUrl() + "/good" << false;
        QTest::newRow("not a URL") << QStringLiteral("no address") << false;
        // A host given by name is looked up first; one that does not resolve ends there.
        QTest::newRow("host by name") << QString(FTls->BaseUrl()).replace("127.0.0.1", "localhost") + "/good" << true;
        QTest::newRow("host name that does not resolve") << QStringLiteral("https://feed.invalid/good") << false;
    }
    void download()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);

        const qsizetype plainBefore = FPlain->RequestHeads().size();
        TFeedDownloader downloader;
        const auto lines = downloader.Download(url);
        QCOMPARE(lines.has_value(), accepted);
        if (lines)
            QCOMPARE(*lines, GoodLines);
        // Nothing may ever be fetched in the clear.
        QCOMPARE(FPlain->RequestHeads().size(), plainBefore);
    }

    void selfSignedRefusedWithoutCaFile()
    {
        qunsetenv("VOXTIDE_CA_FILE");
        const qsizetype before = FTls->RequestHeads().size();
        TFeedDownloader downloader;
        QVERIFY(!downloader.Download(FTls->BaseUrl() + "/good"));
        QCOMPARE(FTls->RequestHeads().size(), before);
    }

    // The downloads below are given a time limit longer than the test's own: each must end
    // on what the server does (refuses, trickles, floods) and never wait out the limit.
    // How long each takes is measured by bench_feed_downloader.
    void nothingListeningFails()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();

        TFeedDownloader downloader(LongerThanTheTestMs);
        QVERIFY(!downloader.Download(QStringLiteral("https://127.0.0.1:%1/good").arg(port)));
    }

    // One byte a second keeps the connection alive but the whole download is bounded:
    // the body announced would take minutes, so only the time limit ends it.
    void tricklingServerHitsTheTimeLimit()
    {
        TFeedDownloader downloader(1500);
        QVERIFY(!downloader.Download(FTls->BaseUrl() + "/trickle"));
    }

    // A download on a thread of its own ends once that thread is asked to stop, as when
    // the window closes: here in the middle of a trickle that would outlast the test.
    void endsWhenItsThreadIsAskedToStop()
    {
        std::optional<QStringList> result = QStringList{"not ended"};
        std::unique_ptr<QThread> thread(QThread::create([&result, url = FTls->BaseUrl() + "/trickle"] {
            TFeedDownloader downloader(LongerThanTheTestMs);
            result = downloader.Download(url);
        }));
        thread->start();
        QTest::qWait(500);  // the server answers on this thread's loop meanwhile
        QVERIFY(thread->isRunning());
        thread->requestInterruption();
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 10000);
        QVERIFY(!result);
    }

    // The server sends more than 1 MiB and then holds the connection open: the download
    // has to stop on the size, long before its time limit.
    void oversizedBodyAbortedEarly()
    {
        TFeedDownloader downloader(LongerThanTheTestMs);
        QVERIFY(!downloader.Download(FTls->BaseUrl() + "/flood"));
    }
};

QTEST_GUILESS_MAIN(TestFeedDownloader)
#include "test_feed_downloader.moc"
