// Material tables of both generations as received: decoding every record,
// the marker and CRC checks, the names read into a name table, the materials grid
// fill, and the way back: the table built for writing from that grid holds
// records that pass their own checks and names that fit their fields.

#include "fuzz/FuzzSupport.h"
#include "link/Records.h"
#include "platform/GridData.h"
#include "tables/MaterialsGrid.h"

#include <vector>

namespace {

void CheckNameFields(const std::uint8_t* record, int ruOffset, int enOffset, int field)
{
    for (const int offset : {ruOffset, enOffset}) {
        const int length = static_cast<std::int8_t>(record[offset]);
        FUZZ_CHECK(length >= 0 && length < field);
        FUZZ_CHECK(ReadShortName(record + offset, field).size() <= field - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    ChooseLanguageAndSeparator(input);
    const bool newGeneration = input.Flag();
    std::vector<std::uint8_t> table = input.Bytes(MaterialTableSize(newGeneration));
    const int count = MaterialCount(newGeneration);
    const int recordSize = MaterialRecordSize(newGeneration);

    MaterialNameTable names = InitialMaterialNames();
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* record = table.data() + recordSize * k;
        if (newGeneration) {
            const MaterialRecordNew decoded = MaterialRecordNew::Decode(record);
            FUZZ_CHECK(decoded.NameRu.size() < MaterialRecordNew::kNameField);
            CodedToExpected(decoded.Coded);
        } else {
            const MaterialRecordOld decoded = MaterialRecordOld::Decode(record);
            FUZZ_CHECK(decoded.NameEn.size() < MaterialRecordOld::kNameField);
        }
        MaterialRecordIsValid(table.data(), k, newGeneration);
    }
    TakeMaterialNames(table.data(), newGeneration, names);

    GridData grid(5, 21);
    if (newGeneration)
        ShapeMaterialsGridForNewGeneration(grid);
    FillMaterialsGrid(grid, table.data(), newGeneration, names);
    FUZZ_CHECK(grid.RowCount() == 21);

    BuildMaterialTable(table.data(), grid, newGeneration, names);
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* record = table.data() + recordSize * k;
        FUZZ_CHECK(MaterialRecordIsValid(table.data(), k, newGeneration));
        if (newGeneration)
            CheckNameFields(record, MaterialRecordNew::kNameRuOffset, MaterialRecordNew::kNameEnOffset,
                            MaterialRecordNew::kNameField);
        else
            CheckNameFields(record, MaterialRecordOld::kNameRuOffset, MaterialRecordOld::kNameEnOffset,
                            MaterialRecordOld::kNameField);
    }
    return 0;
}
