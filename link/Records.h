#pragma once
// The meter's records: the version answer and the firmware generation, the
// index block, archive records, the two material record formats, short names,
// the clock payload and the two screen images; and the texts they become in
// the archive table and the materials grid. All fields are little-endian.
// 8-bit text crosses into code page 1251 here and nowhere else on the link.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

static_assert(std::endian::native == std::endian::little, "records are decoded in place as little-endian");

// ---- Version answer and firmware generation -------------------------------

// The answer's bytes as text: zero bytes become blanks.
QString DecodeVersionText(const std::uint8_t* answer, int size);

struct FirmwareDate {
    int Day = 0;
    int Month = 0;
    int Year = 0;
};

// The last ten characters read as "dd.mm.yyyy" (the six digit positions must
// be digits; the separators are not looked at). Nothing when the text is
// shorter than ten characters or a digit position holds something else.
std::optional<FirmwareDate> FirmwareDateOf(const QString& versionText);

// A plain weighted sum, not a day count: firmware is compared by it.
int GenerationScore(const FirmwareDate& date);
inline constexpr FirmwareDate kNewGenerationSince{12, 12, 2016};

// 1 when the firmware date scores at least as much as 12.12.2016, else 0.
// An answer without a readable date is taken as the old generation: it is
// the layout every run starts with, and the one the oldest firmware speaks.
std::uint8_t GenerationOf(const QString& versionText);
std::uint8_t GenerationOfAnswer(const std::uint8_t* answer, int size);

// ---- Index block ----------------------------------------------------------

struct IndexBlock {
    static constexpr int kSizeOld = 8192;
    static constexpr int kSizeNew = 16508;
    static constexpr int kBitmapWordsOld = 62;
    static constexpr int kBitmapWordsNew = 125;
    static constexpr int kMarkerOffsetOld = 8188;
    static constexpr int kCrcOffsetNew = 16504;

    static int Size(bool newGeneration) { return newGeneration ? kSizeNew : kSizeOld; }
    static int BitmapWords(bool newGeneration) { return newGeneration ? kBitmapWordsNew : kBitmapWordsOld; }
    // Old: marker 0xAAAA at 8188. New: CRC-32 of bytes 0..16503 at 16504.
    static bool IsValid(const std::uint8_t* block, bool newGeneration);
    // Set bits of the bitmap: the number of records to ask for.
    static std::uint32_t RecordCount(const std::uint8_t* block, bool newGeneration);
};

// The number of set bits in `words` u32 words.
std::uint32_t CountRecords(const std::uint8_t* bitmap, int words);

// ---- Archive record -------------------------------------------------------

struct ArchiveRecord {
    static constexpr int kSize = 28;

    std::int32_t Number = 0;
    float Value = 0;
    float RangeLow = 0;
    float RangeHigh = 0;
    std::uint8_t Second = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Day = 0;
    std::uint8_t Month = 0;
    std::uint8_t Year = 0; // year - 2000
    std::uint8_t Material = 0;

    static ArchiveRecord Decode(const std::uint8_t* bytes);
    // Invalid when the bytes do not form a calendar date (or time).
    QDate Date() const;
    QTime Time() const;
};

// ---- Short names -----------------------------------------------------------

// Byte 0 is the length n (signed); 0 < n < fieldSize: the n code page 1251
// bytes that follow; anything else reads as the empty name.
QString ReadShortName(const std::uint8_t* field, int fieldSize);
// Cut to fieldSize - 1 bytes (stopping early at a zero byte), length into
// byte 0, one terminating zero only when shorter; the rest keeps its bytes.
void WriteShortName(std::uint8_t* field, int fieldSize, const QString& name);

// ---- Material records ------------------------------------------------------

struct MaterialRecordOld {
    static constexpr int kSize = 48;
    static constexpr int kCount = 20;
    static constexpr int kTableSize = kSize * kCount; // 960
    static constexpr int kNameField = 15;
    static constexpr int kPowerOffset = 0;
    static constexpr int kRangeMinOffset = 4;
    static constexpr int kRangeMaxOffset = 8;
    static constexpr int kNameRuOffset = 12;
    static constexpr int kNameEnOffset = 27;
    static constexpr int kMarkerOffset = 44;
    static constexpr int kCrcOffset = 46;

