#pragma once
// The archive table's texts from the meter's records: one row per record in
// the layout of the meter's generation, and the table a read leaves behind;
// beside it the typed archive of the same read (tables/Archive.h), and the
// table of typed measurements that came from elsewhere (the journal's).

#include "link/Records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class GridData;
class QDateTime;
struct Archive;
struct ArchiveRead;
struct Measurement;

// Texts of one archive row: old generation 6 cells (number, material, range,
// value, date, time), new generation 5 (no range). A cell that cannot be
// formed reads "NAN": a date or a time whose bytes are not a valid date or
// time. The date cell depends on the date bytes only, the time cell on the
// time bytes only, so one bad field does not hide the other.
// A material number above 19 has no name: the cell shows the number the
// materials window gives that material (m + 1), never a name of another entry.
// Names are those the read brought with the records.
QStringList ArchiveRowTexts(const ArchiveRecord& record, bool newGeneration, const MaterialNameTable& names);
QString MaterialNameText(std::uint8_t material, const MaterialNameTable& names);
inline const QString kNotANumberText = QStringLiteral("NAN");

// The archive table after a read of `count` records (count x 28 bytes):
// row count count + 1; with records, the column count and header row of the
// generation and one row per record. With none, the header row keeps its
// texts and one empty row follows it. Row 0 stays the fixed header row.
// Row j + 1 is tagged j, the index of its record's measurement (ArchiveOfRead).
// Call it on the thread that owns the grid's view.
void FillArchiveTable(GridData& grid, const std::uint8_t* records, std::uint32_t count, bool newGeneration,
                      const MaterialNameTable& names);

// The table after an archive read: FillArchiveTable with the records that
// came, then every row of a record that did not arrive whole reads "NAN" in
// every cell (missing[j] for record j). Without records the read left the
// table as an empty archive.
void TakeArchiveRead(GridData& grid, const std::uint8_t* records, std::uint32_t count, const std::vector<bool>& missing,
                     bool newGeneration, const MaterialNameTable& names);

// The typed archive of a read, straight from its records and the names the
// meter gave (MeasurementsOfRecords): measurement j is record j, shown by row
// j + 1 of the table TakeArchiveRead makes of the same read; the material as
// the table shows it in the interface's language (Lang), both names and the
// material's number kept. readAt: when the read was taken.
Archive ArchiveOfRead(const ArchiveRead& read, const QDateTime& readAt);

// The archive table of typed measurements in the current language: six
// columns when any has a range (the old meter's layout), five otherwise; row
// k + 1 shows measurement k and is tagged k.
GridData ArchiveTableOf(const std::vector<Measurement>& measurements);
