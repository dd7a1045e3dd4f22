// The broker's settings: the topic a room name gives, and the group "Broker" of the
// settings file.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "broker/TBrokerSettings.h"

class TestBrokerSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void topicLevel_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("level");

        QTest::newRow("plain") << "Aula3"
                               << "Aula3";
        QTest::newRow("inner spaces kept") << "Aula 3 B"
                                           << "Aula 3 B";
        QTest::newRow("outer white space trimmed") << " \t Aula 3 \n"
                                                   << "Aula 3";
        QTest::newRow("slash would add a level") << "Hall/B"
                                                 << "Hall-B";
        QTest::newRow("wildcards") << "A+B#C"
                                   << "A-B-C";
        QTest::newRow("only wildcards") << "+#/"
                                        << "---";
        QTest::newRow("NUL inside") << QStringLiteral("A") + QChar(0) + QStringLiteral("B") << "A-B";
        QTest::newRow("control characters inside") << QStringLiteral("A\tB\x1b"
                                                                     "C\x7f")
                                                   << "A-B-C-";
        QTest::newRow("C1 control") << QStringLiteral("A") + QChar(0x9b) + QStringLiteral("B") << "A-B";
        QTest::newRow("lone surrogate") << QStringLiteral("A") + QChar(0xd800) + QStringLiteral("B") << "A-B";
        QTest::newRow("non-character") << QStringLiteral("A") + QChar(0xfffe) + QStringLiteral("B") << "A-B";
        QTest::newRow("Japanese kept") << QStringLiteral("第3講義室") << QStringLiteral("第3講義室");
        QTest::newRow("pair outside the BMP kept") << QStringLiteral("Hall 🎓") << QStringLiteral("Hall 🎓");
        QTest::newRow("dollar and dots kept") << "$SYS/../x"
                                              << "$SYS-..-x";
        QTest::newRow("empty") << ""
                               << "room";
        QTest::newRow("only white space") << " \t\n "
                                          << "room";
        QTest::newRow("long name cut") << QString(150, QLatin1Char('a'))
                                       << QString(TBrokerSettings::MaxRoomLength, QLatin1Char('a'));
        QTest::newRow("cut counts a pair as one")
            << QString(TBrokerSettings::MaxRoomLength - 1, QLatin1Char('a')) + QStringLiteral("🎓🎓")
            << QString(TBrokerSettings::MaxRoomLength - 1, QLatin1Char('a')) + QStringLiteral("🎓");
        QTest::newRow("space left by the cut trimmed")
            << QString(TBrokerSettings::MaxRoomLength - 1, QLatin1Char('a')) + QStringLiteral(" b")
            << QString(TBrokerSettings::MaxRoomLength - 1, QLatin1Char('a'));
    }
    void topicLevel()
    {
        QFETCH(QString, room);
        QFETCH(QString, level);

        QCOMPARE(TBrokerSettings::TopicLevel(room), level);
        TBrokerSettings broker;
        broker.Room = room;
        QCOMPARE(broker.Topic(), QStringLiteral("voxtide/") + level + QStringLiteral("/state"));
        QCOMPARE(broker.OnlineTopic(), QStringLiteral("voxtide/") + level + QStringLiteral("/online"));
        // One level, and nothing a broker refuses in a topic it is sent.
        const QByteArray topic = broker.Topic().toUtf8();
        QCOMPARE(topic.count('/'), 2);
        QVERIFY(!topic.contains('+') && !topic.contains('#') && !topic.contains('\0'));
        QCOMPARE(QString::fromUtf8(topic), broker.Topic());
    }

    void saveAndLoad()
    {
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("round-trip.ini");
        TBrokerSettings saved;
        saved.Enabled = true;
        saved.Host = "broker.campus.test";
        saved.Port = 8883;
        saved.Tls = true;
        saved.CaFile = "/etc/campus/ca.pem";
        saved.User = "hall-b";
        saved.Room = "Hall/B";
        {
            QSettings settings(path, QSettings::IniFormat);
            SaveBrokerSettings(settings, saved);
        }
        QSettings settings(path, QSettings::IniFormat);
        const TBrokerSettings loaded = LoadBrokerSettings(settings);
        QCOMPARE(loaded.Enabled, true);
        QCOMPARE(loaded.Host, saved.Host);
        QCOMPARE(loaded.Port, 8883);
        QCOMPARE(loaded.Tls, true);
        QCOMPARE(loaded.CaFile, saved.CaFile);
        QCOMPARE(loaded.User, saved.User);
        QCOMPARE(loaded.Room, QStringLiteral("Hall/B"));  // as typed; only the topic is made safe
        QCOMPARE(settings.childGroups(), QStringList{"Broker"});
    }

    void loadFallsBackToDefaults_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("host");

        QTest::newRow("no group") << QByteArray("[Other]\nPort=99\n") << 1883 << "";
        QTest::newRow("port 0") << QByteArray("[Broker]\nPort=0\n") << 1883 << "";
        QTest::newRow("port too large") << QByteArray("[Broker]\nPort=65536\n") << 1883 << "";
        QTest::newRow("port not a number") << QByteArray("[Broker]\nPort=mqtt\n") << 1883 << "";
        QTest::newRow("highest port") << QByteArray("[Broker]\nPort=65535\n") << 65535 << "";
        QTest::newRow("host trimmed") << QByteArray("[Broker]\nHost=\" broker.test \"\n") << 1883 << "broker.test";
    }
    void loadFallsBackToDefaults()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, port);
        QFETCH(QString, host);

        const QString path = dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        QSettings settings(path, QSettings::IniFormat);
        const TBrokerSettings loaded = LoadBrokerSettings(settings);
        QCOMPARE(loaded.Port, port);
        QCOMPARE(loaded.Host, host);
        QCOMPARE(loaded.Enabled, false);
        QCOMPARE(loaded.Tls, false);
    }
};

QTEST_GUILESS_MAIN(TestBrokerSettings)
#include "test_broker_settings.moc"
