#include "TGroupAccessible.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace {
const char *const GroupProperty = "accessibleGroup";

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QFrame") && object && object->property(GroupProperty).toBool()) {
        if (auto *frame = qobject_cast<QFrame *>(object))
            return new QAccessibleWidget(frame, QAccessible::Grouping);
    }
    return nullptr;
}
}  // namespace

void TGroupAccessible::Mark(QWidget *frame)
{
    frame->setProperty(GroupProperty, true);
    // Qt ignores a factory that is already installed.
    QAccessible::installFactory(Factory);
}
