/*
 * Tests MeterModel, the simulated meter, through ModelDriver, which sends request bytes and reads
 * answers either length-prefixed or as chunks, each chunk with its own length word. Each test
 * builds a Scenario from DefaultScenario for one generation, may add generated records or scripted
 * faults, and then checks the answer bytes against the model's own accessors (IndexBlock,
 * RecordBytes, MaterialTable, Screen). The logs Requests, Payloads and Transfers record what the
 * model accepted. A request is a command byte followed by its complement, and some new-generation
 * requests add a little-endian 16-bit index. Unread answer pieces stay queued, and QueuedPieces
 * shows how many.
 */
#include "tests/sim/ModelDriver.h"

#include "link/Checksums.h"
#include "platform/CodePage1251.h"
#include "sim/MeterModel.h"
#include "sim/Scenario.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tlmsim;
using namespace tlmsim::test;

namespace {

Scenario WithRecords(Generation generation, int count)
{
    Scenario scenario = DefaultScenario(generation);
    scenario.Records = GenerateRecords(scenario, count, 7, ParseTimestamp("2017-03-01 08:30:00"), 1);
    return scenario;
}

std::string NameAt(const Bytes& field)
{
    // The first byte of a name field is its length, read as signed, followed by the text in code
    // page 1251.
    const int length = static_cast<std::int8_t>(field[0]);
    return FromCp1251(reinterpret_cast<const char*>(field.data() + 1), length).toStdString();
}

float F32(const std::uint8_t* at)
{
    float value;
    // memcpy reads the four bytes as a float in host byte order without breaking aliasing rules.
    std::memcpy(&value, at, 4);
    return value;
}

} // namespace

TEST(MeterModel, VersionAnswerIsLengthPrefixedAndEndsWithTheFirmwareDate)
{
    for (auto [generation, date] :
         {std::pair{Generation::Old, "15.03.2014"}, std::pair{Generation::New, "20.02.2017"}}) {
        MeterModel meter(DefaultScenario(generation));
        ModelDriver drive{meter};
        // 0x01 is the version command and 0xFE its complement; an answer of Done means the model
        // took the request.
        ASSERT_EQ(drive.Send({0x01, 0xFE}), Outcome::Done);
        const Bytes text = drive.LengthPrefixed(100);
        ASSERT_GE(text.size(), 10u);
        EXPECT_EQ(std::string(text.end() - 10, text.end()), date);
        // Reading the whole answer leaves nothing queued.
        EXPECT_EQ(meter.QueuedPieces(), 0u);
    }
}

TEST(MeterModel, VersionTextOfTheScenarioIsSentAsItIs)
{
    Scenario scenario = DefaultScenario(Generation::Old);
    scenario.VersionText = "v1.2";
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x01, 0xFE});
    EXPECT_EQ(drive.LengthPrefixed(100), (Bytes{'v', '1', '.', '2'}));
}

TEST(MeterModel, OldIndexBlockCarriesBitmapAndMarker)
{
    MeterModel meter(WithRecords(Generation::Old, 300));
    ModelDriver drive{meter};
    drive.Send({0x02, 0xFD});
    const Bytes block = drive.LengthPrefixed(8192);
    ASSERT_EQ(block.size(), 8192u);
    // Bits set in the bitmap equal the record count; the marker sits in the last four bytes, at
    // offset 8188 of 8192.
    EXPECT_EQ(PopCount(block, 62), 300);
    EXPECT_EQ(U16(&block[8188]), 0xAAAA);
}

TEST(MeterModel, NewIndexBlockArrivesInChunksOfTheScenarioAndCarriesItsCrc)
{
    Scenario scenario = WithRecords(Generation::New, 4000);
    // A single-element chunk pattern makes every chunk 64 bytes except the last.
    scenario.IndexChunks = {64};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x02, 0xFD});
    std::vector<std::uint32_t> lengths;
    const Bytes block = drive.Chunked(16508, &lengths);
    ASSERT_EQ(block.size(), 16508u);
    // 16508 bytes in chunks of 64 give (16508 + 63) / 64 = 258 chunks, the last holding 16508 −
    // 257 × 64 = 60 bytes.
    EXPECT_EQ(lengths.size(), (16508u + 63) / 64);
    EXPECT_EQ(lengths.front(), 64u);
    EXPECT_EQ(lengths.back(), 16508u % 64);
    EXPECT_EQ(PopCount(block, 125), 4000);
    // The CRC check covers the first 16504 bytes, four short of the whole block.
    EXPECT_TRUE(Crc32WordsMatches(block.data(), 16504));
    EXPECT_EQ(block, meter.IndexBlock());
}

