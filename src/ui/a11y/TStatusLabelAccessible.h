#pragma once

#include <QAccessibleWidget>

class TStatusLabel;

// A TStatusLabel as a screen reader meets it: a text whose name is its current reading,
// asked of the label at every read, and whose description says what the reading is (the
// widget's accessible name, else its description). Installed for every TStatusLabel by
// Install. GUI thread only.
class TStatusLabelAccessible : public QAccessibleWidget
{
public:
    // Makes Qt's accessibility build this interface for every TStatusLabel. Idempotent.
    static void Install();

    explicit TStatusLabelAccessible(TStatusLabel *label);

    QString text(QAccessible::Text t) const override;
};
