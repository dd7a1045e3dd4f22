#include "TStartFromDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include "core/TimeText.h"
#include "ui/TUiTexts.h"

TStartFromDialog::TStartFromDialog(const QString &langCode, std::optional<qint32> lastSec,
                                   std::optional<qint32> prefill, QWidget *parent)
    : QInputDialog(parent)
{
    setObjectName(QStringLiteral("StartFromDialog"));
    setWindowTitle(TUiTexts::Text("Run.StartFromTitle", langCode));
    const QString label = TUiTexts::Text(prefill ? "Run.StartFromStopped" : "Run.StartFromLabel", langCode);
    setLabelText(label);
    setInputMode(QInputDialog::TextInput);
    // OK only for a time that reads as one and leaves something to say; the label says why not.
    connect(this, &QInputDialog::textValueChanged, this, [this, label, lastSec, langCode](const QString &text) {
        const std::optional<QString> refused = Refusal(text, lastSec, langCode);
        setLabelText(refused && !refused->isEmpty() ? label + u'\n' + *refused : label);
        if (auto *buttons = findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Ok)->setEnabled(!refused);
    });
    setTextValue(TimeText::FormatMinSec(prefill.value_or(0)));
}

std::optional<QString> TStartFromDialog::Refusal(const QString &text, std::optional<qint32> lastSec,
                                                 const QString &langCode)
{
    const std::optional<qint32> sec = TimeText::ParseRunTime(text);
    if (!sec)
        return QString();  // still being typed: OK is off, nothing to say yet
    if (*sec > TimeText::MaxRunSec)
        return TUiTexts::Text("Run.StartFromTooLate", langCode);
    if (lastSec && *sec > *lastSec)
        return TUiTexts::Text("Run.StartFromAfterEnd", langCode).arg(TimeText::FormatMinSec(*lastSec));
    return std::nullopt;
}

std::optional<qint32> TStartFromDialog::Ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return TimeText::ParseRunTime(textValue());
}
