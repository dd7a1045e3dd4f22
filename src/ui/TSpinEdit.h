#pragma once

#include <QSpinBox>

// A number field that takes whatever digits and signs are typed, even outside its range,
// and pulls the value into the range when it loses the focus or is set by the program.
class TSpinEdit : public QSpinBox
{
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    // The text as typed, taken as a number without range checking; the minimum when
    // the text is not a number.
    int TypedValue() const;
    // The field where the number is typed.
    QLineEdit *Editor() const { return lineEdit(); }

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
