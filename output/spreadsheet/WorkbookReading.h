#pragma once
// A workbook this program wrote ("Сохранить в Excel", tlm-cli's .xlsx), read
// back into the archive table's texts: its sheets one after the other, each
// cell the text the table showed when it was written. Numbers, dates and
// times come back through the number formats they were written with (a date
// "dd.mm.yyyy" as 17.05.2016, "m/d/yy" as 5/17/16, a value "0.0000" as
// 0.0576 with a point), so the table's readers take them as they take any
// desktop's texts, and into the typed archive of them. No widgets.

#include "platform/GridData.h"
#include "tables/Archive.h"

#include <QByteArray>
#include <QString>

// More than this unpacked is no workbook of an archive (a full one is a few
// tens of megabytes); a file claiming more is refused before it is unpacked.
inline constexpr qint64 kMaxWorkbookUnpackedBytes = 1024LL * 1024 * 1024;

enum class WorkbookReading {
    Read,
    Damaged,    // no whole workbook: cause says what (in English, as the check's log)
    NotArchive, // a workbook, but not of an archive table (its first cell is not "№")
};

// The table of bytes; the table is untouched unless the workbook was read.
WorkbookReading ReadArchiveWorkbook(const QByteArray& bytes, GridData& table, QString& cause);

// The workbook's reader: the table as above and, once read, its typed
// archive (ReadTableArchive: a workbook holds texts and numbers shown as
// texts; its rows tagged) from fileName.
WorkbookReading ReadArchiveWorkbook(const QByteArray& bytes, const QString& fileName, GridData& table, Archive& archive,
                                    QString& cause);
