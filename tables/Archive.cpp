/*
 * Builds an Archive from a table that holds only texts. Each measurement's row is tagged with its
 * index, and the material names are copied into the Russian or English field, chosen by the
 * table's header row.
 */
#include "tables/Archive.h"

#include "tables/ArchiveMeasurements.h"
#include "tables/MeasurementReading.h"
#include "texts/MainTexts.h"

#include <QFileInfo>

// The row tag is read as an index into measurements, so a negative tag, or one at or past the end,
// gives nullptr rather than a stray element.
const Measurement* MeasurementOfRow(const Measurements& measurements, const GridData& table, int row)
{
    const int tag = table.RowTag(row);
    if (tag < 0 || static_cast<std::size_t>(tag) >= measurements.size())
        return nullptr;
    return &measurements[static_cast<std::size_t>(tag)];
}

void TagMeasurementRows(GridData& table, const std::vector<int>& rows)
{
    // Clearing first keeps rows of an earlier archive from holding an index that now names another
    // measurement.
    table.ClearRowTags();
    for (std::size_t k = 0; k < rows.size(); ++k)
        table.SetRowTag(rows[k], static_cast<int>(k));
}

Archive ReadTableArchive(GridData& table, ArchiveSource source, const QString& file)
{
    Archive archive;
    archive.Source = source;
    if (!file.isEmpty())
        archive.Provenance.File = QFileInfo(file).absoluteFilePath();
    std::vector<int> rows;
    archive.Taken = MeasurementsOfTable(table, &rows);
    TagMeasurementRows(table, rows);
    // The header is row 0's cell in the material column. An empty table gives an empty header,
    // which matches neither text and leaves both language fields untouched.
    const QString header = table.RowCount() > 0 ? table.Cell(ArchiveColumnsOf(table).Material, 0) : QString();
    const int language = header == MainTexts.MaterialHeader[0] ? 0 : header == MainTexts.MaterialHeader[1] ? 1 : -1;
    if (language < 0)
        return archive;
    // With a Russian header, each Material goes to MaterialRu, and MaterialEn stays as read.
    for (Measurement& m : archive.Taken)
        (language == 0 ? m.MaterialRu : m.MaterialEn) = m.Material;
    return archive;
}
