#pragma once
// Requests and answers of the meter's bulk protocol. A request is a command
// code, its complement and, for some commands, a 16-bit index; answers come in
// three forms (length-prefixed, chunked, fixed). Every piece is exactly one
// bulk transfer through a Transport, so the forms can be driven by the real
// USB binding or by scripted transfers.

#include "platform/Wait.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// One bulk transfer each way; results as the USB library gives them: the byte
// count, or a negative number when the transfer failed.
class Transport {
public:
    virtual ~Transport() = default;
    virtual int BulkWrite(const std::uint8_t* bytes, int count) = 0;
    virtual int BulkRead(std::uint8_t* buffer, int count) = 0;
};

enum Command : std::uint8_t {
    cmdReadVersion = 0x01,
    cmdReadIndex = 0x02,
    cmdReadRecord = 0x03,
    cmdReadMaterials = 0x04,
    cmdWriteMaterials = 0x05,
    cmdSetClock = 0x07,
    cmdReadScreen = 0x09,
};

// The most bytes a version answer carries, and the piece a written table is
// sent in. The sizes of the records themselves are theirs (link/Records.h).
inline constexpr int kVersionMax = 100;
inline constexpr int kMaterialsPieceSize = 64;

// Results of the answer forms that are not the library's own.
enum FrameError : int {
    // The length word of an answer did not arrive whole (fewer than 4 bytes).
    feShortLengthWord = -1001,
    // A chunked answer was given up: the retry policy said stop.
    feGaveUp = -1002,
};

inline bool TransferSucceeded(int result)
{
    return result >= 0;
}

// Request bytes.
std::array<std::uint8_t, 2> ShortRequest(std::uint8_t code);
// Index low byte first.
std::array<std::uint8_t, 4> IndexedRequest(std::uint8_t code, std::uint16_t index);
// Archive record i: the old firmware takes only the low byte (its second index
// byte is always 0, so record 300 is asked as 44); the new takes both.
std::array<std::uint8_t, 4> RecordRequest(std::uint32_t index, bool newGeneration);

// One write each; the result of the transfer.
int SendRequest(Transport& link, std::uint8_t code);
int SendIndexedRequest(Transport& link, std::uint8_t code, std::uint16_t index);
int SendRecordRequest(Transport& link, std::uint32_t index, bool newGeneration);
// A u32 little-endian payload word (the announced size of a written table).
int SendLength(Transport& link, std::uint32_t length);
int SendBytes(Transport& link, const std::uint8_t* bytes, int count);
// Size of the next piece of a payload sent in pieces of at most pieceSize bytes.
int NextPieceSize(int remaining, int pieceSize = kMaterialsPieceSize);

// Length-prefixed answer of at most maxLength bytes: one 4-byte read of the
// length L, then one read of min(L, maxLength) bytes to the start of buffer
// (over the length word). buffer must hold max(4, maxLength) bytes.
// Returns the payload bytes read, or the first failure (negative).
int ReadLengthPrefixed(Transport& link, std::uint8_t* buffer, int maxLength);

// What a chunked answer does after a failed read. Without a policy it keeps
// trying, as the meter's protocol expects, but pauses between attempts so a
// link that fails at once (a pulled cable) cannot spin the thread.
struct ChunkRetry {
    // Consecutive failed attempts after which the answer is given up; 0 = no bound.
    int maxAttempts = 0;
    // Pause before the next attempt, through wait (a sleep when it is empty).
    int pauseMs = 20;
    // Asked before every new attempt; false gives the answer up (cancel).
    std::function<bool()> keepTrying;
    WaitHandler wait{};
};

// Chunked answer of exactly total bytes: until all have arrived, a 4-byte read
// of a chunk length n, then a read of n bytes appended at the current position.
// A chunk longer than what is still missing is cut: only the missing bytes are
// asked for, so the buffer is never overrun. A failed read of either kind, or a
// chunk that brings nothing, starts again with the length read at the same
// position, as allowed by retry. Returns total, or feGaveUp.
int ReadChunked(Transport& link, std::uint8_t* buffer, int total, const ChunkRetry& retry = {});

// Fixed answer: one read of size bytes (a new screen chunk: 480 bytes of
// pixels and their CRC-32).
int ReadFixed(Transport& link, std::uint8_t* buffer, int size);
