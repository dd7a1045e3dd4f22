#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

#include "core/TEventItem.h"
#include "core/TEventList.h"

// The event list as a CSV file: UTF-8 with a byte order mark, CR LF line ends, the
// header "Enabled,TimeSec,Text,Volume,Rate" and one line per event. A time is written in
// seconds; the reader also takes one written as minutes and seconds ("1:30") or hours,
// minutes and seconds (TimeText::ParseTime). The reader also
// takes LF or CR line ends, files without a byte order mark and files a spreadsheet
// saved in Shift_JIS (code page 932). Bytes that are mostly UTF-8 but hold invalid
// bytes too are damaged UTF-8, not Shift_JIS, and are refused as undecodable: read as
// Shift_JIS they would turn into half-width katakana that the next save makes permanent.
//
// Called on the window's thread. Read and Write do disk I/O and block for as long as the
// disk takes (Write syncs the file and its folder); Encode, Decode and the parsers are
// pure and may run on any thread.
class TCsvFile
{
public:
    enum class TReadStatus
    {
        Loaded,
        NoFile,
        TooFewLines,
        Undecodable,
        ReadError,
        NotAFile,  // a folder, a device or a pipe: refused unread
        TooLarge   // more than MaxBytes: refused unread
    };
    // The largest file read as an event list (a list of thousands of events is well
    // under a megabyte).
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    struct TReadResult
    {
        TReadStatus Status = TReadStatus::Loaded;
        std::vector<std::unique_ptr<TEventItem>> Events;  // only for Loaded
        QString Error;                                    // for ReadError: the file system's message
        bool FromShiftJis = false;                        // the bytes were not UTF-8 but decoded as Shift_JIS
    };

    // The complete file image of `events`.
    static QByteArray Encode(const TEventList &events);
    // The events in a file image. For any status but Loaded the caller keeps its list.
    static TReadResult Decode(const QByteArray &bytes);

    // Reads the whole file into memory (TSafeRead: never waits on a pipe, never reads
    // past MaxBytes), then decodes it.
    static TReadResult Read(const QString &path);
    // Writes through QSaveFile: the new file replaces the target only once it is
    // complete and on disk, so a failed save leaves the previous file whole and nothing
    // beside it. On failure returns false and, when `error` is given, what failed and why
    // ("Writing the new file failed: File too large").
    static bool Write(const QString &path, const TEventList &events, QString *error);
    // Removes the temporary files, "<name>.saving-XXXXXX", that saves of `path` by earlier
    // versions left beside it when they were cut off before their rename (a kill, a power
    // cut); no other file is touched. Returns how many were removed. QSaveFile's own
    // temporary file has no name while it is written where the file system allows
    // (O_TMPFILE); where it has one, "<name>.XXXXXX", it cannot be told from a file the
    // user named so ("<name>.backup") and is left alone.
    static int RemoveSaveLeftovers(const QString &path);

    // Splits one line at commas outside double quotes. A doubled quote inside quotes
    // stands for one quote; other quotes only switch quoting and are dropped. Nothing is
    // trimmed; a line always gives at least one field. Always returns true.
    static bool ParseCsvLine(const QString &line, QStringList &fields);

    // A 32-bit integer field in the editor's number syntax (see TimeText::ParseInteger);
    // nullopt when the text is not such a number.
    static std::optional<qint32> ReadInteger(const QString &field);
};
