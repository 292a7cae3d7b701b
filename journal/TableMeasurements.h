#pragma once
// Between the journal and the archive table's texts.
//
// MeasurementsOfTable is a small stand-in for the typed measurements of
// tables/ made from a table opened from a file: it reads what an archive
// table of this program holds (a project file, a workbook's or a CSV's
// cells) whatever desktop wrote it: a point or a comma, the usual short date
// forms. When tables/ offers the same, the journal takes that instead.

#include "platform/GridData.h"
#include "tables/Measurement.h"

#include <vector>

struct JournalEntry;

// One measurement per row that holds a record number; the material's name
// goes to the language of the table's header row (Russian "Материал",
// English "Material"), to none when the header says neither.
Measurements MeasurementsOfTable(const GridData& table);

// The table an archive read has just left: as MeasurementsOfTable, with both
// names of each material and its number from the names the meter gave
// (MaterialNames) in the language the table was filled in.
Measurements MeasurementsOfRead(const GridData& archive);

// The entries as an archive table in the current language: six columns when
// any has a range (the old meter's layout), five otherwise.
GridData ArchiveTableOf(const std::vector<JournalEntry>& entries);
