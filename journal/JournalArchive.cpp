#include "journal/TableMeasurements.h"

#include "journal/Journal.h"
#include "platform/Locale.h"
#include "tables/ArchiveMeasurements.h"
#include "tables/MeasurementReading.h"
#include "texts/MainTexts.h"

Measurements NamedMeasurementsOfTable(const GridData& table)
{
    Measurements measurements = MeasurementsOfTable(table);
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    const QString header = table.RowCount() > 0 ? table.Cell(columns.Material, 0) : QString();
    const int language = header == MainTexts.MaterialHeader[0] ? 0 : header == MainTexts.MaterialHeader[1] ? 1 : -1;
    for (Measurement& m : measurements) {
        if (language == 0)
            m.MaterialRu = m.Material;
        else if (language == 1)
            m.MaterialEn = m.Material;
    }
    return measurements;
}

Measurements MeasurementsOfRead(const GridData& archive, const MaterialNameTable& names)
{
    Measurements taken = MeasurementsOfTable(archive);
    for (Measurement& m : taken)
        for (int k = 0; k < 20; ++k)
            if (names[2 * k + Lang] == m.Material) {
                m.MaterialIndex = k;
                m.MaterialRu = names[2 * k];
                m.MaterialEn = names[2 * k + 1];
                break;
            }
    return taken;
}

GridData ArchiveTableOf(const std::vector<JournalEntry>& entries)
{
    bool ranges = false;
    for (const JournalEntry& entry : entries)
        ranges = ranges || entry.Taken.HasRange();
    const QStringList headers = ArchiveHeaders(ranges ? 0 : 1);
    GridData table(static_cast<int>(headers.size()), static_cast<int>(entries.size()) + 1);
    for (int col = 0; col < headers.size(); ++col)
        table.SetCell(col, 0, headers[col]);
    int row = 1;
    for (const JournalEntry& entry : entries) {
        const Measurement& m = entry.Taken;
        QStringList cells{QString::number(m.RecordNumber), m.Material};
        if (ranges)
            cells << (m.HasRange() ? FormatFixed(m.RangeLow, 2) + QStringLiteral(" - ") + FormatFixed(m.RangeHigh, 2)
                                   : QString());
        cells << FormatFixed(m.Value, 4) << FormatShortDate(m.Date) << FormatLongTime(m.Time);
        for (int col = 0; col < cells.size(); ++col)
            table.SetCell(col, row, cells[col]);
        ++row;
    }
    return table;
}
