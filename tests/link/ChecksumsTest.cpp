/*
 * Checks the link's checksum and byte-order helpers. CRC-16 is tested against known values, and
 * the word-wide CRC-32 against known values and against a bit-by-bit CRC-32/MPEG-2 of each byte
 * widened to four. It also checks that a stored checksum is found and a changed byte caught, along
 * with the two-byte block marker and little-endian reads and writes.
 */
#include "link/Checksums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const std::uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// CRC-32/MPEG-2 bit by bit, as a second opinion on the word-wide CRC.
std::uint32_t Mpeg2BitByBit(const std::vector<std::uint8_t>& stream)
{
    // Starts at all ones with no final XOR, so an empty stream gives 0xFFFFFFFF, the same value
    // the word-wide CRC must give for empty input.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : stream) {
        // Each byte enters the top eight bits and is shifted out most significant bit first.
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

struct Crc16Case {
    std::string text;
    std::uint16_t expected;
};

class Crc16Values : public ::testing::TestWithParam<Crc16Case> {};

TEST_P(Crc16Values, MatchesCrc16Arc)
{
    const auto& c = GetParam();
    EXPECT_EQ(Crc16(Bytes(c.text), c.text.size()), c.expected);
}

// Besides the standard check string, an empty input and a single zero byte both give 0.
INSTANTIATE_TEST_SUITE_P(Checksums, Crc16Values,
                         ::testing::Values(Crc16Case{"123456789", 0xBB3D}, Crc16Case{"", 0x0000},
                                           Crc16Case{"A", 0x30C0}, Crc16Case{std::string("\x00", 1), 0x0000}));

struct Crc32Case {
    std::string text;
    std::uint32_t expected;
};

class Crc32WordsValues : public ::testing::TestWithParam<Crc32Case> {};

TEST_P(Crc32WordsValues, MatchesKnownValue)
{
    const auto& c = GetParam();
    EXPECT_EQ(Crc32Words(Bytes(c.text), c.text.size()), c.expected);
}

// An empty input gives the initial all-ones value, matching the bit-by-bit reference.
INSTANTIATE_TEST_SUITE_P(Checksums, Crc32WordsValues,
                         ::testing::Values(Crc32Case{"abc", 0x9C518B2C}, Crc32Case{"", 0xFFFFFFFF}));

TEST(Crc32Words, EqualsMpeg2OverBytesWidenedToWords)
{
    std::mt19937 random(7);
    // The sizes include odd ones, so both short and long inputs are covered. The fixed seed keeps
    // the data the same on every run.
    for (std::size_t size : {1u, 3u, 64u, 480u, 16504u}) {
        std::vector<std::uint8_t> data(size);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> widened;
        for (auto b : data)
            widened.insert(widened.end(), {0, 0, 0, b});
        EXPECT_EQ(Crc32Words(data.data(), data.size()), Mpeg2BitByBit(widened)) << size;
    }
}

TEST(Crc32Words, StoredChecksumIsFoundAndAChangedByteIsNot)
{
    // 480 data bytes followed by a four-byte checksum slot, 484 in all.
    std::vector<std::uint8_t> chunk(484);
    for (std::size_t i = 0; i < 480; ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 7);
    // The checksum is stored little-endian right after the data, where Crc32WordsMatches looks for
    // it.
    WriteU32(chunk.data() + 480, Crc32Words(chunk.data(), 480));
    EXPECT_TRUE(Crc32WordsMatches(chunk.data(), 480));
    // Flipping one bit of the data must break the match.
    chunk[100] ^= 0x01;
    EXPECT_FALSE(Crc32WordsMatches(chunk.data(), 480));
}

TEST(BlockMarker, IsAaaaLittleEndian)
{
    const std::uint8_t good[] = {0xAA, 0xAA};
    // Only both bytes at 0xAA form a marker; a single right byte or the inverted pattern does not.
    const std::uint8_t bad[][2] = {{0xAA, 0x00}, {0x00, 0xAA}, {0x55, 0x55}, {0, 0}};
    EXPECT_TRUE(HasBlockMarker(good));
    for (const auto& b : bad)
        EXPECT_FALSE(HasBlockMarker(b));
}

TEST(LittleEndian, WritesLowByteFirst)
{
    std::uint8_t buffer[4] = {};
    WriteU32(buffer, 0x11223344u);
    const std::uint8_t expected[] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(buffer, expected, 4), 0);
    EXPECT_EQ(ReadU32(buffer), 0x11223344u);
    WriteU16(buffer, 0xBEEF);
    EXPECT_EQ(buffer[0], 0xEF);
    EXPECT_EQ(ReadU16(buffer), 0xBEEF);
}

} // namespace
