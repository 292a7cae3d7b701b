#pragma once
// The bilingual texts of the archive's statistics and chart that several
// layers show: the main window's menu and status line, the per-material
// table's headers (window, clipboard text, printed report) and the notes on
// what the figures leave out.

#include "texts/Language.h"

struct TStatisticsTexts {
    TextPair AnalysisMenu;
    TextPair StatisticsItem;
    TextPair ChartItem;

    // Status line under the archive table; %1 the measurements, %2 mean,
    // %3 minimum, %4 maximum.
    TextPair WholeTableSummary;
    TextPair SelectionSummary;
    TextPair WholeTableNoMeasurement;
    TextPair SelectionNoMeasurement;
    TextPair NotANumberCount; // %1 rows
    TextPair UnreadableCount; // %1 rows

    // The per-material table.
    TextPair MaterialHeader;
    TextPair CountHeader;
    TextPair MeanHeader;
    TextPair DeviationHeader;
    TextPair VariationHeader;
    TextPair MinimumHeader;
    TextPair MaximumHeader;
    TextPair FirstDateHeader;
    TextPair LastDateHeader;
    TextPair NotANumberHeader;
    TextPair AllMaterials;
    TextPair ReportTitle;
    // A material whose name another material shares: %1 the name, %2 its
    // number as the materials window counts it.
    TextPair NumberedMaterial;

    // What the figures leave out, said in full sentences.
    TextPair EmptyTable;
    TextPair NotANumberNote; // %1 rows, %2 RecordNumbers or nothing
    TextPair UnreadableNote; // %1 rows, %2 RecordNumbers or nothing
    TextPair RecordNumbers;  // %1 the numbers, comma-separated
    TextPair DeviationNote;
};

extern const TStatisticsTexts StatisticsTexts;
