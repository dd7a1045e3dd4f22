#include "TCsvFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/TimeText.h"
#include "files/TSafeRead.h"

namespace {
const char Bom[] = "\xEF\xBB\xBF";
const char Header[] = "Enabled,TimeSec,Text,Volume,Rate\r\n";
// Earlier versions saved through a temporary file named as the target with this and six
// random characters; a save cut off before its rename left it behind.
const QString SavingInfix = QStringLiteral(".saving-");

// How bytes read as UTF-8: well-formed sequences of two to four bytes, and ill-formed
// pieces, each counted once as a decoder replaces it (a stray byte, or a lead byte with
// the continuation bytes that fit it before the sequence breaks off).
struct TUtf8Census
{
    qsizetype MultiByte = 0;
    qsizetype Invalid = 0;
};

TUtf8Census CountUtf8(QByteArrayView bytes)
{
    TUtf8Census census;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int lead = quint8(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The sequence's length and the range of its second byte (Unicode's table of
        // well-formed sequences: no overlong forms, no surrogates, nothing past U+10FFFF).
        int length = 0;
        int low = 0x80;
        int high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        int matched = 1;
        while (matched < length && i + matched < bytes.size()) {
            const int next = quint8(bytes[i + matched]);
            if (next < (matched == 1 ? low : 0x80) || next > (matched == 1 ? high : 0xBF))
                break;
            ++matched;
        }
        if (length > 0 && matched == length)
            ++census.MultiByte;
        else
            ++census.Invalid;
        i += matched;
    }
    return census;
}

// Whether bytes that are not valid UTF-8 are UTF-8 all the same, damaged by a few stray
// bytes. Shift_JIS text also holds byte pairs that happen to be well-formed UTF-8 (a kana
// whose second byte is C2..DF followed by the lead byte of the next character), but in
// Japanese text they are far fewer than the pieces that are ill-formed as UTF-8 (about
// one for every three in announcements); in damaged UTF-8 it is the other way round.
bool IsDamagedUtf8(QByteArrayView bytes)
{
    const TUtf8Census census = CountUtf8(bytes);
    return census.MultiByte > census.Invalid;
}

// Decodes all of `bytes` with the given decoder; nullopt when any sequence is invalid,
// including one cut off at the end.
std::optional<QString> DecodeStrictly(QStringDecoder &decoder, QByteArrayView bytes)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The lines of `text`, split at CR LF, LF or CR; a line end at the very end adds no line.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool IsBlank(const QString &line)
{
    for (const QChar c : line)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

void AppendQuoted(QString &out, const QString &text)
{
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}
}  // namespace

QByteArray TCsvFile::Encode(const TEventList &events)
{
    QString text;
    text.reserve(64 + qsizetype(events.Count()) * 64);
    for (int i = 0; i < events.Count(); ++i) {
        const TEventItem &e = events.At(i);
        text += e.Enabled ? u'1' : u'0';
        text += u',';
        text += QString::number(e.TimeSec);
        text += u',';
        AppendQuoted(text, e.Text);
        text += u',';
        text += QString::number(e.Volume);
        text += u',';
        text += QString::number(e.Rate);
        text += u"\r\n";
    }
    QByteArray bytes(Bom);
    bytes += Header;
    bytes += text.toUtf8();
    return bytes;
}

TCsvFile::TReadResult TCsvFile::Decode(const QByteArray &input)
{
    TReadResult result;
    QByteArrayView bytes(input);
    if (bytes.startsWith(QByteArrayView(Bom)))
        bytes = bytes.sliced(3);

    // Strict UTF-8 first; ConvertInitialBom keeps a second byte order mark as text
    // instead of swallowing it.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder utf8(QStringConverter::Utf8, flags);
    std::optional<QString> text = DecodeStrictly(utf8, bytes);
    if (!text && IsDamagedUtf8(bytes)) {
        result.Status = TReadStatus::Undecodable;
        return result;
    }
    if (!text) {
        // Qt hands "Shift_JIS" to ICU, whose table is code page 932 with the NEC and
        // IBM extensions; any unmapped or cut-off sequence is an error.
        QStringDecoder shiftJis("Shift_JIS", flags);
        text = DecodeStrictly(shiftJis, bytes);
        if (!text) {
            result.Status = TReadStatus::Undecodable;
            return result;
        }
        result.FromShiftJis = true;
    }

    const QStringList lines = SplitLines(*text);
    if (lines.size() < 2) {
        result.Status = TReadStatus::TooFewLines;
        return result;
    }
    result.Events.reserve(size_t(lines.size() - 1));
    QStringList fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (IsBlank(line))
            continue;
        ParseCsvLine(line, fields);
        if (fields.size() < 5)
            continue;
        auto event = std::make_unique<TEventItem>();
        event->Enabled = ReadInteger(fields[0]).value_or(1) != 0;
        // A time written as people write it ("1:30", "1:02:03") reads as the editor reads it.
        // Anything else stays as the number syntax has it.
        std::optional<qint32> time = ReadInteger(fields[1]);
        if (!time && (fields[1].contains(u':') || fields[1].contains(u'\uFF1A')))
            time = TimeText::ParseTime(fields[1]);
        event->TimeSec = time.value_or(0);
        event->Text = fields[2];
        event->Volume = ReadInteger(fields[3]).value_or(100);
        event->Rate = ReadInteger(fields[4]).value_or(0);
        result.Events.push_back(std::move(event));
    }
    result.Status = TReadStatus::Loaded;
    return result;
}

