#include "Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {
ShellOpenHandler& Handler()
{
    static ShellOpenHandler handler;
    return handler;
}
} // namespace

bool ShellOpen(const QUrl& url)
{
    if (Handler())
        return Handler()(url);
    return QDesktopServices::openUrl(url);
}

void SetShellOpenHandler(ShellOpenHandler handler)
{
    Handler() = std::move(handler);
}

QStringList DataFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral(TLM_DATADIR);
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
