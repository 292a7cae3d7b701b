// The costs that grow with the meter's data: the checksums over the largest
// blocks, and turning a full archive (1984 old or 4000 new records, and the
// 131 070 rows the table can hold) into table texts.

#include "bench/link/PlausibleArchive.h"
#include "link/Checksums.h"
#include "link/Records.h"
#include "platform/GridData.h"
#include "tables/ArchiveTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Byte i holds the low eight bits of i*13, so byte 20 holds 260 mod 256 = 4. Because 13 is odd,
// each run of 256 bytes takes every value once.
std::vector<std::uint8_t> Filled(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    return bytes;
}

void BM_Crc32WordsIndexBlock(benchmark::State& state)
{
    const auto block = Filled(IndexBlock::kCrcOffsetNew);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Words(block.data(), block.size()));
    // The byte count matches the buffer's size, so the reported rate is checksummed bytes per
    // second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * IndexBlock::kCrcOffsetNew);
}
BENCHMARK(BM_Crc32WordsIndexBlock);

void BM_Crc16OldMaterialTable(benchmark::State& state)
{
    const auto table = Filled(MaterialRecordOld::kTableSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16(table.data(), table.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MaterialRecordOld::kTableSize);
}
BENCHMARK(BM_Crc16OldMaterialTable);

std::vector<std::uint8_t> SyntheticRecords(std::uint32_t count)
{
    // Each record is zeroed first, so any byte not written below, such as offsets 8 to 15, stays
    // 0.
    std::vector<std::uint8_t> records(ArchiveRecord::kSize * count, 0);
    for (std::uint32_t j = 0; j < count; ++j) {
        std::uint8_t* record = records.data() + ArchiveRecord::kSize * j;
        WriteU32(record, j + 1);
        // The value cycles through 50 steps: j = 49 gives 0.0371 * 49 = 1.8179, and j = 50 starts
        // again at 0.
        const float value = 0.0371f * static_cast<float>(j % 50);
        std::memcpy(record + 4, &value, 4);
        // Only the last of the seven bytes varies, cycling through 0 to 19.
        const std::uint8_t time[] = {3, 7, 9, 5, 3, 17, static_cast<std::uint8_t>(j % 20)};
        std::memcpy(record + 16, time, sizeof time);
    }
    return records;
}

// Arguments: the record count, and 1 for the new generation's layout.
void MeasureFill(benchmark::State& state, std::vector<std::uint8_t> (*archiveOf)(std::uint32_t))
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    // The records and the name table are built before the timed loop, so only the fill is
    // measured.
    const auto records = archiveOf(count);
    const bool newGeneration = state.range(1) == 1;
    const MaterialNameTable names = InitialMaterialNames();
    for (auto _ : state) {
        // A fresh 6 by 9 grid each turn keeps each fill from starting on the previous fill's rows.
        GridData grid(6, 9);
        FillArchiveTable(grid, records.data(), count, newGeneration, names);
        benchmark::DoNotOptimize(grid.Cell(0, 1));
    }
    // Counting records per iteration makes the reported rate records per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

void BM_FillArchiveTable(benchmark::State& state)
{
    MeasureFill(state, SyntheticRecords);
}
BENCHMARK(BM_FillArchiveTable)->Args({1984, 0})->Args({4000, 1})->Unit(benchmark::kMillisecond);

void BM_FillPlausibleArchive(benchmark::State& state)
{
    MeasureFill(state, PlausibleArchive);
}
BENCHMARK(BM_FillPlausibleArchive)
    ->ArgNames({"records", "new"})
    ->Args({1984, 0})
    ->Args({4000, 1})
    ->Args({131070, 0})
    ->Args({131070, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
