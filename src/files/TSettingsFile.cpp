#include "TSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "files/TSafeRead.h"

QString TSettingsFile::PathFor(const QString &organization, const QString &application)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(organization + u'/' + application + QStringLiteral(".conf"));
}

bool TSettingsFile::SetAsideIfOdd(const QString &path)
{
    const TSafeRead::TResult read = TSafeRead::Read(path, MaxBytes);
    if (read.Status == TSafeRead::TStatus::Read || read.Status == TSafeRead::TStatus::NoFile)
        return true;
    const QString aside = path + QStringLiteral(".refused");
    QFile::remove(aside);
    const bool moved = QFile::rename(path, aside);
    qWarning("The settings file %s is not used: %s; %s", qPrintable(path), qPrintable(read.Error),
             moved ? qPrintable(QStringLiteral("moved aside to ") + aside) : "it could not be moved aside");
    return moved;
}

bool TSettingsFile::ProgramSettingsUsable()
{
    static const bool usable = SetAsideIfOdd(PathFor(ProgramOrganization, ProgramApplication));
    return usable;
}
