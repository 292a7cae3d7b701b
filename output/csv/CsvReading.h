#pragma once
// The program's CSV (CsvText.h) read back into the archive table's texts and
// its typed archive: UTF-8 with or without the byte-order mark; ";" or ","
// between the cells, whichever the writing desktop used (the character after
// the header's first cell "№"); RFC 4180 quoting; CR LF or LF line ends; the
// apostrophe the writer put in front of a text a spreadsheet would run as a
// formula taken off again. The texts are then those the writer was given
// (the measured cells in the forms of the desktop that wrote them, or ISO
// ones), and the archive reads them in any of those forms. The guard cannot
// be told from a text that itself began with an apostrophe before = + - @,
// a tab or a CR: such a text reads without its apostrophe. No widgets.

#include "platform/GridData.h"
#include "tables/Archive.h"

#include <QByteArray>
#include <QString>

enum class CsvReading {
    Read,
    NotArchive, // no CSV of an archive table: its first cell is not "№" followed by ";" or ","
};

// The table of the bytes; untouched unless they were read.
CsvReading ReadArchiveCsv(const QByteArray& bytes, GridData& table);

// The CSV's reader: the table as above and, once read, its typed archive
// (ReadTableArchive; its rows tagged) from fileName.
CsvReading ReadArchiveCsv(const QByteArray& bytes, const QString& fileName, GridData& table, Archive& archive);

// A field's text with the writer's formula guard taken off.
QString CsvCellText(const QString& field);