TEST(MeterModel, SpreadBitmapCountsTheSameRecords)
{
    Scenario scenario = WithRecords(Generation::Old, 37);
    scenario.SpreadBitmap = true;
    MeterModel meter(scenario);
    EXPECT_EQ(PopCount(meter.IndexBlock(), 62), 37);
    // Byte 6 is bit 6 × 8 = 48 onward, so 1 << 5 is bit 53. Equality also proves that no other bit
    // in that byte is set.
    EXPECT_EQ(meter.IndexBlock()[6], 1 << 5); // bit 53: one every 1984 / 37 bits
}

TEST(MeterModel, RecordIndexIsTakenAsEachGenerationTakesIt)
{
    struct Case {
        Generation generation;
        Bytes request;
        int expectedIndex;
    };
    const Case cases[] = {
        {Generation::Old, {0x03, 0xFC, 0x2C, 0x00}, 44},
        {Generation::Old, {0x03, 0xFC, 0x2C, 0x01}, 44}, // old firmware reads the low byte only
        {Generation::New, {0x03, 0xFC, 0x2C, 0x01}, 300},
    };
    for (const Case& c : cases) {
        MeterModel meter(WithRecords(c.generation, 400));
        ModelDriver drive{meter};
        drive.Send(c.request);
        // Old answers come length-prefixed and new ones chunked, 28 bytes in both cases.
        const Bytes record = c.generation == Generation::Old ? drive.LengthPrefixed(28) : drive.Chunked(28);
        EXPECT_EQ(record, meter.RecordBytes(c.expectedIndex));
        EXPECT_EQ(static_cast<int>(U32(record.data())), c.expectedIndex + 1);
        ASSERT_EQ(meter.Requests().size(), 1u);
        EXPECT_EQ(meter.Requests()[0].Index, c.expectedIndex);
    }
}

TEST(MeterModel, RecordBeyondTheArchiveReadsAsErasedMemory)
{
    MeterModel meter(WithRecords(Generation::New, 3));
    // An index one past the three records gives 28 bytes of 0xFF.
    EXPECT_EQ(meter.RecordBytes(3), Bytes(28, 0xFF));
}

TEST(MeterModel, RecordFieldsFollowTheStoredLayout)
{
    Scenario scenario = DefaultScenario(Generation::Old);
    // Number 12, three floats, six clock bytes and one more byte; the checks below find them at
    // offsets 0, 4, 8, 12 and 16 to 22.
    scenario.Records = {{12, 0.0452f, 0.05f, 0.5f, {3, 7, 9, 5, 3, 17}, 3}};
    MeterModel meter(scenario);
    const Bytes record = meter.RecordBytes(0);
    EXPECT_EQ(U32(&record[0]), 12u);
    EXPECT_FLOAT_EQ(F32(&record[4]), 0.0452f);
    EXPECT_FLOAT_EQ(F32(&record[8]), 0.05f);
    EXPECT_FLOAT_EQ(F32(&record[12]), 0.5f);
    EXPECT_EQ(Bytes(record.begin() + 16, record.begin() + 23), (Bytes{3, 7, 9, 5, 3, 17, 3}));
}

TEST(MeterModel, OldMaterialTableHasMarkersChecksumsAndNames)
{
    Scenario scenario = DefaultScenario(Generation::Old);
    scenario.Fault.MaterialWrongMarker = {4};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x04, 0xFB});
    const Bytes table = drive.LengthPrefixed(960);
    ASSERT_EQ(table.size(), 960u);
    // Twenty 48-byte records make the 960 bytes. Each has its marker at offset 44, a CRC-16 of its
    // first 46 bytes at 46, and two 15-byte name fields at 12 and 27.
    for (int k = 0; k < 20; ++k) {
        const std::uint8_t* record = &table[48 * k];
        EXPECT_EQ(U16(record + 44) == 0xAAAA, k != 4) << k;
        EXPECT_EQ(U16(record + 46), Crc16(record, 46)) << k;
        EXPECT_EQ(NameAt(Bytes(record + 12, record + 27)), scenario.Materials[k].NameRu) << k;
        EXPECT_EQ(NameAt(Bytes(record + 27, record + 42)), scenario.Materials[k].NameEn) << k;
    }
    EXPECT_FLOAT_EQ(F32(&table[48 * 2 + 4]), scenario.Materials[2].RangeMin);
}

