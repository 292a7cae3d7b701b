/*
 * Tests for the meter link's byte framing. The tests check request frames built with a complement
 * byte, single-write sends, length-prefixed reads and fixed-size reads. They also cover chunked
 * reads that retry through a ChunkRetry policy. A ScriptedTransport plays back queued length
 * words, payloads and failures, and records every write and the size of every read. The assertions
 * compare those records against the expected traffic. The RecordedWaits fixture captures retry
 * pauses in a vector instead of sleeping, so the tests can check how often and how long the code
 * would have waited.
 */
#include "link/Frames.h"
#include "link/Records.h"

#include "tests/link/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Bytes = ScriptedTransport::Bytes;

// Byte i is (i * 31 + seed) truncated to 8 bits, so Pattern(3, 1) is {1, 32, 63}. Different seeds
// give distinguishable payloads, which lets a test see which queued chunk landed where in the
// buffer.
Bytes Pattern(int size, int seed = 0)
{
    Bytes bytes(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 31 + seed);
    return bytes;
}

// The pauses of the retries it gives are recorded, not slept.
class RecordedWaits : public ::testing::Test {
protected:
    // Each policy returned here appends its requested pause to waits. The lambda captures this, so
    // the policy must not outlive the fixture.
    ChunkRetry Retry()
    {
        ChunkRetry retry;
        retry.wait = [this](int ms) { waits.push_back(ms); };
        return retry;
    }
    std::vector<int> waits;
};

struct RequestCase {
    std::uint32_t index;
    bool newGeneration;
    std::array<std::uint8_t, 4> expected;
};

class RecordRequestBytes : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RecordRequestBytes, FollowGenerationIndexRule)
{
    const auto& c = GetParam();
    EXPECT_EQ(RecordRequest(c.index, c.newGeneration), c.expected);
}

// Index 300 is 0x012C and goes out low byte first. With newGeneration false the high byte is
// zeroed, so 256 also gives 0x00. With newGeneration true, 3999 = 0x0F9F keeps both bytes. Index 0
// is all zeros either way. The second byte is always 0xFC, the complement of 0x03.
INSTANTIATE_TEST_SUITE_P(Frames, RecordRequestBytes,
                         ::testing::Values(RequestCase{300, true, {0x03, 0xFC, 0x2C, 0x01}},
                                           RequestCase{300, false, {0x03, 0xFC, 0x2C, 0x00}},
                                           RequestCase{255, false, {0x03, 0xFC, 0xFF, 0x00}},
                                           RequestCase{256, false, {0x03, 0xFC, 0x00, 0x00}},
                                           RequestCase{0, true, {0x03, 0xFC, 0x00, 0x00}},
                                           RequestCase{3999, true, {0x03, 0xFC, 0x9F, 0x0F}}));

// Each command byte is followed by its bitwise complement, for example 0x09 and 0xF6.
// IndexedRequest then appends the index low byte first: 319 = 0x013F gives 0x3F, 0x01.
TEST(Frames, ShortAndIndexedRequestsCarryTheComplement)
{
    EXPECT_EQ(ShortRequest(cmdReadVersion), (std::array<std::uint8_t, 2>{0x01, 0xFE}));
    EXPECT_EQ(ShortRequest(cmdReadIndex), (std::array<std::uint8_t, 2>{0x02, 0xFD}));
    EXPECT_EQ(ShortRequest(cmdReadMaterials), (std::array<std::uint8_t, 2>{0x04, 0xFB}));
    EXPECT_EQ(ShortRequest(cmdWriteMaterials), (std::array<std::uint8_t, 2>{0x05, 0xFA}));
    EXPECT_EQ(ShortRequest(cmdSetClock), (std::array<std::uint8_t, 2>{0x07, 0xF8}));
    EXPECT_EQ(ShortRequest(cmdReadScreen), (std::array<std::uint8_t, 2>{0x09, 0xF6}));
    EXPECT_EQ(IndexedRequest(cmdReadScreen, 319), (std::array<std::uint8_t, 4>{0x09, 0xF6, 0x3F, 0x01}));
    EXPECT_EQ(IndexedRequest(cmdWriteMaterials, 12), (std::array<std::uint8_t, 4>{0x05, 0xFA, 0x0C, 0x00}));
}

