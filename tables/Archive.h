#pragma once
// One archive as data: its measurements and where they came from, whatever
// the source. Each source has one reader, beside its writer, that gives it: a
// meter's read (`ArchiveOfRead`, tables/ArchiveTable.h), a project file
// (`LoadProjectArchive`, tables/ProjectFile.h), a workbook the program wrote
// (output/spreadsheet/WorkbookReading.h), the program's CSV
// (output/csv/CsvReading.h), rows of the journal (journal/JournalArchive.h).
// The journal, the statistics, the chart and the status line take it. The
// archive table shows it as texts: each of its rows that shows a measurement
// carries the measurement's index as its row tag, which every sort moves
// with the row, so a row and its measurement find each other in any order.

#include "platform/GridData.h"
#include "tables/Measurement.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

enum class ArchiveSource : std::uint8_t {
    None, // nothing read or opened
    MeterRead,
    ProjectFile,
    Workbook,
    Csv,
    Journal, // rows of the journal made an archive table
};

// Where an archive's measurements came from; the journal keeps it with each
// of them.
struct ArchiveProvenance {
    QDateTime ReadAt;     // when the meter was read; invalid for a file
    QString MeterVersion; // the meter's version text, where a read knows it
    QString File;         // the file they were taken from (absolute); empty for a read
};

struct Archive {
    Measurements Taken; // in the order of the source's records or rows
    ArchiveSource Source = ArchiveSource::None;
    ArchiveProvenance Provenance;
};

// The measurement a row of the archive table shows; nullptr for a row that
// shows none (the header, a blank row, a tag beyond the measurements).
const Measurement* MeasurementOfRow(const Measurements& measurements, const GridData& table, int row);

// Every row tag cleared, then row rows[k] tagged k.
void TagMeasurementRows(GridData& table, const std::vector<int>& rows);

// The archive of a table's texts, for a source that holds only texts (a
// project file, a workbook, CSV): its measurements as MeasurementsOfTable
// reads any desktop's forms, each material's name also as the name in the
// language of the table's header row (Russian "Материал", English
// "Material"; in neither when the header says neither); each row that
// holds a measurement tagged with its index. file: the file it came from.
Archive ReadTableArchive(GridData& table, ArchiveSource source, const QString& file);
