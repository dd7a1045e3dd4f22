#include "TCsvFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "TimeText.h"

namespace
{
const char Bom[] = "\xEF\xBB\xBF";
const char Header[] = "Enabled,TimeSec,Text,Volume,Rate\r\n";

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
        event->TimeSec = ReadInteger(fields[1]).value_or(0);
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
    if (!QFileInfo::exists(path)) {
        result.Status = TReadStatus::NoFile;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Status = TReadStatus::ReadError;
        result.Error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.Status = TReadStatus::ReadError;
        result.Error = file.errorString();
        return result;
    }
    return Decode(bytes);
}

bool TCsvFile::Write(const QString &path, const TEventList &events, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = Encode(events);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;  // an uncommitted QSaveFile removes its temporary file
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
    const qint32 value = TimeText::ToSeconds(field);
    if (value != 0)
        return value;
    // ToSeconds also gives 0 for text that is no number. A valid zero ends in the digit
    // 0 with only zero digits before it; with that last digit made 1 it reads as +1 or
    // -1, while any other text stays invalid (or reads as a number other than 1).
    if (field.isEmpty() || field.back() != u'0')
        return std::nullopt;
    QString probe = field;
    probe.back() = u'1';
    const qint32 one = TimeText::ToSeconds(probe);
    if (one == 1 || one == -1)
        return 0;
    return std::nullopt;
}
