#include "TEventEditor.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "core/TEventItem.h"
#include "core/TimeText.h"
#include "ui/TUiTexts.h"
#include "ui/list/TSpinEdit.h"

TEventEditor::TEventEditor(const TEditorFields &fields, QObject *parent)
    : QObject(parent)
    , fields(fields)
{
    connect(fields.Time, &QLineEdit::textChanged, this, &TEventEditor::TimeChanged);
    // A message stays until the user types again.
    connect(fields.Time, &QLineEdit::textEdited, this, [this] { ShowMessage(QString()); });
    connect(fields.Text, &QLineEdit::textEdited, this, [this] { ShowMessage(QString()); });
}

void TEventEditor::Read(TEventItem &event) const
{
    event.Enabled = fields.Enabled->isChecked();
    event.TimeSec = TimeText::ParseTime(fields.Time->text()).value_or(0);
    event.Text = fields.Text->text();
    event.Volume = fields.Volume->TypedValue();
    event.Rate = fields.Rate->TypedValue();
}

bool TEventEditor::ReadChecked(TEventItem &event)
{
    const QString time = fields.Time->text();
    if (!TimeText::ParseTime(time)) {
        ShowMessage(TUiTexts::Text("Edit.TimeRefused", langCode).arg(time.trimmed()));
        fields.Time->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (fields.Text->text().trimmed().isEmpty()) {
        ShowMessage(TUiTexts::Text("Edit.TextRefused", langCode));
        fields.Text->setFocus(Qt::OtherFocusReason);
        return false;
    }
    ShowMessage(QString());
    Read(event);
    return true;
}

void TEventEditor::ShowMessage(const QString &text)
{
    if (fields.Message->text() == text && !text.isEmpty())
        return;
    fields.Message->setText(text);
    // Read as the message itself; without one, as what it is for.
    fields.Message->setAccessibleName(text.isEmpty() ? TUiTexts::Text("Screen.EditMessage", langCode) : text);
    // The fields carry the message as their description, so that a screen reader reads
    // it with the field the focus goes to; the label's change is announced.
    fields.Time->setAccessibleDescription(text);
    fields.Text->setAccessibleDescription(text);
    if (!text.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent alert(fields.Message, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void TEventEditor::Load(const TEventItem &event)
{
    ShowMessage(QString());
    fields.Enabled->setChecked(event.Enabled);
    fields.Time->setText(QString::number(event.TimeSec));
    fields.Text->setText(event.Text);
    // setValue pulls the value into the field's range.
    fields.Volume->setValue(event.Volume);
    fields.Rate->setValue(event.Rate);
}

void TEventEditor::ShowEnabled(bool enabled)
{
    fields.Enabled->setChecked(enabled);
}

void TEventEditor::Reset()
{
    ShowMessage(QString());
    fields.Enabled->setChecked(true);
    fields.Time->setText(QStringLiteral("0"));
    fields.Text->clear();
    fields.Volume->setValue(100);
    fields.Rate->setValue(0);
}

void TEventEditor::TimeChanged()
{
    const std::optional<qint32> time = TimeText::ParseTime(fields.Time->text());
    fields.TimeMinSec->setText(time ? u'(' + TimeText::FormatMinSec(*time) + u')' : QStringLiteral("(--:--)"));
}
