#pragma once

#include <QString>

#include <memory>

class TLangIni;

// The window's language: its code ("ja" or "en") and the language file read for it from
// the program's lang/ folder (TLangIni::PathFor). Called on the window's thread; Use reads
// the file and blocks for as long as the disk takes (a small file).
class TLanguage
{
public:
    // How reading a language's file ended.
    enum class TLoad
    {
        Loaded,
        Missing,
        Unreadable
    };

    // `programFolder` holds lang/ (a trailing "/" is optional).
    explicit TLanguage(const QString &programFolder);
    ~TLanguage();

    // Takes `code` as the language and reads its file; without one (Missing, or
    // Unreadable with the file system's message in `error`) no text is loaded.
    TLoad Use(const QString &code, QString *error);

    QString Code() const { return code; }
    // The text for a section and key of the loaded file; "[NO_LANG]" when none is loaded.
    QString Text(const QString &section, const QString &key) const;

private:
    QString folder;
    QString code;
    std::unique_ptr<TLangIni> file;
};
