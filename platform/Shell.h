#pragma once
// Opening documents and addresses with the desktop's default handlers (help
// file, mail link, web page). Tests replace the opener to see what was asked.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

bool ShellOpen(const QUrl& url);

using ShellOpenHandler = std::function<bool(const QUrl& url)>;
void SetShellOpenHandler(ShellOpenHandler handler);

// Where the program looks for its data files: beside the program first, then in
// share/tlm beside its bin/ folder, then in the data folder compiled in.
QStringList DataFolders();
// The first existing file of that name in DataFolders(), or the empty text.
QString FindDataFile(const QString& fileName);
