// The campus broker as the user sets it up in "Room display in browsers…", against a
// real mosquitto with a user and a password: the room's state arrives on its topic, the
// password is kept where only the user reads it and never in the settings, a wrong one
// is said, and the next start publishes again with the password kept. A page in a real
// headless Chromium follows the broker's WebSocket listener instead of the program.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include "FormFixture.h"
#include "FreePort.h"
#include "RequireTool.h"
#include "TTestBroker.h"
#include "TTestSubscriber.h"
#include "files/TSettingsFile.h"
#include "ui/web/TWebDisplayDialog.h"
#include "ui/web/TWebDisplayMenu.h"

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
    f->Ui().MainMenuViewWebDisplay->trigger();
    return f->WebDisplayMenu()->Dialog();
}

void FillBroker(TWebDisplayDialog &dialog, quint16 port, const QString &password)
{
    dialog.WebDisplayRoom->setText(QStringLiteral("Hall A/2"));
    emit dialog.WebDisplayRoom->editingFinished();
    dialog.BrokerHost->setText(QStringLiteral("127.0.0.1"));
    dialog.BrokerPort->setValue(port);
    dialog.BrokerUser->setText(password.isEmpty() ? QString() : User);
    dialog.BrokerPassword->setText(password);
    dialog.BrokerPublish->setChecked(true);
}

const QString Python = QStringLiteral("/usr/bin/python3");

// The page in a headless Chromium (read_web_page.py): what it shows, read on demand.
class TPageReader
{
public:
    explicit TPageReader(const QString &url) { process.start(Python, {QStringLiteral(VOXTIDE_PAGE_READER), url}); }
    ~TPageReader()
    {
        process.write("quit\n");
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    // The next line that begins with `kind`, without it; empty on timeout.
    QByteArray Next(const QByteArray &kind, int timeoutMs = 30000)
    {
        QDeadlineTimer limit(timeoutMs);
        while (!limit.hasExpired()) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith(kind))
                    return line.mid(kind.size()).trimmed() + ' ';
            }
            QTest::qWait(20);
        }
        return {};
    }
    QJsonObject Read()
    {
        process.write("read\n");
        return QJsonDocument::fromJson(Next("page").trimmed()).object();
    }

private:
    QProcess process;
};

bool WaitStatus(FormFixture &f, TMqttPublisher::TStatus status)
{
    return QTest::qWaitFor([&] { return f->WebDisplayMenu()->BrokerStatus() == status; }, 15000);
}
}  // namespace

