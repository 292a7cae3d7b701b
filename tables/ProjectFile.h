#pragma once
// The project file (".tl"): the archive table's column count C and row count R
// as 32-bit little-endian integers, then every cell column by column, each as a
// 32-bit length and that many Windows-1251 bytes. Nothing else: no signature,
// no trailer.

#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"
#include "platform/GridData.h"

#include <QByteArray>
#include <QString>

struct Archive;

// The message, in the current interface language, names the file and what is
// wrong with it.
class ProjectFileError : public Exception {
public:
    using Exception::Exception;
};

// The file is plainly of another kind (a workbook, a text, a picture...): the
// name given was the wrong one, not a damaged project.
class ProjectFileOfAnotherKind : public ProjectFileError {
public:
    using ProjectFileError::ProjectFileError;
};

// Writes beside the target and renames into place, so a failed save never leaves
// a half-written file under the chosen name; a link is followed and the file
// keeps its permissions; a read-only file only where allowed names it. A failure
// names the system's reason.
void SaveProject(const GridData& table, const QString& fileName, const ReadOnlyReplacementAllowed& allowed = {});

// Limits no table of the meter comes near (its largest archive is 131 071
// rows of six short cells, about 5 MB): what lies beyond them is refused
// before anything is allocated for it.
inline constexpr qint64 kMaxProjectFileBytes = 256LL * 1024 * 1024;
inline constexpr int kMaxProjectColumns = 256;
inline constexpr int kMaxProjectRows = 1048576;
inline constexpr int kMaxProjectCellBytes = 65536;

// Only a regular file is read (a device or a FIFO is refused at once).
// Reads and checks the whole file before the table is touched; on any fault the
// table keeps its size and cells. Sets the column and row counts (the grid lowers
// a fixed count that no longer fits), then every cell; widths stay as they are.
// The rows carry no tags: the texts show no archive until one is read of them.
void LoadProject(GridData& table, const QString& fileName);

// The project file's reader: LoadProject, then the typed archive of the texts
// it holds (ReadTableArchive: any desktop's forms; the rows tagged), from the
// file. On a fault the table and its tags stay as they were.
Archive LoadProjectArchive(GridData& table, const QString& fileName);

// The same checks and the same fill over a file's bytes already read;
// fileName only names the file in the messages.
void LoadProjectFromBytes(GridData& table, const QByteArray& bytes, const QString& fileName);
