#include "TWebDisplayMenu.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>

#include "files/TSettingsFile.h"
#include "ui/TUiTexts.h"
#include "ui/TWebDisplayDialog.h"
#include "web/TRoomFeed.h"
#include "web/TWebDisplay.h"

namespace {
const QString SettingsOrganization = QStringLiteral("Voxtide");
const QString SettingsApplication = QStringLiteral("Voxtide");
constexpr int WebReceiver = 1;

bool SettingsUsable()
{
    static const bool usable =
        TSettingsFile::SetAsideIfOdd(TSettingsFile::PathFor(SettingsOrganization, SettingsApplication));
    return usable;
}

bool LooksLikeToken(const QByteArray &token)
{
    if (token.size() < 22)
        return false;
    for (const char c : token) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return false;
    }
    return true;
}
}  // namespace

TWebDisplayMenu::TWebDisplayMenu(QAction *open, TPlaybackEngine &playback, const TEventList &events,
                                 TRoomBoard::TSpeakingQuery speaking, const QString &langCode, QWidget *window)
    : window(window)
    , langCode(langCode)
    , feed(std::make_unique<TRoomFeed>(playback, events, std::move(speaking)))
    , display(std::make_unique<TWebDisplay>())
    , keepAlive(new QTimer(this))
{
    if (SettingsUsable()) {
        QSettings settings(SettingsOrganization, SettingsApplication);
        settings.beginGroup(QString::fromLatin1(SettingsGroup));
        port = quint16(qBound(1024, settings.value(QStringLiteral("Port"), DefaultPort).toInt(), 65535));
        token = settings.value(QStringLiteral("Token")).toByteArray();
        room = settings.value(QStringLiteral("Room")).toString();
    }
    if (!LooksLikeToken(token))
        token.clear();
    if (room.isEmpty())
        room = QSysInfo::machineHostName();
    feed->SetRoom(room);
    feed->SetLangCode(langCode);
    display->SetPageTexts(PageTexts(), langCode);

    connect(open, &QAction::triggered, this, &TWebDisplayMenu::OpenDialog);
    connect(keepAlive, &QTimer::timeout, this, [this] {
        feed->KeepAlive();
        if (dialog)
            dialog->ShowViewers(display->Viewers());
    });
}

TWebDisplayMenu::~TWebDisplayMenu()
{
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
    if (!SettingsUsable())
        return;
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(QString::fromLatin1(SettingsGroup));
    if (settings.value(QStringLiteral("Serving"), false).toBool())
        SetServing(true);
}

void TWebDisplayMenu::Close()
{
    keepAlive->stop();
    feed->RemoveReceiver(WebReceiver);
    display->Stop();
}

void TWebDisplayMenu::SetServing(bool on)
{
    serving = on;
    if (on) {
        if (token.isEmpty())
            token = TWebDisplay::NewToken();
        Start();
    } else {
        Close();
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
    return TWebDisplay::PageUrl(chosen, display->Port(), token);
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
        connect(dialog, &TWebDisplayDialog::HostChosen, this, [this] {
            host = dialog->ChosenHost();
            ShowState();
        });
    }
    ShowState();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TWebDisplayMenu::Start()
{
    QString why;
    problem.clear();
    if (!display->Start(port, token, &why)) {
        serving = false;
        problem = TUiTexts::Text("Web.PortTaken", langCode).arg(port).arg(why);
        return;
    }
    feed->AddReceiver(WebReceiver, [this](const QByteArray &state) { display->Publish(state); });
    keepAlive->start(1000);
}

void TWebDisplayMenu::SetPort(int wanted)
{
    if (wanted == port)
        return;
    port = quint16(wanted);
    if (serving) {
        Close();
        Start();
    }
    Save();
    ShowState();
}

void TWebDisplayMenu::SetRoom(const QString &name)
{
    room = name.isEmpty() ? QSysInfo::machineHostName() : name;
    feed->SetRoom(room);
    Save();
    ShowState();
}

void TWebDisplayMenu::NewToken()
{
    token = TWebDisplay::NewToken();
    display->SetToken(token);
    Save();
    ShowState();
}

void TWebDisplayMenu::ShowState()
{
    if (!dialog)
        return;
    dialog->ShowServing(serving, port, room);
    QStringList hosts;
    const QList<QHostAddress> addresses = TWebDisplay::LocalAddresses();
    for (const QHostAddress &address : addresses)
        hosts.append(address.toString());
    dialog->ShowHosts(hosts, host);
    dialog->ShowAddress(Address(), problem);
    dialog->ShowViewers(display->Viewers());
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
    if (!SettingsUsable())
        return;
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(QString::fromLatin1(SettingsGroup));
    settings.setValue(QStringLiteral("Serving"), serving);
    settings.setValue(QStringLiteral("Port"), port);
    settings.setValue(QStringLiteral("Token"), token);
    settings.setValue(QStringLiteral("Room"), room);
}
