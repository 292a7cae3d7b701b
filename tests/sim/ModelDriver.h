/*
 * Test helper that drives a MeterModel in process the way the program's USB side would. Send
 * writes a whole request, and Read takes one transfer and marks any outcome other than Done as a
 * test failure. ReadLength, LengthPrefixed and Chunked build on Read: they take a little-endian
 * length word, then that many bytes, repeating for chunked answers until the total is reached.
 */
#pragma once
// Drives a meter model directly, one transfer per call, as the program would
// over USB: requests, length words, chunks.

#include "sim/MeterModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tlmsim::test {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t U32(const std::uint8_t* at)
{
    // Little-endian: bytes {0x78, 0x56, 0x34, 0x12} give 0x12345678. at[3] is cast first because a
    // promoted int shifted by 24 overflows once its top bit is set.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
inline std::uint16_t U16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline int PopCount(const Bytes& block, int words)
{
    int count = 0;
    // block.at throws when the block holds fewer than words * 4 bytes.
    for (int i = 0; i < words * 4; ++i)
        count += __builtin_popcount(block.at(i));
    return count;
}

struct ModelDriver {
    MeterModel& meter;

    Outcome Send(const Bytes& bytes) { return meter.Write(bytes.data(), bytes.size()); }

    Bytes Read(std::size_t capacity)
    {
        auto result = meter.Read(capacity);
        EXPECT_EQ(result.Result, Outcome::Done);
        return result.Bytes;
    }

    std::uint32_t ReadLength()
    {
        const Bytes word = Read(4);
        EXPECT_EQ(word.size(), 4u);
        // A short word gives length 0, so LengthPrefixed then asks for no bytes.
        return word.size() == 4 ? U32(word.data()) : 0;
    }

    Bytes LengthPrefixed(std::uint32_t maxLength)
    {
        const std::uint32_t length = ReadLength();
        return Read(std::min(length, maxLength));
    }

    // Collects a chunked answer; records the chunk lengths it saw.
    Bytes Chunked(std::size_t total, std::vector<std::uint32_t>* lengths = nullptr)
    {
        Bytes answer;
        while (answer.size() < total) {
            const std::uint32_t length = ReadLength();
            if (lengths)
                lengths->push_back(length);
            const Bytes chunk = Read(std::min<std::size_t>(length, total - answer.size()));
            answer.insert(answer.end(), chunk.begin(), chunk.end());
            // Stops at the first recorded failure, so a failed or empty read cannot keep the loop
            // spinning.
            if (::testing::Test::HasFailure())
                break;
        }
        return answer;
    }
};

} // namespace tlmsim::test
