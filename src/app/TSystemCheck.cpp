#include "TSystemCheck.h"

#include <QVersionNumber>
#include <QtGlobal>

bool TSystemCheck::IsSupported()
{
    return IsSupported(QString::fromLatin1(qVersion()));
}

bool TSystemCheck::IsSupported(const QString &runtimeVersion)
{
    const QVersionNumber runtime = QVersionNumber::fromString(runtimeVersion);
    return !runtime.isNull() && runtime >= QVersionNumber::fromString(MinimumVersion());
}

QString TSystemCheck::MinimumVersion()
{
    return QStringLiteral(QT_VERSION_STR);
}
