#pragma once

#include <QDialog>
#include <QString>

#include "web/TWebDisplaySettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The "Room display in browsers" window: whether the display is served on the local
// network and at which port, the room's name, the address a browser opens (one of the
// machine's addresses), its QR code for a phone or tablet, and the buttons that copy it
// and make a new one; below, the campus broker the state is published to (host, port,
// TLS, user, password, the WebSocket listener pages may follow instead of the program)
// and how that connection stands. It holds no rules: it shows what it is told (the Show
// functions) and says what the user asked for through its signals. Modeless, so it can
// stay open beside the main window. GUI thread only.
class TWebDisplayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TWebDisplayDialog(QWidget *parent);

    void SetLangCode(const QString &code);
    // The controls' state: serving or not, the port and the room's name.
    void ShowServing(bool serving, int port, const QString &room);
    // The address browsers open, or an empty one while off; `problem` (a port that
    // cannot be used) is shown in its place.
    void ShowAddress(const QString &url, const QString &problem);
    // The machine's addresses to choose from, the chosen one first.
    void ShowHosts(const QStringList &hosts, const QString &chosen);
    void ShowViewers(int viewers);
    QString ChosenHost() const;

    // The broker's fields as kept (never its password, which only the user types) and
    // the topic the state goes to.
    struct TBrokerFields
    {
        bool Publish = false;
        QString Host;
        int Port = 1883;
        bool Tls = false;
        QString User;
        QString WebSocket;  // ws:// or wss:// address of the broker's listener for pages
    };
    // Where the broker's password is kept, for the hint in its empty field.
    using TPasswordKept = TWebDisplaySettings::TPasswordKept;
    void ShowBroker(const TBrokerFields &fields, TPasswordKept kept);
    void ShowBrokerTopic(const QString &topic);
    TBrokerFields Broker() const;
    // The password typed since the fields were shown; empty when none was.
    QString TypedPassword() const;
    void ShowBrokerStatus(const QString &status);
    // The page's address when it follows the broker; empty for none.
    void ShowBrokerPage(const QString &url);

    QCheckBox *WebDisplayServe = nullptr;
    QLineEdit *WebDisplayRoom = nullptr;
    QSpinBox *WebDisplayPort = nullptr;
    QComboBox *WebDisplayHost = nullptr;
    QLineEdit *WebDisplayAddress = nullptr;
    QLabel *WebDisplayQr = nullptr;
    QPushButton *WebDisplayCopy = nullptr;
    QPushButton *WebDisplayNewAddress = nullptr;
    QLabel *WebDisplayViewers = nullptr;
    QLabel *WebDisplayProblem = nullptr;

    QGroupBox *BrokerGroup = nullptr;
    QCheckBox *BrokerPublish = nullptr;
    QLineEdit *BrokerHost = nullptr;
    QSpinBox *BrokerPort = nullptr;
    QCheckBox *BrokerTls = nullptr;
    QLineEdit *BrokerUser = nullptr;
    QLineEdit *BrokerPassword = nullptr;
    QLineEdit *BrokerWebSocket = nullptr;
    QLineEdit *BrokerTopic = nullptr;
    QLineEdit *BrokerPage = nullptr;
    QPushButton *BrokerApply = nullptr;
    QLabel *BrokerStatus = nullptr;

signals:
    void ServeToggled(bool on);
    void PortChosen(int port);
    void RoomChosen(const QString &room);
    void HostChosen();
    void NewAddressAsked();
    // Publish toggled, or Apply pressed: the broker's fields are to be used as they stand.
    void BrokerChosen();

private:
    void ApplyTexts();
    QString PasswordPlaceholder() const;

    QString langCode = QStringLiteral("en");
    QLabel *explain = nullptr;
    QLabel *roomLabel = nullptr;
    QLabel *portLabel = nullptr;
    QLabel *hostLabel = nullptr;
    QLabel *brokerHostLabel = nullptr;
    QLabel *brokerPortLabel = nullptr;
    QLabel *brokerUserLabel = nullptr;
    QLabel *brokerPasswordLabel = nullptr;
    QLabel *brokerWebSocketLabel = nullptr;
    QLabel *brokerTopicLabel = nullptr;
    QLabel *brokerPageLabel = nullptr;
    TPasswordKept passwordKept = TPasswordKept::No;
    QPushButton *closeButton = nullptr;
    int viewers = 0;
};
