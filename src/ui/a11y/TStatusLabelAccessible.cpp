#include "TStatusLabelAccessible.h"

#include "ui/playback/TStatusLabel.h"

namespace {
QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStatusLabel")) {
        if (auto *label = qobject_cast<TStatusLabel *>(object))
            return new TStatusLabelAccessible(label);
    }
    return nullptr;
}
}  // namespace

void TStatusLabelAccessible::Install()
{
    // Qt ignores a factory that is already installed.
    QAccessible::installFactory(Factory);
}

TStatusLabelAccessible::TStatusLabelAccessible(TStatusLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{}

QString TStatusLabelAccessible::text(QAccessible::Text t) const
{
    const auto *label = static_cast<const TStatusLabel *>(widget());
    switch (t) {
    case QAccessible::Name:
        return label->text();
    case QAccessible::Description:
        return label->accessibleDescription().isEmpty() ? label->accessibleName() : label->accessibleDescription();
    default:
        return QAccessibleWidget::text(t);
    }
}
