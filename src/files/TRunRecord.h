#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

class TEventList;

// The record of a run that is going, kept beside the list file so that a run cut off by a
// crash, a kill, a power cut or the window closing can be continued at the next start.
//
// The file is "<list file>.run", a small JSON object:
//   {"voxtideRun": 2, "list": "<fingerprint>", "zero": "<UTC time, ISO 8601 with ms>",
//    "reached": <seconds>, "speaking": <seconds>, "stopped": true}
// "reached" is the second the run's clock had reached (0 to TimeText::MaxRunSec); "zero"
// is the wall time at which the clock read 0:00 (the time the run started, moved on by the
// length of any pause); "list" is the fingerprint of the list the run plays (Fingerprint).
// "speaking", optional, is the time of the announcement the voice was saying when the
// record was written, so that a run taken up again says it again. "stopped", optional, is
// written when the run ended but its record could not be removed: such a record is never
// taken up. Version 1 records (without the two optional fields) are read as well; anything
// else (not JSON, another version, a field missing or out of range, a file over MaxBytes)
// is damaged. Plain data and file functions: any thread.
class TRunRecord
{
public:
    static constexpr int Version = 2;
    static constexpr int OldestVersion = 1;  // still read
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
    std::optional<qint32> SpeakingSec;
    bool Stopped = false;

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
    // from it: Continuable when it is whole, of that list and not stopped; Ignored (and
    // why, for the log, in `why`) when it is damaged, of another list or stopped.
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
    // SecondsSinceZero bounded to a run's clock: at most TimeText::MaxRunSec.
    qint32 PassedSec(const QDateTime &nowUtc) const;
    // The time of the last enabled announcement of `events`; none when none is enabled.
    static std::optional<qint32> LastAnnouncementSec(const TEventList &events);
    // Whether a run that had kept going would have ended by `nowUtc`: the time passed is
    // beyond the last enabled announcement (or none is enabled). An offer then proposes
    // no continuing at the time passed (a record from long ago).
    bool WouldHaveEnded(const QDateTime &nowUtc, const TEventList &events) const;
};