TEST(MeterModel, NewMaterialTableHasCodedValuesAndCrc)
{
    Scenario scenario = DefaultScenario(Generation::New);
    scenario.Materials[0].Expected = 0.5f;
    scenario.Fault.MaterialBadCrc = {12};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x04, 0xFB});
    const Bytes table = drive.LengthPrefixed(884);
    ASSERT_EQ(table.size(), 884u);
    // Thirteen 68-byte records make 884 bytes. Each has a CRC over its first 64 bytes and a
    // 27-byte name field at offset 8.
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(Crc32WordsMatches(&table[68 * k], 64), k != 12) << k;
        EXPECT_EQ(NameAt(Bytes(&table[68 * k + 8], &table[68 * k + 35])), scenario.Materials[k].NameRu) << k;
    }
    // The 0.5 set above is stored coded, as 0.9, at offset 4 of record 0; see CodedExpected below.
    EXPECT_EQ(F32(&table[4]), 0.9f);
}

TEST(MeterModel, ShortNameFieldsAreCutAndTerminatedAsStored)
{
    // A length byte, then the text, then zeros up to the field's 15 bytes.
    EXPECT_EQ(ShortNameField("Brick", 15), (Bytes{5, 'B', 'r', 'i', 'c', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Bytes full = ShortNameField("ABCDEFGHIJKLMNOPQ", 15);
    // A 17-letter name keeps 14 letters, up to 'N', and fills the field with no zero after it.
    EXPECT_EQ(full[0], 14);
    EXPECT_EQ(full[14], 'N');
    EXPECT_EQ(ShortNameField("Кирпич", 15)[1], 0xCA); // К in code page 1251
}

TEST(MeterModel, CodedValuesFollowTheMetersRounding)
{
    // Exact float equality, so each coded value must come out as exactly these float literals.
    EXPECT_EQ(CodedExpected(0.5f), 0.9f);
    EXPECT_EQ(CodedExpected(0.01f), 0.21f);
    EXPECT_EQ(CodedExpected(0.25f), 0.55f);
    EXPECT_EQ(CodedExpected(2.0f), 3.0f);
}

TEST(MeterModel, AnnouncedLengthAboveTheMaximumPadsTheAnswer)
{
    Scenario scenario = DefaultScenario(Generation::Old);
    scenario.Fault.AnnouncedLength["materials"] = 5000;
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x04, 0xFB});
    // The length word announces 5000, well above the 960-byte table.
    EXPECT_EQ(drive.ReadLength(), 5000u);
    EXPECT_EQ(drive.Read(960), meter.MaterialTable()); // what a reader cut to 960 gets
    // The 4040 bytes beyond what was read stay queued as one piece, and the next request queues
    // its answer behind them.
    EXPECT_EQ(meter.QueuedPieces(), 1u);               // the rest waits ...
    drive.Send({0x01, 0xFE});                          // ... until the next request
    EXPECT_EQ(meter.QueuedPieces(), 2u);
}

TEST(MeterModel, OldMaterialsWriteIsAssembledFromPieces)
{
    MeterModel meter(DefaultScenario(Generation::Old));
    ModelDriver drive{meter};
    Bytes table = meter.MaterialTable();
    // Changes the first letter of record 0's Russian name, just past its length byte; the model
    // stores the written bytes as they are.
    table[12 + 1] = 'X';
    drive.Send({0x05, 0xFA});
    // Length word 0x03C0, that is 960, sent little-endian.
    drive.Send({0xC0, 0x03, 0x00, 0x00});
    for (int at = 0; at < 960; at += 64)
        drive.Send(Bytes(table.begin() + at, table.begin() + at + 64));
    EXPECT_EQ(meter.MaterialTable(), table);
    ASSERT_EQ(meter.Payloads().size(), 1u);
    EXPECT_EQ(meter.Payloads()[0].Bytes, table);
    EXPECT_EQ(meter.Requests().size(), 1u);
    // 17 transfers: the request, the length word and fifteen 64-byte pieces, while the logs hold
    // one request and one payload.
    EXPECT_EQ(meter.Transfers().size(), 17u);
}

TEST(MeterModel, NewMaterialRecordWriteReplacesThatRecord)
{
    MeterModel meter(DefaultScenario(Generation::New));
    ModelDriver drive{meter};
    Bytes record(68, 0x11);
    // New firmware names the record in the request, here index 3, followed by a length word of
    // 0x44 = 68.
    drive.Send({0x05, 0xFA, 0x03, 0x00});
    drive.Send({0x44, 0x00, 0x00, 0x00});
    drive.Send(record);
    // Only bytes 204 to 271 of the table, record 3, are replaced.
    EXPECT_EQ(Bytes(meter.MaterialTable().begin() + 3 * 68, meter.MaterialTable().begin() + 4 * 68), record);
    ASSERT_EQ(meter.Payloads().size(), 1u);
    EXPECT_EQ(meter.Payloads()[0].Index, 3);
}

TEST(MeterModel, FailedLengthWordLetsTheNextRecordRequestThrough)
{
    Scenario scenario = DefaultScenario(Generation::New);
    // The fault stalls the second write, which here is the length word that follows the request.
    scenario.Fault.Transfers = {{Direction::Write, 2, 1, std::nullopt, FailureKind::Stall}};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x05, 0xFA, 0x00, 0x00});
    EXPECT_EQ(drive.Send({0x44, 0x00, 0x00, 0x00}), Outcome::Stalled);
    drive.Send({0x05, 0xFA, 0x01, 0x00}); // the program goes on with the next record
    drive.Send({0x44, 0x00, 0x00, 0x00});
    drive.Send(Bytes(68, 0x22));
    // The stalled write for record 0 leaves no payload, and record 1 goes through in full.
    ASSERT_EQ(meter.Payloads().size(), 1u);
    EXPECT_EQ(meter.Payloads()[0].Index, 1);
}