TEST(Frames, SendsAreSingleWritesWithLittleEndianLength)
{
    ScriptedTransport link;
    EXPECT_EQ(SendRequest(link, cmdReadVersion), 2);
    EXPECT_EQ(SendRecordRequest(link, 300, false), 4);
    EXPECT_EQ(SendLength(link, 960), 4);
    // The length 960 = 0x3C0 is sent as a 32-bit little-endian word: C0 03 00 00.
    const Bytes expected[] = {{0x01, 0xFE}, {0x03, 0xFC, 0x2C, 0x00}, {0xC0, 0x03, 0x00, 0x00}};
    ASSERT_EQ(link.writes.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(link.writes[static_cast<std::size_t>(i)], expected[i]);
    // A queued write failure code comes back unchanged from SendBytes rather than a byte count.
    link.QueueWriteFailure(-19);
    EXPECT_EQ(SendBytes(link, Pattern(68).data(), 68), -19);
}

TEST(Frames, PiecesOfTheOldTableAreAtMost64Bytes)
{
    std::vector<int> pieces;
    // NextPieceSize returns min(remaining, 64). The old table is 960 bytes, so it splits into 15
    // pieces of 64, and a 10-byte remainder is returned whole.
    for (int remaining = MaterialRecordOld::kTableSize; remaining > 0;) {
        pieces.push_back(NextPieceSize(remaining));
        remaining -= pieces.back();
    }
    EXPECT_EQ(pieces.size(), 15u);
    EXPECT_EQ(pieces.front(), 64);
    EXPECT_EQ(pieces.back(), 64);
    EXPECT_EQ(NextPieceSize(10), 10);
}

struct PrefixedCase {
    const char* name;
    std::uint32_t announced;
    int maxLength;
    int expectedRead;
};

class LengthPrefixed : public ::testing::TestWithParam<PrefixedCase> {};

TEST_P(LengthPrefixed, ReadsTheSmallerOfAnnouncedAndLimitOverTheLengthWord)
{
    const auto& c = GetParam();
    ScriptedTransport link;
    link.QueueLength(c.announced);
    // The scripted payload is capped at 10000 bytes so that the 0xFFFFFFFF case does not try to
    // queue about 4 GiB.
    link.QueueRead(Pattern(static_cast<int>(std::min<std::uint32_t>(c.announced, 10000))));
    // The buffer has 16 guard bytes of 0xEE past the limit. The check at the end shows that
    // nothing is written beyond maxLength.
    Bytes buffer(static_cast<std::size_t>(std::max(4, c.maxLength)) + 16, 0xEE);
    EXPECT_EQ(ReadLengthPrefixed(link, buffer.data(), c.maxLength), c.expectedRead);
    // The reader asks for exactly 4 bytes of length word, then min(announced, maxLength). Even a
    // zero-length answer still issues a payload read of 0.
    EXPECT_EQ(link.readSizes, (std::vector<int>{4, c.expectedRead}));
    const Bytes pattern = Pattern(c.expectedRead);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), buffer.begin()));
    EXPECT_EQ(buffer[static_cast<std::size_t>(std::max(4, c.maxLength))], 0xEE);
}