    float HeatingPower = 0;
    float RangeMin = 0;
    float RangeMax = 0;
    QString NameRu;
    QString NameEn;

    static MaterialRecordOld Decode(const std::uint8_t* bytes);
    // Accepted on the marker alone; the CRC-16 is written but not checked.
    static bool IsValid(const std::uint8_t* bytes);
    // On top of the record's current bytes (42..43 keep theirs): fields,
    // names, marker 0xAAAA and the CRC-16 of bytes 0..45.
    static void Build(std::uint8_t* bytes, const MaterialRecordOld& record);
};

struct MaterialRecordNew {
    static constexpr int kSize = 68;
    static constexpr int kCount = 13;
    static constexpr int kTableSize = kSize * kCount; // 884
    static constexpr int kNameField = 27;
    static constexpr int kCodedOffset = 4;
    static constexpr int kNameRuOffset = 8;
    static constexpr int kNameEnOffset = 35;
    static constexpr int kCrcOffset = 64;

    float Coded = 0; // coded expected thermal conductivity
    QString NameRu;
    QString NameEn;

    static MaterialRecordNew Decode(const std::uint8_t* bytes);
    // Accepted when the CRC-32 of bytes 0..63 matches the word at 64.
    static bool IsValid(const std::uint8_t* bytes);
    // On top of the record's current bytes (0..3 and 62..63 keep theirs):
    // coded value, names and the CRC-32 of bytes 0..63.
    static void Build(std::uint8_t* bytes, const MaterialRecordNew& record);
};

int MaterialCount(bool newGeneration);
int MaterialRecordSize(bool newGeneration);
int MaterialTableSize(bool newGeneration);
// Marker (old) or CRC-32 (new) of material k of a table.
bool MaterialRecordIsValid(const std::uint8_t* table, int k, bool newGeneration);

// The materials' names: entry 2k the Russian, 2k + 1 the English name of
// material k (k = 0..19).
using MaterialNameTable = std::array<QString, 40>;
// As a fresh program has them: "Объект 1" ... "Объект 20", "Object 1" ... "Object 20".
MaterialNameTable InitialMaterialNames();

// After a materials read: both names of every material of the table into
// names (old: entries 0..39; new: 0..25, the rest keep their texts).
void TakeMaterialNames(const std::uint8_t* table, bool newGeneration, MaterialNameTable& names);

// ---- Expected value coding -------------------------------------------------

// s x trunc(a / s + 0.5) for a > 0, s x trunc(a / s - 0.5) otherwise: halves
// away from zero, in extended precision.
long double RoundToStep(long double value, long double step);
// RoundToStep(1.4 x + 0.2, 0.01) as the f32 the record stores.
float ExpectedToCoded(double expected);
// RoundToStep((v - 0.2) / 1.4, 0.01).
long double CodedToExpected(float coded);

// ---- Clock -----------------------------------------------------------------

// Second, minute, hour, day, month, year - 2000 (modulo 256).
std::array<std::uint8_t, 6> ClockRecord(const QDateTime& localTime);

// ---- Screen images ---------------------------------------------------------

// 128 x 64 monochrome: byte 128 b + x holds column x of band b; bit i is row 8 b + i.
struct TScreenImageOld {
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 64;
    static constexpr int kSize = 1024;
    std::array<std::uint8_t, kSize> Bytes{};

    bool Ink(int x, int y) const;
    void Clear() { Bytes.fill(0); }
};

// 240 x 320, RGB 5-6-5 u16 per pixel; row c is the payload of screen chunk c.
struct TScreenImageNew {
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;
    static constexpr int kRowBytes = 480;
    static constexpr int kSize = kRowBytes * kHeight; // 153600
    // Row c comes as screen chunk c: its 480 bytes and their CRC-32.
    static constexpr int kChunkSize = kRowBytes + 4;
    static constexpr int kChunkCount = kHeight;
    std::array<std::uint8_t, kSize> Bytes{};

    std::uint16_t Pixel(int x, int y) const;
    std::uint8_t* Row(int c) { return Bytes.data() + kRowBytes * c; }
    const std::uint8_t* Row(int c) const { return Bytes.data() + kRowBytes * c; }
};
