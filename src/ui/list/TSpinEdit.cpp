#include "TSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

TSpinEdit::TSpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(false);
    // The arrows follow the typed number, so they are drawn again as it changes.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { update(); });
}

int TSpinEdit::TypedValue() const
{
    bool ok = false;
    const int value = lineEdit()->text().trimmed().toInt(&ok);
    return ok ? value : minimum();
}

void TSpinEdit::stepBy(int steps)
{
    // From the number as typed, not the value last taken in, which may be another one.
    const qint64 next = qint64(TypedValue()) + qint64(steps) * singleStep();
    setValue(int(qBound(qint64(minimum()), next, qint64(maximum()))));
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const int typed = TypedValue();
    StepEnabled enabled = StepNone;
    if (typed < maximum())
        enabled |= StepUpEnabled;
    if (typed > minimum())
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent *event)
{
    // QAbstractSpinBox would take the text in, pulled into the range, before the window
    // sees Enter; the number is left as typed and Enter goes on to the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

QValidator::State TSpinEdit::validate(QString &input, int &) const
{
    static const QRegularExpression signsAndDigits(QStringLiteral("^[+-]?[0-9]*$"));
    if (!signsAndDigits.match(input).hasMatch())
        return QValidator::Invalid;
    bool ok = false;
    const int value = input.toInt(&ok);
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TSpinEdit::fixup(QString &input) const
{
    bool ok = false;
    const qlonglong value = input.toLongLong(&ok);
    const qlonglong pulled = ok ? qBound(qlonglong(minimum()), value, qlonglong(maximum())) : minimum();
    input = QString::number(pulled);
}
