#pragma once

#include <QSpinBox>

// A number field that takes whatever digits and signs are typed, even outside its range,
// and pulls the value into the range when it loses the focus or is set by the program.
// Its arrows and the arrow keys step from the number as typed, to a result within the
// range, and are enabled by that number. Enter leaves the typed number as it is, so that
// the window's default button reads it as typed.
// Window's thread only; nothing blocks.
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

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
};
