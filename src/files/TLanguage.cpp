/*
 * Switches language by replacing the one loaded file that later lookups read.
 */
#include "TLanguage.h"

#include <QFileInfo>

#include "files/TLangIni.h"

TLanguage::TLanguage(const QString &programFolder)
    : folder(programFolder.endsWith(u'/') ? programFolder : programFolder + u'/')
{}

// unique_ptr can delete TLangIni only where its type is complete, as here.
TLanguage::~TLanguage() = default;

TLanguage::TLoad TLanguage::Use(const QString &languageCode, QString *error)
{
    code = languageCode;
    // Dropped first, so a failed load leaves no old texts.
    file.reset();
    const QString path = TLangIni::PathFor(folder, code);
    if (!QFileInfo::exists(path))
        return TLoad::Missing;
    file = TLangIni::Load(path, error);
    return file ? TLoad::Loaded : TLoad::Unreadable;
}

QString TLanguage::Text(const QString &section, const QString &key) const
{
    // A missing key gives empty text instead.
    if (!file)
        return QStringLiteral("[NO_LANG]");
    return file->Text(section, key);
}
