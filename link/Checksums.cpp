/*
 * Checksums and little-endian field access for the link's blocks. Crc16 is a table-driven,
 * least-significant-bit-first CRC starting from 0. Crc32Words is a most-significant-bit-first CRC
 * starting from all ones, run a nibble at a time, that takes each byte as a whole 32-bit word.
 * Neither applies a final XOR, and both tables are built at compile time.
 */
#include "link/Checksums.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint32_t, 16> MakeNibbleTable()
{
    std::array<std::uint32_t, 16> table{};
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::uint32_t crc = i << 28;
        for (int bit = 0; bit < 4; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kNibbleTable = MakeNibbleTable();
// Checks the nibble table at compile time: for i = 1, 0x10000000 reaches the top bit after three
// shifts, and the fourth shift gives the polynomial itself.
static_assert(kNibbleTable[1] == 0x04C11DB7u && kNibbleTable[15] == 0x384FBDBDu);

} // namespace

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ data[i]) & 0xFFu]);
    return crc;
}

std::uint32_t Crc32Words(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        // The byte lands in the low 8 bits of the register, and eight nibble steps push all 32
        // bits through, so each byte counts as the word 0x000000bb.
        crc ^= data[i];
        for (int nibble = 0; nibble < 8; ++nibble)
            crc = (crc << 4) ^ kNibbleTable[crc >> 28];
    }
    return crc;
}

std::uint16_t ReadU16(const std::uint8_t* at)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void WriteU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool HasBlockMarker(const std::uint8_t* at)
{
    return ReadU16(at) == kBlockMarker;
}

bool Crc32WordsMatches(const std::uint8_t* data, std::size_t size)
{
    // The stored CRC is the 4 little-endian bytes right after the data, so `data` must hold size +
    // 4 bytes.
    return Crc32Words(data, size) == ReadU32(data + size);
}
