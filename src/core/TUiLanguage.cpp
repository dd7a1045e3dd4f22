/*
 * Picks a locale name from the environment and reduces it to one of two language codes. The
 * overloads without parameters pass the process environment and the system locale to those that
 * take them, so the rules themselves depend only on their arguments.
 */
#include "TUiLanguage.h"

#include <QLocale>

namespace {

// The language part of a locale name: what comes before the territory ("_" or "-"),
// the codeset (".") or the modifier ("@").
QString LanguagePart(const QString &localeName)
{
    qsizetype end = 0;
    while (end < localeName.size()) {
        const QChar c = localeName.at(end);
        if (c == u'_' || c == u'-' || c == u'.' || c == u'@')
            break;
        ++end;
    }
    // For "ja_JP.UTF-8" the scan stops at index 2 and gives "ja"; a name without a separator comes
    // back whole.
    return localeName.left(end);
}

bool IsCLocale(const QString &localeName)
{
    const QString language = LanguagePart(localeName);
    return language == u"C" || language == u"POSIX";
}

QString FirstListEntry(const QString &list)
{
    for (const QString &entry : list.split(u':', Qt::SkipEmptyParts)) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

}  // namespace

QString TUiLanguage::LocaleName()
{
    return LocaleName([](const char *name) { return qEnvironmentVariable(name); }, QLocale::system().name());
}

QString TUiLanguage::LocaleName(const TEnvironment &environment, const QString &systemName)
{
    const QString language = FirstListEntry(environment("LANGUAGE"));
    // Only the first entry counts: "C:ja" skips the whole variable, and its "ja" is not
    // considered.
    if (!language.isEmpty() && !IsCLocale(language))
        return language;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment(name).trimmed();
        // No check for "C" here, so LC_ALL "C" wins over LANG "ja_JP" and leads to "en".
        if (!value.isEmpty())
            return value;
    }
    return systemName;
}

bool TUiLanguage::IsJapanese()
{
    return IsJapanese(LocaleName());
}

bool TUiLanguage::IsJapanese(const QString &localeName)
{
    return LanguagePart(localeName.trimmed()).compare(u"ja", Qt::CaseInsensitive) == 0;
}

QString TUiLanguage::Code()
{
    return Code(LocaleName());
}

QString TUiLanguage::Code(const QString &localeName)
{
    return IsJapanese(localeName) ? QStringLiteral("ja") : QStringLiteral("en");
}
