#include "TDefaultList.h"

#include <QFile>
#include <QFileInfo>

#include "files/TRunRecord.h"

TDefaultList::TDefaultList(const QString &folder)
    : folder(folder.endsWith(u'/') ? folder : folder + u'/')
{}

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
    if (open.Read.Status != TCsvFile::TReadStatus::ReadError
        && open.Read.Status != TCsvFile::TReadStatus::Undecodable) {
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
