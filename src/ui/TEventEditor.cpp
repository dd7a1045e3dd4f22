/*
 * Moves one event between the editor panel's widgets and a TEventItem, and keeps no copy of it:
 * the widgets hold the only state besides the message language. ReadChecked validates first and
 * then hands over to Read, which does the copying for both. Load and Reset fill the widgets, and
 * the time field's change signal then refreshes the minutes label. Refusals go through
 * ShowMessage, which an empty string clears.
 */
#include "TEventEditor.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "core/TEventItem.h"
#include "core/TimeText.h"
#include "ui/TForm1Layout.h"
#include "ui/TSpinEdit.h"
#include "ui/TUiTexts.h"

TEventEditor::TEventEditor(TForm1Layout &layout, QObject *parent)
    : QObject(parent)
    , layout(layout)
{
    // textChanged also fires for setText, so the label follows Load and Reset; textEdited below
    // fires for the user's edits alone.
    connect(layout.EditTime, &QLineEdit::textChanged, this, &TEventEditor::TimeChanged);
    // A message stays until the user types again.
    connect(layout.EditTime, &QLineEdit::textEdited, this, [this] { ShowMessage(QString()); });
    connect(layout.EditText, &QLineEdit::textEdited, this, [this] { ShowMessage(QString()); });
}

void TEventEditor::Read(TEventItem &event) const
{
    event.Enabled = layout.CheckBoxEnabled->isChecked();
    // The fallback to 0 matters only to direct callers of Read; ReadChecked has already refused
    // such a time.
    event.TimeSec = TimeText::ParseTime(layout.EditTime->text()).value_or(0);
    event.Text = layout.EditText->text();
    event.Volume = layout.SpinEditVolume->TypedValue();
    event.Rate = layout.SpinEditRate->TypedValue();
}

bool TEventEditor::ReadChecked(TEventItem &event)
{
    const QString time = layout.EditTime->text();
    // The time is tested first, so with both fields wrong only the time is reported; `event` stays
    // untouched on refusal.
    if (!TimeText::ParseTime(time)) {
        ShowMessage(TUiTexts::Text("Edit.TimeRefused", langCode).arg(time.trimmed()));
        layout.EditTime->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Trimming serves the test alone: "   " is refused, while " hi " is stored with its spaces.
    if (layout.EditText->text().trimmed().isEmpty()) {
        ShowMessage(TUiTexts::Text("Edit.TextRefused", langCode));
        layout.EditText->setFocus(Qt::OtherFocusReason);
        return false;
    }
    ShowMessage(QString());
    Read(event);
    return true;
}

void TEventEditor::ShowMessage(const QString &text)
{
    // An empty text goes on even when nothing changes, so that the accessible name is set again in
    // the current language.
    if (layout.LabelEditMessage->text() == text && !text.isEmpty())
        return;
    layout.LabelEditMessage->setText(text);
    // Read as the message itself; without one, as what it is for.
    layout.LabelEditMessage->setAccessibleName(text.isEmpty() ? TUiTexts::Text("Screen.EditMessage", langCode) : text);
    // The fields carry the message as their description, so that a screen reader reads
    // it with the field the focus goes to; the label's change is announced.
    layout.EditTime->setAccessibleDescription(text);
    layout.EditText->setAccessibleDescription(text);
    if (!text.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent alert(layout.LabelEditMessage, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void TEventEditor::Load(const TEventItem &event)
{
    ShowMessage(QString());
    layout.CheckBoxEnabled->setChecked(event.Enabled);
    layout.EditTime->setText(QString::number(event.TimeSec));
    layout.EditText->setText(event.Text);
    // setValue pulls the value into the field's range.
    layout.SpinEditVolume->setValue(event.Volume);
    layout.SpinEditRate->setValue(event.Rate);
}

void TEventEditor::Reset()
{
    ShowMessage(QString());
    layout.CheckBoxEnabled->setChecked(true);
    layout.EditTime->setText(QStringLiteral("0"));
    layout.EditText->clear();
    layout.SpinEditVolume->setValue(100);
    layout.SpinEditRate->setValue(0);
}

void TEventEditor::TimeChanged()
{
    // The same parser as in ReadChecked, so dashes mark exactly the times it refuses.
    const std::optional<qint32> time = TimeText::ParseTime(layout.EditTime->text());
    layout.LabelTimeMinSec->setText(time ? u'(' + TimeText::FormatMinSec(*time) + u')' : QStringLiteral("(--:--)"));
}
