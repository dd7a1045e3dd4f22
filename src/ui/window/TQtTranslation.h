#pragma once

#include <QString>

#include <memory>

class QTranslator;

// Qt's own texts in the window's language: the file dialogs ("Look in", "File name"),
// the message boxes' buttons, the text fields' context menus. They come from the
// translations Debian installs with Qt (qt6-translations-l10n). Lives on the main thread
// with the window.
class TQtTranslation
{
public:
    TQtTranslation();
    ~TQtTranslation();
    TQtTranslation(const TQtTranslation &) = delete;
    TQtTranslation &operator=(const TQtTranslation &) = delete;

    // Puts Qt's texts into the language `code` ("ja" Japanese, anything else English,
    // Qt's own), replacing the translation used before; Qt's widgets follow at once.
    // False when the translation is not installed: Qt's texts then stay English.
    bool Use(const QString &code);
    // Where Qt's translations are looked for; empty: Qt's own translations folder.
    void SetFolder(const QString &folder) { this->folder = folder; }

private:
    std::unique_ptr<QTranslator> translator;
    QString folder;
};
