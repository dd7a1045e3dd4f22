#include "TDefaultList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "files/TRunRecord.h"

TDefaultList::TDefaultList(const QString &folder)
    : folder(folder.endsWith(u'/') ? folder : folder + u'/')
{}

QString TDefaultList::FolderFor(const QString &programFolder, const QString &userDataFolder)
{
    const QString program = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    const bool system = program == QLatin1String("/usr") || program.startsWith(QLatin1String("/usr/"));
    if (!system && QFileInfo(program).isWritable())
        return programFolder;
    if (!QFileInfo::exists(userDataFolder) && QDir().mkpath(userDataFolder))
        QFile::setPermissions(userDataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return userDataFolder;
}

QString TDefaultList::UserDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Voxtide"));
}

QString TDefaultList::Path() const
{
    return folder + QString::fromLatin1(FileName);
}

QString TDefaultList::RunRecordPath() const
{
    return TRunRecord::PathFor(Path());
}

TDefaultList::TOpen TDefaultList::Open(const QDateTime &now)
{
    const QString path = Path();
    // Temporary files of a save that was cut off before its rename are of no use.
    TCsvFile::RemoveSaveLeftovers(path);
    TOpen open;
    if (!QFileInfo::exists(path))
        return open;
    open.Read = TCsvFile::Read(path);
    // What cannot be read as a list (also a pipe, a device or a huge file in its place)
    // would be replaced by the next save.
    const TCsvFile::TReadStatus status = open.Read.Status;
    if (status != TCsvFile::TReadStatus::ReadError && status != TCsvFile::TReadStatus::Undecodable
        && status != TCsvFile::TReadStatus::NotAFile && status != TCsvFile::TReadStatus::TooLarge) {
        open.Status = TOpened::Read;
        return open;
    }
    const QString backup = path + QStringLiteral(".unreadable-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(path, backup)) {
        open.Status = TOpened::MovedAside;
        open.Backup = backup;
    } else {
        open.Status = TOpened::KeptInPlace;
        mayOverwrite = false;
    }
    return open;
}

bool TDefaultList::Save(const TEventList &events, QString *error)
{
    if (!mayOverwrite)
        return false;
    return TCsvFile::Write(Path(), events, error);
}
