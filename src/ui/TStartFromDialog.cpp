#include "TStartFromDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include "core/TimeText.h"
#include "ui/TUiTexts.h"

TStartFromDialog::TStartFromDialog(const QString &langCode, QWidget *parent)
    : QInputDialog(parent)
{
    setObjectName(QStringLiteral("StartFromDialog"));
    setWindowTitle(TUiTexts::Text("Run.StartFromTitle", langCode));
    setLabelText(TUiTexts::Text("Run.StartFromLabel", langCode));
    setInputMode(QInputDialog::TextInput);
    setTextValue(TimeText::FormatMinSec(0));
    // OK only for a time that reads as one.
    connect(this, &QInputDialog::textValueChanged, this, [this](const QString &text) {
        if (auto *buttons = findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Ok)->setEnabled(TimeText::ParseRunTime(text).has_value());
    });
}

std::optional<qint32> TStartFromDialog::Ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return TimeText::ParseRunTime(textValue());
}