TEST(MeterModel, ClockPayloadSetsTheClock)
{
    MeterModel meter(DefaultScenario(Generation::Old));
    ModelDriver drive{meter};
    const Bytes before = meter.Screen();
    drive.Send({0x07, 0xF8});
    drive.Send({3, 7, 9, 5, 3, 17});
    EXPECT_EQ(meter.Clock(), (std::array<std::uint8_t, 6>{3, 7, 9, 5, 3, 17}));
    // The clock appears on the display, so the screen bytes change with it.
    EXPECT_NE(meter.Screen(), before); // the display shows the new time
    EXPECT_EQ(meter.Payloads().at(0).Command, 0x07);
}

TEST(MeterModel, ScreensOfBothGenerations)
{
    MeterModel old(DefaultScenario(Generation::Old));
    ModelDriver driveOld{old};
    driveOld.Send({0x09, 0xF6});
    EXPECT_EQ(driveOld.LengthPrefixed(1024), old.Screen());

    Scenario scenario = DefaultScenario(Generation::New);
    scenario.Fault.ScreenBadCrcChunks = {7};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    for (int row : {0, 7, 319}) {
        // New screens are read one row at a time, with the row as a little-endian index; row 319
        // needs the high byte 1.
        drive.Send({0x09, 0xF6, static_cast<std::uint8_t>(row & 0xFF), static_cast<std::uint8_t>(row >> 8)});
        const Bytes chunk = drive.Read(484);
        ASSERT_EQ(chunk.size(), 484u);
        // Each 484-byte chunk holds the row's 480 bytes, and the CRC check covers those 480; only
        // row 7 was given a bad CRC.
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.begin() + 480, meter.Screen().begin() + 480 * row));
        EXPECT_EQ(Crc32WordsMatches(chunk.data(), 480), row != 7) << row;
    }
}

TEST(MeterModel, IndexChecksFailForTheFirstAnswersOnly)
{
    Scenario old = WithRecords(Generation::Old, 5);
    // The first two index answers carry a wrong marker and the third a correct one.
    old.Fault.IndexWrongMarkerTimes = 2;
    MeterModel oldMeter(old);
    ModelDriver driveOld{oldMeter};
    for (bool expected : {false, false, true}) {
        driveOld.Send({0x02, 0xFD});
        EXPECT_EQ(U16(&driveOld.LengthPrefixed(8192)[8188]) == 0xAAAA, expected);
    }
    Scenario fresh = WithRecords(Generation::New, 5);
    fresh.Fault.IndexBadCrcTimes = 1;
    MeterModel newMeter(fresh);
    ModelDriver driveNew{newMeter};
    for (bool expected : {false, true}) {
        driveNew.Send({0x02, 0xFD});
        EXPECT_EQ(Crc32WordsMatches(driveNew.Chunked(16508).data(), 16504), expected);
    }
}

