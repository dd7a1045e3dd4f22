#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "broker/TBrokerSettings.h"
#include "broker/TMqttPublisher.h"
#include "core/IShowListener.h"
#include "core/TRoomBoard.h"
#include "ui/web/TWebDisplayDialog.h"
#include "web/TWebDisplaySettings.h"

class QAction;
class QTimer;
class QWidget;
class TShow;
class TRoomFeed;
class TSecretStore;
class TWebDisplay;

// The View menu's "Room display in browsers…": opens TWebDisplayDialog and does what it
// asks. It owns the feed of the run's state (TRoomFeed) and its two receivers: the web
// display that serves it to browsers (TWebDisplay) and the publisher to a campus broker
// (TMqttPublisher, its password in TSecretStore), and the once-a-second keep-alive that
// lets a screen tell a quiet run from a program that is gone. Whether the display is
// served, at which port, under which token and for which room is kept in the user's
// settings (QSettings "Voxtide"/"Voxtide", group WebDisplay), the broker in group
// Broker: both stay off until the user turns them on, and once on they are on again at
// the next start. GUI thread only; starting the server waits for its port
// (milliseconds), nothing else blocks.
class TWebDisplayMenu : public QObject, private IShowListener
{
    Q_OBJECT

public:
    // `show` must outlive this object.
    // What it serves and publishes through, made by the composition root: the display's
    // server (on its own thread), the broker's publisher and the keeper of its password.
    struct TParts
    {
        std::unique_ptr<TWebDisplay> Display;
        std::unique_ptr<TMqttPublisher> Publisher;
        std::unique_ptr<TSecretStore> Secrets;
    };

    TWebDisplayMenu(QAction *open, TShow &show, TRoomBoard::TSpeakingQuery speaking, TParts parts,
                    const QString &langCode, QWidget *window);
    ~TWebDisplayMenu() override;

    void SetLangCode(const QString &code);
    // The list changed (IShowListener): the state is read again.
    void Refresh();
    // Serves again when it was serving as the program last closed.
    void ServeIfLeftOn();
    // Stops serving and publishing as the program ends (the settings stay as they are).
    void Close();

    // Turns serving on or off, as the dialog's check does.
    void SetServing(bool on);
    bool Serving() const;
    // The address a browser opens; empty while off.
    QString Address() const;
    TWebDisplayDialog *Dialog() const { return dialog; }
    TRoomFeed &Feed() { return *feed; }
    TMqttPublisher::TStatus BrokerStatus() const { return publisher->Status(); }

    static constexpr const char *SettingsGroup = TWebDisplaySettings::Group;
    static constexpr quint16 DefaultPort = TWebDisplaySettings::DefaultPort;

private:
    void ListChanged(TListChange change) override
    {
        Q_UNUSED(change);
        Refresh();
    }

    TShow &show;
    void OpenDialog();
    void Start();
    void SetPort(int port);
    void SetRoom(const QString &room);
    void NewToken();
    void ShowState();
    void StopServing();
    void FollowTheRun();
    // The broker: the dialog's fields taken (and the password typed kept), a start with
    // the password kept, a stop.
    void BrokerChosen();
    // Fills the dialog's broker fields from what is kept: when it opens and once they
    // were taken, never while the user may be typing in them.
    void ShowBrokerFields();
    void StartBroker();
    // The feed's states to the publisher, which keeps the latest until it is connected.
    void FeedBroker();
    void StopBroker();
    void BrokerStatusChanged(TMqttPublisher::TStatus status, const QString &detail);
    // The connection's status in the window's language, and a password that could not
    // be kept.
    QString BrokerStatusText() const;
    QString BrokerPageUrl() const;
    QByteArray PageTexts() const;
    void Save() const;

    QWidget *window;
    QString langCode;
    std::unique_ptr<TRoomFeed> feed;
    std::unique_ptr<TWebDisplay> display;
    QTimer *keepAlive;
    QPointer<TWebDisplayDialog> dialog;
    TWebDisplaySettings webSettings;  // the room is the machine's name when none is given
    QString host;
    QString problem;

    std::unique_ptr<TMqttPublisher> publisher;
    std::unique_ptr<TSecretStore> secrets;
    TBrokerSettings broker;
    using TPasswordKept = TWebDisplaySettings::TPasswordKept;
    QString passwordProblem;
    TMqttPublisher::TStatus brokerStatusCode = TMqttPublisher::TStatus::Off;
    QString brokerStatusDetail;
};
