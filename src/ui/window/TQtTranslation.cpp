#include "TQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TQtTranslation::TQtTranslation() = default;

TQtTranslation::~TQtTranslation()
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
}

bool TQtTranslation::Use(const QString &code)
{
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    if (code != QLatin1String("ja"))
        return true;
    auto japanese = std::make_unique<QTranslator>();
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!japanese->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        where)) {
        qWarning("Voxtide: Qt's Japanese translation (qtbase_ja.qm) is not installed in %s", qUtf8Printable(where));
        return false;
    }
    translator = std::move(japanese);
    QCoreApplication::installTranslator(translator.get());
    return true;
}
