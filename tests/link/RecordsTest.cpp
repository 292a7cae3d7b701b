/*
 * Tests for decoding and encoding the meter's stored records. The tests cover the firmware
 * generation derived from the version answer, code-page-1251 text, and length-prefixed short names
 * in fixed fields. They also cover the coding of the expected value, the bit count of the index
 * block bitmap and the validity checks. Material tables are built by sample helpers and then
 * decoded back. Both record layouts are exercised: old records are 48 bytes apart and new ones 68.
 */
#include "link/Records.h"

#include "link/Checksums.h"
#include "platform/CodePage1251.h"
#include "platform/GridData.h"
#include "platform/Locale.h"
#include "tests/support/RecordSamples.h"
#include "texts/MainTexts.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cstring>
#include <random>
#include <vector>

namespace {

// ---- Version and generation ----

struct VersionCase {
    const char* name;
    QByteArray answer;
    std::uint8_t generation;
};

class Generation : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Generation, FollowsTheScoreOfTheLastTenCharacters)
{
    // The answer's byte length is passed explicitly, so the embedded zero bytes in some cases are
    // part of the input.
    const auto bytes = AsBytes(GetParam().answer);
    EXPECT_EQ(GenerationOfAnswer(bytes.data(), static_cast<int>(bytes.size())), GetParam().generation);
}

