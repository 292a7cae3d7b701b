/*
 * Installs Qt's own Russian translations into the running application, or removes them. The
 * translator is loaded only once and is then reused.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

bool QtTranslations::Use(bool russian)
{
    if (!QCoreApplication::instance())
        return false;
    if (!russian) {
        QCoreApplication::removeTranslator(&russian_);
        return true;
    }
    // A translator that is already loaded is installed again without rereading the files. If
    // loading fails, nothing is installed.
    if (russian_.isEmpty() && !russian_.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&russian_);
}
