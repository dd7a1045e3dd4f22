// The web room display's server on the test's own thread: who gets what (the token),
// the event stream, and the requests a browser never sends, each of which is answered
// with an error or dropped while the server goes on serving the others.

#include <QtTest>

#include "TRawHttpClient.h"
#include "web/TWebDisplayServer.h"

namespace {
const QByteArray Token = QByteArrayLiteral("k3Jd8s0Qm2Lr5Vx9Zt1YbA");
const QByteArray Secret = QByteArrayLiteral("five minutes left in room 204");
const QByteArray State = QByteArray(R"({"v":1,"state":"running","next":"five minutes left in room 204"})");

// A server on a free loopback port whose clock the test moves.
struct Rig
{
    qint64 nowMs = 0;
    TWebDisplayServer server;
    quint16 port = 0;

    explicit Rig(const TWebDisplayServer::TLimits &limits = {})
        : server(Token, limits, [this] { return nowMs; })
    {
        server.SetPageTexts(QByteArray(R"({"en":{"lost":"Connection lost</script>"}})"), QStringLiteral("en"));
        server.Broadcast(State);
        port = server.Listen(QHostAddress::LocalHost, 0);
    }
    std::unique_ptr<TRawHttpClient> Client(qint64 readBufferSize = 0)
    {
        auto client = std::make_unique<TRawHttpClient>(port, readBufferSize);
        if (!client->WaitConnected())
            return nullptr;
        return client;
    }
};
}  // namespace

