/*
 * Simulates the meter's side of a bulk-transfer protocol. Write classifies each host write as a
 * request, a payload or noise; Answer queues the reply pieces, and Read hands them out one
 * transfer at a time. The device's data (materials table, record index, screen picture, clock) is
 * built from the Scenario at construction and changed only by accepted payload writes. The expect_
 * state says which payload the next write may carry, and exchange_ keeps the last accepted command
 * so later reads and payloads are attributed to it. Every transfer passes through Decide, which
 * applies the scenario's scripted stalls and timeouts by counting transfers, and is recorded by
 * Log.
 */
#include "sim/MeterModel.h"

#include "link/Checksums.h"
#include "platform/CodePage1251.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tlmsim {

namespace {

// Index block sizes: the old block ends with a 16-bit block marker at 8188, the new one with a
// CRC-32 at 16504 over all bytes before it.
constexpr int kOldIndexSize = 8192;
constexpr int kNewIndexSize = 16508;
constexpr int kOldMarkerOffset = 8188;
constexpr int kNewIndexCrcOffset = 16504;
// Bitmap lengths in 32-bit words: 62 words give 1984 record bits on the old meter, 125 words give
// 4000 on the new.
constexpr int kOldBitmapWords = 62;
constexpr int kNewBitmapWords = 125;
constexpr int kRecordSize = 28;
constexpr int kOldMaterialSize = 48;
constexpr int kNewMaterialSize = 68;
// A length word of zero or above this value makes TakePayloadBytes drop the write sequence and
// wait for a new request.
constexpr std::uint32_t kLargestPayload = 4096;
// kPadding fills answers stretched to an announced or oversized length; kErased fills the index
// beyond its bitmap and records that do not exist.
constexpr std::uint8_t kPadding = 0xEE;
constexpr std::uint8_t kErased = 0xFF;

// Little-endian writers, low byte first; the vector must already hold these positions, because
// nothing is appended.
void PutU16(std::vector<std::uint8_t>& bytes, size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies the float's bit pattern through memcpy and stores it little-endian like any 32-bit word.
void PutF32(std::vector<std::uint8_t>& bytes, size_t at, float value)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    PutU32(bytes, at, word);
}

// Reads four bytes little-endian; the top byte is widened to unsigned first so the shift by 24
// cannot overflow an int.
std::uint32_t GetU32(const std::uint8_t* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// The 4-byte length word that comes before each length-prefixed answer and each chunk.
std::vector<std::uint8_t> LengthWord(std::uint32_t length)
{
    std::vector<std::uint8_t> word(4);
    PutU32(word, 0, length);
    return word;
}

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Hex dump for log lines with at most shown bytes: 20 bytes with shown 16 give sixteen pairs and
// then ... (20 bytes). Four chars hold a space, two digits and the terminating zero.
std::string Hex(const std::vector<std::uint8_t>& bytes, size_t shown)
{
    std::string text;
    char buffer[4];
    for (size_t i = 0; i < bytes.size() && i < shown; ++i) {
        std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", bytes[i]);
        text += buffer;
    }
    if (bytes.size() > shown)
        text += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

// Log names for the command bytes IsValidRequest accepts; any other byte reads as unknown.
const char* CommandName(std::uint8_t command)
{
    switch (command) {
    case 0x01:
        return "version";
    case 0x02:
        return "index";
    case 0x03:
        return "record";
    case 0x04:
        return "materials";
    case 0x05:
        return "materials write";
    case 0x07:
        return "clock";
    case 0x09:
        return "screen";
    default:
        return "unknown";
    }
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Two digits with a leading zero; a value above 99 keeps only its last two digits, so 117 gives
// 17.
std::string TwoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
    return buffer;
}

// Key for scopedCounts_, so each command has separate counters for Any, Write and Read.
int DirectionKey(Direction direction)
{
    return direction == Direction::Any ? 0 : direction == Direction::Write ? 1 : 2;
}

} // namespace

// Scales and offsets the expected value, then rounds to two decimals half away from zero, all in
// long double until the final float. For example, 0.045 gives 1.4 * 0.045 + 0.2 = 0.263; 26.3 +
// 0.5 truncates to 26, so the result is 0.26.
float CodedExpected(float expected)
{
    const long double a = 1.4L * expected + 0.2L;
    const long double step = 0.01;
    const long double rounded = a > 0 ? step * std::trunc(a / step + 0.5L) : step * std::trunc(a / step - 0.5L);
    return static_cast<float>(rounded);
}

// A counted string: byte 0 holds the length, then up to fieldSize - 1 CP1251 bytes, and the rest
// stays zero. The copy also stops at a zero byte, so a 15-byte field keeps at most 14 characters
// of a longer name.
std::vector<std::uint8_t> ShortNameField(const std::string& utf8, int fieldSize)
{
    std::vector<std::uint8_t> field(fieldSize, 0);
    const QByteArray bytes = ToCp1251(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    int length = 0;
    while (length < fieldSize - 1 && length < bytes.size() && bytes[length] != '\0') {
        field[1 + length] = static_cast<std::uint8_t>(bytes[length]);
        ++length;
    }
    field[0] = static_cast<std::uint8_t>(length);
    return field;
}

// RedrawScreen runs last because it reads clock_ and the scenario's records and materials.
MeterModel::MeterModel(Scenario scenario) : scenario_(std::move(scenario)), clock_(scenario_.Clock)
{
    BuildMaterials();
    BuildIndex();
    RedrawScreen();
}

// A scenario text replaces the whole built-in answer. The built-in text holds a zero byte, so it
// is built with += instead of being joined from C string literals.
std::string MeterModel::VersionText() const
{
    if (!scenario_.VersionText.empty())
        return scenario_.VersionText;
    // The firmware pads its name with a zero byte; the date closes the text.
    std::string text = "TLM-1.1";
    text += '\0';
    text += IsNew() ? "fw 2.03 " : "fw 1.07 ";
    return text + scenario_.FirmwareDate;
}

// Builds the table answered to request 0x04: MaterialCount(scenario_.Gen) fixed-size records, each
// taken from scenario_.Materials by index, so at() throws if the scenario lists fewer.
void MeterModel::BuildMaterials()
{
    const int count = MaterialCount(scenario_.Gen);
    if (!IsNew()) {
        materials_.assign(count * kOldMaterialSize, 0);
        for (int k = 0; k < count; ++k) {
            const MaterialSpec& m = scenario_.Materials.at(k);
            // Old 48-byte record: three floats at 0, 4 and 8, two 15-byte names at 12 and 27,
            // bytes 42 and 43, the 16-bit marker at 44, and a CRC-16 over bytes 0 to 45 at 46.
            const size_t base = k * kOldMaterialSize;
            PutF32(materials_, base + 0, m.HeatingPower);
            PutF32(materials_, base + 4, m.RangeMin);
            PutF32(materials_, base + 8, m.RangeMax);
            auto ru = ShortNameField(m.NameRu, 15);
            auto en = ShortNameField(m.NameEn, 15);
            std::copy(ru.begin(), ru.end(), materials_.begin() + base + 12);
            std::copy(en.begin(), en.end(), materials_.begin() + base + 27);
            // Bytes the program must write back untouched.
            materials_[base + 42] = static_cast<std::uint8_t>(0x40 + k);
            materials_[base + 43] = 0x5A;
            // The CRC is computed after the marker is written, so a listed material has a wrong
            // marker but a CRC that still matches.
            const bool wrongMarker = Contains(scenario_.Fault.MaterialWrongMarker, k);
            PutU16(materials_, base + 44, wrongMarker ? 0x5555 : kBlockMarker);
            PutU16(materials_, base + 46, Crc16(&materials_[base], 46));
        }
    } else {
        materials_.assign(count * kNewMaterialSize, 0);
        for (int k = 0; k < count; ++k) {
            const MaterialSpec& m = scenario_.Materials.at(k);
            // New 68-byte record: four leading bytes, the coded float at 4 (an explicit Coded
            // value wins over CodedExpected), 27-byte names at 8 and 35, bytes 62 and 63, and a
            // CRC-32 over the first 64 bytes at 64.
            const size_t base = k * kNewMaterialSize;
            materials_[base + 0] = 0x4D;
            materials_[base + 1] = static_cast<std::uint8_t>(k);
            materials_[base + 2] = 0x00;
            materials_[base + 3] = 0x01;
            PutF32(materials_, base + 4, m.Coded ? *m.Coded : CodedExpected(m.Expected));
            auto ru = ShortNameField(m.NameRu, 27);
            auto en = ShortNameField(m.NameEn, 27);
            std::copy(ru.begin(), ru.end(), materials_.begin() + base + 8);
            std::copy(en.begin(), en.end(), materials_.begin() + base + 35);
            materials_[base + 62] = 0xC3;
            materials_[base + 63] = static_cast<std::uint8_t>(k);
            std::uint32_t crc = Crc32Words(&materials_[base], 64);
            // Flipping bits after the CRC is computed leaves the record itself intact but makes
            // the stored CRC disagree with it.
            if (Contains(scenario_.Fault.MaterialBadCrc, k))
                crc ^= 0x00FF00FFu;
            PutU32(materials_, base + 64, crc);
        }
    }
}

// Only the bitmap bytes are zeroed before the bits are set. Bits are numbered LSB first within
// each byte, so bit 10 is bit 2 of byte 1.
void MeterModel::BuildIndex()
{
    const int words = IsNew() ? kNewBitmapWords : kOldBitmapWords;
    index_.assign(IsNew() ? kNewIndexSize : kOldIndexSize, kErased);
    std::fill(index_.begin(), index_.begin() + words * 4, 0);
    const int bits = words * 32;
    // IndexCount, when set, replaces the record count, so the bitmap can claim records the
    // scenario lacks (RecordBytes answers those as erased); the count is clamped to the bitmap's
    // capacity.
    const int count = std::clamp(scenario_.IndexCount.value_or(static_cast<int>(scenario_.Records.size())), 0, bits);
    for (int i = 0; i < count; ++i) {
        // SpreadBitmap spaces the set bits over the whole bitmap instead of packing them at the
        // start: 4 records on the old meter (1984 bits) set bits 0, 496, 992 and 1488.
        const int bit = scenario_.SpreadBitmap ? static_cast<int>(static_cast<long long>(i) * bits / count) : i;
        index_[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    // The CRC or marker is written after the bitmap is complete, and the new CRC also covers the
    // erased tail.
    if (IsNew())
        PutU32(index_, kNewIndexCrcOffset, Crc32Words(index_.data(), kNewIndexCrcOffset));
    else
        PutU16(index_, kOldMarkerOffset, kBlockMarker);
}

// Scenario display fields win. Empty ones come from the last record: its material's English name
// in upper case and its value with four decimals (0.045f shows as 0.0450). With no records,
// material 0 and 0.0000 are used.
void MeterModel::RedrawScreen()
{
    DisplayContent content;
    content.Title = scenario_.Display.Title;
    content.Unit = scenario_.Display.Unit;
    content.Material = scenario_.Display.Material;
    content.Reading = scenario_.Display.Reading;
    const RecordSpec* last = scenario_.Records.empty() ? nullptr : &scenario_.Records.back();
    if (content.Material.empty()) {
        const int m = last ? last->Material : 0;
        if (m < static_cast<int>(scenario_.Materials.size()))
            content.Material = UpperAscii(scenario_.Materials[m].NameEn);
    }
    if (content.Reading.empty()) {
        // The meter writes a point whatever the locale of the process that
        // serves it.
        char buffer[32];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, last ? last->Value : 0.0f, std::chars_format::fixed, 4);
        content.Reading.assign(buffer, end.ptr);
    }
    // The clock line is built from clock_ bytes 3, 4 and 5, then bytes 2 and 1, in the shape both
    // draw functions cut apart by character position.
    content.Clock = TwoDigits(clock_[3]) + "." + TwoDigits(clock_[4]) + "." + TwoDigits(clock_[5]) + " " +
                    TwoDigits(clock_[2]) + ":" + TwoDigits(clock_[1]);
    screen_ = IsNew() ? DrawNewScreen(content) : DrawOldScreen(content);
}

// 28 bytes: the number as u32 at 0, the value and range as floats at 4, 8 and 12, the time bytes
// from 16, the material at 22, and zeros elsewhere.
std::vector<std::uint8_t> MeterModel::EncodeRecord(const RecordSpec& record) const
{
    std::vector<std::uint8_t> bytes(kRecordSize, 0);
    PutU32(bytes, 0, static_cast<std::uint32_t>(record.Number));
    PutF32(bytes, 4, record.Value);
    PutF32(bytes, 8, record.RangeLow);
    PutF32(bytes, 12, record.RangeHigh);
    std::copy(record.Time.begin(), record.Time.end(), bytes.begin() + 16);
    bytes[22] = record.Material;
    return bytes;
}

// Any index outside the scenario's records, negative ones included, is answered as an erased
// 28-byte record rather than an error.
std::vector<std::uint8_t> MeterModel::RecordBytes(int index) const
{
    if (index < 0 || index >= static_cast<int>(scenario_.Records.size()))
        return std::vector<std::uint8_t>(kRecordSize, kErased);
    return EncodeRecord(scenario_.Records[index]);
}

// One screen row of 480 bytes followed by its CRC-32; a row outside 0..319, or any row on the old
// meter, is sent as zeros with the CRC of those zeros.
std::vector<std::uint8_t> MeterModel::ScreenChunk(int row) const
{
    std::vector<std::uint8_t> chunk(kNewScreenRowBytes + 4, 0);
    if (IsNew() && row >= 0 && row < kNewScreenHeight)
        std::copy_n(screen_.begin() + row * kNewScreenRowBytes, kNewScreenRowBytes, chunk.begin());
    std::uint32_t crc = Crc32Words(chunk.data(), kNewScreenRowBytes);
    // Rows listed in the scenario get a CRC that no longer matches their bytes.
    if (Contains(scenario_.Fault.ScreenBadCrcChunks, row))
        crc ^= 0x0F0F0F0Fu;
    PutU32(chunk, kNewScreenRowBytes, crc);
    return chunk;
}

// Every scan is counted, even while the device is vanished, and the first AbsentScans scans never
// find it. After a vanish, a negative ReappearAfterScans keeps it gone. With 2, for example, the
// two scans after the vanish fail and the third finds it with an empty queue and no half-done
// exchange.
bool MeterModel::Scan()
{
    ++scans_;
    if (scans_ <= scenario_.Fault.AbsentScans)
        return false;
    if (vanished_) {
        if (scenario_.Fault.ReappearAfterScans < 0 || ++scansSinceVanish_ <= scenario_.Fault.ReappearAfterScans)
            return false;
        vanished_ = false;
        queue_.clear();
        expect_ = Expect::Request;
    }
    return true;
}

// The same conditions as Scan, checked without counting a scan.
bool MeterModel::Present() const
{
    return !vanished_ && scans_ > scenario_.Fault.AbsentScans;
}

// A request is a command byte and its complement (they sum to 0xFF, as in 03 FC), optionally
// followed by a 16-bit index. Command 0x03 always needs the 4-byte form, and 0x05 and 0x09 need it
// only on the new meter; the others must use the 2-byte form.
bool MeterModel::IsValidRequest(const std::uint8_t* data, std::size_t size) const
{
    if ((size != 2 && size != 4) || data[0] + data[1] != 0xFF)
        return false;
    const std::uint8_t command = data[0];
    bool indexed = false;
    switch (command) {
    case 0x01:
    case 0x02:
    case 0x04:
    case 0x07:
        indexed = false;
        break;
    case 0x03:
        indexed = true;
        break;
    case 0x05:
    case 0x09:
        indexed = IsNew();
        break;
    default:
        return false;
    }
    return size == (indexed ? 4u : 2u);
}

MeterModel::Classified MeterModel::Classify(const std::uint8_t* data, std::size_t size) const
{
    Classified what;
    const bool request = IsValidRequest(data, size);
    // The bytes still missing from an old-table payload; the value only matters in the OldTable
    // state.
    const std::uint32_t remaining = payloadExpected_ - static_cast<std::uint32_t>(payload_.size());
    bool payload = false;
    switch (expect_) {
    case Expect::Request:
        break;
    case Expect::OldTableLength:
    case Expect::NewRecordLength:
        // A length word is any 4-byte write that is not itself a valid request.
        payload = size == 4 && !request;
        break;
    case Expect::OldTable:
        // Table pieces accept any write except a valid request whose size differs from what is
        // still missing. With 2 bytes missing, a 2-byte 05 FA is taken as table data, while a
        // 4-byte request is taken as a request.
        payload = !(request && size != remaining);
        break;
    case Expect::NewRecord:
        // A new-meter record must arrive in one write of exactly the announced length.
        payload = size == payloadExpected_;
        break;
    case Expect::Clock:
        payload = size == 6;
        break;
    }
    // Payload is tested before request, so while a payload is expected, a write that also parses
    // as a request can be taken as payload.
    if (payload) {
        what.IsPayload = true;
        what.Command = exchange_;
        what.Index = payloadIndex_;
        switch (expect_) {
        case Expect::OldTableLength:
        case Expect::NewRecordLength:
            what.Note = "payload: length " + std::to_string(GetU32(data));
            break;
        case Expect::OldTable:
            what.Note = "payload: materials table piece";
            break;
        case Expect::NewRecord:
            what.Note = "payload: material record " + std::to_string(payloadIndex_);
            break;
        case Expect::Clock:
            what.Note = "payload: clock";
            break;
        case Expect::Request:
            break;
        }
        return what;
    }
    if (request) {
        what.IsRequest = true;
        what.Command = data[0];
        if (size == 4)
            what.Index = (data[0] == 0x03 && !IsNew()) ? data[2] : data[2] | (data[3] << 8);
        what.Note = std::string(CommandName(what.Command)) + " request";
        if (what.Index >= 0)
            what.Note += " " + std::to_string(what.Index);
        return what;
    }
    // Neither a request nor an expected payload: the write is logged under the current exchange,
    // and Write leaves the model's state unchanged.
    what.Command = exchange_;
    what.Note = "not understood, ignored";
    return what;
}

// Counts this transfer for its command, both in its direction and under Any, before any check, so
// every call advances the scoped counters. The global counters were already advanced by Write or
// Read, so all counts are 1-based. A fault that names a command uses the per-command counts; one
// without uses the global or per-direction count. A fault fires for counts Number through Number +
// Count - 1, so Number 3 with Count 2 hits the third and fourth transfers.
Outcome MeterModel::Decide(TransferDirection dir, std::uint8_t command)
{
    const Direction direction = dir == TransferDirection::Out ? Direction::Write : Direction::Read;
    const int scopedAny = ++scopedCounts_[{command, DirectionKey(Direction::Any)}];
    const int scopedDir = ++scopedCounts_[{command, DirectionKey(direction)}];
    const int globalDir = direction == Direction::Write ? writeCount_ : readCount_;
    for (const TransferFault& fault : scenario_.Fault.Transfers) {
        if (fault.Dir != Direction::Any && fault.Dir != direction)
            continue;
        if (fault.Command && *fault.Command != command)
            continue;
        const int n = fault.Command ? (fault.Dir == Direction::Any ? scopedAny : scopedDir)
                                    : (fault.Dir == Direction::Any ? transferCount_ : globalDir);
        if (n >= fault.Number && n < fault.Number + fault.Count)
            return fault.Kind == FailureKind::Stall ? Outcome::Stalled : Outcome::TimedOut;
    }
    return Outcome::Done;
}

Outcome MeterModel::Write(const std::uint8_t* data, std::size_t size)
{
    Transfer transfer;
    transfer.Number = ++transferCount_;
    ++writeCount_;
    transfer.Dir = TransferDirection::Out;
    transfer.Bytes.assign(data, data + size);
    const auto& fault = scenario_.Fault;
    // From the scripted transfer number on, this transfer and every later one report Gone until
    // Scan brings the device back.
    if (fault.VanishAtTransfer > 0 && transfer.Number == fault.VanishAtTransfer) {
        vanished_ = true;
        scansSinceVanish_ = 0;
        queue_.clear();
    }
    if (vanished_) {
        transfer.Result = Outcome::Gone;
        transfer.Note = "device gone";
        Log(std::move(transfer));
        return Outcome::Gone;
    }
    const Classified what = Classify(data, size);
    transfer.IsRequest = what.IsRequest;
    transfer.Command = what.Command;
    transfer.Index = what.Index;
    transfer.Note = what.Note;
    // A stalled or timed-out write changes nothing: no answer is queued and no payload bytes are
    // taken.
    transfer.Result = Decide(TransferDirection::Out, what.Command);
    if (transfer.Result == Outcome::Done) {
        if (what.IsRequest)
            Answer(what.Command, what.Index);
        else if (what.IsPayload)
            TakePayloadBytes(data, size, transfer.Number);
    }
    const Outcome result = transfer.Result;
    Log(std::move(transfer));
    return result;
}

// Any accepted request drops the unread answer and any half-received payload. Commands 0x05 and
// 0x07 only arm the state for the following write and queue nothing, and NeverAnswers leaves all
// other requests without an answer.
void MeterModel::Answer(std::uint8_t command, int index)
{
    queue_.clear();
    payload_.clear();
    payloadExpected_ = 0;
    payloadIndex_ = -1;
    exchange_ = command;
    expect_ = Expect::Request;
    switch (command) {
    case 0x05:
        expect_ = IsNew() ? Expect::NewRecordLength : Expect::OldTableLength;
        payloadIndex_ = index;
        return;
    case 0x07:
        expect_ = Expect::Clock;
        return;
    default:
        break;
    }
    if (scenario_.Fault.NeverAnswers)
        return;
    switch (command) {
    case 0x01: {
        const std::string text = VersionText();
        QueueLengthPrefixed("version", std::vector<std::uint8_t>(text.begin(), text.end()));
        break;
    }
    case 0x02: {
        std::vector<std::uint8_t> block = index_;
        // The first IndexBadCrcTimes (new meter) or IndexWrongMarkerTimes (old meter) index
        // answers are spoiled and later ones are intact; the change is made on a copy, so index_
        // itself stays correct.
        const int served = answersServed_["index"]++;
        if (IsNew()) {
            if (served < scenario_.Fault.IndexBadCrcTimes)
                block[kNewIndexCrcOffset] ^= 0xFF;
            QueueChunked("index", block, scenario_.IndexChunks);
        } else {
            if (served < scenario_.Fault.IndexWrongMarkerTimes)
                PutU16(block, kOldMarkerOffset, 0x5555);
            QueueLengthPrefixed("index", block);
        }
        break;
    }
    case 0x03:
        if (IsNew())
            QueueChunked("record", RecordBytes(index), scenario_.RecordChunks);
        else
            QueueLengthPrefixed("record", RecordBytes(index));
        break;
    case 0x04:
        QueueLengthPrefixed("materials", materials_);
        break;
    case 0x09:
        // A new-meter screen row goes out as a single piece with no length word in front of it.
        if (IsNew())
            queue_.push_back({ScreenChunk(index), {}});
        else
            QueueLengthPrefixed("screen", screen_);
        break;
    default:
        break;
    }
}

// Queues a length word, then the body as a separate read. An AnnouncedLength entry for kind
// replaces the real size, and resize pads with kPadding or cuts the body to match: a 20-byte
// version announced as 32 is sent with 12 padding bytes. A zero length queues only the word.
void MeterModel::QueueLengthPrefixed(const std::string& kind, std::vector<std::uint8_t> payload)
{
    const auto announced = scenario_.Fault.AnnouncedLength.find(kind);
    const std::uint32_t length = announced != scenario_.Fault.AnnouncedLength.end()
                                     ? announced->second
                                     : static_cast<std::uint32_t>(payload.size());
    payload.resize(length, kPadding);
    queue_.push_back({LengthWord(length), {}});
    if (length > 0)
        queue_.push_back({std::move(payload), {}});
}

// Splits payload into chunks, each a length word followed by a body, and the body keeps a copy of
// its header so a failed read can queue the header again. Sizes are used in a cycle: a 16508-byte
// index with {4096} gives four chunks of 4096 and one of 124. An empty or all-zero list sends a
// single chunk, and a zero entry in a mixed list queues a zero length word and moves on.
void MeterModel::QueueChunked(const std::string& kind, const std::vector<std::uint8_t>& payload,
                              const std::vector<std::uint32_t>& sizes)
{
    const bool anySize = std::any_of(sizes.begin(), sizes.end(), [](std::uint32_t size) { return size > 0; });
    const auto& oversized = scenario_.Fault.Oversized;
    const bool withOversized = oversized && oversized->Answer == kind && answersServed_["oversized"] < oversized->Times;
    size_t position = 0;
    for (int chunk = 0; position < payload.size(); ++chunk) {
        const size_t missing = payload.size() - position;
        size_t length = anySize ? sizes[chunk % sizes.size()] : missing;
        std::vector<std::uint8_t> body;
        // The scripted oversized chunk announces Length bytes regardless of the plan and pads past
        // the real data. It affects at most one chunk per answer, until Times such chunks have
        // been sent.
        if (withOversized && chunk == oversized->Chunk) {
            ++answersServed_["oversized"];
            length = oversized->Length;
            body.assign(payload.begin() + position, payload.begin() + position + std::min(missing, length));
            body.resize(length, kPadding);
            position += std::min(missing, length);
        } else {
            length = std::min(length, missing);
            body.assign(payload.begin() + position, payload.begin() + position + length);
            position += length;
        }
        const auto header = LengthWord(static_cast<std::uint32_t>(length));
        queue_.push_back({header, {}});
        if (length > 0)
            queue_.push_back({std::move(body), header});
    }
}

// Runs only for writes that Classify accepted as payload. A length word arms the body state, or
// falls back to Request when it is 0 or above 4096.
void MeterModel::TakePayloadBytes(const std::uint8_t* data, std::size_t size, int number)
{
    switch (expect_) {
    case Expect::OldTableLength:
    case Expect::NewRecordLength: {
        payloadExpected_ = GetU32(data);
        payload_.clear();
        const bool sensible = payloadExpected_ > 0 && payloadExpected_ <= kLargestPayload;
        expect_ = !sensible                           ? Expect::Request
                  : expect_ == Expect::OldTableLength ? Expect::OldTable
                                                      : Expect::NewRecord;
        return;
    }
    // An old table may arrive over several writes, and bytes beyond the announced length are
    // dropped. Once complete, the table is logged, and it replaces materials_ only when its size
    // matches.
    case Expect::OldTable: {
        const size_t take = std::min<size_t>(size, payloadExpected_ - payload_.size());
        payload_.insert(payload_.end(), data, data + take);
        if (payload_.size() < payloadExpected_)
            return;
        payloads_.push_back({number, 0x05, -1, payload_});
        if (payload_.size() == materials_.size())
            materials_ = payload_;
        expect_ = Expect::Request;
        return;
    }
    case Expect::NewRecord:
        // The written record is always logged; it replaces the stored record only when it is 68
        // bytes long and its material index is valid.
        payloads_.push_back({number, 0x05, payloadIndex_, std::vector<std::uint8_t>(data, data + size)});
        if (size == kNewMaterialSize && payloadIndex_ >= 0 && payloadIndex_ < MaterialCount(scenario_.Gen))
            std::copy(data, data + size, materials_.begin() + payloadIndex_ * kNewMaterialSize);
        expect_ = Expect::Request;
        return;
    case Expect::Clock:
        payloads_.push_back({number, 0x07, -1, std::vector<std::uint8_t>(data, data + size)});
        // Classify accepts only 6-byte clock writes, so all six bytes are present; the screen is
        // redrawn so the new time shows.
        std::copy(data, data + 6, clock_.begin());
        RedrawScreen();
        expect_ = Expect::Request;
        return;
    case Expect::Request:
        return;
    }
}

// Hands out at most capacity bytes of the front queued piece; the read is attributed to exchange_
// both for Decide and for the log.
MeterModel::ReadResult MeterModel::Read(std::size_t capacity)
{
    Transfer transfer;
    transfer.Number = ++transferCount_;
    ++readCount_;
    transfer.Dir = TransferDirection::In;
    transfer.Requested = static_cast<int>(capacity);
    transfer.Command = exchange_;
    const auto& fault = scenario_.Fault;
    if (fault.VanishAtTransfer > 0 && transfer.Number == fault.VanishAtTransfer) {
        vanished_ = true;
        scansSinceVanish_ = 0;
        queue_.clear();
    }
    ReadResult result;
    if (vanished_) {
        result.Result = Outcome::Gone;
        transfer.Note = "device gone";
    } else {
        result.Result = Decide(TransferDirection::In, exchange_);
        if (result.Result != Outcome::Done) {
            transfer.Note = "failed as scripted";
            // The failed read takes nothing. When the front piece is a chunk body, its length word
            // is queued in front again, so the host reads the length again before the body.
            if (!queue_.empty() && !queue_.front().Header.empty()) {
                queue_.push_front({queue_.front().Header, {}});
                transfer.Note += "; the chunk follows again from its length word";
            }
        } else if (fault.NeverAnswers || queue_.empty()) {
            // An empty queue or NeverAnswers reads as a timeout, not as an empty transfer.
            result.Result = Outcome::TimedOut;
            transfer.Note = "nothing to send";
        } else {
            Piece& piece = queue_.front();
            const size_t taken = std::min(capacity, piece.Bytes.size());
            result.Bytes.assign(piece.Bytes.begin(), piece.Bytes.begin() + taken);
            // A short read leaves the rest of the piece queued and drops its header, because the
            // chunk's start was already delivered; a later failed read therefore does not re-send
            // the length word.
            if (taken < piece.Bytes.size()) {
                piece.Bytes.erase(piece.Bytes.begin(), piece.Bytes.begin() + taken);
                piece.Header.clear();
                transfer.Note = std::to_string(piece.Bytes.size()) + " bytes of the piece stay queued";
            } else {
                queue_.pop_front();
            }
        }
    }
    transfer.Result = result.Result;
    transfer.Bytes = result.Bytes;
    Log(std::move(transfer));
    return result;
}

// The observer sees each transfer only after it has been stored in transfers_.
void MeterModel::Log(Transfer transfer)
{
    transfers_.push_back(std::move(transfer));
    if (observer_)
        observer_(transfers_.back());
}

// Only request writes the model accepted and acted on; failed and device-gone request writes are
// left out.
std::vector<Request> MeterModel::Requests() const
{
    std::vector<Request> requests;
    for (const Transfer& transfer : transfers_)
        if (transfer.IsRequest && transfer.Result == Outcome::Done)
            requests.push_back({transfer.Number, transfer.Command, transfer.Index, transfer.Bytes});
    return requests;
}

// One log line, such as #7 OUT 03 FC 02 00 or #8 IN  4/64: 1C 00 00 00 | note, with the outcome in
// brackets whenever it was not Done.
std::string FormatTransfer(const Transfer& transfer)
{
    std::string text = "#" + std::to_string(transfer.Number);
    if (transfer.Dir == TransferDirection::Out) {
        text += " OUT " + Hex(transfer.Bytes, 16);
    } else {
        text += " IN  " + std::to_string(transfer.Bytes.size()) + "/" + std::to_string(transfer.Requested);
        if (!transfer.Bytes.empty())
            text += ": " + Hex(transfer.Bytes, 16);
    }
    switch (transfer.Result) {
    case Outcome::Done:
        break;
    case Outcome::Stalled:
        text += " [stall]";
        break;
    case Outcome::TimedOut:
        text += " [timeout]";
        break;
    case Outcome::Gone:
        text += " [gone]";
        break;
    }
    if (!transfer.Note.empty())
        text += " | " + transfer.Note;
    return text;
}

} // namespace tlmsim