TEST(MeterModel, ScriptedTransferFailures)
{
    struct Case {
        const char* name;
        TransferFault fault;
        // Each exchange writes the version request, then reads the 4-byte length word and then the
        // body.
        std::vector<Outcome> expected; // outcomes of: write, read, read, write, read, read
    };
    const auto stall = FailureKind::Stall;
    const auto timeout = FailureKind::Timeout;
    const auto done = Outcome::Done;
    const Case cases[] = {
        {"third transfer",
         {Direction::Any, 3, 1, std::nullopt, stall},
         {done, done, Outcome::Stalled, done, done, done}},
        {"second read times out",
         {Direction::Read, 2, 1, std::nullopt, timeout},
         {done, done, Outcome::TimedOut, done, done, done}},
        {"second version request",
         {Direction::Write, 2, 1, std::uint8_t{0x01}, stall},
         {done, done, done, Outcome::Stalled, Outcome::TimedOut, Outcome::TimedOut}},
        {"reads 2..3 of version exchanges",
         {Direction::Read, 2, 2, std::uint8_t{0x01}, stall},
         {done, done, Outcome::Stalled, done, Outcome::Stalled, done}},
        {"other command untouched",
         {Direction::Any, 1, 9, std::uint8_t{0x04}, stall},
         {done, done, done, done, done, done}},
    };
    for (const Case& c : cases) {
        Scenario scenario = DefaultScenario(Generation::Old);
        scenario.Fault.Transfers = {c.fault};
        MeterModel meter(scenario);
        std::vector<Outcome> outcomes;
        const Bytes request{0x01, 0xFE};
        outcomes.push_back(meter.Write(request.data(), 2));
        outcomes.push_back(meter.Read(4).Result);
        outcomes.push_back(meter.Read(100).Result);
        outcomes.push_back(meter.Write(request.data(), 2));
        outcomes.push_back(meter.Read(4).Result);
        outcomes.push_back(meter.Read(100).Result);
        EXPECT_EQ(outcomes, c.expected) << c.name;
    }
}

TEST(MeterModel, FailedReadLeavesThePieceQueued)
{
    Scenario scenario = DefaultScenario(Generation::Old);
    scenario.Fault.Transfers = {{Direction::Read, 1, 1, std::nullopt, FailureKind::Stall}};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x01, 0xFE});
    EXPECT_EQ(meter.Read(4).Result, Outcome::Stalled);
    // After the stalled read, the whole answer is still there to be read.
    EXPECT_EQ(drive.LengthPrefixed(100).size(), meter.VersionText().size());
}

TEST(MeterModel, FailedChunkReadSendsTheChunkAgainFromItsLengthWord)
{
    Scenario scenario = WithRecords(Generation::New, 10);
    scenario.IndexChunks = {4096};
    scenario.Fault.Transfers = {{Direction::Read, 2, 1, std::nullopt, FailureKind::Stall}};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x02, 0xFD});
    EXPECT_EQ(drive.ReadLength(), 4096u);
    // The second read, the first chunk's body, stalls; the reads below still rebuild the whole
    // block because the chunk comes again from its length word.
    EXPECT_EQ(meter.Read(4096).Result, Outcome::Stalled);
    EXPECT_EQ(drive.Chunked(16508), meter.IndexBlock());
}

TEST(MeterModel, OversizedChunkAnnouncesMoreThanIsMissing)
{
    Scenario scenario = WithRecords(Generation::New, 2);
    scenario.Fault.Oversized = OversizedChunk{"record", 0, 100, 1};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x03, 0xFC, 0x01, 0x00});
    // Announces 100 bytes where only 28 are missing; the body begins with the full record.
    EXPECT_EQ(drive.ReadLength(), 100u);
    const Bytes body = drive.Read(100);
    ASSERT_EQ(body.size(), 100u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 28), meter.RecordBytes(1));
    // A second record request is answered normally.
    drive.Send({0x03, 0xFC, 0x00, 0x00}); // only the first answer carries it
    EXPECT_EQ(drive.Chunked(28), meter.RecordBytes(0));
}