TCsvFile::TReadResult TCsvFile::Read(const QString &path)
{
    TReadResult result;
    TSafeRead::TResult read = TSafeRead::Read(path, MaxBytes);
    switch (read.Status) {
    case TSafeRead::TStatus::Read:
        return Decode(read.Bytes);
    case TSafeRead::TStatus::NoFile:
        result.Status = TReadStatus::NoFile;
        break;
    case TSafeRead::TStatus::NotAFile:
        result.Status = TReadStatus::NotAFile;
        break;
    case TSafeRead::TStatus::TooLarge:
        result.Status = TReadStatus::TooLarge;
        break;
    case TSafeRead::TStatus::Failed:
        result.Status = TReadStatus::ReadError;
        break;
    }
    result.Error = read.Error;
    return result;
}

bool TCsvFile::Write(const QString &path, const TEventList &events, QString *error)
{
    const auto fail = [error](const QString &what, const QString &why) {
        if (error)
            *error = what + QStringLiteral(": ") + why;
        return false;
    };
    const QByteArray bytes = Encode(events);

    // QSaveFile writes beside the target, keeps the target's permissions (a new file gets
    // the usual ones) and renames over it only on commit; on every failure below its end
    // removes what it wrote. Where the file system allows, the file has no name until
    // the commit, so a kill while it is written leaves nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("The new file could not be created"), file.errorString());
    const int fd = file.handle();

    // Plain write(2) calls, so that a short write on a full disk reports its errno (Qt
    // leaves its text empty then), and the data on disk before the rename.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QStringLiteral("Writing the new file failed"), qt_error_string(n < 0 ? errno : ENOSPC));
        done += n;
    }
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("Writing the new file failed"), qt_error_string(errno));
    if (!file.commit())
        return fail(QStringLiteral("The new file could not replace the old one"), file.errorString());

    // The rename itself reaches the disk with the folder.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

int TCsvFile::RemoveSaveLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    // Exactly what QTemporaryFile makes of the template: six letters or digits.
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(QRegularExpression::escape(name + SavingInfix)
                                                                          + QStringLiteral("[A-Za-z0-9]{6}")));
    QDir folder = target.absoluteDir();
    int removed = 0;
    for (const QString &entry :
         folder.entryList({name + SavingInfix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(entry).hasMatch() && folder.remove(entry))
            ++removed;
    }
    return removed;
}

bool TCsvFile::ParseCsvLine(const QString &line, QStringList &fields)
{
    fields.clear();
    QString field;
    bool quoted = false;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line[i];
        if (c == u',' && !quoted) {
            fields.append(field);
            field.clear();
            ++i;
        } else if (c == u'"') {
            if (quoted && i + 1 < n && line[i + 1] == u'"') {
                field += u'"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            // Copy the run of ordinary characters in one go.
            qsizetype end = i + 1;
            while (end < n && line[end] != u'"' && (quoted || line[end] != u','))
                ++end;
            field += QStringView(line).sliced(i, end - i);
            i = end;
        }
    }
    fields.append(field);
    return true;
}

std::optional<qint32> TCsvFile::ReadInteger(const QString &field)
{
    return TimeText::ParseInteger(field);
}
