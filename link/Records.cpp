/*
 * Turns the meter's raw little-endian byte blocks into values and back. Version answers yield a
 * firmware generation flag, index blocks a record count, and archive and material records their
 * fields, with names passed through code page 1251 in length-prefixed fields. Functions taking a
 * newGeneration flag choose between the two layouts' sizes, counts and checks, so one call
 * sequence must pass the same flag throughout. Builders write over an existing record buffer and
 * finish with the marker and checksum, so the checksum is always written after every field it
 * covers.
 */
#include "link/Records.h"

#include "link/Checksums.h"
#include "platform/CodePage1251.h"
#include "platform/GridData.h"
#include "platform/Locale.h"

#include <QByteArray>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// memcpy instead of a pointer cast: record offsets need not be float-aligned, and memcpy keeps the
// read defined; the header's static_assert makes the byte order the native one.
float ReadF32(const std::uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteF32(std::uint8_t* at, float value)
{
    std::memcpy(at, &value, sizeof value);
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads count decimal digits from position from, most significant first; e.g. "12.12.2016" with
// from 6, count 4 builds 2, 20, 201, 2016. Callers check the characters are digits first, because
// any other character would add a wrong amount.
int DigitsValue(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i)
        value = value * 10 + (text.at(i).unicode() - '0');
    return value;
}

} // namespace

// ---- Version answer and firmware generation -------------------------------

QString DecodeVersionText(const std::uint8_t* answer, int size)
{
    // The bytes are copied so the replacement leaves the answer buffer untouched; blanks keep the
    // text at its full length, so the date stays in the last ten characters.
    QByteArray bytes(reinterpret_cast<const char*>(answer), size);
    bytes.replace('\0', ' ');
    return FromCp1251(bytes);
}

std::optional<FirmwareDate> FirmwareDateOf(const QString& versionText)
{
    if (versionText.size() < 10)
        return std::nullopt;
    // Positions 2 and 5 are the separators and are skipped, so "01/02/2017" parses like
    // "01.02.2017".
    const QString date = versionText.right(10);
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!IsAsciiDigit(date.at(i)))
            return std::nullopt;
    return FirmwareDate{DigitsValue(date, 0, 2), DigitsValue(date, 3, 2), DigitsValue(date, 6, 4)};
}

int GenerationScore(const FirmwareDate& date)
{
    // E.g. 12.12.2016 scores 12 + 360 + 735840 = 736212. Near month ends the order is not strict:
    // 31.01 and 01.02 of one year both score 61 plus the year term.
    return date.Day + 30 * date.Month + 365 * date.Year;
}

std::uint8_t GenerationOf(const QString& versionText)
{
    const auto date = FirmwareDateOf(versionText);
    if (!date)
        return 0;
    // An equal score counts as new, so the threshold date itself, and any date scoring the same,
    // gives generation 1.
    return GenerationScore(*date) >= GenerationScore(kNewGenerationSince) ? 1 : 0;
}

std::uint8_t GenerationOfAnswer(const std::uint8_t* answer, int size)
{
    return GenerationOf(DecodeVersionText(answer, size));
}

// ---- Index block ----------------------------------------------------------

std::uint32_t CountRecords(const std::uint8_t* bitmap, int words)
{
    std::uint32_t count = 0;
    // The bits' order does not matter for a count; 62 words allow up to 1984 records and 125 words
    // up to 4000.
    for (int i = 0; i < words; ++i)
        count += static_cast<std::uint32_t>(std::popcount(ReadU32(bitmap + 4 * i)));
    return count;
}

bool IndexBlock::IsValid(const std::uint8_t* block, bool newGeneration)
{
    // The caller must pass the same flag to Size, IsValid and RecordCount, since each reads
    // offsets of one layout only.
    if (newGeneration)
        return Crc32WordsMatches(block, kCrcOffsetNew);
    return HasBlockMarker(block + kMarkerOffsetOld);
}

std::uint32_t IndexBlock::RecordCount(const std::uint8_t* block, bool newGeneration)
{
    // The bitmap starts at byte 0 of the block.
    return CountRecords(block, BitmapWords(newGeneration));
}

// ---- Archive record -------------------------------------------------------

