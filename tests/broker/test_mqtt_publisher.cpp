// The publisher against a real mosquitto that each test starts on 127.0.0.1 (and kills,
// restarts or leaves absent), watched through mosquitto_sub as a room display would
// subscribe.
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "RequireTool.h"
#include "TTestBroker.h"
#include "TTestRetryClock.h"
#include "TTestSubscriber.h"
#include "broker/TMqttPublisher.h"

using TStatus = TMqttPublisher::TStatus;

namespace {

// Longer than the longest wait between attempts (10 s) and an attempt.
constexpr int ConnectMs = 25000;
// The waits for the broker's answer to an attempt, which the retry clock also keeps.
constexpr qint64 AnswerWaitMs = 2000LL * TMqttPublisher::KeepAliveS;
constexpr int ArriveMs = 10000;

const QByteArray StateA(R"({"seq":1,"state":"running","next":"Pause in 5 min"})");
const QByteArray StateB(R"({"seq":2,"state":"running","next":"Nächste: Pause"})");
const QByteArray StateC(R"({"seq":3,"state":"paused"})");

// Every message the test printed or Qt logged, to make sure no password is among them.
QStringList logged;

void Record(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged.append(message);
}

TBrokerSettings Settings(quint16 port, const QString &room)
{
    TBrokerSettings settings;
    settings.Enabled = true;
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = port;
    settings.Room = room;
    return settings;
}

QList<TStatus> Statuses(const QSignalSpy &spy)
{
    QList<TStatus> statuses;
    for (const QList<QVariant> &arguments : spy)
        statuses.append(arguments.at(0).value<TStatus>());
    return statuses;
}

QStringList Details(const QSignalSpy &spy)
{
    QStringList details;
    for (const QList<QVariant> &arguments : spy)
        details.append(arguments.at(1).toString());
    return details;
}

// The waits between attempts, without those for the broker's answer.
QList<qint64> RetryWaits(const TTestRetryClock &clock)
{
    QList<qint64> waits = clock.Waits();
    waits.removeAll(AnswerWaitMs);
    return waits;
}

QString MissingTool()
{
    if (TTestBroker::Program().isEmpty())
        return QStringLiteral("mosquitto");
    for (const char *tool : {"mosquitto_sub", "mosquitto_passwd"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QLatin1String(tool);
    return QString();
}

// A certificate and key for 127.0.0.1 or another name, made by the openssl command.
bool MakeCertificate(const QString &certFile, const QString &keyFile, const QString &altNames)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=voxtide-test", "-addext",
                   "subjectAltName=" + altNames, "-days", "1", "-keyout", keyFile, "-out", certFile});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

}  // namespace

Q_DECLARE_METATYPE(TStatus)

