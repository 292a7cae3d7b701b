/*
 * Builds the meter's request bytes and reads its three answer forms over any Transport, one bulk
 * transfer per piece. A request is the command code, then its complement, then for indexed
 * commands a 16-bit index with the low byte first. A length-prefixed answer is one length read
 * followed by one payload read. A chunked answer repeats ReadOneChunk until the total has arrived,
 * and the ChunkRetry policy decides whether each failed attempt is tried again. Transport failures
 * come back as the negative results they were.
 */
#include "link/Frames.h"

#include "link/Checksums.h"
#include "platform/Wait.h"

#include <algorithm>

std::array<std::uint8_t, 2> ShortRequest(std::uint8_t code)
{
    // The second byte is the complement of the code, so cmdReadRecord (0x03) is sent as 03 FC.
    return {code, static_cast<std::uint8_t>(0xFF - code)};
}

std::array<std::uint8_t, 4> IndexedRequest(std::uint8_t code, std::uint16_t index)
{
    return {code, static_cast<std::uint8_t>(0xFF - code), static_cast<std::uint8_t>(index & 0xFF),
            static_cast<std::uint8_t>(index >> 8)};
}

std::array<std::uint8_t, 4> RecordRequest(std::uint32_t index, bool newGeneration)
{
    // Record 300 (0x012C) is sent as 03 FC 2C 00 to old firmware and as 03 FC 2C 01 to new
    // firmware. On new firmware, indexes of 65536 and above wrap back to 0.
    const auto low = static_cast<std::uint16_t>(index % 256);
    const auto both = static_cast<std::uint16_t>(index % 65536);
    return IndexedRequest(cmdReadRecord, newGeneration ? both : low);
}

int SendRequest(Transport& link, std::uint8_t code)
{
    const auto request = ShortRequest(code);
    return link.BulkWrite(request.data(), static_cast<int>(request.size()));
}

int SendIndexedRequest(Transport& link, std::uint8_t code, std::uint16_t index)
{
    const auto request = IndexedRequest(code, index);
    return link.BulkWrite(request.data(), static_cast<int>(request.size()));
}

int SendRecordRequest(Transport& link, std::uint32_t index, bool newGeneration)
{
    const auto request = RecordRequest(index, newGeneration);
    return link.BulkWrite(request.data(), static_cast<int>(request.size()));
}

int SendLength(Transport& link, std::uint32_t length)
{
    std::uint8_t word[4];
    WriteU32(word, length);
    return link.BulkWrite(word, 4);
}

int SendBytes(Transport& link, const std::uint8_t* bytes, int count)
{
    return link.BulkWrite(bytes, count);
}

int NextPieceSize(int remaining, int pieceSize)
{
    return std::min(remaining, pieceSize);
}

namespace {

// Reads a little-endian u32 length word in one transfer; negative on failure.
int ReadLengthWord(Transport& link, std::uint32_t& length)
{
    std::uint8_t word[4] = {};
    const int result = link.BulkRead(word, 4);
    if (!TransferSucceeded(result))
        return result;
    // A length word shorter than 4 bytes becomes a negative result, so callers reject it as they
    // would a failed transfer.
    if (result < 4)
        return feShortLengthWord;
    length = ReadU32(word);
    return result;
}

bool MayTryAgain(const ChunkRetry& retry, int failedAttempts)
{
    // With maxAttempts 3, the third failure in a row ends the answer, and a maxAttempts of 0 never
    // ends it.
    if (retry.maxAttempts > 0 && failedAttempts >= retry.maxAttempts)
        return false;
    if (retry.keepTrying && !retry.keepTrying())
        return false;
    // The pause only happens when another attempt follows, so giving up returns at once.
    Wait(retry.wait, retry.pauseMs);
    return true;
}

// One length word and the bytes it announces, cut to what is missing.
// Returns the bytes appended (0 when the chunk brought nothing), or a failure.
int ReadOneChunk(Transport& link, std::uint8_t* at, int missing)
{
    std::uint32_t announced = 0;
    const int lengthResult = ReadLengthWord(link, announced);
    if (!TransferSucceeded(lengthResult))
        return lengthResult;
    // The read is cut to what is still missing, so an announced 1000 bytes with 200 missing reads
    // only 200.
    const int wanted = static_cast<int>(std::min<std::uint32_t>(announced, static_cast<std::uint32_t>(missing)));
    const int result = link.BulkRead(at, wanted);
    if (!TransferSucceeded(result))
        return result;
    return std::min(result, wanted);
}

} // namespace

int ReadLengthPrefixed(Transport& link, std::uint8_t* buffer, int maxLength)
{
    std::uint32_t announced = 0;
    const int lengthResult = ReadLengthWord(link, announced);
    if (!TransferSucceeded(lengthResult))
        return lengthResult;
    // The payload overwrites the length word at the start of buffer, and maxLength bounds the read
    // however large the announced length is.
    const int wanted = static_cast<int>(std::min<std::uint32_t>(announced, static_cast<std::uint32_t>(maxLength)));
    const int result = link.BulkRead(buffer, wanted);
    return TransferSucceeded(result) ? std::min(result, wanted) : result;
}

int ReadChunked(Transport& link, std::uint8_t* buffer, int total, const ChunkRetry& retry)
{
    int received = 0;
    int failedAttempts = 0;
    while (received < total) {
        const int added = ReadOneChunk(link, buffer + received, total - received);
        // A chunk that brings bytes resets the count, so maxAttempts bounds consecutive failures
        // and not the total.
        if (added > 0) {
            received += added;
            failedAttempts = 0;
            continue;
        }
        // A failed read and an empty chunk count alike and are retried from the length word at the
        // same position.
        ++failedAttempts;
        if (!MayTryAgain(retry, failedAttempts))
            return feGaveUp;
    }
    return received;
}

int ReadFixed(Transport& link, std::uint8_t* buffer, int size)
{
    return link.BulkRead(buffer, size);
}
