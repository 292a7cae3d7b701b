// A stand-in for the program under the tlm-sim harness: it knows nothing of
// umockdev, loads libusb 0.1 through the binding, finds the meter and reads
// its version, index and records.
//
//   sim_harness_client old|new RECORDS [all]
//
// Exit code 0 when the meter is of the expected generation, announces the
// expected number of records and sends them numbered in order.

#include "link/Frames.h"
#include "link/LibUSB.h"
#include "link/Records.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "sim_harness_client: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: sim_harness_client old|new RECORDS [all]");
    const bool expectNew = std::strcmp(argv[1], "new") == 0;
    const std::uint32_t expectedCount = static_cast<std::uint32_t>(std::atoi(argv[2]));
    const bool all = argc > 3 && std::strcmp(argv[3], "all") == 0;
    // Chunked answers pause between retries; the client needs no real pauses.
    ChunkRetry noPauses;
    noPauses.wait = [](int) {};

    if (LibUSB.Load() != lrLoaded)
        return Fail("libusb 0.1 did not load");
    if (LibUSB.FindDevice() != fdOpen)
        return Fail("no meter found");

    std::uint8_t version[kVersionMax];
    if (SendRequest(LibUSB, cmdReadVersion) < 0)
        return Fail("version request failed");
    const int versionLength = ReadLengthPrefixed(LibUSB, version, kVersionMax);
    if (versionLength < 0)
        return Fail("version answer failed");
    const bool isNew = GenerationOfAnswer(version, versionLength) == 1;
    if (isNew != expectNew)
        return Fail("wrong generation");

    std::vector<std::uint8_t> block(IndexBlock::Size(isNew));
    if (SendRequest(LibUSB, cmdReadIndex) < 0)
        return Fail("index request failed");
    const int got = isNew ? ReadChunked(LibUSB, block.data(), IndexBlock::kSizeNew, noPauses)
                          : ReadLengthPrefixed(LibUSB, block.data(), IndexBlock::kSizeOld);
    if (got < 0 || !IndexBlock::IsValid(block.data(), isNew))
        return Fail("index block failed");
    const std::uint32_t count = IndexBlock::RecordCount(block.data(), isNew);
    if (count != expectedCount)
        return Fail("unexpected record count");

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint32_t> indexes;
    for (std::uint32_t i = 0; i < count && (all || i < 50); ++i)
        indexes.push_back(i);
    if (count > 0)
        indexes.push_back(count - 1);
    for (std::uint32_t i : indexes) {
        std::uint8_t record[ArchiveRecord::kSize];
        if (SendRecordRequest(LibUSB, i, isNew) < 0)
            return Fail("record request failed");
        const int n = isNew ? ReadChunked(LibUSB, record, ArchiveRecord::kSize, noPauses)
                            : ReadLengthPrefixed(LibUSB, record, ArchiveRecord::kSize);
        if (n != ArchiveRecord::kSize)
            return Fail("record answer failed");
        // The old firmware takes only the low index byte.
        const std::uint32_t stored = isNew ? i : i % 256;
        if (ArchiveRecord::Decode(record).Number != static_cast<std::int32_t>(stored + 1))
            return Fail("record out of order");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s meter, %u records, %zu read in %.2f s\n", isNew ? "new" : "old", count, indexes.size(), seconds);
    LibUSB.CloseDevice();
    return 0;
}
