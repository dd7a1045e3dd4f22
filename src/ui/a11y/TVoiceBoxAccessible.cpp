#include "TVoiceBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {
const char *const MarkProperty = "accessibleNamedBox";

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QComboBox") && object && object->property(MarkProperty).toBool()) {
        if (auto *box = qobject_cast<QComboBox *>(object))
            return new TVoiceBoxAccessible(box);
    }
    return nullptr;
}
}  // namespace

void TVoiceBoxAccessible::Install(QComboBox *box)
{
    box->setProperty(MarkProperty, true);
    // Qt ignores a factory that is already installed.
    QAccessible::installFactory(Factory);
}

TVoiceBoxAccessible::TVoiceBoxAccessible(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
    addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
}

QComboBox *TVoiceBoxAccessible::Box() const
{
    return static_cast<QComboBox *>(widget());
}

QString TVoiceBoxAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return Box()->currentText();
    // Name: the accessible name; Description: the box's hint, which names the voice.
    return QAccessibleWidget::text(t);
}

QList<QObject *> TVoiceBoxAccessible::Children() const
{
    QList<QObject *> children;
    if (QLineEdit *field = Box()->lineEdit())
        children << field;
    children << Box()->view();
    return children;
}

int TVoiceBoxAccessible::childCount() const
{
    return int(Children().size());
}

QAccessibleInterface *TVoiceBoxAccessible::child(int index) const
{
    const QList<QObject *> children = Children();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
}

int TVoiceBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child ? int(Children().indexOf(child->object())) : -1;
}

QStringList TVoiceBoxAccessible::actionNames() const
{
    return {pressAction()};
}

void TVoiceBoxAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        Box()->showPopup();
}