class TestMqttPublisher : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        VOXTIDE_REQUIRE_TOOL(MissingTool());
        QVERIFY(dir.isValid());
        qInstallMessageHandler(Record);
    }

    void cleanup()
    {
        for (const QString &message : std::as_const(logged))
            QVERIFY2(!message.contains(QStringLiteral("s3cret")) && !message.contains(QStringLiteral("wr0ng")),
                     qPrintable(message));
    }

    void statesArriveAndTheLatestIsRetained()
    {
        TTestBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        TTestSubscriber early(broker.Port(), QStringLiteral("voxtide/#"));
        QVERIFY2(early.Start(), qPrintable(early.Output()));

        // A room name with a level break and a wildcard still gives one topic.
        const TBrokerSettings settings = Settings(broker.Port(), QStringLiteral("Aula 3/B+"));
        const QString topic = QStringLiteral("voxtide/Aula 3-B-/state");
        const QString online = QStringLiteral("voxtide/Aula 3-B-/online");
        QCOMPARE(settings.Topic(), topic);

        TMqttPublisher publisher;
        // Handed over before Start: published once connected.
        publisher.Publish(StateA);
        publisher.Start(settings, QString());
        QTRY_COMPARE_WITH_TIMEOUT(early.Payloads(topic), QList<QByteArray>{StateA}, ArriveMs);
        QTRY_COMPARE(publisher.Status(), TStatus::Connected);
        QCOMPARE(early.Payloads(online), QList<QByteArray>{"true"});

        publisher.Publish(StateB);
        QTRY_COMPARE_WITH_TIMEOUT(early.Payloads(topic), (QList<QByteArray>{StateA, StateB}), ArriveMs);
        publisher.Publish(StateC);
        QTRY_COMPARE_WITH_TIMEOUT(early.Payloads(topic), (QList<QByteArray>{StateA, StateB, StateC}), ArriveMs);

        // A display that subscribes later gets the latest state at once, from the broker.
        TTestSubscriber late(broker.Port(), topic);
        QVERIFY2(late.Start(), qPrintable(late.Output()));
        QTRY_COMPARE_WITH_TIMEOUT(late.Messages().size(), 1, ArriveMs);
        QVERIFY(late.Messages().at(0).Retained);
        QCOMPARE(late.Messages().at(0).Payload, StateC);

        // Stopping says so to the displays.
        publisher.Stop();
        QCOMPARE(publisher.Status(), TStatus::Off);
        QTRY_COMPARE_WITH_TIMEOUT(early.Payloads(online), (QList<QByteArray>{"true", "false"}), ArriveMs);
        QCOMPARE(early.Payloads(topic).size(), 3);
    }

    void brokerAbsentAtStart()
    {
        TTestBroker broker;  // its port, with nothing listening yet
        const auto clock = std::make_shared<TTestRetryClock>();
        TMqttPublisher publisher(TMqttPublisher::TRetry(), clock);
        QSignalSpy statuses(&publisher, &TMqttPublisher::StatusChanged);
        const TBrokerSettings settings = Settings(broker.Port(), QStringLiteral("Hall"));

        publisher.Start(settings, QString());
        QCOMPARE(publisher.Status(), TStatus::Connecting);
        publisher.Publish(StateA);
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Status(), TStatus::Unreachable, ConnectMs);
        QVERIFY2(Details(statuses).last().contains(QStringLiteral("127.0.0.1:%1").arg(broker.Port())),
                 qPrintable(Details(statuses).last()));
        publisher.Publish(StateB);

        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        TTestSubscriber display(broker.Port(), settings.Topic());
        QVERIFY2(display.Start(), qPrintable(display.Output()));
        // The latest state comes with the connection, with no Publish after it, once the
        // wait before the next attempt has passed.
        QTRY_COMPARE_WITH_TIMEOUT((clock->AdvanceMs(1000), display.Payloads(settings.Topic())),
                                  QList<QByteArray>{StateB}, ConnectMs);
        QTRY_COMPARE(publisher.Status(), TStatus::Connected);
        QCOMPARE(Statuses(statuses), (QList<TStatus>{TStatus::Connecting, TStatus::Unreachable, TStatus::Connected}));
    }

    void brokerRestartedMidRun_data()
    {
        QTest::addColumn<bool>("handOverWhileDown");
        QTest::newRow("state handed over while it was down") << true;
        QTest::newRow("nothing handed over while it was down") << false;
    }
    void brokerRestartedMidRun()
    {
        QFETCH(bool, handOverWhileDown);

        TTestBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        const TBrokerSettings settings = Settings(broker.Port(), QStringLiteral("Hall"));
        const auto clock = std::make_shared<TTestRetryClock>();
        TMqttPublisher publisher(TMqttPublisher::TRetry(), clock);
        publisher.Start(settings, QString());
        publisher.Publish(StateA);
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Status(), TStatus::Connected, ConnectMs);

        broker.Kill();
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Status(), TStatus::Unreachable, ConnectMs);
        if (handOverWhileDown)
            publisher.Publish(StateB);

        // Back without what it kept: the publisher gives it the current state again.
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        TTestSubscriber display(broker.Port(), QStringLiteral("voxtide/#"));
        QVERIFY2(display.Start(), qPrintable(display.Output()));
        const QByteArray current = handOverWhileDown ? StateB : StateA;
        QTRY_COMPARE_WITH_TIMEOUT((clock->AdvanceMs(1000), display.Payloads(settings.Topic())),
                                  QList<QByteArray>{current}, ConnectMs);
        QTRY_COMPARE(publisher.Status(), TStatus::Connected);
        QTRY_COMPARE_WITH_TIMEOUT(display.Payloads(settings.OnlineTopic()), QList<QByteArray>{"true"}, ArriveMs);

        publisher.Publish(StateC);
        QTRY_COMPARE_WITH_TIMEOUT(display.Payloads(settings.Topic()), (QList<QByteArray>{current, StateC}), ArriveMs);
    }

    void credentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<TStatus>("status");

        QTest::newRow("right password") << "hall-b"
                                        << "s3cret-pw" << TStatus::Connected;
        QTest::newRow("wrong password") << "hall-b"
                                        << "wr0ng-pw" << TStatus::Refused;
        QTest::newRow("unknown user") << "nobody"
                                      << "s3cret-pw" << TStatus::Refused;
        QTest::newRow("no user") << ""
                                 << "" << TStatus::Refused;
    }
    void credentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(TStatus, status);

        TTestBroker broker({QStringLiteral("hall-b"), QStringLiteral("s3cret-pw"), QString(), QString()});
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        TBrokerSettings settings = Settings(broker.Port(), QStringLiteral("Hall B"));
        settings.User = user;
        TMqttPublisher publisher;
        QSignalSpy statuses(&publisher, &TMqttPublisher::StatusChanged);
        publisher.Publish(StateA);
        publisher.Start(settings, password);

        QTRY_COMPARE_WITH_TIMEOUT(publisher.Status(), status, ConnectMs);
        if (status == TStatus::Connected) {
            TTestSubscriber display(broker.Port(), settings.Topic(), QStringLiteral("hall-b"),
                                    QStringLiteral("s3cret-pw"));
            QVERIFY2(display.Start(), qPrintable(display.Output()));
            QTRY_COMPARE_WITH_TIMEOUT(display.Payloads(settings.Topic()), QList<QByteArray>{StateA}, ArriveMs);
        } else {
            // The broker's refusal stands: the connection it then closes is no lost one.
            QTest::qWait(200);
            QCOMPARE(Statuses(statuses), (QList<TStatus>{TStatus::Connecting, TStatus::Refused}));
        }
        for (const QString &detail : Details(statuses))
            QVERIFY2(!detail.contains(QStringLiteral("s3cret")) && !detail.contains(QStringLiteral("wr0ng")),
                     qPrintable(detail));
    }

    // A broker that refuses the user is not asked again at once: the next try waits
    // RefusedMs, however short the waits after a broker that cannot be reached. A server
    // of the test's own answers every CONNECT with "not authorised" and counts them.
    void refusedWaitsLong()
    {
        QTcpServer refuser;
        QVERIFY(refuser.listen(QHostAddress::LocalHost, 0));
        int attempts = 0;
        QObject::connect(&refuser, &QTcpServer::newConnection, &refuser, [&] {
            while (QTcpSocket *socket = refuser.nextPendingConnection()) {
                ++attempts;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write(QByteArray::fromHex("20020005"));  // CONNACK: not authorised
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        const auto clock = std::make_shared<TTestRetryClock>();
        TMqttPublisher publisher(TMqttPublisher::TRetry{50, 100, 60000}, clock);
        publisher.Start(Settings(refuser.serverPort(), QStringLiteral("Hall C")), QStringLiteral("pw"));
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Status(), TStatus::Refused, ConnectMs);
        QTRY_COMPARE(RetryWaits(*clock), QList<qint64>{60000});
        clock->AdvanceMs(59999);
        QCOMPARE(attempts, 1);
        clock->AdvanceMs(1);
        QTRY_COMPARE_WITH_TIMEOUT(attempts, 2, ConnectMs);
        publisher.Stop();
    }

    // After each failed attempt the next waits twice as long, up to the longest; a
    // connection that was made starts them from the first again.
    void retryWaitsDouble()
    {
        TTestBroker broker;  // its port, with nothing listening yet
        const auto clock = std::make_shared<TTestRetryClock>();
        TMqttPublisher publisher(TMqttPublisher::TRetry(), clock);
        publisher.Start(Settings(broker.Port(), QStringLiteral("Hall")), QString());
        const QList<qint64> doubling{1000, 2000, 4000, 8000, 10000, 10000};
        for (qsizetype i = 0; i < doubling.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(RetryWaits(*clock).size(), i + 1, ConnectMs);
            clock->AdvanceMs(RetryWaits(*clock).last());
        }
        QCOMPARE(RetryWaits(*clock).mid(0, doubling.size()), doubling);

        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        QTRY_COMPARE_WITH_TIMEOUT((clock->AdvanceMs(1000), publisher.Status()), TStatus::Connected, ConnectMs);
        const qsizetype before = RetryWaits(*clock).size();
        broker.Kill();
        QTRY_COMPARE_WITH_TIMEOUT(RetryWaits(*clock).size(), before + 1, ConnectMs);
        QCOMPARE(RetryWaits(*clock).last(), qint64(1000));
        publisher.Stop();
    }

    void tls_data()
    {
        QTest::addColumn<QString>("altNames");
        QTest::addColumn<bool>("trustItsCa");
        QTest::addColumn<TStatus>("status");
        QTest::addColumn<QString>("detail");

        QTest::newRow("CA file trusts it") << "IP:127.0.0.1" << true << TStatus::Connected << "";
        QTest::newRow("system store does not know it")
            << "IP:127.0.0.1" << false << TStatus::Unreachable << "certificate verify failed";
        QTest::newRow("made for another name")
            << "DNS:other.test" << true << TStatus::Unreachable << "host name verification failed";
    }
    void tls()
    {
        QFETCH(QString, altNames);
        QFETCH(bool, trustItsCa);
        QFETCH(TStatus, status);
        QFETCH(QString, detail);

        VOXTIDE_REQUIRE_TOOL(QStandardPaths::findExecutable("openssl").isEmpty() ? QStringLiteral("openssl")
                                                                                 : QString());
        const QString certFile = dir.filePath(QStringLiteral("%1.pem").arg(QTest::currentDataTag()));
        const QString keyFile = dir.filePath(QStringLiteral("%1.key").arg(QTest::currentDataTag()));
        QVERIFY(MakeCertificate(certFile, keyFile, altNames));
        TTestBroker broker({QString(), QString(), certFile, keyFile});
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));

        TBrokerSettings settings = Settings(broker.Port(), QStringLiteral("Hall"));
        settings.Tls = true;
        if (trustItsCa)
            settings.CaFile = certFile;
        TMqttPublisher publisher;
        QSignalSpy statuses(&publisher, &TMqttPublisher::StatusChanged);
        publisher.Start(settings, QString());
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Status(), status, ConnectMs);
        QVERIFY2(Details(statuses).last().contains(detail), qPrintable(Details(statuses).last()));
    }

    void stopWhileTheTlsHandshakeHangs_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("Stop") << false;
        QTest::newRow("destructor") << true;
    }
    void stopWhileTheTlsHandshakeHangs()
    {
        QFETCH(bool, destroy);

        // A server that takes the connection and never answers the client's hello.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        TBrokerSettings settings = Settings(silent.serverPort(), QStringLiteral("Hall"));
        settings.Tls = true;
        auto publisher = std::make_unique<TMqttPublisher>();
        QSignalSpy statuses(publisher.get(), &TMqttPublisher::StatusChanged);
        publisher->Start(settings, QString());
        QVERIFY(silent.waitForNewConnection(ConnectMs));
        std::unique_ptr<QTcpSocket> peer(silent.nextPendingConnection());
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() > 0, ArriveMs);

        if (destroy)
            publisher.reset();
        else
            publisher->Stop();
        // Stop came back while the attempt still waits for the server.
        QVERIFY(!peer->waitForDisconnected(100));
        const qsizetype statusesAtStop = statuses.size();
        if (!destroy) {
            QCOMPARE(publisher->Status(), TStatus::Off);
            QCOMPARE(Statuses(statuses).last(), TStatus::Off);
        }

        // An answer that is no TLS ends the handshake, and with it the attempt left behind;
        // it reports nothing to the publisher (and touches no destroyed one).
        peer->write("HTTP/1.1 400 Bad Request\r\n\r\n");
        QVERIFY(peer->waitForDisconnected(ConnectMs));
        QTest::qWait(100);
        if (!destroy) {
            QCOMPARE(statuses.size(), statusesAtStop);
            QCOMPARE(publisher->Status(), TStatus::Off);
        }
    }
};

QTEST_GUILESS_MAIN(TestMqttPublisher)
#include "test_mqtt_publisher.moc"