ArchiveRecord ArchiveRecord::Decode(const std::uint8_t* bytes)
{
    // Layout: number at 0, three floats at 4, 8 and 12, time and date at 16..21 seconds first,
    // material at 22; bytes 23..27 of the 28 are not read.
    ArchiveRecord record;
    record.Number = static_cast<std::int32_t>(ReadU32(bytes));
    record.Value = ReadF32(bytes + 4);
    record.RangeLow = ReadF32(bytes + 8);
    record.RangeHigh = ReadF32(bytes + 12);
    record.Second = bytes[16];
    record.Minute = bytes[17];
    record.Hour = bytes[18];
    record.Day = bytes[19];
    record.Month = bytes[20];
    record.Year = bytes[21];
    record.Material = bytes[22];
    return record;
}

QDate ArchiveRecord::Date() const
{
    // QDate and QTime come out invalid for bytes such as month 0 or hour 24; the stored year
    // covers 2000..2255.
    return QDate(2000 + Year, Month, Day);
}

QTime ArchiveRecord::Time() const
{
    return QTime(Hour, Minute, Second);
}

// ---- Short names -----------------------------------------------------------

QString ReadShortName(const std::uint8_t* field, int fieldSize)
{
    // The signed cast makes lengths 128..255 negative, so they fall into the empty case; with a
    // 15-byte field only lengths 1..14 are read.
    const int length = static_cast<std::int8_t>(field[0]);
    if (length <= 0 || length >= fieldSize)
        return QString();
    return FromCp1251(reinterpret_cast<const char*>(field + 1), length);
}

void WriteShortName(std::uint8_t* field, int fieldSize, const QString& name)
{
    // The conversion comes before the cut, so the limit counts 1251 bytes, not characters.
    const QByteArray bytes = ToCp1251(name);
    const int room = fieldSize - 1;
    int copied = 0;
    // E.g. a 15-byte field and a 20-byte name: 14 bytes are copied, byte 0 becomes 14, and no
    // terminating zero fits.
    while (copied < room && copied < bytes.size() && bytes[copied] != '\0') {
        field[1 + copied] = static_cast<std::uint8_t>(bytes[copied]);
        ++copied;
    }
    field[0] = static_cast<std::uint8_t>(copied);
    if (copied < room)
        field[1 + copied] = 0;
}

// ---- Material records ------------------------------------------------------

MaterialRecordOld MaterialRecordOld::Decode(const std::uint8_t* bytes)
{
    MaterialRecordOld record;
    record.HeatingPower = ReadF32(bytes + kPowerOffset);
    record.RangeMin = ReadF32(bytes + kRangeMinOffset);
    record.RangeMax = ReadF32(bytes + kRangeMaxOffset);
    record.NameRu = ReadShortName(bytes + kNameRuOffset, kNameField);
    record.NameEn = ReadShortName(bytes + kNameEnOffset, kNameField);
    return record;
}

bool MaterialRecordOld::IsValid(const std::uint8_t* bytes)
{
    return HasBlockMarker(bytes + kMarkerOffset);
}

void MaterialRecordOld::Build(std::uint8_t* bytes, const MaterialRecordOld& record)
{
    // The marker is written before the CRC-16 because the CRC covers bytes 0..45, marker included.
    WriteF32(bytes + kPowerOffset, record.HeatingPower);
    WriteF32(bytes + kRangeMinOffset, record.RangeMin);
    WriteF32(bytes + kRangeMaxOffset, record.RangeMax);
    WriteShortName(bytes + kNameRuOffset, kNameField, record.NameRu);
    WriteShortName(bytes + kNameEnOffset, kNameField, record.NameEn);
    WriteU16(bytes + kMarkerOffset, kBlockMarker);
    WriteU16(bytes + kCrcOffset, Crc16(bytes, kCrcOffset));
}

MaterialRecordNew MaterialRecordNew::Decode(const std::uint8_t* bytes)
{
    MaterialRecordNew record;
    record.Coded = ReadF32(bytes + kCodedOffset);
    record.NameRu = ReadShortName(bytes + kNameRuOffset, kNameField);
    record.NameEn = ReadShortName(bytes + kNameEnOffset, kNameField);
    return record;
}

bool MaterialRecordNew::IsValid(const std::uint8_t* bytes)
{
    return Crc32WordsMatches(bytes, kCrcOffset);
}

void MaterialRecordNew::Build(std::uint8_t* bytes, const MaterialRecordNew& record)
{
    // The CRC-32 is written last because it covers the coded value and both names.
    WriteF32(bytes + kCodedOffset, record.Coded);
    WriteShortName(bytes + kNameRuOffset, kNameField, record.NameRu);
    WriteShortName(bytes + kNameEnOffset, kNameField, record.NameEn);
    WriteU32(bytes + kCrcOffset, Crc32Words(bytes, kCrcOffset));
}