class TestWebDisplayBroker : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        QVERIFY(UseOwnHome(home));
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
            // No keyring answers here: the hint says where it is kept.
            QVERIFY(QTest::qWaitFor([&] {
                return dialog->BrokerPassword->placeholderText() == QStringLiteral("kept in a file only you can read");
            }));
            // The status follows the Language menu.
            f->Ui().MainMenuLanguageJapanese->trigger();
            QCOMPARE(dialog->BrokerStatus->text(),
                     QStringLiteral("127.0.0.1:%1 に配信しています。").arg(broker.Port()));
            f->Ui().MainMenuLanguageEnglish->trigger();

            f->Ui().ButtonStart->click();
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

    // The page address that follows the broker: the page, once loaded, takes its states
    // from the broker's WebSocket listener, so it stays live when the program stops
    // serving browsers, and says the connection is lost when the states stop coming.
    void pageFollowsTheBroker()
    {
        VOXTIDE_REQUIRE_TOOL(
            QFileInfo::exists(QStringLiteral("/usr/bin/chromedriver")) ? QString() : QStringLiteral("chromium-driver"));
        TTestBroker::TOptions options{};
        options.WebSocketPort = FreePort();
        TTestBroker broker(options);
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        FormFixture f;
        f.Add("5:00", "five minutes");
        TWebDisplayDialog *dialog = OpenDialog(f);
        QVERIFY(dialog);
        dialog->WebDisplayPort->setValue(FreePort());
        emit dialog->WebDisplayPort->editingFinished();
        dialog->WebDisplayServe->setChecked(true);
        dialog->BrokerWebSocket->setText(QStringLiteral("ws://127.0.0.1:%1").arg(options.WebSocketPort));
        FillBroker(*dialog, broker.Port(), QString());
        QVERIFY(WaitStatus(f, TMqttPublisher::TStatus::Connected));
        const QString url = dialog->BrokerPage->text();
        QVERIFY2(url.contains(QStringLiteral("#mqtt=ws")), qPrintable(url));

        // Opened on this machine: a page from another address would be kept from the
        // loopback broker by Chromium's guard of local addresses.
        QUrl local(url);
        local.setHost(QStringLiteral("127.0.0.1"));
        TPageReader page(local.toString());
        QVERIFY(!page.Next("ready").isEmpty());
        QJsonObject shown;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         shown = page.Read();
                         return shown.value("remain").toString() == QStringLiteral("5:00");
                     },
                     10000),
                 QJsonDocument(shown).toJson().constData());
        QCOMPARE(page.Read().value("nextText").toString(), QStringLiteral("five minutes"));

        // No browser can reach the program now; the page goes on with the broker's states.
        dialog->WebDisplayServe->setChecked(false);
        f->Ui().ButtonStart->click();
        f.Tick();
        QVERIFY(
            QTest::qWaitFor([&] { return page.Read().value("remain").toString() == QStringLiteral("4:59"); }, 10000));
        QTest::qWait(3500);
        QCOMPARE(page.Read().value("lost").toBool(), false);

        // The states stop: the page says so within 3 s.
        dialog->BrokerPublish->setChecked(false);
        QVERIFY(WaitStatus(f, TMqttPublisher::TStatus::Off));
        QVERIFY(QTest::qWaitFor([&] { return page.Read().value("lost").toBool(); }, 3500));
    }

    // One state a tick reaches the subscriber; a broker killed mid-run holds up no tick,
    // and once it is back the state it keeps is the run's current one, and the ticks go
    // on arriving.
    void brokerGoingAwayLosesNoTick()
    {
        TTestBroker broker;
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        FormFixture f;
        f.Add("1:00", "one minute");
        TWebDisplayDialog *dialog = OpenDialog(f);
        QVERIFY(dialog);
        FillBroker(*dialog, broker.Port(), QString());
        QVERIFY(WaitStatus(f, TMqttPublisher::TStatus::Connected));
        const QString topic = QStringLiteral("voxtide/Hall A-2/state");
        const auto elapsedSeen = [&](TTestSubscriber &subscriber) {
            QList<int> seen;
            for (const QByteArray &state : subscriber.Payloads(topic)) {
                const QJsonObject json = QJsonDocument::fromJson(state).object();
                if (json.value("state").toString() == QLatin1String("running"))
                    seen << json.value("elapsed").toInt();
            }
            return seen;
        };

        TTestSubscriber before(broker.Port(), QStringLiteral("voxtide/#"));
        QVERIFY(before.Start());
        // Each state is seen before the next tick: the publisher sends the latest state, so
        // a tick that came before the one before had gone out would take its place.
        f->Ui().ButtonStart->click();
        for (int second = 0; second <= 3; ++second) {
            if (second > 0)
                f.Tick();
            QVERIFY2(QTest::qWaitFor([&] { return elapsedSeen(before).contains(second); }, 5000),
                     qPrintable(before.Output()));
        }
        // One state a tick: the keep-alive adds none while the ticks come.
        QCOMPARE(elapsedSeen(before), (QList<int>{0, 1, 2, 3}));

        broker.Kill();
        for (int second = 4; second <= 8; ++second)
            f.Tick();
        QCOMPARE(f->Ui().LabelTime->text(), QStringLiteral("0:08"));
        QVERIFY2(broker.Start(), qPrintable(broker.Error()));
        QVERIFY(WaitStatus(f, TMqttPublisher::TStatus::Connected));
        TTestSubscriber after(broker.Port(), QStringLiteral("voxtide/#"));
        QVERIFY(after.Start());
        QVERIFY2(QTest::qWaitFor([&] { return elapsedSeen(after).contains(8); }, 5000), qPrintable(after.Output()));
        f.Tick();
        QVERIFY2(QTest::qWaitFor([&] { return elapsedSeen(after).contains(9); }, 5000), qPrintable(after.Output()));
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
