#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList DataFolders()
{
    QStringList folders;
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        folders << programFolder;
        // A package may be built with another prefix than the one compiled in:
        // the data folder beside the installed bin/ is the one its files went to.
        folders << QDir::cleanPath(programFolder + QStringLiteral("/../share/tlm"));
    }
    folders << QDir::cleanPath(QStringLiteral(TLM_DATADIR));
    folders.removeDuplicates();
    return folders;
}

QString FindDataFile(const QString& fileName)
{
    for (const QString& folder : DataFolders()) {
        const QFileInfo candidate(QDir(folder), fileName);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}
