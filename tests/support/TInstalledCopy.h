#pragma once

// The built program copied into a folder of its own, as an installation holds it: the
// program with its Flite plugin module, its lang/ folder when asked for, and the
// default event file beside it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

struct TInstalledCopy
{
    QTemporaryDir dir;
    QString program;

    // languageFolder: where lang_ja.lng and lang_en.lng are copied from; empty for none.
    TInstalledCopy(const QString &builtProgram, const QString &languageFolder)
    {
        program = dir.filePath(QStringLiteral("voxtide"));
        QFile::copy(builtProgram, program);
        // The Flite voices' plugin module, which the program loads from its own folder.
        const QString module = QFileInfo(builtProgram).dir().filePath(QStringLiteral("voxtide-flite.so"));
        if (QFile::exists(module))
            QFile::copy(module, dir.filePath(QStringLiteral("voxtide-flite.so")));
        if (!languageFolder.isEmpty()) {
            QDir().mkpath(dir.filePath(QStringLiteral("lang")));
            for (const char *name : {"lang_ja.lng", "lang_en.lng"})
                QFile::copy(languageFolder + QLatin1Char('/') + QLatin1String(name),
                            dir.filePath(QStringLiteral("lang/") + QLatin1String(name)));
        }
    }
    QString DefaultFile() const { return dir.filePath(QStringLiteral("Voxtide_default.csv")); }
    void WriteDefault(const QByteArray &bytes) const
    {
        QFile file(DefaultFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QByteArray ReadDefault() const
    {
        QFile file(DefaultFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
