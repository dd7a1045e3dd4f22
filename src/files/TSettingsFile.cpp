#include "TSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // QFile::rename does not overwrite, so an earlier refused file has to go first; only the
    // latest is kept.
    QFile::remove(aside);
    const bool moved = QFile::rename(path, aside);
    qWarning("The settings file %s is not used: %s; %s", qPrintable(path), qPrintable(read.Error),
             moved ? qPrintable(QStringLiteral("moved aside to ") + aside) : "it could not be moved aside");
    // False means the odd file is still in place and must not be opened as settings.
    return moved;
}

bool TSettingsFile::ProgramSettingsUsable()
{
    static const bool usable = [] {
        const QString path = PathFor(ProgramOrganization, ProgramApplication);
        const bool good = SetAsideIfOdd(path);
        // A file written by an earlier version may still be readable by everyone.
        if (good)
            KeepPrivate(path);
        return good;
    }();
    return usable;
}

void TSettingsFile::KeepPrivate(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return;
    const QString folder = file.absolutePath();
    const bool ok =
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
        && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                             | QFile::WriteUser | QFile::ExeUser);
    if (!ok)
        qWarning("Voxtide: the settings file %s could not be made readable by its owner alone", qPrintable(path));
}
