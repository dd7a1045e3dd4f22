#include "TEventEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "core/TEventItem.h"
#include "core/TimeText.h"
#include "ui/TForm1Layout.h"
#include "ui/TSpinEdit.h"

TEventEditor::TEventEditor(TForm1Layout &layout, QObject *parent)
    : QObject(parent)
    , layout(layout)
{
    connect(layout.EditTime, &QLineEdit::textChanged, this, &TEventEditor::TimeChanged);
}

void TEventEditor::Read(TEventItem &event) const
{
    event.Enabled = layout.CheckBoxEnabled->isChecked();
    event.TimeSec = TimeText::ToSeconds(layout.EditTime->text());
    event.Text = layout.EditText->text();
    event.Volume = layout.SpinEditVolume->TypedValue();
    event.Rate = layout.SpinEditRate->TypedValue();
}

void TEventEditor::Load(const TEventItem &event)
{
    layout.CheckBoxEnabled->setChecked(event.Enabled);
    layout.EditTime->setText(QString::number(event.TimeSec));
    layout.EditText->setText(event.Text);
    // setValue pulls the value into the field's range.
    layout.SpinEditVolume->setValue(event.Volume);
    layout.SpinEditRate->setValue(event.Rate);
}

void TEventEditor::Reset()
{
    layout.CheckBoxEnabled->setChecked(true);
    layout.EditTime->setText(QStringLiteral("0"));
    layout.EditText->clear();
    layout.SpinEditVolume->setValue(100);
    layout.SpinEditRate->setValue(0);
}

void TEventEditor::TimeChanged()
{
    layout.LabelTimeMinSec->setText(u'(' + TimeText::FormatMinSec(TimeText::ToSeconds(layout.EditTime->text())) + u')');
}
