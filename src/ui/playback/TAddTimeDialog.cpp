#include "TAddTimeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/TUiTexts.h"

TAddTimeDialog::TAddTimeDialog(const QString &langCode, TPreview preview, QWidget *parent)
    : QDialog(parent)
    , preview(std::move(preview))
{
    const auto text = [&langCode](const char *key) { return TUiTexts::Text(key, langCode); };
    setObjectName(QStringLiteral("AddTimeDialog"));
    setWindowTitle(text("AddTime.Title"));

    Direction = new QComboBox(this);
    Direction->setObjectName(QStringLiteral("AddTimeDirection"));
    Direction->addItems({text("AddTime.Add"), text("AddTime.TakeAway")});
    Minutes = new QSpinBox(this);
    Minutes->setObjectName(QStringLiteral("AddTimeMinutes"));
    Minutes->setRange(0, 600);
    Minutes->setValue(0);
    Seconds = new QSpinBox(this);
    Seconds->setObjectName(QStringLiteral("AddTimeSeconds"));
    Seconds->setRange(0, 59);
    Preview = new QLabel(this);
    Preview->setObjectName(QStringLiteral("AddTimePreview"));
    Preview->setWordWrap(true);
    Preview->setTextFormat(Qt::PlainText);  // the list's texts appear in it as typed
    Preview->setMinimumWidth(360);

    auto *form = new QFormLayout;
    auto *directionLabel = new QLabel(text("AddTime.DirectionLabel"), this);
    directionLabel->setBuddy(Direction);
    auto *minutesLabel = new QLabel(text("AddTime.MinutesLabel"), this);
    minutesLabel->setBuddy(Minutes);
    auto *secondsLabel = new QLabel(text("AddTime.SecondsLabel"), this);
    secondsLabel->setBuddy(Seconds);
    form->addRow(directionLabel, Direction);
    form->addRow(minutesLabel, Minutes);
    form->addRow(secondsLabel, Seconds);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Preview);
    layout->addWidget(buttons);

    connect(Direction, &QComboBox::currentIndexChanged, this, &TAddTimeDialog::ShowPreview);
    connect(Minutes, &QSpinBox::valueChanged, this, &TAddTimeDialog::ShowPreview);
    connect(Seconds, &QSpinBox::valueChanged, this, &TAddTimeDialog::ShowPreview);
    Minutes->setFocus();
    ShowPreview();
}

qint32 TAddTimeDialog::DeltaSec() const
{
    const qint32 magnitude = Minutes->value() * 60 + Seconds->value();
    return Direction->currentIndex() == 1 ? -magnitude : magnitude;
}

void TAddTimeDialog::ShowPreview()
{
    const qint32 delta = DeltaSec();
    ok->setEnabled(delta != 0);
    Preview->setText(delta != 0 && preview ? preview(delta) : QString());
}

std::optional<qint32> TAddTimeDialog::Ask()
{
    if (exec() != QDialog::Accepted || DeltaSec() == 0)
        return std::nullopt;
    return DeltaSec();
}
