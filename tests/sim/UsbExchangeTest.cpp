// The simulated meter served through umockdev to the real libusb 0.1, spoken
// to through the program's own binding and frames. Runs under umockdev's
// preload (tlm_add_sim_test).

#include "link/Checksums.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "link/Records.h"
#include "sim/InProcessLane.h"
#include "sim/SimulatedMeter.h"

#include <gtest/gtest.h>
#include <usb.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

using namespace tlmsim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test builds its own SimulatedMeter on the preloaded bus. TearDown closes the device so the
// next test opens its own fresh meter.
class UsbExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SimulatedMeter::UnderPreload()) << "run under umockdev's preload"; }
    void TearDown() override { usb.CloseDevice(); }

    // Chunked answers pause between retries; the tests need no real pauses.
    static ChunkRetry NoPauses()
    {
        ChunkRetry retry;
        // Retry waits return at once.
        retry.wait = [](int) {};
        return retry;
    }

    // Opens the meter; fails the test otherwise.
    void Open()
    {
        ASSERT_EQ(usb.Load(), lrLoaded);
        ASSERT_EQ(usb.FindDevice(), fdOpen);
    }

    TLibUSB usb;
};

Scenario FromJson(const char* text)
{
    return ParseScenario(text);
}

// Rescans the libusb 0.1 busses, then returns the node path of the first device in list order with
// these vendor and product ids, or an empty string if there is none.
std::string FirstMeterNodeInListOrder()
{
    usb_find_busses();
    usb_find_devices();
    for (usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* device = bus->devices; device; device = device->next)
            if (device->descriptor.idVendor == 0x03EB && device->descriptor.idProduct == 0x0210)
                return std::string("/dev/bus/usb/") + bus->dirname + "/" + device->filename;
    return {};
}

} // namespace

TEST_F(UsbExchange, VersionAnswerThroughTheRealLibrary)
{
    SimulatedMeter meter(Generation::New);
    Open();
    // A plain request is two bytes, 0x01 0xFE, as the recorded request shows.
    ASSERT_EQ(SendRequest(usb, cmdReadVersion), 2);
    std::uint8_t answer[kVersionMax] = {};
    const int length = ReadLengthPrefixed(usb, answer, kVersionMax);
    ASSERT_GT(length, 10);
    // The version text ends with the ten-character firmware date, which defaults to 20.02.2017 for
    // the new generation.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer) + length - 10, 10), "20.02.2017");
    const auto requests = meter.Meter().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Bytes, (Bytes{0x01, 0xFE}));
    EXPECT_EQ(meter.Meter().Claims(), 1);
}

TEST_F(UsbExchange, TransfersTakeTheInProcessLaneUnlessTheSocketIsAskedFor)
{
    SimulatedMeter meter(Generation::Old);
    Open();
    const long before = LaneServedCount();
    ASSERT_EQ(SendRequest(usb, cmdReadVersion), 2);
    // Submit and reap of one transfer.
    EXPECT_EQ(LaneServedCount() - before, InProcessLaneWanted() ? 2 : 0);
}

TEST_F(UsbExchange, NewIndexBlockInChunksOf64IsAssembledInOrder)
{
    SimulatedMeter meter(FromJson(R"({"generation": "new", "generated_records": {"count": 1234},
                                      "chunk_sizes": {"index": 64}})"));
    Open();
    ASSERT_EQ(SendRequest(usb, cmdReadIndex), 2);
    std::vector<std::uint8_t> block(IndexBlock::kSizeNew);
    ASSERT_EQ(ReadChunked(usb, block.data(), IndexBlock::kSizeNew, NoPauses()), IndexBlock::kSizeNew);
    EXPECT_EQ(block, meter.Meter().With([](const MeterModel& m) { return m.IndexBlock(); }));
    EXPECT_TRUE(Crc32WordsMatches(block.data(), 16504));
    int lengthWords = 0;
    for (const Transfer& t : meter.Meter().Transfers())
        lengthWords += t.Dir == TransferDirection::In && t.Requested == 4;
    // Each chunk of up to 64 bytes is preceded by a 4-byte length read, so the number of such
    // reads is kSizeNew / 64 rounded up, which is what + 63 does.
    EXPECT_EQ(lengthWords, (IndexBlock::kSizeNew + 63) / 64);
}

