#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Conversions between seconds and the texts the user types and reads.
// Pure functions; any thread, nothing blocks.
namespace TimeText {
// The longest a run's clock reads, 99:59:59: a run starts no later and its clock stops
// counting there, and a time added to an event never takes it beyond.
inline constexpr qint32 MaxRunSec = 99 * 3600 + 59 * 60 + 59;

// A number in the editor's syntax: optional leading blanks, an optional sign, then
// decimal digits or one to eight hexadecimal digits after "$", "x", "X", "0x" or "0X"
// (32-bit two's complement). Nothing for anything else, including trailing characters
// and decimal overflow. The editor's time and every number field of a list file.
std::optional<qint32> ParseInteger(const QString &text);
// The editor's time text as seconds: ParseInteger, with 0 for text that is no number.
qint32 ToSeconds(const QString &text);
// A time as people write it, in the editor or a list file's time field: seconds in
// ParseInteger's syntax ("90", "$5A", "0x5A"), minutes and seconds ("1:30") or hours,
// minutes and seconds ("1:02:03"), with two digits below 60 after each colon; blanks
// around it, and full-width digits, colon and letters as an input method types them
// ("２０：００"). Nothing for anything else and for a time outside 0..MaxRunSec.
std::optional<qint32> ParseTime(const QString &text);

// Minutes, ":" and at least two digits of seconds; minutes truncated toward zero
// (65 gives "1:05", -65 gives "-1:-05").
QString FormatMinSec(qint32 seconds);

// A point of a run the user types: whole seconds ("2832") or minutes, ":" and two digits
// of seconds below 60 ("47:12"), blanks around it allowed; digits are ASCII or full
// width. Nothing, when the text is neither or the time exceeds qint32.
std::optional<qint32> ParseRunTime(const QString &text);
}  // namespace TimeText
