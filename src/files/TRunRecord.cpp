#include "TRunRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <limits>

#include "core/TEventList.h"

namespace {
const QString VersionKey = QStringLiteral("voxtideRun");
const QString ListKey = QStringLiteral("list");
const QString ZeroKey = QStringLiteral("zero");
const QString ReachedKey = QStringLiteral("reached");
}  // namespace

QString TRunRecord::PathFor(const QString &listPath)
{
    return listPath + QStringLiteral(".run");
}

QString TRunRecord::Fingerprint(const TEventList &events)
{
    QStringList entries;
    entries.reserve(events.Count());
    for (int i = 0; i < events.Count(); ++i) {
        const TEventItem &item = events.At(i);
        // The text last, so that no text can imitate the fields after it.
        entries << QStringLiteral("%1,%2,%3,%4").arg(item.TimeSec).arg(item.Volume).arg(item.Rate).arg(item.Text);
    }
    entries.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &entry : std::as_const(entries)) {
        const QByteArray bytes = entry.toUtf8();
        const qint64 size = bytes.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray TRunRecord::ToBytes() const
{
    QJsonObject object;
    object.insert(VersionKey, Version);
    object.insert(ListKey, ListFingerprint);
    object.insert(ZeroKey, ZeroUtc.toUTC().toString(Qt::ISODateWithMs));
    object.insert(ReachedKey, ReachedSec);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool TRunRecord::FromBytes(const QByteArray &bytes, QString *error)
{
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
    if (object.value(VersionKey).toInt(-1) != Version)
        return fail("not a run record of this version");
    const QString list = object.value(ListKey).toString();
    if (list.size() != 64)
        return fail("no list fingerprint");
    const QDateTime zero = QDateTime::fromString(object.value(ZeroKey).toString(), Qt::ISODateWithMs);
    if (!zero.isValid())
        return fail("no start time");
    const double reached = object.value(ReachedKey).toDouble(-1);
    if (reached < 0 || reached > std::numeric_limits<qint32>::max() || reached != qint32(reached))
        return fail("no second reached");
    ListFingerprint = list;
    ZeroUtc = zero.toUTC();
    ReachedSec = qint32(reached);
    return true;
}

TRunRecord::TReadResult TRunRecord::Read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {TReadStatus::Damaged, QStringLiteral("unreadable: ") + file.errorString()};
    if (file.size() > MaxBytes)
        return {TReadStatus::Damaged, QStringLiteral("too large")};
    QString error;
    if (!FromBytes(file.read(MaxBytes + 1), &error))
        return {TReadStatus::Damaged, error};
    return {TReadStatus::Read, QString()};
}

TRunRecord::TFound TRunRecord::ReadFor(const QString &path, const TEventList &events, QString *why)
{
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
    if (ListFingerprint != Fingerprint(events)) {
        if (why)
            *why = QStringLiteral("it is of another list");
        return TFound::Ignored;
    }
    return TFound::Continuable;
}

qint64 TRunRecord::SecondsSinceZero(const QDateTime &nowUtc) const
{
    return std::max<qint64>(0, ZeroUtc.secsTo(nowUtc));
}
