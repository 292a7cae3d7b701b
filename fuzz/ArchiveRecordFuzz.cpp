// Archive records of both generations into the texts of their table rows and
// into a whole archive table: any 28 bytes give a row of the generation's
// width, "NAN" standing in for a cell that cannot be formed; the measurements
// straight from the records equal those read back from the table.

#include "fuzz/FuzzSupport.h"
#include "link/Records.h"
#include "platform/GridData.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    ChooseLanguageAndSeparator(input);
    const bool newGeneration = input.Flag();
    const std::uint32_t count = input.Byte() % 8;
    const std::vector<std::uint8_t> records = input.Bytes(std::max<std::uint32_t>(count, 1) * ArchiveRecord::kSize);

    const ArchiveRecord first = ArchiveRecord::Decode(records.data());
    const QStringList row = ArchiveRowTexts(first, newGeneration, InitialMaterialNames());
    FUZZ_CHECK(row.size() == (newGeneration ? 5 : 6));
    for (const QString& cell : row)
        FUZZ_CHECK(!cell.isEmpty());
    MaterialNameText(first.Material, InitialMaterialNames());

    GridData table(6, 2);
    FillArchiveTable(table, records.data(), count, newGeneration, InitialMaterialNames());
    FUZZ_CHECK(table.RowCount() == static_cast<int>(std::max<std::uint32_t>(count + 1, 2)));
    FUZZ_CHECK(table.FixedRows() == 1);

    // Four-digit years: the bytes allow years past 2099.
    Formats().ShortDateFormat = input.Flag() ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("M/d/yyyy");
    const MaterialNameTable names = InitialMaterialNames();
    FillArchiveTable(table, records.data(), count, newGeneration, names);
    const Measurements read = MeasurementsOfRecords(records.data(), count, std::vector<bool>(count, false),
                                                    newGeneration, names.data(), Lang);
    const Measurements shown = MeasurementsOfTable(table);
    FUZZ_CHECK(read.size() == shown.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        const Measurement& a = read[k];
        const Measurement& b = shown[k];
        FUZZ_CHECK(a.RecordNumber == b.RecordNumber && a.Material == b.Material);
        FUZZ_CHECK(a.HasValue() == b.HasValue() && (!a.HasValue() || a.Value == b.Value));
        FUZZ_CHECK(a.HasRange() == b.HasRange() &&
                   (!a.HasRange() || (a.RangeLow == b.RangeLow && a.RangeHigh == b.RangeHigh)));
        FUZZ_CHECK(a.Date == b.Date && a.Time == b.Time && a.Source == b.Source);
    }
    return 0;
}
