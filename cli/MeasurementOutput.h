#pragma once
// tlm-cli's output for programs: the measurements and their statistics as
// JSON (numbers as JSON numbers, moments as ISO 8601 "2017-03-05T09:07:03",
// the same bytes on every desktop), and the statistics table in ISO forms.

#include "tables/ArchiveStatistics.h"
#include "tables/Measurement.h"

#include <QByteArray>

// {"measurements": [{"number", "material", "materialIndex", "materialRu",
// "materialEn", "rangeLow", "rangeHigh", "value", "moment", "date", "time",
// "generation"}]}: a member the measurement does not have is left out;
// a value or moment that cannot be read is null.
QByteArray MeasurementsJson(const Measurements& measurements);

// {"materials": [...], "overall": {...}}: per material (by code point order
// of the name, the same on every desktop) and for the whole table: count,
// mean, standardDeviation, variationPercent, minimum, maximum, first, last,
// notANumber, unreadable, notANumberRecords, unreadableRecords; a figure the
// rows do not give is null.
QByteArray StatisticsJson(const ArchiveStatistics& statistics);

// The statistics window's table, one material a line, tab-separated, with a
// decimal point and ISO dates, the materials in code point order: the same
// bytes on every desktop.
QByteArray IsoStatisticsText(const ArchiveStatistics& statistics);
