// Index blocks of both generations: the record count is the number of set
// bits of the bitmap and never more than the bitmap can hold; the validity
// check looks only at the marker (old) or the CRC-32 (new).

#include "fuzz/FuzzSupport.h"
#include "link/Checksums.h"
#include "link/Records.h"

#include <bit>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const bool newGeneration = input.Flag();
    const bool sealed = input.Flag();
    std::vector<std::uint8_t> block = input.Bytes(IndexBlock::Size(newGeneration));
    if (sealed) {
        if (newGeneration)
            WriteU32(block.data() + IndexBlock::kCrcOffsetNew, Crc32Words(block.data(), IndexBlock::kCrcOffsetNew));
        else
            WriteU16(block.data() + IndexBlock::kMarkerOffsetOld, 0xAAAA);
    }
    const int words = IndexBlock::BitmapWords(newGeneration);
    const std::uint32_t count = IndexBlock::RecordCount(block.data(), newGeneration);
    FUZZ_CHECK(count <= static_cast<std::uint32_t>(32 * words));
    std::uint32_t bits = 0;
    for (int w = 0; w < words; ++w)
        bits += static_cast<std::uint32_t>(std::popcount(ReadU32(block.data() + 4 * w)));
    FUZZ_CHECK(count == bits);
    if (sealed)
        FUZZ_CHECK(IndexBlock::IsValid(block.data(), newGeneration));
    return 0;
}
