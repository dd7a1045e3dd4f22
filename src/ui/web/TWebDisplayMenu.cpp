#include "TWebDisplayMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "broker/TSecretStore.h"
#include "core/TShow.h"
#include "files/TSettingsFile.h"
#include "ui/TUiTexts.h"
#include "ui/web/TWebDisplayDialog.h"
#include "web/TRoomFeed.h"
#include "web/TWebDisplay.h"

namespace {
constexpr int WebReceiver = 1;
constexpr int BrokerReceiver = 2;

}  // namespace

TWebDisplayMenu::TWebDisplayMenu(QAction *open, TShow &show, TRoomBoard::TSpeakingQuery speaking, TParts parts,
                                 const QString &langCode, QWidget *window)
    : show(show)
    , window(window)
    , langCode(langCode)
    , feed(std::make_unique<TRoomFeed>(show.Playback(), show.Events(), std::move(speaking)))
    , display(std::move(parts.Display))
    , keepAlive(new QTimer(this))
    , publisher(std::move(parts.Publisher))
    , secrets(std::move(parts.Secrets))
{
    if (TSettingsFile::ProgramSettingsUsable()) {
        QSettings settings(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication);
        broker = LoadBrokerSettings(settings);
        webSettings = TWebDisplaySettings::Load(settings);
    }
    if (webSettings.Room.isEmpty())
        webSettings.Room = QSysInfo::machineHostName();
    broker.Room = webSettings.Room;
    feed->SetRoom(webSettings.Room);
    feed->SetLangCode(langCode);
    connect(publisher.get(), &TMqttPublisher::StatusChanged, this, &TWebDisplayMenu::BrokerStatusChanged);
    display->SetPageTexts(PageTexts(), langCode);

    connect(open, &QAction::triggered, this, &TWebDisplayMenu::OpenDialog);
    show.AddListener(this);
    connect(keepAlive, &QTimer::timeout, this, [this] {
        feed->KeepAlive();
        if (dialog)
            dialog->ShowViewers(display->Viewers());
    });
}

TWebDisplayMenu::~TWebDisplayMenu()
{
    show.RemoveListener(this);
    Close();
}

void TWebDisplayMenu::SetLangCode(const QString &code)
{
    langCode = code;
    feed->SetLangCode(code);
    display->SetPageTexts(PageTexts(), code);
    if (dialog)
        dialog->SetLangCode(code);
    ShowState();
}

void TWebDisplayMenu::Refresh()
{
    feed->Refresh();
}

void TWebDisplayMenu::ServeIfLeftOn()
{
    if (webSettings.Serving) {
        SetServing(true);
        if (!display->Running())
            qWarning("Voxtide: the room display for browsers is not served: %s", qPrintable(problem));
    }
    if (broker.Enabled)
        StartBroker();
}

void TWebDisplayMenu::Close()
{
    StopServing();
    StopBroker();
}

void TWebDisplayMenu::StopServing()
{
    feed->RemoveReceiver(WebReceiver);
    display->Stop();
    FollowTheRun();
}

void TWebDisplayMenu::FollowTheRun()
{
    // The keep-alive runs while anyone receives the state.
    if (feed->HasReceivers())
        keepAlive->start(1000);
    else
        keepAlive->stop();
}

void TWebDisplayMenu::SetServing(bool on)
{
    webSettings.Serving = on;
    if (on) {
        if (webSettings.Token.isEmpty())
            webSettings.Token = TWebDisplay::NewToken();
        Start();
    } else {
        StopServing();
        problem.clear();
    }
    Save();
    ShowState();
}

bool TWebDisplayMenu::Serving() const
{
    return display->Running();
}

QString TWebDisplayMenu::Address() const
{
    if (!display->Running())
        return {};
    const QList<QHostAddress> hosts = TWebDisplay::LocalAddresses();
    QHostAddress chosen = hosts.first();
    for (const QHostAddress &address : hosts) {
        if (address.toString() == host)
            chosen = address;
    }
    return TWebDisplay::PageUrl(chosen, display->Port(), webSettings.Token);
}

