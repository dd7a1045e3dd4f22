#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

// A language file: INI-style UTF-8 text with the user-interface texts, read whole and
// never written. Section and key names match without regard to letter case; values are
// taken literally (no quotes removed, no escapes, no continuation lines).
// Load reads the file on the caller's thread and blocks for the disk; a loaded file is
// read-only and may be read from any thread.
class TLangIni final
{
public:
    // Reads the text of a language file. Never fails: bytes that are not valid UTF-8
    // become replacement characters, and lines it cannot use are passed over.
    static std::unique_ptr<TLangIni> Parse(const QByteArray &bytes);

    // The largest language file read (the shipped ones are a few kilobytes).
    static constexpr qint64 MaxBytes = 1024 * 1024;

    // Reads the whole file at path and parses it (TSafeRead: a pipe or a device is
    // refused at once, a file over MaxBytes unread). Returns nullptr when the file cannot
    // be read, with the file's path and why in *error (when given).
    static std::unique_ptr<TLangIni> Load(const QString &path, QString *error);

    // The language file for `code` in the program's `folder` (ending in "/"):
    // lang/lang_ja.lng for "ja", lang/lang_en.lng for any other code.
    static QString PathFor(const QString &folder, const QString &code);

    // The value of a key, or an empty text when the section or key is missing.
    QString Text(const QString &section, const QString &key) const;
    // True when the section defines the key, even with an empty value.
    bool Has(const QString &section, const QString &key) const;

private:
    TLangIni() = default;

    void ParseText(const QString &text);

    // Case-folded section name -> case-folded key name -> value.
    QHash<QString, QHash<QString, QString>> m_sections;
};
