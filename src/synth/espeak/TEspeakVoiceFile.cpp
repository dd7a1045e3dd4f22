/*
 * Parses a voice file in one pass: each line loses its comment, is split into keyword and rest,
 * and is applied to the result at once. Line order therefore matters, as later lines can replace
 * what earlier ones set.
 */
#include "TEspeakVoiceFile.h"

#include <QFile>

#include <cctype>

namespace {

bool IsSpace(char c)
{
    // The cast is needed because isspace is undefined for negative values, which UTF-8 bytes
    // become where char is signed.
    return std::isspace(static_cast<unsigned char>(c));
}

QByteArray FirstWord(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !IsSpace(trimmed.at(end)))
        ++end;
    return trimmed.left(end);
}

}  // namespace

std::optional<TEspeakVoiceFile> TEspeakVoiceFile::Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TEspeakVoiceFile voice;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.startsWith('#'))
            continue;
        // Also removes the "\r" of CRLF line ends.
        while (!line.isEmpty() && IsSpace(line.back()))
            line.chop(1);
        const qsizetype comment = line.indexOf("//");
        if (comment >= 0)
            line.truncate(comment);
        // An indented line gives an empty keyword and is ignored.
        qsizetype end = 0;
        while (end < line.size() && !IsSpace(line.at(end)))
            ++end;
        const QByteArray keyword = line.left(end);
        const QByteArray rest = line.mid(end);
        if (keyword == "name") {
            qsizetype start = 0;
            while (start < rest.size() && IsSpace(rest.at(start)))
                ++start;
            voice.Name = rest.mid(start);  // trailing blanks before a comment stay, as in espeak-ng
        } else if (keyword == "language") {
            const QList<QByteArray> words = rest.simplified().split(' ');
            const QByteArray tag = words.value(0);
            if (tag.isEmpty())
                continue;
            // Only the first language sets these: "language en-us 2" gives Priority 2 and
            // Dictionary "en", replacing a dictionary named further up. Later ones are just
            // appended.
            if (voice.Languages.isEmpty()) {
                bool ok = false;
                const int priority = words.value(1).toInt(&ok);
                voice.Priority = ok ? priority : DefaultPriority;
                voice.Dictionary = tag.left(tag.indexOf('-') < 0 ? tag.size() : tag.indexOf('-'));
            }
            voice.Languages.append(tag);
        } else if (keyword == "dictionary") {
            const QByteArray dictionary = FirstWord(rest);
            // A dictionary line without a word keeps the earlier value.
            if (!dictionary.isEmpty())
                voice.Dictionary = dictionary;
        }
    }
    return voice;
}