TEST_F(UsbExchange, AnnouncedLengthOf5000IsCutTo960)
{
    SimulatedMeter meter(FromJson(R"({"generation": "old", "faults": {"announced_length": {"materials": 5000}}})"));
    Open();
    ASSERT_EQ(SendRequest(usb, cmdReadMaterials), 2);
    // The 16 guard bytes of 0x77 past the table show whether the 5000-byte announcement writes
    // beyond the 960 bytes asked for.
    std::vector<std::uint8_t> table(MaterialRecordOld::kTableSize + 16, 0x77);
    ASSERT_EQ(ReadLengthPrefixed(usb, table.data(), MaterialRecordOld::kTableSize), MaterialRecordOld::kTableSize);
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 960), meter.Meter().MaterialTable());
    EXPECT_EQ(Bytes(table.begin() + 960, table.end()), Bytes(16, 0x77));
}

TEST_F(UsbExchange, OversizedChunkDoesNotOverrunTheBuffer)
{
    SimulatedMeter meter(FromJson(R"({"generation": "new", "generated_records": {"count": 3},
        "faults": {"oversized_chunk": {"answer": "record", "chunk": 0, "length": 4000}}})"));
    Open();
    // A record request is four bytes.
    ASSERT_EQ(SendRecordRequest(usb, 2, true), 4);
    std::vector<std::uint8_t> record(ArchiveRecord::kSize + 16, 0x77);
    ASSERT_EQ(ReadChunked(usb, record.data(), ArchiveRecord::kSize, NoPauses()), ArchiveRecord::kSize);
    // The oversized first chunk still yields exactly the 28 record bytes, and the guard bytes
    // after them stay untouched.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 28),
              meter.Meter().With([](const MeterModel& m) { return m.RecordBytes(2); }));
    EXPECT_EQ(Bytes(record.begin() + 28, record.end()), Bytes(16, 0x77));
}

TEST_F(UsbExchange, RequestBytesOfRecord300PerGeneration)
{
    // 300 is 0x012C: the low byte 0x2C follows the command bytes, and the fourth byte is 0x01 for
    // the new generation and 0x00 for the old.
    for (auto [generation, expected] : {std::pair{Generation::New, Bytes{0x03, 0xFC, 0x2C, 0x01}},
                                        std::pair{Generation::Old, Bytes{0x03, 0xFC, 0x2C, 0x00}}}) {
        SimulatedMeter meter(generation);
        Open();
        ASSERT_EQ(SendRecordRequest(usb, 300, generation == Generation::New), 4);
        const auto requests = meter.Meter().Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Bytes, expected);
        // Closed in each round so the next round opens that round's meter.
        usb.CloseDevice();
    }
}

