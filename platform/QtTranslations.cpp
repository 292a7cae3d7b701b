#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// qtbase holds the texts of the widgets and print support modules.
QTranslator& RussianQtTexts()
{
    static QTranslator translator;
    return translator;
}

bool LoadRussianQtTexts()
{
    QTranslator& translator = RussianQtTexts();
    if (!translator.isEmpty())
        return true;
    return translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace

bool UseQtTranslations(bool russian)
{
    if (!QCoreApplication::instance())
        return false;
    if (!russian) {
        QCoreApplication::removeTranslator(&RussianQtTexts());
        return true;
    }
    return LoadRussianQtTexts() && QCoreApplication::installTranslator(&RussianQtTexts());
}
