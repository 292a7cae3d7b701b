#pragma once
// Where the program's data files are (help pages, the meter's own help file);
// opening them and addresses with the desktop's handlers is one of the
// platform services (platform/PlatformServices.h).

#include <QString>
#include <QStringList>

// Where the program looks for its data files: beside the program first, then in
// share/tlm beside its bin/ folder, then in the data folder compiled in.
QStringList DataFolders();
// The first existing file of that name in DataFolders(), or the empty text.
QString FindDataFile(const QString& fileName);