TEST(MeterModel, ChunkSizePatternsAreCycled)
{
    Scenario scenario = WithRecords(Generation::New, 2);
    scenario.RecordChunks = {10, 3};
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    drive.Send({0x03, 0xFC, 0x00, 0x00});
    std::vector<std::uint32_t> lengths;
    EXPECT_EQ(drive.Chunked(28, &lengths), meter.RecordBytes(0));
    // The pattern 10, 3 repeats, and the last chunk holds what is left: 10 + 3 + 10 + 3 = 26,
    // leaving 2 of the 28.
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{10, 3, 10, 3, 2}));
}

TEST(MeterModel, AbsentForTheFirstScans)
{
    Scenario scenario = DefaultScenario(Generation::New);
    scenario.Fault.AbsentScans = 2;
    MeterModel meter(scenario);
    EXPECT_FALSE(meter.Scan());
    EXPECT_FALSE(meter.Scan());
    EXPECT_TRUE(meter.Scan());
    // Failed scans are counted too.
    EXPECT_EQ(meter.ScanCount(), 3);
}

TEST(MeterModel, VanishesAtATransferAndComesBackAfterScans)
{
    Scenario scenario = DefaultScenario(Generation::New);
    scenario.Fault.VanishAtTransfer = 2;
    scenario.Fault.ReappearAfterScans = 1;
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    EXPECT_TRUE(meter.Scan());
    EXPECT_EQ(drive.Send({0x01, 0xFE}), Outcome::Done);
    // The second transfer, the first read, finds the meter gone, and later transfers fail the same
    // way until it comes back.
    EXPECT_EQ(meter.Read(4).Result, Outcome::Gone);
    EXPECT_EQ(drive.Send({0x01, 0xFE}), Outcome::Gone);
    EXPECT_FALSE(meter.Present());
    // One scan fails because it comes back only after one scan, and the next finds it.
    EXPECT_FALSE(meter.Scan());
    EXPECT_TRUE(meter.Scan());
    EXPECT_EQ(drive.Send({0x01, 0xFE}), Outcome::Done);
    // Once back, the meter gives the full version answer.
    EXPECT_EQ(drive.LengthPrefixed(100).size(), meter.VersionText().size());
}

TEST(MeterModel, NeverAnsweringMeterTakesRequestsAndSendsNothing)
{
    Scenario scenario = DefaultScenario(Generation::New);
    scenario.Fault.NeverAnswers = true;
    MeterModel meter(scenario);
    ModelDriver drive{meter};
    for (int i = 0; i < 3; ++i) {
        // Each request is taken and logged, but no answer follows.
        EXPECT_EQ(drive.Send({0x01, 0xFE}), Outcome::Done);
        EXPECT_EQ(meter.Read(4).Result, Outcome::TimedOut);
    }
    EXPECT_EQ(meter.Requests().size(), 3u);
}

TEST(MeterModel, ReadWithoutARequestTimesOut)
{
    MeterModel meter(DefaultScenario(Generation::Old));
    EXPECT_EQ(meter.Read(64).Result, Outcome::TimedOut);
}

TEST(MeterModel, RequestsInTheWrongFormAreIgnored)
{
    MeterModel meter(DefaultScenario(Generation::New));
    ModelDriver drive{meter};
    drive.Send({0x09, 0xF6}); // the new firmware wants a chunk index
    drive.Send({0x01, 0xFF}); // not a complement
    // Neither send counts as a request, so nothing is logged or queued and a read times out.
    EXPECT_TRUE(meter.Requests().empty());
    EXPECT_EQ(meter.Read(4).Result, Outcome::TimedOut);
}

TEST(MeterModel, LogNamesEveryTransfer)
{
    MeterModel meter(WithRecords(Generation::New, 400));
    std::vector<std::string> lines;
    meter.SetObserver([&](const Transfer& transfer) { lines.push_back(FormatTransfer(transfer)); });
    ModelDriver drive{meter};
    drive.Send({0x03, 0xFC, 0x2C, 0x01});
    drive.Read(4);
    ASSERT_EQ(lines.size(), 2u);
    // Transfers are numbered from 1 and the request is named with its decoded index, 2C 01 giving
    // 300.
    EXPECT_EQ(lines[0], "#1 OUT 03 FC 2C 01 | record request 300");
    // A read of 4 bytes that got 4; the length word 0x1C is 28, one record.
    EXPECT_EQ(lines[1], "#2 IN  4/4: 1C 00 00 00");
}
