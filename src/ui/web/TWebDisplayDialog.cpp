#include "TWebDisplayDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/TUiTexts.h"
#include "web/TQrCode.h"

namespace {
constexpr int ModulePixels = 6;
constexpr int QuietModules = 4;  // the light margin a reader needs around the code

QPixmap QrPixmap(const QString &url)
{
    const TQrCode code = TQrCode::Encode(url.toUtf8());
    if (code.IsEmpty())
        return {};
    const int side = (code.Width() + 2 * QuietModules) * ModulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code.Width(); ++y) {
        for (int x = 0; x < code.Width(); ++x) {
            if (code.Dark(x, y))
                painter.fillRect((x + QuietModules) * ModulePixels, (y + QuietModules) * ModulePixels, ModulePixels,
                                 ModulePixels, Qt::black);
        }
    }
    return QPixmap::fromImage(image);
}

template <typename T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
}  // namespace

TWebDisplayDialog::TWebDisplayDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WebDisplayDialog"));
    WebDisplayServe = Named(new QCheckBox(this), "WebDisplayServe");
    explain = new QLabel(this);
    explain->setWordWrap(true);
    WebDisplayRoom = Named(new QLineEdit(this), "WebDisplayRoom");
    WebDisplayRoom->setMaxLength(64);
    WebDisplayPort = Named(new QSpinBox(this), "WebDisplayPort");
    WebDisplayPort->setRange(1024, 65535);
    WebDisplayHost = Named(new QComboBox(this), "WebDisplayHost");
    WebDisplayAddress = Named(new QLineEdit(this), "WebDisplayAddress");
    WebDisplayAddress->setReadOnly(true);
    WebDisplayAddress->setMinimumWidth(fontMetrics().averageCharWidth() * 52);
    WebDisplayQr = Named(new QLabel(this), "WebDisplayQr");
    WebDisplayQr->setAlignment(Qt::AlignCenter);
    WebDisplayQr->setMinimumSize(200, 200);
    WebDisplayCopy = Named(new QPushButton(this), "WebDisplayCopy");
    WebDisplayNewAddress = Named(new QPushButton(this), "WebDisplayNewAddress");
    WebDisplayViewers = Named(new QLabel(this), "WebDisplayViewers");
    WebDisplayProblem = Named(new QLabel(this), "WebDisplayProblem");
    WebDisplayProblem->setWordWrap(true);
    WebDisplayProblem->setStyleSheet(QStringLiteral("color: #b00020;"));
    closeButton = Named(new QPushButton(this), "WebDisplayClose");

    roomLabel = new QLabel(this);
    portLabel = new QLabel(this);
    hostLabel = new QLabel(this);
    roomLabel->setBuddy(WebDisplayRoom);
    portLabel->setBuddy(WebDisplayPort);
    hostLabel->setBuddy(WebDisplayHost);

    auto *form = new QFormLayout;
    form->addRow(roomLabel, WebDisplayRoom);
    form->addRow(portLabel, WebDisplayPort);
    form->addRow(hostLabel, WebDisplayHost);
    auto *addressButtons = new QHBoxLayout;
    addressButtons->addWidget(WebDisplayCopy);
    addressButtons->addWidget(WebDisplayNewAddress);
    addressButtons->addStretch();
    BrokerGroup = Named(new QGroupBox(this), "BrokerGroup");
    BrokerPublish = Named(new QCheckBox(BrokerGroup), "BrokerPublish");
    BrokerHost = Named(new QLineEdit(BrokerGroup), "BrokerHost");
    BrokerPort = Named(new QSpinBox(BrokerGroup), "BrokerPort");
    BrokerPort->setRange(1, 65535);
    BrokerTls = Named(new QCheckBox(BrokerGroup), "BrokerTls");
    BrokerUser = Named(new QLineEdit(BrokerGroup), "BrokerUser");
    BrokerPassword = Named(new QLineEdit(BrokerGroup), "BrokerPassword");
    BrokerPassword->setEchoMode(QLineEdit::Password);
    BrokerWebSocket = Named(new QLineEdit(BrokerGroup), "BrokerWebSocket");
    BrokerWebSocket->setPlaceholderText(QStringLiteral("ws://broker.example:9001"));
    BrokerWebSocket->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    BrokerTopic = Named(new QLineEdit(BrokerGroup), "BrokerTopic");
    BrokerTopic->setReadOnly(true);
    BrokerPage = Named(new QLineEdit(BrokerGroup), "BrokerPage");
    BrokerPage->setReadOnly(true);
    BrokerApply = Named(new QPushButton(BrokerGroup), "BrokerApply");
    BrokerStatus = Named(new QLabel(BrokerGroup), "BrokerStatus");
    BrokerStatus->setWordWrap(true);
    brokerHostLabel = new QLabel(BrokerGroup);
    brokerPortLabel = new QLabel(BrokerGroup);
    brokerUserLabel = new QLabel(BrokerGroup);
    brokerPasswordLabel = new QLabel(BrokerGroup);
    brokerWebSocketLabel = new QLabel(BrokerGroup);
    brokerTopicLabel = new QLabel(BrokerGroup);
    brokerPageLabel = new QLabel(BrokerGroup);
    brokerHostLabel->setBuddy(BrokerHost);
    brokerPortLabel->setBuddy(BrokerPort);
    brokerUserLabel->setBuddy(BrokerUser);
    brokerPasswordLabel->setBuddy(BrokerPassword);
    brokerWebSocketLabel->setBuddy(BrokerWebSocket);
    auto *brokerForm = new QFormLayout;
    brokerForm->addRow(BrokerPublish);
    brokerForm->addRow(brokerHostLabel, BrokerHost);
    brokerForm->addRow(brokerPortLabel, BrokerPort);
    brokerForm->addRow(BrokerTls);
    brokerForm->addRow(brokerUserLabel, BrokerUser);
    brokerForm->addRow(brokerPasswordLabel, BrokerPassword);
    brokerForm->addRow(brokerTopicLabel, BrokerTopic);
    brokerForm->addRow(brokerWebSocketLabel, BrokerWebSocket);
    brokerForm->addRow(brokerPageLabel, BrokerPage);
    auto *applyRow = new QHBoxLayout;
    applyRow->addStretch();
    applyRow->addWidget(BrokerApply);
    // The status below the form, in a layout of its own: a wrapped line then takes the
    // height it needs.
    auto *brokerColumn = new QVBoxLayout(BrokerGroup);
    brokerColumn->addLayout(brokerForm);
    brokerColumn->addLayout(applyRow);
    brokerColumn->addWidget(BrokerStatus);
    brokerColumn->addStretch();

    // The browsers' part on the left, with the buttons beside the address they act on;
    // the broker's on the right.
    auto *webColumn = new QVBoxLayout;
    webColumn->addLayout(form);
    webColumn->addWidget(WebDisplayAddress);
    webColumn->addLayout(addressButtons);
    webColumn->addWidget(WebDisplayProblem);
    webColumn->addWidget(WebDisplayQr);
    webColumn->addWidget(WebDisplayViewers);
    webColumn->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(webColumn, 1);
    columns->addWidget(BrokerGroup, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    // The window grows with what it shows (a long status), never cuts it.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(WebDisplayServe);
    layout->addWidget(explain);
    layout->addLayout(columns);
    layout->addLayout(bottom);

    connect(WebDisplayServe, &QCheckBox::toggled, this, &TWebDisplayDialog::ServeToggled);
    connect(WebDisplayPort, &QSpinBox::editingFinished, this, [this] { emit PortChosen(WebDisplayPort->value()); });
    connect(WebDisplayRoom, &QLineEdit::editingFinished, this,
            [this] { emit RoomChosen(WebDisplayRoom->text().trimmed()); });
    connect(WebDisplayHost, &QComboBox::currentIndexChanged, this, [this] { emit HostChosen(); });
    connect(WebDisplayNewAddress, &QPushButton::clicked, this, &TWebDisplayDialog::NewAddressAsked);
    connect(WebDisplayCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(WebDisplayAddress->text()); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(BrokerPublish, &QCheckBox::toggled, this, &TWebDisplayDialog::BrokerChosen);
    connect(BrokerApply, &QPushButton::clicked, this, &TWebDisplayDialog::BrokerChosen);
    ApplyTexts();
    ShowAddress(QString(), QString());
}

void TWebDisplayDialog::SetLangCode(const QString &code)
{
    langCode = code;
    ApplyTexts();
}

void TWebDisplayDialog::ApplyTexts()
{
    const auto text = [this](const char *key) { return TUiTexts::Text(key, langCode); };
    setWindowTitle(text("Web.Title"));
    WebDisplayServe->setText(text("Web.Serve"));
    explain->setText(text("Web.Explain"));
    roomLabel->setText(text("Web.Room"));
    portLabel->setText(text("Web.Port"));
    hostLabel->setText(text("Web.Host"));
    WebDisplayCopy->setText(text("Web.Copy"));
    WebDisplayNewAddress->setText(text("Web.NewAddress"));
    WebDisplayNewAddress->setToolTip(text("Web.NewAddressTip"));
    WebDisplayQr->setAccessibleName(text("Web.QrCode"));
    closeButton->setText(text("Web.Close"));
    BrokerGroup->setTitle(text("Broker.Group"));
    BrokerPublish->setText(text("Broker.Publish"));
    brokerHostLabel->setText(text("Broker.Host"));
    brokerPortLabel->setText(text("Broker.Port"));
    BrokerTls->setText(text("Broker.Tls"));
    brokerUserLabel->setText(text("Broker.User"));
    brokerPasswordLabel->setText(text("Broker.Password"));
    BrokerPassword->setPlaceholderText(PasswordPlaceholder());
    brokerTopicLabel->setText(text("Broker.Topic"));
    brokerWebSocketLabel->setText(text("Broker.WebSocket"));
    BrokerWebSocket->setToolTip(text("Broker.WebSocketTip"));
    brokerPageLabel->setText(text("Broker.Page"));
    BrokerApply->setText(text("Broker.Apply"));
    ShowViewers(viewers);
}

void TWebDisplayDialog::ShowServing(bool serving, int port, const QString &room)
{
    const QSignalBlocker quietServe(WebDisplayServe);
    const QSignalBlocker quietPort(WebDisplayPort);
    WebDisplayServe->setChecked(serving);
    WebDisplayPort->setValue(port);
    if (WebDisplayRoom->text() != room)
        WebDisplayRoom->setText(room);
}

void TWebDisplayDialog::ShowAddress(const QString &url, const QString &problem)
{
    WebDisplayAddress->setText(url.isEmpty() ? TUiTexts::Text("Web.Off", langCode) : url);
    WebDisplayAddress->setEnabled(!url.isEmpty());
    WebDisplayCopy->setEnabled(!url.isEmpty());
    WebDisplayNewAddress->setEnabled(!url.isEmpty());
    WebDisplayProblem->setText(problem);
    WebDisplayProblem->setVisible(!problem.isEmpty());
    const QPixmap qr = url.isEmpty() ? QPixmap() : QrPixmap(url);
    WebDisplayQr->setPixmap(qr);
    WebDisplayQr->setVisible(!qr.isNull());
}

void TWebDisplayDialog::ShowHosts(const QStringList &hosts, const QString &chosen)
{
    const QSignalBlocker quiet(WebDisplayHost);
    WebDisplayHost->clear();
    WebDisplayHost->addItems(hosts);
    const int at = hosts.indexOf(chosen);
    WebDisplayHost->setCurrentIndex(at < 0 ? 0 : at);
}

void TWebDisplayDialog::ShowViewers(int count)
{
    viewers = count;
    WebDisplayViewers->setText(TUiTexts::Text("Web.Viewers", langCode).arg(count));
}

QString TWebDisplayDialog::ChosenHost() const
{
    return WebDisplayHost->currentText();
}

void TWebDisplayDialog::ShowBrokerTopic(const QString &topic)
{
    BrokerTopic->setText(topic);
}

QString TWebDisplayDialog::PasswordPlaceholder() const
{
    switch (passwordKept) {
    case TPasswordKept::InKeyring:
        return TUiTexts::Text("Broker.PasswordKept", langCode);
    case TPasswordKept::InFile:
        return TUiTexts::Text("Broker.PasswordInFile", langCode);
    case TPasswordKept::No:
        break;
    }
    return {};
}

void TWebDisplayDialog::ShowBroker(const TBrokerFields &fields, TPasswordKept kept)
{
    const QSignalBlocker quiet(BrokerPublish);
    BrokerPublish->setChecked(fields.Publish);
    BrokerHost->setText(fields.Host);
    BrokerPort->setValue(fields.Port);
    BrokerTls->setChecked(fields.Tls);
    BrokerUser->setText(fields.User);
    BrokerWebSocket->setText(fields.WebSocket);
    BrokerPassword->clear();
    passwordKept = kept;
    BrokerPassword->setPlaceholderText(PasswordPlaceholder());
}

TWebDisplayDialog::TBrokerFields TWebDisplayDialog::Broker() const
{
    TBrokerFields fields;
    fields.Publish = BrokerPublish->isChecked();
    fields.Host = BrokerHost->text().trimmed();
    fields.Port = BrokerPort->value();
    fields.Tls = BrokerTls->isChecked();
    fields.User = BrokerUser->text().trimmed();
    fields.WebSocket = BrokerWebSocket->text().trimmed();
    return fields;
}

QString TWebDisplayDialog::TypedPassword() const
{
    return BrokerPassword->text();
}

void TWebDisplayDialog::ShowBrokerStatus(const QString &status)
{
    BrokerStatus->setText(status);
}

void TWebDisplayDialog::ShowBrokerPage(const QString &url)
{
    BrokerPage->setText(url);
    BrokerPage->setEnabled(!url.isEmpty());
}
