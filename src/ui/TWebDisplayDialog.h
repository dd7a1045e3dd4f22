#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The "Room display in browsers" window: whether the display is served on the local
// network and at which port, the room's name, the address a browser opens (one of the
// machine's addresses), its QR code for a phone or tablet, and the buttons that copy it
// and make a new one. It holds no rules: it shows what it is told (ShowServing,
// ShowAddress) and says what the user asked for through its signals. Modeless, so it can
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

signals:
    void ServeToggled(bool on);
    void PortChosen(int port);
    void RoomChosen(const QString &room);
    void HostChosen();
    void NewAddressAsked();

private:
    void ApplyTexts();

    QString langCode = QStringLiteral("en");
    QLabel *explain = nullptr;
    QLabel *roomLabel = nullptr;
    QLabel *portLabel = nullptr;
    QLabel *hostLabel = nullptr;
    QPushButton *closeButton = nullptr;
    int viewers = 0;
};
