#pragma once
// Between the journal and the archive table's texts.
//
// The typed measurements of tables/, read from any desktop's texts, with the
// names a journal keeps apart by language.

#include "link/Records.h"
#include "platform/GridData.h"
#include "tables/Measurement.h"

#include <vector>

struct JournalEntry;

// MeasurementsOfTable, the material's name also as the name in the language
// of the table's header row (Russian "Материал", English "Material"), in
// none when the header says neither.
Measurements NamedMeasurementsOfTable(const GridData& table);

// The table an archive read has just left: as MeasurementsOfTable, with both
// names of each material and its number from the names the meter gave in
// the language the table was filled in.
Measurements MeasurementsOfRead(const GridData& archive, const MaterialNameTable& names);

// The entries as an archive table in the current language: six columns when
// any has a range (the old meter's layout), five otherwise.
GridData ArchiveTableOf(const std::vector<JournalEntry>& entries);
