#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class TEventList;

// The record of a run that is going, kept beside the list file so that a run cut off by a
// crash, a kill, a power cut or the window closing can be continued at the next start.
//
// The file is "<list file>.run", a small JSON object:
//   {"voxtideRun": 1, "list": "<fingerprint>", "zero": "<UTC time, ISO 8601 with ms>",
//    "reached": <seconds>}
// "reached" is the second the run's clock had reached; "zero" is the wall time at which
// the clock read 0:00 (the time the run started, moved on by the length of any pause);
// "list" is the fingerprint of the list the run plays (Fingerprint). Anything else (not
// JSON, another version, a field missing or out of range, a file over MaxBytes) is
// damaged. Plain data and file functions: any thread.
class TRunRecord
{
public:
    static constexpr int Version = 1;
    static constexpr qint64 MaxBytes = 4096;

    enum class TReadStatus
    {
        None,
        Read,
        Damaged
    };
    struct TReadResult
    {
        TReadStatus Status = TReadStatus::None;
        QString Error;  // why a record is damaged, in English, for the log
    };

    qint32 ReachedSec = 0;
    QDateTime ZeroUtc;
    QString ListFingerprint;

    // The record's path for the list file at `listPath`.
    static QString PathFor(const QString &listPath);

    // What identifies a list for a record: the events' times, texts, volumes and rates,
    // whatever their order and whether each is on or off (a run sorts the list, and
    // events may be switched on or off during it; neither makes it another list).
    static QString Fingerprint(const TEventList &events);

    QByteArray ToBytes() const;
    // Fills this record from `bytes`; false (and why in `error`) when they are damaged.
    bool FromBytes(const QByteArray &bytes, QString *error);
    TReadResult Read(const QString &path);

    // Reads the record at `path` and says whether a run of `events` can be continued
    // from it: Continuable when it is whole and of that list; Ignored (and why, for the
    // log, in `why`) when it is damaged or of another list.
    enum class TFound
    {
        None,
        Continuable,
        Ignored
    };
    TFound ReadFor(const QString &path, const TEventList &events, QString *why);

    // The seconds from the record's clock zero to `nowUtc`: the second a run that had
    // kept going would have reached. Never below 0.
    qint64 SecondsSinceZero(const QDateTime &nowUtc) const;
};