TEST_F(UsbExchange, TwoMetersOnTheBusTheFirstInListOrderIsUsed)
{
    SimulatedMeter meter(Generation::Old);
    meter.AddMeter(DefaultScenario(Generation::New));
    // Found before opening, so the request can be checked to reach only that node's meter and none
    // at the other.
    const std::string first = FirstMeterNodeInListOrder();
    ASSERT_FALSE(first.empty());
    Open();
    ASSERT_EQ(SendRequest(usb, cmdReadVersion), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(meter.Meter(i).Requests().size(), meter.Node(i) == first ? 1u : 0u) << meter.Node(i);
}

TEST_F(UsbExchange, ForeignDevicesArePassedOver)
{
    SimulatedMeter meter = SimulatedMeter::EmptyBus();
    meter.AddForeignDevice(0x046D, 0xC077);
    ASSERT_EQ(usb.Load(), lrLoaded);
    // A device with other ids is not taken for a meter. A meter added later is found by the same
    // loaded library.
    EXPECT_EQ(usb.FindDevice(), fdNotFound);
    meter.AddMeter(DefaultScenario(Generation::Old));
    EXPECT_EQ(usb.FindDevice(), fdOpen);
}

TEST_F(UsbExchange, MeterThatRefusesToOpenIsNotReportedAsMissing)
{
    // Permissions and another program's claim are told apart: the user
    // mends them in different ways.
    const struct {
        Refusal refusal;
        int found;
    } cases[] = {{Refusal::Permission, fdNoAccess}, {Refusal::Busy, fdBusy}};
    for (const auto& c : cases) {
        SimulatedMeter meter(DefaultScenario(Generation::New), c.refusal);
        ASSERT_EQ(usb.Load(), lrLoaded);
        EXPECT_EQ(usb.FindDevice(), c.found);
        EXPECT_FALSE(usb.IsDeviceOpen());
    }
    SimulatedMeter empty = SimulatedMeter::EmptyBus();
    // Once the refusing meters are destroyed, an empty bus reports the meter as not found.
    EXPECT_EQ(usb.FindDevice(), fdNotFound);
}

TEST_F(UsbExchange, AbsentForTheFirstSearches)
{
    SimulatedMeter meter(FromJson(R"({"faults": {"absent_scans": 2}})"));
    ASSERT_EQ(usb.Load(), lrLoaded);
    EXPECT_EQ(usb.FindDevice(), fdNotFound);
    EXPECT_EQ(usb.FindDevice(), fdNotFound);
    EXPECT_EQ(usb.FindDevice(), fdOpen);
    // The two failed searches count as scans too.
    EXPECT_EQ(meter.Meter().ScanCount(), 3);
}

TEST_F(UsbExchange, MeterVanishingMidReadFailsTransfersAndSearches)
{
    // The write is transfer 1, so the read that follows is transfer 2, when the meter vanishes.
    SimulatedMeter meter(FromJson(R"({"generation": "new", "faults": {"vanish_at_transfer": 2}})"));
    Open();
    EXPECT_EQ(SendRequest(usb, cmdReadVersion), 2);
    std::uint8_t word[4];
    EXPECT_EQ(usb.BulkRead(word, 4), -ENODEV);
    // A vanished meter is no longer found by a new search.
    EXPECT_EQ(usb.FindDevice(), fdNotFound);
}

TEST_F(UsbExchange, ScriptedFailuresReachTheProgramAsTheLibraryReportsThem)
{
    SimulatedMeter meter(FromJson(R"({"faults": {"fail_transfers": [
        {"direction": "write", "number": 1, "as": "stall"},
        {"direction": "read", "number": 1, "as": "timeout"}]}})"));
    Open();
    const std::uint8_t request[] = {0x01, 0xFE};
    // The first write stalls and the retry goes through, so the meter records only one request.
    EXPECT_EQ(usb.BulkWrite(request, 2), -EPIPE);
    EXPECT_EQ(usb.BulkWrite(request, 2), 2);
    std::uint8_t word[4];
    EXPECT_EQ(usb.BulkRead(word, 4), -ETIMEDOUT); // after the library's 500 ms
    // A read that times out does not consume the answer.
    EXPECT_EQ(usb.BulkRead(word, 4), 4);          // the answer is still there
    EXPECT_EQ(meter.Meter().Requests().size(), 1u);
}

TEST_F(UsbExchange, OldMaterialsWriteArrivesWhole)
{
    SimulatedMeter meter(Generation::Old);
    Open();
    Bytes table = meter.Meter().MaterialTable();
    // Changing one byte proves that the write replaced the meter's table rather than leaving it as
    // it was.
    table[13] = 'Z';
    ASSERT_EQ(SendRequest(usb, cmdWriteMaterials), 2);
    ASSERT_EQ(SendLength(usb, MaterialRecordOld::kTableSize), 4);
    for (int at = 0; at < MaterialRecordOld::kTableSize; at += kMaterialsPieceSize)
        ASSERT_EQ(SendBytes(usb, table.data() + at, NextPieceSize(MaterialRecordOld::kTableSize - at)), 64);
    EXPECT_EQ(meter.Meter().MaterialTable(), table);
    // One request, one length word and 15 pieces make 17 transfers.
    EXPECT_EQ(meter.Meter().Transfers().size(), 17u);
}

TEST_F(UsbExchange, NewScreenChunksCarryTheirCrc)
{
    SimulatedMeter meter(FromJson(R"({"generation": "new", "faults": {"screen_bad_crc_chunks": [1]}})"));
    Open();
    for (int row : {0, 1}) {
        ASSERT_EQ(SendIndexedRequest(usb, cmdReadScreen, static_cast<std::uint16_t>(row)), 4);
        std::uint8_t chunk[TScreenImageNew::kChunkSize];
        ASSERT_EQ(ReadFixed(usb, chunk, TScreenImageNew::kChunkSize), TScreenImageNew::kChunkSize);
        // Only chunk 1 is scripted with a bad CRC, so row 0 matches and row 1 does not.
        EXPECT_EQ(Crc32WordsMatches(chunk, 480), row == 0);
    }
}

TEST_F(UsbExchange, OtherDeviceFilesStayReachableUnderThePreload)
{
    SimulatedMeter meter(Generation::Old);
    // Device files other than the simulated bus still open normally under the preload.
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    ASSERT_NE(random, nullptr);
    std::uint8_t bytes[16];
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, random), sizeof bytes);
    std::fclose(random);
}
