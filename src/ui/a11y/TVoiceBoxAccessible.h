#pragma once

#include <QAccessibleWidget>

class QComboBox;

// The voice box for screen readers. Qt's own combo box interface reads, on Linux, the
// chosen item as the box's name, so a screen reader would say "Open JTalk – male" where
// every other control says what it is; here the box is named by its accessible name
// ("Voice") and the chosen voice is its value. Its children are the box's field and the
// list it opens; Press opens the list. Installed for the boxes marked by Install; the
// box owns nothing of it. Called on the GUI thread.
class TVoiceBoxAccessible : public QAccessibleWidget
{
public:
    // Makes `box` read so. Idempotent.
    static void Install(QComboBox *box);

    explicit TVoiceBoxAccessible(QComboBox *box);

    // QAccessibleInterface
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QComboBox *Box() const;
    // The field (editable boxes) and the list, in that order; absent ones left out.
    QList<QObject *> Children() const;
};