void TWebDisplayMenu::OpenDialog()
{
    if (!dialog) {
        dialog = new TWebDisplayDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->SetLangCode(langCode);
        connect(dialog, &TWebDisplayDialog::ServeToggled, this, &TWebDisplayMenu::SetServing);
        connect(dialog, &TWebDisplayDialog::PortChosen, this, &TWebDisplayMenu::SetPort);
        connect(dialog, &TWebDisplayDialog::RoomChosen, this, &TWebDisplayMenu::SetRoom);
        connect(dialog, &TWebDisplayDialog::NewAddressAsked, this, &TWebDisplayMenu::NewToken);
        connect(dialog, &TWebDisplayDialog::BrokerChosen, this, &TWebDisplayMenu::BrokerChosen);
        connect(dialog, &TWebDisplayDialog::HostChosen, this, [this] {
            host = dialog->ChosenHost();
            ShowState();
        });
    }
    ShowState();
    ShowBrokerFields();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TWebDisplayMenu::Start()
{
    QString why;
    problem.clear();
    if (!display->Start(webSettings.Port, webSettings.Token, &why)) {
        problem = TUiTexts::Text("Web.PortTaken", langCode).arg(webSettings.Port).arg(why);
        return;
    }
    feed->AddReceiver(WebReceiver, [this](const QByteArray &state) { display->Publish(state); });
    FollowTheRun();
}

void TWebDisplayMenu::SetPort(int wanted)
{
    if (wanted == webSettings.Port)
        return;
    webSettings.Port = quint16(wanted);
    if (webSettings.Serving) {
        StopServing();
        Start();
    }
    Save();
    ShowState();
}

void TWebDisplayMenu::SetRoom(const QString &name)
{
    webSettings.Room = name.isEmpty() ? QSysInfo::machineHostName() : name;
    feed->SetRoom(webSettings.Room);
    // The room names the broker's topic.
    if (broker.Room != webSettings.Room) {
        broker.Room = webSettings.Room;
        if (broker.Enabled)
            StartBroker();
    }
    Save();
    ShowState();
}

void TWebDisplayMenu::NewToken()
{
    // Every screen showing the address loses it: asked first, No by default.
    if (dialog
        && QMessageBox::question(dialog, TUiTexts::Text("Web.Title", langCode),
                                 TUiTexts::Text("Web.NewAddressAsk", langCode), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
               != QMessageBox::Yes)
        return;
    webSettings.Token = TWebDisplay::NewToken();
    display->SetToken(webSettings.Token);
    Save();
    ShowState();
}

void TWebDisplayMenu::ShowState()
{
    if (!dialog)
        return;
    // The check shows whether it is served; the wish stays for the next start.
    dialog->ShowServing(display->Running(), webSettings.Port, webSettings.Room);
    QStringList hosts;
    const QList<QHostAddress> addresses = TWebDisplay::LocalAddresses();
    for (const QHostAddress &address : addresses)
        hosts.append(address.toString());
    dialog->ShowHosts(hosts, host);
    dialog->ShowAddress(Address(), problem);
    dialog->ShowViewers(display->Viewers());
    dialog->ShowBrokerTopic(broker.Topic());
    dialog->ShowBrokerStatus(BrokerStatusText());
    dialog->ShowBrokerPage(BrokerPageUrl());
}

void TWebDisplayMenu::ShowBrokerFields()
{
    if (dialog)
        dialog->ShowBroker(
            {broker.Enabled, broker.Host, broker.Port, broker.Tls, broker.User, webSettings.BrokerWebSocket},
            webSettings.PasswordKept);
}

void TWebDisplayMenu::BrokerChosen()
{
    if (!dialog)
        return;
    const TWebDisplayDialog::TBrokerFields fields = dialog->Broker();
    const QString password = dialog->TypedPassword();
    broker.Enabled = fields.Publish && !fields.Host.isEmpty();
    broker.Host = fields.Host;
    broker.Port = fields.Port;
    broker.Tls = fields.Tls;
    broker.User = fields.User;
    broker.Room = webSettings.Room;
    webSettings.BrokerWebSocket = fields.WebSocket;
    if (!broker.Enabled)
        StopBroker();
    if (!password.isEmpty() && !broker.User.isEmpty()) {
        // The password goes to the keyring (or the user's own file) before it is used, and
        // never into the settings.
        const TBrokerSettings kept = broker;
        secrets->Write(
            TSecretStore::KeyFor(kept), password, [this, kept, password](const TSecretStore::TResult &result) {
                const bool done = result.Status == TSecretStore::TStatus::Done;
                webSettings.PasswordKept = !done           ? TPasswordKept::No
                                           : result.InFile ? TPasswordKept::InFile
                                                           : TPasswordKept::InKeyring;
                passwordProblem = done ? QString() : result.Detail;
                if (!done)
                    qWarning("Voxtide: the broker's password could not be kept: %s", qPrintable(result.Detail));
                Save();
                ShowState();
                ShowBrokerFields();
                // This session uses the password typed, kept or not.
                if (broker.Enabled && TSecretStore::KeyFor(broker) == TSecretStore::KeyFor(kept)) {
                    FeedBroker();
                    publisher->Start(broker, password);
                }
            });
    } else if (broker.Enabled) {
        StartBroker();
    }
    Save();
    ShowState();
    ShowBrokerFields();
}

void TWebDisplayMenu::StartBroker()
{
    if (!broker.Enabled) {
        StopBroker();
        return;
    }
    FeedBroker();
    if (broker.User.isEmpty() || webSettings.PasswordKept == TPasswordKept::No) {
        publisher->Start(broker, QString());
        return;
    }
    const TBrokerSettings wanted = broker;
    secrets->Read(TSecretStore::KeyFor(wanted), [this, wanted](const TSecretStore::TResult &result) {
        if (result.Status != TSecretStore::TStatus::Done)
            qWarning("Voxtide: the broker's password could not be read: %s", qPrintable(result.Detail));
        // The settings may have changed while the keyring answered.
        if (broker.Enabled && TSecretStore::KeyFor(broker) == TSecretStore::KeyFor(wanted))
            publisher->Start(broker, result.Status == TSecretStore::TStatus::Done ? result.Secret : QString());
    });
}

void TWebDisplayMenu::FeedBroker()
{
    feed->AddReceiver(BrokerReceiver, [this](const QByteArray &state) { publisher->Publish(state); });
    FollowTheRun();
}

void TWebDisplayMenu::StopBroker()
{
    feed->RemoveReceiver(BrokerReceiver);
    publisher->Stop();
    FollowTheRun();
}

void TWebDisplayMenu::BrokerStatusChanged(TMqttPublisher::TStatus status, const QString &detail)
{
    brokerStatusCode = status;
    brokerStatusDetail = detail;
    if (status == TMqttPublisher::TStatus::Unreachable || status == TMqttPublisher::TStatus::Refused)
        qWarning("Voxtide: broker %s: %s", status == TMqttPublisher::TStatus::Refused ? "refused" : "unreachable",
                 qPrintable(detail));
    if (dialog)
        dialog->ShowBrokerStatus(BrokerStatusText());
}

QString TWebDisplayMenu::BrokerStatusText() const
{
    const char *key = "Broker.Off";
    switch (brokerStatusCode) {
    case TMqttPublisher::TStatus::Off:
        break;
    case TMqttPublisher::TStatus::Connecting:
        key = "Broker.Connecting";
        break;
    case TMqttPublisher::TStatus::Connected:
        key = "Broker.Connected";
        break;
    case TMqttPublisher::TStatus::Unreachable:
        key = "Broker.Unreachable";
        break;
    case TMqttPublisher::TStatus::Refused:
        key = "Broker.Refused";
        break;
    }
    const QString text = TUiTexts::Text(key, langCode);
    QString status = text.contains(QLatin1String("%1")) ? text.arg(brokerStatusDetail) : text;
    if (!passwordProblem.isEmpty())
        status += u'\n' + TUiTexts::Text("Broker.NoPassword", langCode).arg(passwordProblem);
    return status;
}

QString TWebDisplayMenu::BrokerPageUrl() const
{
    const QString page = Address();
    const QUrl listener(webSettings.BrokerWebSocket);
    if (page.isEmpty() || !listener.isValid()
        || (listener.scheme() != QLatin1String("ws") && listener.scheme() != QLatin1String("wss")))
        return {};
    return page + QStringLiteral("#mqtt=") + QString::fromLatin1(QUrl::toPercentEncoding(webSettings.BrokerWebSocket))
           + QStringLiteral("&topic=") + QString::fromLatin1(QUrl::toPercentEncoding(broker.Topic()));
}

QByteArray TWebDisplayMenu::PageTexts() const
{
    QJsonObject texts;
    for (const QString &code : {QStringLiteral("en"), QStringLiteral("ja")}) {
        const auto text = [&code](const char *key) { return TUiTexts::Text(key, code); };
        texts.insert(code, QJsonObject{
                               {QStringLiteral("title"), text("Room.Title")},
                               {QStringLiteral("remaining"), text("Room.Remaining")},
                               {QStringLiteral("nextIn"), text("Room.NextIn")},
                               {QStringLiteral("paused"), text("Room.Paused")},
                               {QStringLiteral("stopped"), text("Room.Stopped")},
                               {QStringLiteral("lost"), text("Web.ConnectionLost")},
                           });
    }
    return QJsonDocument(texts).toJson(QJsonDocument::Compact);
}

void TWebDisplayMenu::Save() const
{
    if (!TSettingsFile::ProgramSettingsUsable())
        return;
    QSettings settings(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication);
    webSettings.Save(settings);
    SaveBrokerSettings(settings, broker);
    // The page's token is a secret: the file is the user's alone.
    settings.sync();
    TSettingsFile::KeepPrivate(settings.fileName());
}