// Only the last ten bytes are scored. In TrailingZeroHidesTheDate, a trailing zero shifts that
// window to "2.12.2016" plus a zero, which scores below. Zero bytes where the dots would be still
// give a valid date, and fewer than ten bytes give generation 0.
INSTANTIATE_TEST_SUITE_P(Records, Generation,
                         ::testing::Values(VersionCase{"ReferenceDate", "TLM-1.1 v3.0 12.12.2016", 1},
                                           VersionCase{"DayBefore", "TLM-1.1 v2.9 11.12.2016", 0},
                                           VersionCase{"FirstOfDecemberScoresBelow", "TLM 01.12.2016", 0},
                                           VersionCase{"FirstOfJanuaryScoresAbove", "TLM 01.01.2017", 1},
                                           VersionCase{"LaterYear", "19.03.2021", 1},
                                           VersionCase{"OldYear", "30.12.2015", 0},
                                           VersionCase{"ZeroSeparatorsAreNotLookedAt",
                                                       QByteArray("TLM 05\0"
                                                                  "06\0"
                                                                  "2018",
                                                                  14),
                                                       1},
                                           VersionCase{"ShorterThanTen", "2.12.2016", 0}, VersionCase{"Empty", "", 0},
                                           VersionCase{"NotADate", "TLM-1.1 v3.0 xx.12.2016", 0},
                                           VersionCase{"TrailingZeroHidesTheDate", QByteArray("12.12.2016\0", 11), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Records, ScoreIsAWeightedSumNotADayCount)
{
    // The score is not a day count. 1 Jan 2017 is 20 days after the 12 Dec 2016 reference but
    // scores 24 above it, and 1 Dec 2016 scores 11 below.
    const int reference = GenerationScore(kNewGenerationSince);
    EXPECT_EQ(GenerationScore({1, 12, 2016}) - reference, -11);
    EXPECT_EQ(GenerationScore({1, 1, 2017}) - reference, 24);
}

TEST(Records, VersionTextTurnsZerosIntoBlanksAndReadsCodePage1251)
{
    // The zero byte becomes a blank between the decoded characters and "v1".
    const Bytes answer = {0xD2, 0xCB, 0xCC, 0x00, 'v', '1'};
    EXPECT_EQ(DecodeVersionText(answer.data(), 6), QStringLiteral("ТЛМ v1"));
}

// ---- Short names ----

struct NameCase {
    const char* name;
    int fieldSize;
    QString text;
    int storedLength;
    bool zeroAfter;
};

class ShortNameWrite : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShortNameWrite, CutsMarksLengthAndKeepsTheRestOfTheField)
{
    const auto& c = GetParam();
    Bytes field(static_cast<std::size_t>(c.fieldSize), 0xEE);
    WriteShortName(field.data(), c.fieldSize, c.text);
    // Byte 0 holds the stored length. Up to fieldSize - 1 characters follow, so 14 fit in a
    // 15-byte field and 26 fit in a 27-byte field. A single zero follows only when room is left,
    // and the remaining bytes keep their old contents.
    EXPECT_EQ(field[0], c.storedLength);
    const QByteArray expected = ToCp1251(c.text).left(c.storedLength);
    EXPECT_EQ(std::memcmp(field.data() + 1, expected.data(), static_cast<std::size_t>(c.storedLength)), 0);
    int next = 1 + c.storedLength;
    if (c.zeroAfter) {
        EXPECT_EQ(field[static_cast<std::size_t>(next)], 0);
        ++next;
    }
    for (int i = next; i < c.fieldSize; ++i)
        EXPECT_EQ(field[static_cast<std::size_t>(i)], 0xEE) << i;
    EXPECT_EQ(ReadShortName(field.data(), c.fieldSize), c.text.left(c.storedLength));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ShortNameWrite,
    ::testing::Values(NameCase{"OldExactly14", 15, QStringLiteral("Пенополистирол"), 14, false},
                      NameCase{"OldShorter", 15, QStringLiteral("Brick"), 5, true},
                      NameCase{"OldLongerIsCut", 15, QStringLiteral("Expanded polystyrene"), 14, false},
                      NameCase{"New26", 27, QStringLiteral("Минеральная вата плитная 2"), 26, false},
                      NameCase{"NewLongerIsCut", 27, QStringLiteral("Минеральная вата плитная 125"), 26, false},
                      NameCase{"New25", 27, QStringLiteral("Минеральная вата плитная "), 25, true},
                      NameCase{"Empty", 15, QString(), 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Records, ShortNameStopsAtAZeroCharacter)
{
    // Writing stops at the zero character, so only "ab" is stored, followed by the usual single
    // zero.
    Bytes field(15, 0xEE);
    WriteShortName(field.data(), 15, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(field[0], 2);
    EXPECT_EQ(field[3], 0);
    EXPECT_EQ(field[4], 0xEE);
}

TEST(Records, ShortNameLengthOutsideTheFieldReadsEmpty)
{
    Bytes field(15, 'x');
    // A length of 0, or one of the field size or more, reads back as empty. The largest readable
    // length, 14, returns all 14 bytes.
    for (std::uint8_t length : {0x00, 0xFF, 0x80, 15, 200}) {
        field[0] = length;
        EXPECT_EQ(ReadShortName(field.data(), 15), QString()) << int(length);
    }
    field[0] = 14;
    EXPECT_EQ(ReadShortName(field.data(), 15), QString(14, QLatin1Char('x')));
}

// ---- Expected value coding ----

struct CodingCase {
    double expected;
    float coded;
};

class ExpectedCoding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(ExpectedCoding, StoresTheRoundedCodedValue)
{
    EXPECT_EQ(ExpectedToCoded(GetParam().expected), GetParam().coded);
}

// The cases lie on one straight line, from 0.2 at 0 to 3.0 at 2. The value 0.01 falls between grid
// points and is rounded to 0.21.
INSTANTIATE_TEST_SUITE_P(Records, ExpectedCoding,
                         ::testing::Values(CodingCase{0.01, 0.21f}, CodingCase{0.25, 0.55f}, CodingCase{0.5, 0.9f},
                                           CodingCase{2.0, 3.0f}, CodingCase{0.0, 0.2f}));

TEST_F(RecordTexts, CodedValueReadsBackInBothLocales)
{
    // The coded 0.9 decodes back to 0.50. With a comma locale, 0.03 survives the round trip and is
    // formatted with a comma.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(0.9f))), QStringLiteral("0.50"));
    UseComma();
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(ExpectedToCoded(0.03)))),
              QStringLiteral("0,03"));
}

TEST(Records, RoundToStepSendsHalvesAwayFromZero)
{
    // Halves round away from zero in both directions. The step sets the grid, so 0.214 on a 0.01
    // step gives 0.21.
    EXPECT_EQ(RoundToStep(2.5L, 1.0L), 3.0L);
    EXPECT_EQ(RoundToStep(-2.5L, 1.0L), -3.0L);
    EXPECT_EQ(RoundToStep(2.49L, 1.0L), 2.0L);
    EXPECT_EQ(RoundToStep(0.0L, 1.0L), 0.0L);
    EXPECT_NEAR(static_cast<double>(RoundToStep(0.214L, 0.01L)), 0.21, 1e-12);
}

// ---- Index block ----

TEST(Records, RecordCountIsTheSetBitsOfTheGenerationsBitmap)
{
    // The old bitmap covers 32-bit words 0 to 61: 2 bits + 8 bits = 10. The new bitmap runs
    // through word 124 and adds 16 + 1 bits, for 27. Words 62 and 125 lie just past each bitmap
    // and are not counted.
    Bytes block(IndexBlock::kSizeNew, 0);
    EXPECT_EQ(IndexBlock::RecordCount(block.data(), false), 0u);
    EXPECT_EQ(IndexBlock::RecordCount(block.data(), true), 0u);
    WriteU32(block.data(), 0x80000001u);
    WriteU32(block.data() + 4 * 61, 0xFFu);
    WriteU32(block.data() + 4 * 62, 0xFFFFu); // past the old bitmap
    WriteU32(block.data() + 4 * 124, 0x1u);
    WriteU32(block.data() + 4 * 125, 0xFFFFFFFFu); // past the new bitmap
    EXPECT_EQ(IndexBlock::RecordCount(block.data(), false), 10u);
    EXPECT_EQ(IndexBlock::RecordCount(block.data(), true), 27u);
}

TEST(Records, IndexBlockValidity)
{
    // A block of 0x11 fills passes neither check. The old check passes once the marker is written
    // at its offset. The new check passes once a CRC-32 over the words before kCrcOffsetNew is
    // stored there.
    Bytes block(IndexBlock::kSizeNew, 0x11);
    EXPECT_FALSE(IndexBlock::IsValid(block.data(), false));
    EXPECT_FALSE(IndexBlock::IsValid(block.data(), true));
    WriteU16(block.data() + IndexBlock::kMarkerOffsetOld, kBlockMarker);
    EXPECT_TRUE(IndexBlock::IsValid(block.data(), false));
    WriteU32(block.data() + IndexBlock::kCrcOffsetNew, Crc32Words(block.data(), IndexBlock::kCrcOffsetNew));
    EXPECT_TRUE(IndexBlock::IsValid(block.data(), true));
}

// ---- Material records ----

TEST(Records, BuiltMaterialRecordsCarryMarkerAndChecksums)
{
    Bytes old = OldTable();
    const std::uint8_t* first = old.data();
    EXPECT_TRUE(MaterialRecordOld::IsValid(first));
    EXPECT_EQ(ReadU16(first + 46), Crc16(first, 46));
    // Bytes 42 and 43 carry the sample filler and must come through unchanged. The CRC-16 over the
    // first 46 bytes sits at offset 46.
    EXPECT_EQ(first[42], 0x5A); // not interpreted, kept
    EXPECT_EQ(first[43], 0x5A);
    // Changing byte 44 makes record 0 invalid.
    old[44] = 0x55;
    EXPECT_FALSE(MaterialRecordIsValid(old.data(), 0, false));
    old[10] ^= 1; // the CRC-16 is not checked on reading
    EXPECT_TRUE(MaterialRecordIsValid(old.data(), 1, false));

    Bytes fresh = NewTable();
    EXPECT_TRUE(MaterialRecordIsValid(fresh.data(), 12, true));
    EXPECT_EQ(fresh[0], 0x5A);
    EXPECT_EQ(fresh[63], 0x5A);
    // A single flipped bit inside new record 12, at 68 * 12 + 5, makes it invalid.
    fresh[68 * 12 + 5] ^= 1;
    EXPECT_FALSE(MaterialRecordIsValid(fresh.data(), 12, true));
}

TEST(Records, MaterialRecordsDecodeWhatWasBuilt)
{
    const Bytes old = OldTable();
    // Record 3 starts at 48 * 3. Its range, heating power and both names decode to the values the
    // sample builder wrote.
    const auto material = MaterialRecordOld::Decode(old.data() + 48 * 3);
    EXPECT_EQ(material.RangeMin, 0.2f);
    EXPECT_EQ(material.RangeMax, 3.5f);
    EXPECT_EQ(material.HeatingPower, 1.5f);
    EXPECT_EQ(material.NameRu, QStringLiteral("Мат 3"));
    EXPECT_EQ(material.NameEn, QStringLiteral("Mat 3"));
    const Bytes fresh = NewTable();
    EXPECT_EQ(MaterialRecordNew::Decode(fresh.data() + 68 * 12).NameEn, QStringLiteral("Material number 12"));
}

TEST_F(RecordTexts, NamesAfterAReadOfEachGeneration)
{
    const Bytes fresh = NewTable();
    // The same names array is filled by a new-generation read and then by an old one. The old read
    // overwrites slot 39 with "Mat 19".
    TakeMaterialNames(fresh.data(), true, names);
    EXPECT_EQ(names[24], QStringLiteral("Материал номер 12"));
    EXPECT_EQ(names[25], QStringLiteral("Material number 12"));
    EXPECT_EQ(names[26], QStringLiteral("Объект 14"));
    EXPECT_EQ(names[39], QStringLiteral("Object 20"));
    const Bytes old = OldTable();
    TakeMaterialNames(old.data(), false, names);
    EXPECT_EQ(names[39], QStringLiteral("Mat 19"));
}

} // namespace