// In the HugeLength case, 0xFFFFFFFF is clamped to the limit of 8192. In OldMaterialsLength5000,
// an announced 5000 is clamped to the 960-byte table.
INSTANTIATE_TEST_SUITE_P(Frames, LengthPrefixed,
                         ::testing::Values(PrefixedCase{"OldMaterialsLength5000", 5000, MaterialRecordOld::kTableSize,
                                                        960},
                                           PrefixedCase{"Version", 30, kVersionMax, 30},
                                           PrefixedCase{"RecordExact", 28, ArchiveRecord::kSize, 28},
                                           PrefixedCase{"HugeLength", 0xFFFFFFFFu, IndexBlock::kSizeOld, 8192},
                                           PrefixedCase{"EmptyAnswer", 0, TScreenImageOld::kSize, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Frames, LengthPrefixedReportsTheFirstFailure)
{
    ScriptedTransport failingLength;
    failingLength.QueueFailure(-110);
    std::uint8_t buffer[100];
    // When the length word fails, its code is returned at once and no payload read follows.
    EXPECT_EQ(ReadLengthPrefixed(failingLength, buffer, 100), -110);
    EXPECT_EQ(failingLength.readSizes.size(), 1u);

    ScriptedTransport failingPayload;
    failingPayload.QueueLength(20);
    failingPayload.QueueFailure(-5);
    EXPECT_EQ(ReadLengthPrefixed(failingPayload, buffer, 100), -5);

    ScriptedTransport shortLength;
    // Only two of the four length bytes arrive. That counts as feShortLengthWord, and no payload
    // is read.
    shortLength.QueueRead({0x14, 0x00});
    EXPECT_EQ(ReadLengthPrefixed(shortLength, buffer, 100), feShortLengthWord);
    EXPECT_EQ(shortLength.readSizes.size(), 1u);
}

TEST_F(RecordedWaits, ChunkedIndexBlockArrivesIn64ByteChunksInOrder)
{
    const Bytes block = Pattern(IndexBlock::kSizeNew, 5);
    ScriptedTransport link;
    // Each chunk is at most 64 bytes and is preceded by its own length word. The last chunk takes
    // whatever is left.
    for (int at = 0; at < IndexBlock::kSizeNew; at += 64) {
        const int n = std::min(64, IndexBlock::kSizeNew - at);
        link.QueueLength(static_cast<std::uint32_t>(n));
        link.QueueRead(Bytes(block.begin() + at, block.begin() + at + n));
    }
    Bytes buffer(IndexBlock::kSizeNew);
    EXPECT_EQ(ReadChunked(link, buffer.data(), IndexBlock::kSizeNew, Retry()), IndexBlock::kSizeNew);
    EXPECT_EQ(buffer, block);
    EXPECT_TRUE(link.Exhausted());
    // No waits are recorded when every read succeeds.
    EXPECT_TRUE(waits.empty());
}

TEST_F(RecordedWaits, ChunkedRetriesAFailedReadFromTheLengthWordAtTheSamePlace)
{
    const Bytes record = Pattern(ArchiveRecord::kSize, 9);
    ScriptedTransport link;
    link.QueueLength(10);
    link.QueueRead(Bytes(record.begin(), record.begin() + 10));
    link.QueueFailure(-110); // length word lost
    link.QueueLength(18);
    link.QueueFailure(-5); // payload lost
    link.QueueLength(18);
    link.QueueRead(Bytes(record.begin() + 10, record.end()));
    Bytes buffer(ArchiveRecord::kSize);
    EXPECT_EQ(ReadChunked(link, buffer.data(), ArchiveRecord::kSize, Retry()), ArchiveRecord::kSize);
    EXPECT_EQ(buffer, record);
    // After the first 10 bytes, the lost length word costs one 4-byte read. The lost payload costs
    // a length read plus an 18-byte read. Each failure leads to a 20 ms pause, then a fresh length
    // word, and the data still lands at offset 10.
    EXPECT_EQ(link.readSizes, (std::vector<int>{4, 10, 4, 4, 18, 4, 18}));
    EXPECT_EQ(waits, (std::vector<int>{20, 20}));
}

TEST_F(RecordedWaits, ChunkLongerThanWhatIsMissingIsCutAndNeverOverruns)
{
    ScriptedTransport link;
    link.QueueLength(20);
    link.QueueRead(Pattern(20));
    link.QueueLength(5000); // only 8 are missing
    link.QueueRead(Pattern(5000, 1));
    Bytes buffer(ArchiveRecord::kSize + 8, 0xEE);
    EXPECT_EQ(ReadChunked(link, buffer.data(), ArchiveRecord::kSize, Retry()), ArchiveRecord::kSize);
    // Only 8 of the 28 bytes are still missing, so the announced 5000 is cut to an 8-byte read.
    EXPECT_EQ(link.readSizes, (std::vector<int>{4, 20, 4, 8}));
    for (int i = ArchiveRecord::kSize; i < ArchiveRecord::kSize + 8; ++i)
        EXPECT_EQ(buffer[static_cast<std::size_t>(i)], 0xEE);
}

TEST_F(RecordedWaits, ShortPayloadAdvancesOnlyByWhatArrived)
{
    ScriptedTransport link;
    link.QueueLength(28);
    link.QueueRead(Pattern(12));
    link.QueueLength(16);
    link.QueueRead(Pattern(16, 3));
    Bytes buffer(ArchiveRecord::kSize);
    EXPECT_EQ(ReadChunked(link, buffer.data(), ArchiveRecord::kSize, Retry()), ArchiveRecord::kSize);
    // The first read asks for 28 bytes but 12 arrive. The next chunk is requested for the 16 still
    // missing and is stored from offset 12.
    EXPECT_EQ(link.readSizes, (std::vector<int>{4, 28, 4, 16}));
    EXPECT_EQ(buffer[12], Pattern(16, 3)[0]);
}

struct GiveUpCase {
    const char* name;
    int maxAttempts;
    int allowedChecks; // keepTrying answers true this many times, -1 = no callback
    int expectedReads;
};

class ChunkedGivesUp : public RecordedWaits, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(ChunkedGivesUp, WhenThePolicySaysStop)
{
    const auto& c = GetParam();
    // Every failed attempt here consists of one 4-byte length read, so the number of reads equals
    // the number of attempts. There is one wait between each pair of attempts.
    ScriptedTransport silent; // every read times out
    ChunkRetry retry = Retry();
    retry.maxAttempts = c.maxAttempts;
    int checks = 0;
    if (c.allowedChecks >= 0)
        retry.keepTrying = [&] { return checks++ < c.allowedChecks; };
    std::uint8_t buffer[ArchiveRecord::kSize];
    EXPECT_EQ(ReadChunked(silent, buffer, ArchiveRecord::kSize, retry), feGaveUp);
    EXPECT_EQ(static_cast<int>(silent.readSizes.size()), c.expectedReads);
    EXPECT_EQ(static_cast<int>(waits.size()), c.expectedReads - 1);
}

// In MaxAttempts, three attempts are made and then the loop stops. In Cancelled, maxAttempts 0
// sets no bound; keepTrying is asked after each failure and answers true four times, so five reads
// happen. In CancelledBeforeBound, the callback stops the loop after two reads, well before the
// bound of 10.
INSTANTIATE_TEST_SUITE_P(Frames, ChunkedGivesUp,
                         ::testing::Values(GiveUpCase{"MaxAttempts", 3, -1, 3}, GiveUpCase{"Cancelled", 0, 4, 5},
                                           GiveUpCase{"CancelledBeforeBound", 10, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordedWaits, ZeroLengthChunksCountAsFailedAttempts)
{
    ScriptedTransport link;
    // Each attempt delivers a zero length word and an empty payload, so no progress is made. Five
    // such attempts exhaust maxAttempts 5 with four waits between them.
    for (int i = 0; i < 5; ++i) {
        link.QueueLength(0);
        link.QueueRead({});
    }
    ChunkRetry retry = Retry();
    retry.maxAttempts = 5;
    std::uint8_t buffer[ArchiveRecord::kSize];
    EXPECT_EQ(ReadChunked(link, buffer, ArchiveRecord::kSize, retry), feGaveUp);
    EXPECT_EQ(waits.size(), 4u);
}

TEST(Frames, FixedAnswerIsOneReadOf484)
{
    ScriptedTransport link;
    // A fixed answer has no length word. The reader makes a single read of the full 484 bytes and
    // passes a read failure code through unchanged.
    link.QueueRead(Pattern(TScreenImageNew::kChunkSize));
    Bytes buffer(TScreenImageNew::kChunkSize);
    EXPECT_EQ(ReadFixed(link, buffer.data(), TScreenImageNew::kChunkSize), TScreenImageNew::kChunkSize);
    EXPECT_EQ(link.readSizes, (std::vector<int>{484}));
    link.QueueFailure(-110);
    EXPECT_EQ(ReadFixed(link, buffer.data(), TScreenImageNew::kChunkSize), -110);
}

} // namespace
