#pragma once

#include <QString>

#include <functional>

// Decides the language of the user interface: Japanese or English. This is the only
// place that reads the locale for that purpose.
// Any thread; nothing blocks.
class TUiLanguage final
{
public:
    // Returns the value of an environment variable, or an empty text when it is not set.
    using TEnvironment = std::function<QString(const char *name)>;

    TUiLanguage() = delete;

    // The locale name the way gettext picks the one for messages: the first entry of
    // LANGUAGE, then LC_ALL, LC_MESSAGES, LANG; the first one set and not empty wins.
    // LANGUAGE is passed over when its entry is "C" or "POSIX"; in the others those
    // values win and mean English. With none of them set, QLocale::system()'s name.
    static QString LocaleName();
    static QString LocaleName(const TEnvironment &environment, const QString &systemName);

    // True when the locale's language is Japanese: "ja", "ja_JP", "ja_JP.UTF-8",
    // "ja.UTF-8", "ja_JP@modifier"... but not another language starting with "ja".
    static bool IsJapanese();
    static bool IsJapanese(const QString &localeName);

    // "ja" for a Japanese locale, otherwise "en".
    static QString Code();
    static QString Code(const QString &localeName);
};
