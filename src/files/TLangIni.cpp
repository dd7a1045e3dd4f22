#include "TLangIni.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include "files/TSafeRead.h"

namespace {

// Blanks are every character up to and including the space, control characters too.
bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView StripLeft(QStringView text)
{
    qsizetype begin = 0;
    while (begin < text.size() && IsBlank(text.at(begin)))
        ++begin;
    return text.sliced(begin);
}

QStringView StripRight(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text.at(end - 1)))
        --end;
    return text.first(end);
}

QStringView Strip(QStringView text)
{
    return StripRight(StripLeft(text));
}

QString Fold(QStringView name)
{
    return name.toString().toCaseFolded();
}

}  // namespace

std::unique_ptr<TLangIni> TLangIni::Parse(const QByteArray &bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    // The leading BOM has been dealt with above; any further one is kept as text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(body);

    std::unique_ptr<TLangIni> ini(new TLangIni);
    ini->ParseText(text);
    return ini;
}

void TLangIni::ParseText(const QString &text)
{
    QSet<QString> seenSections;
    // The section that receives keys; null before the first header and while a repeated
    // section is being passed over.
    QHash<QString, QString> *current = nullptr;

    auto handleLine = [&](QStringView rawLine) {
        const QStringView line = Strip(rawLine);
        if (line.isEmpty() || line.front() == u';')
            return;
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            const QString name = Fold(Strip(line.sliced(1, line.size() - 2)));
            if (seenSections.contains(name)) {
                current = nullptr;
            } else {
                seenSections.insert(name);
                current = &m_sections[name];
            }
            return;
        }
        if (!current)
            return;
        const qsizetype equals = line.indexOf(u'=');
        QString key;
        QString value;
        if (equals < 0) {
            key = Fold(line);
        } else {
            key = Fold(StripRight(line.first(equals)));
            value = StripLeft(line.sliced(equals + 1)).toString();
        }
        if (!current->contains(key))
            current->insert(key, value);
    };

    // Lines end at CR LF, a lone LF or a lone CR.
    const qsizetype size = text.size();
    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            handleLine(QStringView(text).sliced(lineStart, i - lineStart));
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            ++i;
            lineStart = i;
        } else {
            ++i;
        }
    }
    if (lineStart < size)
        handleLine(QStringView(text).sliced(lineStart));
}

std::unique_ptr<TLangIni> TLangIni::Load(const QString &path, QString *error)
{
    // A pipe or a device in the file's place is refused at once, a huge file unread.
    TSafeRead::TResult read = TSafeRead::Read(path, MaxBytes);
    if (read.Status != TSafeRead::TStatus::Read) {
        if (error)
            *error = path + QStringLiteral(": ")
                     + (read.Status == TSafeRead::TStatus::NoFile ? QStringLiteral("no such file") : read.Error);
        return nullptr;
    }
    return Parse(read.Bytes);
}

QString TLangIni::Text(const QString &section, const QString &key) const
{
    const auto sectionIt = m_sections.constFind(section.toCaseFolded());
    if (sectionIt == m_sections.cend())
        return QString();
    return sectionIt->value(key.toCaseFolded());
}

bool TLangIni::Has(const QString &section, const QString &key) const
{
    const auto sectionIt = m_sections.constFind(section.toCaseFolded());
    return sectionIt != m_sections.cend() && sectionIt->contains(key.toCaseFolded());
}

QString TLangIni::PathFor(const QString &folder, const QString &code)
{
    return folder
           + (code == QLatin1String("ja") ? QStringLiteral("lang/lang_ja.lng") : QStringLiteral("lang/lang_en.lng"));
}
