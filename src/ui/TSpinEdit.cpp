#include "TSpinEdit.h"

#include <QLineEdit>
#include <QRegularExpression>

TSpinEdit::TSpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(false);
}

int TSpinEdit::TypedValue() const
{
    bool ok = false;
    const int value = lineEdit()->text().trimmed().toInt(&ok);
    return ok ? value : minimum();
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