class TestWebDisplayServer : public QObject
{
    Q_OBJECT

private slots:
    // Only the token's path opens anything; every other request gets 403 and nothing of
    // the list, a wrong name under the token 404, any method but GET 405.
    void whoGetsWhat_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        const QByteArray page = "/d/" + Token + '/';
        QTest::newRow("the page") << QByteArray("GET") << page << 200;
        QTest::newRow("its script") << QByteArray("GET") << page + "display.js" << 200;
        QTest::newRow("the page without its last slash") << QByteArray("GET") << page.chopped(1) << 301;
        QTest::newRow("a wrong token without the slash") << QByteArray("GET") << QByteArray("/d/wrong") << 403;
        QTest::newRow("its style") << QByteArray("GET") << page + "display.css" << 200;
        QTest::newRow("the state") << QByteArray("GET") << page + "state" << 200;
        QTest::newRow("no token") << QByteArray("GET") << QByteArray("/") << 403;
        QTest::newRow("no token, the state") << QByteArray("GET") << QByteArray("/d/state") << 403;
        QTest::newRow("wrong token") << QByteArray("GET") << QByteArray("/d/k3Jd8s0Qm2Lr5Vx9Zt1YbB/state") << 403;
        QTest::newRow("token's first half") << QByteArray("GET") << "/d/" + Token.left(11) + "/state" << 403;
        QTest::newRow("token and more") << QByteArray("GET") << "/d/" + Token + "x/state" << 403;
        QTest::newRow("empty token") << QByteArray("GET") << QByteArray("/d//state") << 403;
        QTest::newRow("token in the query") << QByteArray("GET") << "/state?token=" + Token << 403;
        QTest::newRow("a step up") << QByteArray("GET") << page + "../state" << 403;
        QTest::newRow("deeper") << QByteArray("GET") << page + "a/state" << 403;
        QTest::newRow("unknown name") << QByteArray("GET") << page + "list.csv" << 404;
        QTest::newRow("POST") << QByteArray("POST") << page + "state" << 405;
        QTest::newRow("PUT") << QByteArray("PUT") << page << 405;
        QTest::newRow("DELETE") << QByteArray("DELETE") << page << 405;
        QTest::newRow("HEAD") << QByteArray("HEAD") << page << 405;
        QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << page << 405;
    }
    void whoGetsWhat()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        Rig rig;
        QVERIFY(rig.port != 0);
        auto client = rig.Client();
        QVERIFY(client);
        client->Get(path, method);
        QVERIFY(client->WaitAnswer());
        QCOMPARE(client->Status(), status);
        if (status != 200)
            QVERIFY(!client->Received().contains(Secret));
        if (status == 301)
            QCOMPARE(client->Header("Location"), "/d/" + Token + '/');
        QCOMPARE(client->Header("Cache-Control"), QByteArray("no-store"));
        QCOMPARE(client->Header("Referrer-Policy"), QByteArray("no-referrer"));
    }

    // The page carries its texts as data: a text cannot end the block it stands in.
    void pageKeepsItsTextsAsData()
    {
        Rig rig;
        auto client = rig.Client();
        QVERIFY(client);
        client->Get("/d/" + Token + '/');
        QVERIFY(client->WaitAnswer());
        QCOMPARE(client->Status(), 200);
        QVERIFY(client->Body().contains("\"lost\":\"Connection lost\\u003c/script>\""));
        QCOMPARE(client->Body().count("</script>"), 2);  // the texts' block and the script's
        QVERIFY(client->Header("Content-Security-Policy").contains("script-src 'self'"));
        QVERIFY(client->Body().contains("<html lang=\"en\">"));
    }

    // The stream sends the latest state at once, then each state broadcast; a new token
    // closes the streams opened with the old one, and the old path is then refused.
    void streamFollowsTheStatesUntilTheTokenChanges()
    {
        Rig rig;
        auto client = rig.Client();
        QVERIFY(client);
        client->Get("/d/" + Token + "/events");
        QVERIFY(client->WaitFor("data: " + State + "\n\n"));
        QVERIFY(client->Head().contains("text/event-stream"));
        QCOMPARE(rig.server.StreamCount(), 1);

        rig.server.Broadcast(R"({"v":1,"elapsed":7})");
        QVERIFY(client->WaitFor("data: {\"v\":1,\"elapsed\":7}\n\n"));

        rig.server.SetToken(QByteArrayLiteral("AnotherTokenOf22Chars0"));
        QVERIFY(client->WaitClosed());
        QCOMPARE(rig.server.StreamCount(), 0);
        auto again = rig.Client();
        QVERIFY(again);
        again->Get("/d/" + Token + "/events");
        QVERIFY(again->WaitAnswer());
        QCOMPARE(again->Status(), 403);
    }

    // A stream whose client stops reading is cut off once StreamBacklog waits for it,
    // while a client that reads goes on getting every state.
    void clientThatDoesNotReadIsCutOff()
    {
        TWebDisplayServer::TLimits limits;
        limits.StreamBacklog = 32 * 1024;
        Rig rig(limits);
        auto stalled = rig.Client(1024);
        auto reader = rig.Client();
        QVERIFY(stalled && reader);
        stalled->Get("/d/" + Token + "/events");
        reader->Get("/d/" + Token + "/events");
        QVERIFY(QTest::qWaitFor([&] { return rig.server.StreamCount() == 2; }));
        stalled->StopReading();

        const QByteArray big = "{\"v\":1,\"next\":\"" + QByteArray(8000, 'x') + "\"}";
        int sent = 0;
        // The system's buffers on both sides fill first; a few megabytes at most.
        while (rig.server.StreamCount() == 2 && sent < 20000) {
            rig.server.Broadcast(big);
            ++sent;
            QTest::qWait(0);
            QVERIFY(QTest::qWaitFor([&] { return reader->Received().size() >= qint64(sent) * big.size(); }, 5000));
        }
        QCOMPARE(rig.server.StreamCount(), 1);
        rig.server.Broadcast(R"({"v":1,"after":true})");
        QVERIFY(reader->WaitFor(R"({"v":1,"after":true})"));
    }

    // One state larger than the backlog allowed goes out whole to a client that reads:
    // only states left waiting unread cut a client off.
    void oneLargeStateIsSent()
    {
        TWebDisplayServer::TLimits limits;
        limits.StreamBacklog = 16 * 1024;
        Rig rig(limits);
        auto reader = rig.Client();
        QVERIFY(reader);
        reader->Get("/d/" + Token + "/events");
        QVERIFY(reader->WaitFor("data: " + State));
        const QByteArray large = "{\"v\":1,\"next\":\"" + QByteArray(100 * 1024, 'y') + "\"}";
        rig.server.Broadcast(large);
        QVERIFY(reader->WaitFor("data: " + large + "\n\n"));
        QCOMPARE(rig.server.StreamCount(), 1);
    }

    // What a browser never sends is dropped or refused, and the server still answers a
    // good request afterwards.
    void badRequestsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("oversized header") << "GET /d/" + Token + "/state HTTP/1.1\r\nHost: x\r\nX-Filler: "
                                                 + QByteArray(200 * 1024, 'a') + "\r\n\r\n";
        QTest::newRow("endless header line") << QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(100 * 1024, 'b');
        QTest::newRow("a body on a GET") << "GET /d/" + Token
                                                + "/state HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n"
                                                + QByteArray(100 * 1024, 'c');
        QTest::newRow("not HTTP") << QByteArray::fromHex("160301020001000001fc0303") + "garbage\r\n\r\n";
    }
    void badRequestsAreDropped()
    {
        QFETCH(QByteArray, bytes);
        Rig rig;
        auto bad = rig.Client();
        QVERIFY(bad);
        bad->Send(bytes);
        // A broken request gets no answer worth having: the connection ends, by the guard
        // at once or by the sweep of idle connections.
        QTest::qWait(50);
        rig.nowMs += 60000;
        rig.server.Sweep();
        QVERIFY(bad->WaitClosed());
        QVERIFY(!bad->Received().contains(Secret));
        // Let go of, too: a flood of broken requests leaves no connection counted.
        QVERIFY(QTest::qWaitFor([&] { return rig.server.ConnectionCount() == 0; }));

        auto good = rig.Client();
        QVERIFY(good);
        good->Get("/d/" + Token + "/state");
        QVERIFY(good->WaitAnswer());
        QCOMPARE(good->Status(), 200);
        QCOMPARE(good->Body(), State);
    }

    // A connection that never makes a request, or stops halfway, is dropped once it has
    // been idle for IdleMs; an open stream is not.
    void idleConnectionsAreSwept()
    {
        TWebDisplayServer::TLimits limits;
        limits.IdleMs = 10000;
        Rig rig(limits);
        auto silent = rig.Client();
        auto half = rig.Client();
        auto stream = rig.Client();
        QVERIFY(silent && half && stream);
        half->Send("GET /d/" + Token + "/sta");
        stream->Get("/d/" + Token + "/events");
        QVERIFY(stream->WaitFor("data: "));

        rig.nowMs += 9000;
        rig.server.Sweep();
        QTest::qWait(50);
        QVERIFY(!silent->Closed());
        QVERIFY(!half->Closed());

        rig.nowMs += 2000;
        rig.server.Sweep();
        QVERIFY(silent->WaitClosed());
        QVERIFY(half->WaitClosed());
        QVERIFY(!stream->Closed());
        QCOMPARE(rig.server.StreamCount(), 1);
    }

    // Beyond MaxConnections a new connection is closed at once; when one goes, there is
    // room again.
    void connectionsAreBounded()
    {
        TWebDisplayServer::TLimits limits;
        limits.MaxConnections = 3;
        Rig rig(limits);
        std::vector<std::unique_ptr<TRawHttpClient>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(rig.Client());
            QVERIFY(clients.back());
        }
        QVERIFY(QTest::qWaitFor([&] { return rig.server.ConnectionCount() == 3; }));
        auto refused = std::make_unique<TRawHttpClient>(rig.port);
        QVERIFY(refused->WaitClosed());

        clients.pop_back();
        QVERIFY(QTest::qWaitFor([&] { return rig.server.ConnectionCount() == 2; }));
        auto next = rig.Client();
        QVERIFY(next);
        next->Get("/d/" + Token + "/state");
        QVERIFY(next->WaitAnswer());
        QCOMPARE(next->Status(), 200);
    }
};

QTEST_GUILESS_MAIN(TestWebDisplayServer)
#include "test_web_display_server.moc"
