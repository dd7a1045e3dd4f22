#include <QtTest>

#include <QSettings>
#include <QTemporaryDir>

#include "web/TWebDisplaySettings.h"

// The group "WebDisplay" of the settings file, as a user's file may hold it.
class TestWebDisplaySettings : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir dir;
        QSettings file(dir.filePath("settings.ini"), QSettings::IniFormat);
        TWebDisplaySettings kept;
        kept.Serving = true;
        kept.Port = 9000;
        kept.Token = "abcdefghijklmnopqrstuvwxyz-_01";
        kept.Room = QStringLiteral("Hall B / 2");
        kept.BrokerWebSocket = QStringLiteral("wss://broker.example:8884/mqtt");
        kept.PasswordKept = TWebDisplaySettings::TPasswordKept::InKeyring;
        kept.Save(file);
        const TWebDisplaySettings read = TWebDisplaySettings::Load(file);
        QCOMPARE(read.Serving, true);
        QCOMPARE(read.Port, quint16(9000));
        QCOMPARE(read.Token, kept.Token);
        QCOMPARE(read.Room, kept.Room);
        QCOMPARE(read.BrokerWebSocket, kept.BrokerWebSocket);
        QCOMPARE(read.PasswordKept, TWebDisplaySettings::TPasswordKept::InKeyring);
    }

    // What a hand-edited or damaged file holds, and what is read of it.
    void valuesAsFound_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("kept");  // TPasswordKept
        const QByteArray good = "ABCDEFGHIJKLMNOPQRSTUV";
        QTest::newRow("nothing kept") << "" << QVariant() << quint16(8765) << QByteArray() << 0;
        QTest::newRow("a port below 1024 is pulled up") << "Port" << QVariant(80) << quint16(1024) << QByteArray() << 0;
        QTest::newRow("a port past 65535 is pulled down")
            << "Port" << QVariant(70000) << quint16(65535) << QByteArray() << 0;
        QTest::newRow("a port that is no number") << "Port" << QVariant("x") << quint16(1024) << QByteArray() << 0;
        QTest::newRow("a token of 22 characters") << "Token" << QVariant(good) << quint16(8765) << good << 0;
        QTest::newRow("a token too short is dropped")
            << "Token" << QVariant(good.chopped(1)) << quint16(8765) << QByteArray() << 0;
        QTest::newRow("a token with a slash is dropped")
            << "Token" << QVariant(good + "/..") << quint16(8765) << QByteArray() << 0;
        QTest::newRow("the password in a file") << "BrokerPasswordKept" << QVariant("file") << quint16(8765)
                                                << QByteArray() << int(TWebDisplaySettings::TPasswordKept::InFile);
        QTest::newRow("an unknown place of the password")
            << "BrokerPasswordKept" << QVariant("cloud") << quint16(8765) << QByteArray() << 0;
    }
    void valuesAsFound()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(quint16, port);
        QFETCH(QByteArray, token);
        QFETCH(int, kept);
        QTemporaryDir dir;
        QSettings file(dir.filePath("settings.ini"), QSettings::IniFormat);
        if (!key.isEmpty())
            file.setValue(QStringLiteral("WebDisplay/") + key, value);
        const TWebDisplaySettings read = TWebDisplaySettings::Load(file);
        QCOMPARE(read.Port, port);
        QCOMPARE(read.Token, token);
        QCOMPARE(int(read.PasswordKept), kept);
        QCOMPARE(read.Serving, false);
    }
};

QTEST_GUILESS_MAIN(TestWebDisplaySettings)
#include "test_web_display_settings.moc"