int MaterialCount(bool newGeneration)
{
    return newGeneration ? MaterialRecordNew::kCount : MaterialRecordOld::kCount;
}

int MaterialRecordSize(bool newGeneration)
{
    return newGeneration ? MaterialRecordNew::kSize : MaterialRecordOld::kSize;
}

int MaterialTableSize(bool newGeneration)
{
    return newGeneration ? MaterialRecordNew::kTableSize : MaterialRecordOld::kTableSize;
}

bool MaterialRecordIsValid(const std::uint8_t* table, int k, bool newGeneration)
{
    // k is not range-checked: table must hold at least k + 1 records of the chosen size.
    const std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
    return newGeneration ? MaterialRecordNew::IsValid(record) : MaterialRecordOld::IsValid(record);
}

MaterialNameTable InitialMaterialNames()
{
    MaterialNameTable names;
    // 20 is the old layout's count, which fills all 40 entries.
    for (int k = 0; k < 20; ++k) {
        names[static_cast<std::size_t>(2 * k)] = QStringLiteral("Объект %1").arg(k + 1);
        names[static_cast<std::size_t>(2 * k + 1)] = QStringLiteral("Object %1").arg(k + 1);
    }
    return names;
}

void TakeMaterialNames(const std::uint8_t* table, bool newGeneration, MaterialNameTable& names)
{
    // Records are taken whether or not they pass IsValid; a bad length byte gives an empty name.
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        const std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
        if (newGeneration) {
            const auto material = MaterialRecordNew::Decode(record);
            names[static_cast<std::size_t>(2 * k)] = material.NameRu;
            names[static_cast<std::size_t>(2 * k + 1)] = material.NameEn;
        } else {
            const auto material = MaterialRecordOld::Decode(record);
            names[static_cast<std::size_t>(2 * k)] = material.NameRu;
            names[static_cast<std::size_t>(2 * k + 1)] = material.NameEn;
        }
    }
}

// ---- Expected value coding -------------------------------------------------

long double RoundToStep(long double value, long double step)
{
    // Adding plus or minus 0.5 before trunc rounds halves away from zero: 0.125 with step 0.01
    // gives trunc(13.0) = 13, so 0.13; -0.125 gives -13, so -0.13.
    if (value > 0)
        return step * std::trunc(value / step + 0.5L);
    return step * std::trunc(value / step - 0.5L);
}

namespace {
// The step is the double nearest to 0.01, widened.
const long double kStep = static_cast<long double>(0.01);
} // namespace

float ExpectedToCoded(double expected)
{
    // E.g. expected 0.5: 1.4 x 0.5 + 0.2 = 0.9, rounded to 0.90 and stored as the float nearest
    // 0.9.
    return static_cast<float>(RoundToStep(1.4L * expected + 0.2L, kStep));
}

long double CodedToExpected(float coded)
{
    // The float is widened before the subtraction, so its storage error is carried along; rounding
    // to 0.01 absorbs it: 0.9 gives (0.9 - 0.2) / 1.4 = 0.50.
    return RoundToStep((coded - 0.2L) * (1.0L / 1.4L), kStep);
}

// ---- Clock -----------------------------------------------------------------

std::array<std::uint8_t, 6> ClockRecord(const QDateTime& localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Second first, as in archive records' bytes 16..21; the year is masked, so 2024 gives 24 and
    // 1999 gives 255.
    return {static_cast<std::uint8_t>(time.second()), static_cast<std::uint8_t>(time.minute()),
            static_cast<std::uint8_t>(time.hour()),   static_cast<std::uint8_t>(date.day()),
            static_cast<std::uint8_t>(date.month()),  static_cast<std::uint8_t>((date.year() - 2000) & 0xFF)};
}

// ---- Screen images ---------------------------------------------------------

bool TScreenImageOld::Ink(int x, int y) const
{
    // E.g. x 5, y 10: band 1, byte 128 + 5 = 133, bit 2; x must be 0..127 and y 0..63.
    return (Bytes[static_cast<std::size_t>(kWidth * (y / 8) + x)] >> (y % 8)) & 1u;
}

std::uint16_t TScreenImageNew::Pixel(int x, int y) const
{
    // E.g. x 3, y 2: offset 960 + 6 = 966, read as a little-endian u16.
    return ReadU16(Bytes.data() + kRowBytes * y + 2 * x);
}
