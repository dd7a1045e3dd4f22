// The campus broker as the user sets it up in "Room display in browsers…", against a
// real mosquitto with a user and a password: the room's state arrives on its topic, the
// password is kept where only the user reads it and never in the settings, a wrong one
// is said, and the next start publishes again with the password kept.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include "FormFixture.h"
#include "RequireTool.h"
#include "TTestBroker.h"
#include "TTestSubscriber.h"
#include "files/TSettingsFile.h"
#include "ui/TWebDisplayDialog.h"
#include "ui/TWebDisplayMenu.h"

namespace {
const QString User = QStringLiteral("proctor");
const QString Password = QStringLiteral("s3cret-Hall-A");

QString SettingsPath()
{
    return TSettingsFile::PathFor(QStringLiteral("Voxtide"), QStringLiteral("Voxtide"));
}
QString PasswordFile()
{
    return QFileInfo(SettingsPath()).dir().filePath(QStringLiteral("broker-password"));
}

TWebDisplayDialog *OpenDialog(FormFixture &f)
{
    f->MainMenuViewWebDisplay->trigger();
    return f->WebDisplayMenu()->Dialog();
}

void FillBroker(TWebDisplayDialog &dialog, quint16 port, const QString &password)
{
    dialog.WebDisplayRoom->setText(QStringLiteral("Hall A/2"));
    emit dialog.WebDisplayRoom->editingFinished();
    dialog.BrokerHost->setText(QStringLiteral("127.0.0.1"));
    dialog.BrokerPort->setValue(port);
    dialog.BrokerUser->setText(User);
    dialog.BrokerPassword->setText(password);
    dialog.BrokerPublish->setChecked(true);
}

bool WaitStatus(FormFixture &f, TMqttPublisher::TStatus status)
{
    return QTest::qWaitFor([&] { return f->WebDisplayMenu()->BrokerStatus() == status; }, 15000);
}
}  // namespace

class TestWebDisplayBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // No keyring answers here: the password goes to the user's own file.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/voxtide-test-bus");
    }
    void init()
    {
        VOXTIDE_REQUIRE_TOOL(TTestBroker::Program().isEmpty() ? QStringLiteral("mosquitto") : QString());
        QSettings settings(QStringLiteral("Voxtide"), QStringLiteral("Voxtide"));
        settings.remove(TWebDisplayMenu::SettingsGroup);
        settings.remove(QStringLiteral("Broker"));
        QFile::remove(PasswordFile());
    }
    void cleanupTestCase() { init(); }

    void publishesTheRunAndKeepsThePassword()
    {
        TTestBroker broker({User, Password, {}, {}});
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        TTestSubscriber subscriber(broker.Port(), QStringLiteral("voxtide/#"), User, Password);
        QVERIFY(subscriber.Start());
        const QString topic = QStringLiteral("voxtide/Hall A-2/state");
        {
            FormFixture f;
            f.Add("0:10", "ten seconds");
            TWebDisplayDialog *dialog = OpenDialog(f);
            QVERIFY(dialog);
            FillBroker(*dialog, broker.Port(), Password);
            QVERIFY2(WaitStatus(f, TMqttPublisher::TStatus::Connected), qPrintable(dialog->BrokerStatus->text()));
            QVERIFY(dialog->BrokerStatus->text().contains(QStringLiteral("127.0.0.1")));
            QCOMPARE(dialog->BrokerTopic->text(), topic);

            f->ButtonStart->click();
            f.Tick();
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             const QList<QByteArray> states = subscriber.Payloads(topic);
                             return !states.isEmpty()
                                    && QJsonDocument::fromJson(states.last()).object().value("nextIn").toInt() == 9;
                         },
                         10000),
                     qPrintable(subscriber.Output()));
            const QJsonObject state = QJsonDocument::fromJson(subscriber.Payloads(topic).last()).object();
            QCOMPARE(state.value("room").toString(), QStringLiteral("Hall A/2"));
            QCOMPARE(state.value("state").toString(), QStringLiteral("running"));
            f->close();
        }

        // Kept in a file only the user reads, and nowhere in the settings.
        QFile kept(PasswordFile());
        QVERIFY(kept.exists());
        QCOMPARE(kept.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QFile settings(SettingsPath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains(Password.toUtf8()));

        // The next start publishes again, with the password it kept.
        FormFixture again;
        QVERIFY(WaitStatus(again, TMqttPublisher::TStatus::Connected));
    }

    void wrongPasswordIsSaid()
    {
        TTestBroker broker({User, Password, {}, {}});
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        FormFixture f;
        TWebDisplayDialog *dialog = OpenDialog(f);
        QVERIFY(dialog);
        FillBroker(*dialog, broker.Port(), QStringLiteral("wrong"));
        QVERIFY(WaitStatus(f, TMqttPublisher::TStatus::Refused));
        QVERIFY(dialog->BrokerStatus->text().startsWith(QStringLiteral("The broker refused")));
        QVERIFY(!dialog->BrokerStatus->text().contains(QStringLiteral("wrong")));

        dialog->BrokerPublish->setChecked(false);
        QVERIFY(WaitStatus(f, TMqttPublisher::TStatus::Off));
    }
};

QTEST_MAIN(TestWebDisplayBroker)
#include "test_web_display_broker.moc"
