#include "TRunRecord.h"

#include "files/TSafeRead.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

#include "core/TEventList.h"
#include "core/TimeText.h"

namespace {
const QString VersionKey = QStringLiteral("voxtideRun");
const QString ListKey = QStringLiteral("list");
const QString ZeroKey = QStringLiteral("zero");
const QString ReachedKey = QStringLiteral("reached");
const QString SpeakingKey = QStringLiteral("speaking");
const QString StoppedKey = QStringLiteral("stopped");

// A whole second of a run's clock, or nothing.
std::optional<qint32> RunSecond(const QJsonValue &value)
{
    // Anything that is not a number, a missing key included, becomes -1 and fails the range test.
    const double sec = value.toDouble(-1);
    // The range is tested before the cast, so the cast only sees values within the clock's bounds.
    // The last test refuses fractions: 12.5 differs from 12 and gives nothing.
    if (sec < 0 || sec > TimeText::MaxRunSec || sec != qint32(sec))
        return std::nullopt;
    return qint32(sec);
}
}  // namespace

QString TRunRecord::PathFor(const QString &listPath)
{
    return listPath + QStringLiteral(".run");
}

QString TRunRecord::Fingerprint(const TEventList &events)
{
    return events.Fingerprint();
}

QByteArray TRunRecord::ToBytes() const
{
    QJsonObject object;
    object.insert(VersionKey, Version);
    object.insert(ListKey, ListFingerprint);
    object.insert(ZeroKey, ZeroUtc.toUTC().toString(Qt::ISODateWithMs));
    object.insert(ReachedKey, ReachedSec);
    // The optional keys are left out rather than written as null, which RunSecond would refuse on
    // reading.
    if (SpeakingSec)
        object.insert(SpeakingKey, *SpeakingSec);
    if (Stopped)
        object.insert(StoppedKey, true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool TRunRecord::FromBytes(const QByteArray &bytes, QString *error)
{
    // Lets each check below leave in one statement; `error` may be null.
    const auto fail = [error](const char *why) {
        if (error)
            *error = QString::fromLatin1(why);
        return false;
    };
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return fail("not a JSON object");
    const QJsonObject object = document.object();
    // A missing or non-numeric version becomes -1, which is below OldestVersion.
    const int version = object.value(VersionKey).toInt(-1);
    if (version < OldestVersion || version > Version)
        return fail("not a run record of this version");
    const QString list = object.value(ListKey).toString();
    // A SHA-256 in hex is 32 bytes times 2 digits. Only the length is checked here; ReadFor
    // compares the content.
    if (list.size() != 64)
        return fail("no list fingerprint");
    const QDateTime zero = QDateTime::fromString(object.value(ZeroKey).toString(), Qt::ISODateWithMs);
    if (!zero.isValid())
        return fail("no start time");
    const std::optional<qint32> reached = RunSecond(object.value(ReachedKey));
    if (!reached)
        return fail("no second reached");
    std::optional<qint32> speaking;
    // An absent key is fine and leaves `speaking` empty, but a key that is present must hold a
    // valid second. The assignment inside the condition does both the parsing and the test.
    if (object.contains(SpeakingKey) && !(speaking = RunSecond(object.value(SpeakingKey))))
        return fail("no second of the announcement being said");
    const QJsonValue stopped = object.value(StoppedKey);
    if (!stopped.isUndefined() && !stopped.isBool())
        return fail("no stopped state");
    // The members are set only after every check has passed, so damaged bytes leave the record as
    // it was.
    ListFingerprint = list;
    ZeroUtc = zero.toUTC();
    ReachedSec = *reached;
    SpeakingSec = speaking;
    // An absent key is undefined here and reads as false.
    Stopped = stopped.toBool(false);
    return true;
}

TRunRecord::TReadResult TRunRecord::Read(const QString &path)
{
    // A pipe, a device or a folder in its place is refused unread: nothing may hang the
    // start-up or fill the memory.
    const TSafeRead::TResult file = TSafeRead::Read(path, MaxBytes);
    switch (file.Status) {
    case TSafeRead::TStatus::NoFile:
        // The default result has the status None: no record is an ordinary case, not damage.
        return {};
    case TSafeRead::TStatus::NotAFile:
        return {TReadStatus::Damaged, QStringLiteral("not a file: ") + file.Error};
    case TSafeRead::TStatus::TooLarge:
        return {TReadStatus::Damaged, QStringLiteral("too large")};
    case TSafeRead::TStatus::Failed:
        return {TReadStatus::Damaged, QStringLiteral("unreadable: ") + file.Error};
    case TSafeRead::TStatus::Read:
        break;
    }
    QString error;
    if (!FromBytes(file.Bytes, &error))
        return {TReadStatus::Damaged, error};
    return {TReadStatus::Read, QString()};
}

TRunRecord::TFound TRunRecord::ReadFor(const QString &path, const TEventList &events, QString *why)
{
    // From here the members hold the file's values even if the record is then ignored as ended or
    // of another list. `why` is set only for Ignored and may be null.
    const TReadResult result = Read(path);
    switch (result.Status) {
    case TReadStatus::None:
        return TFound::None;
    case TReadStatus::Damaged:
        if (why)
            *why = QStringLiteral("it is damaged (%1)").arg(result.Error);
        return TFound::Ignored;
    case TReadStatus::Read:
        break;
    }
    if (Stopped) {
        if (why)
            *why = QStringLiteral("its run was ended");
        return TFound::Ignored;
    }
    if (ListFingerprint != Fingerprint(events)) {
        if (why)
            *why = QStringLiteral("it is of another list");
        return TFound::Ignored;
    }
    return TFound::Continuable;
}

qint64 TRunRecord::SecondsSinceZero(const QDateTime &nowUtc) const
{
    // A wall clock set back to before ZeroUtc would give a negative count, hence the floor.
    return std::max<qint64>(0, ZeroUtc.secsTo(nowUtc));
}

qint32 TRunRecord::PassedSec(const QDateTime &nowUtc) const
{
    // Bounded while still 64 bits wide, so that a record from long ago cannot overflow the
    // narrower type.
    return qint32(std::min<qint64>(SecondsSinceZero(nowUtc), TimeText::MaxRunSec));
}

std::optional<qint32> TRunRecord::LastAnnouncementSec(const TEventList &events)
{
    return events.LastEnabledSec();
}

bool TRunRecord::WouldHaveEnded(const QDateTime &nowUtc, const TEventList &events) const
{
    const std::optional<qint32> last = LastAnnouncementSec(events);
    // Uses the unbounded count, since one capped at MaxRunSec could never pass an announcement at
    // that very second. With the last one at 3600, 3600 seconds passed is not yet ended and 3601
    // is.
    return !last || SecondsSinceZero(nowUtc) > *last;
}
