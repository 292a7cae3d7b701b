#include "Records.h"

#include "Checksums.h"
#include "CodePage1251.h"
#include "GridData.h"
#include "Globals.h"
#include "Locale.h"
#include "MainTexts.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AsBytes(const QByteArray& text)
{
    return Bytes(text.begin(), text.end());
}

// Point or comma locale, Russian or English interface, names as at start-up.
class RecordTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Formats();
        Formats().DecimalSeparator = QLatin1Char('.');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Lang = 0;
        ResetMaterialNames();
    }
    void TearDown() override
    {
        Formats() = saved_;
        Lang = 0;
        ResetMaterialNames();
    }
    static void UseComma()
    {
        Formats().DecimalSeparator = QLatin1Char(',');
    }

private:
    FormatSettings saved_;
};

// ---- Version and generation ----

struct VersionCase {
    const char* name;
    QByteArray answer;
    std::uint8_t generation;
};

class Generation : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Generation, FollowsTheScoreOfTheLastTenCharacters)
{
    const auto bytes = AsBytes(GetParam().answer);
    EXPECT_EQ(GenerationOfAnswer(bytes.data(), static_cast<int>(bytes.size())), GetParam().generation);
}

INSTANTIATE_TEST_SUITE_P(Records, Generation,
    ::testing::Values(VersionCase{"ReferenceDate", "TLM-1.1 v3.0 12.12.2016", 1},
        VersionCase{"DayBefore", "TLM-1.1 v2.9 11.12.2016", 0},
        VersionCase{"FirstOfDecemberScoresBelow", "TLM 01.12.2016", 0},
        VersionCase{"FirstOfJanuaryScoresAbove", "TLM 01.01.2017", 1},
        VersionCase{"LaterYear", "19.03.2021", 1}, VersionCase{"OldYear", "30.12.2015", 0},
        VersionCase{"ZeroSeparatorsAreNotLookedAt", QByteArray("TLM 05\0" "06\0" "2018", 14), 1},
        VersionCase{"ShorterThanTen", "2.12.2016", 0}, VersionCase{"Empty", "", 0},
        VersionCase{"NotADate", "TLM-1.1 v3.0 xx.12.2016", 0},
        VersionCase{"TrailingZeroHidesTheDate", QByteArray("12.12.2016\0", 11), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Records, ScoreIsAWeightedSumNotADayCount)
{
    const int reference = GenerationScore(kNewGenerationSince);
    EXPECT_EQ(GenerationScore({1, 12, 2016}) - reference, -11);
    EXPECT_EQ(GenerationScore({1, 1, 2017}) - reference, 24);
}

TEST(Records, VersionTextTurnsZerosIntoBlanksAndReadsCodePage1251)
{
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

INSTANTIATE_TEST_SUITE_P(Records, ShortNameWrite,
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
    Bytes field(15, 0xEE);
    WriteShortName(field.data(), 15, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(field[0], 2);
    EXPECT_EQ(field[3], 0);
    EXPECT_EQ(field[4], 0xEE);
}

TEST(Records, ShortNameLengthOutsideTheFieldReadsEmpty)
{
    Bytes field(15, 'x');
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

INSTANTIATE_TEST_SUITE_P(Records, ExpectedCoding,
    ::testing::Values(CodingCase{0.01, 0.21f}, CodingCase{0.25, 0.55f}, CodingCase{0.5, 0.9f},
        CodingCase{2.0, 3.0f}, CodingCase{0.0, 0.2f}));

TEST_F(RecordTexts, CodedValueReadsBackInBothLocales)
{
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(0.9f))), QStringLiteral("0.50"));
    UseComma();
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(ExpectedToCoded(0.03)))),
        QStringLiteral("0,03"));
}

TEST(Records, RoundToStepSendsHalvesAwayFromZero)
{
    EXPECT_EQ(RoundToStep(2.5L, 1.0L), 3.0L);
    EXPECT_EQ(RoundToStep(-2.5L, 1.0L), -3.0L);
    EXPECT_EQ(RoundToStep(2.49L, 1.0L), 2.0L);
    EXPECT_EQ(RoundToStep(0.0L, 1.0L), 0.0L);
    EXPECT_NEAR(static_cast<double>(RoundToStep(0.214L, 0.01L)), 0.21, 1e-12);
}

// ---- Index block ----

TEST(Records, RecordCountIsTheSetBitsOfTheGenerationsBitmap)
{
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
    Bytes block(IndexBlock::kSizeNew, 0x11);
    EXPECT_FALSE(IndexBlock::IsValid(block.data(), false));
    EXPECT_FALSE(IndexBlock::IsValid(block.data(), true));
    WriteU16(block.data() + IndexBlock::kMarkerOffsetOld, kBlockMarker);
    EXPECT_TRUE(IndexBlock::IsValid(block.data(), false));
    WriteU32(block.data() + IndexBlock::kCrcOffsetNew, Crc32Words(block.data(), IndexBlock::kCrcOffsetNew));
    EXPECT_TRUE(IndexBlock::IsValid(block.data(), true));
}

// ---- Archive rows ----

Bytes Record(std::int32_t number, float value, float low, float high, std::array<std::uint8_t, 6> time,
    std::uint8_t material)
{
    Bytes bytes(ArchiveRecord::kSize, 0);
    WriteU32(bytes.data(), static_cast<std::uint32_t>(number));
    std::memcpy(bytes.data() + 4, &value, 4);
    std::memcpy(bytes.data() + 8, &low, 4);
    std::memcpy(bytes.data() + 12, &high, 4);
    std::memcpy(bytes.data() + 16, time.data(), 6);
    bytes[22] = material;
    return bytes;
}

const std::array<std::uint8_t, 6> kMarch5th2017 = {3, 7, 9, 5, 3, 17};

struct RowCase {
    const char* name;
    bool comma;
    bool newGeneration;
    QString dateFormat;
    QStringList expected;
};

class ArchiveRow : public RecordTexts, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ArchiveRow, FormsTheCellTexts)
{
    const auto& c = GetParam();
    if (c.comma)
        UseComma();
    Formats().ShortDateFormat = c.dateFormat;
    Formats().LongTimeFormat = QStringLiteral("h:m");
    const Bytes bytes = Record(17, 0.12345f, 0.05f, 0.5f, kMarch5th2017, 3);
    EXPECT_EQ(ArchiveRowTexts(ArchiveRecord::Decode(bytes.data()), c.newGeneration), c.expected);
    EXPECT_EQ(Formats().LongTimeFormat, QStringLiteral("hh:mm:ss"));
}

INSTANTIATE_TEST_SUITE_P(Records, ArchiveRow,
    ::testing::Values(RowCase{"OldPoint", false, false, QStringLiteral("dd.MM.yyyy"),
                          {"17", "Объект 4", "0.05 - 0.50", "0.1235", "05.03.2017", "09:07:03"}},
        RowCase{"OldComma", true, false, QStringLiteral("dd.MM.yyyy"),
            {"17", "Объект 4", "0,05 - 0,50", "0,1235", "05.03.2017", "09:07:03"}},
        RowCase{"NewPointUsDate", false, true, QStringLiteral("M/d/yyyy"),
            {"17", "Объект 4", "0.1235", "3/5/2017", "09:07:03"}},
        RowCase{"NewComma", true, true, QStringLiteral("dd.MM.yyyy"),
            {"17", "Объект 4", "0,1235", "05.03.2017", "09:07:03"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTexts, MaterialColumnFollowsTheLanguage)
{
    MaterialNames[6] = QStringLiteral("Кирпич");
    MaterialNames[7] = QStringLiteral("Brick");
    const Bytes bytes = Record(1, 0, 0, 0, kMarch5th2017, 3);
    const auto record = ArchiveRecord::Decode(bytes.data());
    EXPECT_EQ(ArchiveRowTexts(record, true)[1], QStringLiteral("Кирпич"));
    Lang = 1;
    EXPECT_EQ(ArchiveRowTexts(record, true)[1], QStringLiteral("Brick"));
}

TEST_F(RecordTexts, MaterialNumberBeyondTheNameTableShowsItsNumber)
{
    EXPECT_EQ(MaterialNameText(19), QStringLiteral("Объект 20"));
    EXPECT_EQ(MaterialNameText(20), QStringLiteral("21"));
    EXPECT_EQ(MaterialNameText(255), QStringLiteral("256"));
}

struct BadTimeCase {
    const char* name;
    std::array<std::uint8_t, 6> time;
    bool dateIsNan;
    bool timeIsNan;
};

class BadDateTime : public RecordTexts, public ::testing::WithParamInterface<BadTimeCase> {};

TEST_P(BadDateTime, OnlyTheCellThatCannotBeFormedReadsNan)
{
    const auto& c = GetParam();
    const Bytes bytes = Record(5, 1, 0, 0, c.time, 0);
    const QStringList row = ArchiveRowTexts(ArchiveRecord::Decode(bytes.data()), false);
    EXPECT_EQ(row[4] == kNotANumberText, c.dateIsNan) << row[4].toStdString();
    EXPECT_EQ(row[5] == kNotANumberText, c.timeIsNan) << row[5].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Records, BadDateTime,
    ::testing::Values(BadTimeCase{"AllZero", {0, 0, 0, 0, 0, 0}, true, false},
        BadTimeCase{"February30", {0, 0, 12, 30, 2, 20}, true, false},
        BadTimeCase{"Month13", {0, 0, 12, 1, 13, 20}, true, false},
        BadTimeCase{"Hour24", {0, 0, 24, 1, 1, 20}, false, true},
        BadTimeCase{"Second60", {60, 0, 0, 1, 1, 20}, false, true},
        BadTimeCase{"LeapDay", {0, 0, 0, 29, 2, 24}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTexts, ArchiveTableOfTwoOldRecords)
{
    Bytes records = Record(1, 0.5f, 0.05f, 0.5f, kMarch5th2017, 0);
    const Bytes second = Record(2, 1.25f, 0.1f, 2.0f, kMarch5th2017, 1);
    records.insert(records.end(), second.begin(), second.end());
    GridData grid(6, 9);
    FillArchiveTable(grid, records.data(), 2, false);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.FixedRows(), 1);
    const QStringList header = ArchiveHeaders(0);
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(grid.Cell(col, 0), header[col]);
    EXPECT_EQ(grid.Cell(0, 2), QStringLiteral("2"));
    EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("Объект 2"));
    EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("0.10 - 2.00"));
    EXPECT_EQ(grid.Cell(3, 1), QStringLiteral("0.5000"));
}

TEST_F(RecordTexts, ArchiveTableOfTheNewGenerationHasFiveColumnsInEnglish)
{
    Lang = 1;
    const Bytes records = Record(9, 0.04f, 0, 0, kMarch5th2017, 2);
    GridData grid(6, 1); // a project of one row left no fixed row
    FillArchiveTable(grid, records.data(), 1, true);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Cell(2, 0), QStringLiteral("Value,    W/(m*K)"));
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("Object 3"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("0.0400"));
}

TEST_F(RecordTexts, EmptyArchiveLeavesTheHeaderAndOneEmptyRow)
{
    GridData grid(6, 9);
    grid.SetCell(1, 0, QStringLiteral("Материал"));
    for (int row = 1; row < 9; ++row)
        grid.SetCell(0, row, QString::number(row));
    FillArchiveTable(grid, nullptr, 0, false);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Cell(1, 0), QStringLiteral("Материал"));
    for (int col = 0; col < 6; ++col)
        EXPECT_TRUE(grid.Cell(col, 1).isEmpty());
    EXPECT_TRUE(ArchiveIsEmpty(grid));
}

// ---- The fill against a literal rendering of the row texts ----

namespace literal {

// The row texts as first written: the toolkit's date and time texts, a string
// per number. The fill must give the same bytes, cell for cell.
QStringList RowTexts(const ArchiveRecord& record, bool newGeneration)
{
    const QDate date = record.Date();
    const QTime time = record.Time();
    QStringList row;
    row << QString::number(record.Number)
        << (record.Material <= 19 ? MaterialNames[2 * record.Material + (Lang == 1 ? 1 : 0)]
                                  : QString::number(record.Material + 1));
    if (!newGeneration)
        row << FormatFloat(QStringLiteral("0.00"), record.RangeLow) + QStringLiteral(" - ")
                + FormatFloat(QStringLiteral("0.00"), record.RangeHigh);
    row << FormatFloat(QStringLiteral("0.0000"), record.Value)
        << (date.isValid() ? QLocale::c().toString(date, Formats().ShortDateFormat) : QStringLiteral("NAN"))
        << (time.isValid() ? QLocale::c().toString(time, QStringLiteral("hh:mm:ss")) : QStringLiteral("NAN"));
    return row;
}

void Fill(GridData& grid, const std::uint8_t* records, std::uint32_t count, bool newGeneration)
{
    grid.SetRowCount(static_cast<int>(count) + 1);
    const QStringList header = ArchiveHeaders(newGeneration ? 1 : 0);
    grid.SetColCount(static_cast<int>(header.size()));
    if (grid.FixedRows() < 1)
        grid.SetFixedRows(1);
    for (int col = 0; col < header.size(); ++col)
        grid.SetCell(col, 0, header[col]);
    for (std::uint32_t j = 0; j < count; ++j) {
        const QStringList row = RowTexts(ArchiveRecord::Decode(records + ArchiveRecord::kSize * j), newGeneration);
        for (int col = 0; col < row.size(); ++col)
            grid.SetCell(col, static_cast<int>(j) + 1, row[col]);
    }
}

} // namespace literal

// Days of several records and series of one material, as a meter keeps them,
// mixed with records whose every field is arbitrary: impossible dates and
// times, not-a-number and infinite floats, huge and tiny values, any material.
Bytes VariedRecords(int count, std::mt19937& random)
{
    Bytes records;
    std::array<std::uint8_t, 6> stamp = {0, 0, 8, 1, 1, 17};
    std::uint8_t material = 0;
    for (int j = 0; j < count; ++j) {
        Bytes record(ArchiveRecord::kSize);
        for (std::uint8_t& byte : record)
            byte = static_cast<std::uint8_t>(random());
        if (random() % 4 != 0) {
            if (random() % 8 == 0) {
                stamp[3] = static_cast<std::uint8_t>(1 + random() % 28);
                stamp[4] = static_cast<std::uint8_t>(1 + random() % 12);
            }
            if (random() % 5 == 0)
                material = static_cast<std::uint8_t>(random() % 20);
            stamp[0] = static_cast<std::uint8_t>(random() % 60);
            stamp[1] = static_cast<std::uint8_t>(random() % 60);
            stamp[2] = static_cast<std::uint8_t>(random() % 24);
            const float value = static_cast<float>(random() % 30000) / 10000.0f;
            const float low = 0.01f * static_cast<float>(material + 1);
            const float high = 2.0f + static_cast<float>(material);
            std::memcpy(record.data() + 4, &value, 4);
            std::memcpy(record.data() + 8, &low, 4);
            std::memcpy(record.data() + 12, &high, 4);
            std::memcpy(record.data() + 16, stamp.data(), 6);
            record[22] = material;
        }
        records.insert(records.end(), record.begin(), record.end());
    }
    return records;
}

void ExpectSameTables(const GridData& made, const GridData& expected)
{
    ASSERT_EQ(made.RowCount(), expected.RowCount());
    ASSERT_EQ(made.ColCount(), expected.ColCount());
    EXPECT_EQ(made.FixedRows(), expected.FixedRows());
    EXPECT_EQ(made.FixedCols(), expected.FixedCols());
    EXPECT_EQ(made.Selection(), expected.Selection());
    for (int row = 0; row < made.RowCount(); ++row)
        for (int col = 0; col < made.ColCount(); ++col)
            ASSERT_EQ(made.Cell(col, row), expected.Cell(col, row)) << "cell " << col << ", " << row;
}

// The table the fill lands in: a new one, one left by a longer read of the
// other generation with a selection low down, a short one selected to its end.
GridData TableBeforeTheRead(int kind)
{
    GridData grid(6, 9);
    if (kind == 1) {
        grid = GridData(5, 4001);
        for (int row = 1; row < 4001; ++row)
            grid.SetCell(0, row, QString::number(row));
        grid.SetSelection({4, 3500, 4, 3900});
    } else if (kind == 2) {
        grid = GridData(6, 20);
        grid.SetSelection({5, 19, 5, 19});
    }
    return grid;
}

struct FillCase {
    const char* name;
    bool comma;
    int lang;
    QString dateFormat;
};

class FillAgainstLiteral : public RecordTexts, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillAgainstLiteral, GivesTheSameTableCellForCell)
{
    const auto& c = GetParam();
    if (c.comma)
        UseComma();
    Lang = c.lang;
    Formats().ShortDateFormat = c.dateFormat;
    std::mt19937 random(2016);
    for (const bool newGeneration : {false, true}) {
        for (int before = 0; before < 3; ++before) {
            const int count = before == 2 ? 7 : 3000;
            const Bytes records = VariedRecords(count, random);
            GridData made = TableBeforeTheRead(before);
            GridData expected = made;
            FillArchiveTable(made, records.data(), static_cast<std::uint32_t>(count), newGeneration);
            literal::Fill(expected, records.data(), static_cast<std::uint32_t>(count), newGeneration);
            SCOPED_TRACE(testing::Message() << (newGeneration ? "new" : "old") << " generation, table " << before);
            ExpectSameTables(made, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, FillAgainstLiteral,
    ::testing::Values(FillCase{"RussianDesktop", true, 0, QStringLiteral("dd.MM.yyyy")},
        FillCase{"PointDayFirst", false, 0, QStringLiteral("dd.MM.yyyy")},
        FillCase{"UsShortYearEnglish", false, 1, QStringLiteral("M/d/yy")},
        FillCase{"IsoCommaEnglish", true, 1, QStringLiteral("yyyy-MM-dd")},
        FillCase{"MonthNames", false, 0, QStringLiteral("d MMMM yyyy")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Material records ----

Bytes OldTable()
{
    Bytes table(MaterialRecordOld::kTableSize, 0x5A);
    for (int k = 0; k < MaterialRecordOld::kCount; ++k) {
        MaterialRecordOld material;
        material.RangeMin = 0.05f * static_cast<float>(k + 1);
        material.RangeMax = 0.5f + static_cast<float>(k);
        material.HeatingPower = 1.5f;
        material.NameRu = QStringLiteral("Мат %1").arg(k);
        material.NameEn = QStringLiteral("Mat %1").arg(k);
        MaterialRecordOld::Build(table.data() + MaterialRecordOld::kSize * k, material);
    }
    return table;
}

Bytes NewTable()
{
    Bytes table(MaterialRecordNew::kTableSize, 0x5A);
    for (int k = 0; k < MaterialRecordNew::kCount; ++k) {
        MaterialRecordNew material;
        material.Coded = ExpectedToCoded(0.01 * (k + 1));
        material.NameRu = QStringLiteral("Материал номер %1").arg(k);
        material.NameEn = QStringLiteral("Material number %1").arg(k);
        MaterialRecordNew::Build(table.data() + MaterialRecordNew::kSize * k, material);
    }
    return table;
}

TEST(Records, BuiltMaterialRecordsCarryMarkerAndChecksums)
{
    Bytes old = OldTable();
    const std::uint8_t* first = old.data();
    EXPECT_TRUE(MaterialRecordOld::IsValid(first));
    EXPECT_EQ(ReadU16(first + 46), Crc16(first, 46));
    EXPECT_EQ(first[42], 0x5A); // not interpreted, kept
    EXPECT_EQ(first[43], 0x5A);
    old[44] = 0x55;
    EXPECT_FALSE(MaterialRecordIsValid(old.data(), 0, false));
    old[10] ^= 1; // the CRC-16 is not checked on reading
    EXPECT_TRUE(MaterialRecordIsValid(old.data(), 1, false));

    Bytes fresh = NewTable();
    EXPECT_TRUE(MaterialRecordIsValid(fresh.data(), 12, true));
    EXPECT_EQ(fresh[0], 0x5A);
    EXPECT_EQ(fresh[63], 0x5A);
    fresh[68 * 12 + 5] ^= 1;
    EXPECT_FALSE(MaterialRecordIsValid(fresh.data(), 12, true));
}

TEST(Records, MaterialRecordsDecodeWhatWasBuilt)
{
    const Bytes old = OldTable();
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
    TakeMaterialNames(fresh.data(), true);
    EXPECT_EQ(MaterialNames[24], QStringLiteral("Материал номер 12"));
    EXPECT_EQ(MaterialNames[25], QStringLiteral("Material number 12"));
    EXPECT_EQ(MaterialNames[26], QStringLiteral("Объект 14"));
    EXPECT_EQ(MaterialNames[39], QStringLiteral("Object 20"));
    const Bytes old = OldTable();
    TakeMaterialNames(old.data(), false);
    EXPECT_EQ(MaterialNames[39], QStringLiteral("Mat 19"));
}

TEST_F(RecordTexts, OldMaterialsGridInBothLocales)
{
    const Bytes old = OldTable();
    TakeMaterialNames(old.data(), false);
    GridData grid(5, 21);
    FillMaterialsGrid(grid, old.data(), false);
    EXPECT_EQ(grid.RowCount(), 21);
    EXPECT_EQ((QStringList{grid.Cell(0, 20), grid.Cell(1, 20), grid.Cell(2, 20), grid.Cell(3, 20), grid.Cell(4, 20)}),
        (QStringList{"20", "Мат 19", "1.00", "19.50", "1.500"}));
    UseComma();
    Lang = 1;
    FillMaterialsGrid(grid, old.data(), false);
    EXPECT_EQ((QStringList{grid.Cell(1, 1), grid.Cell(2, 1), grid.Cell(3, 1), grid.Cell(4, 1)}),
        (QStringList{"Mat 0", "0,05", "0,50", "1,500"}));
}

TEST_F(RecordTexts, NewMaterialsGridShowsExpectedValues)
{
    const Bytes fresh = NewTable();
    TakeMaterialNames(fresh.data(), true);
    GridData grid(5, 21);
    grid.SetCell(1, 20, QStringLiteral("kept"));
    ShapeMaterialsGridForNewGeneration(grid);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 14);
    EXPECT_EQ(grid.Cell(2, 0), QStringLiteral("Ожидаемое значение теплопроводности, Вт/(м*К)"));
    UseComma();
    FillMaterialsGrid(grid, fresh.data(), true);
    EXPECT_EQ(grid.RowCount(), 21);
    EXPECT_EQ(grid.Cell(0, 13), QStringLiteral("13"));
    EXPECT_EQ(grid.Cell(2, 13), QStringLiteral("0,13"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("0,01"));
    EXPECT_TRUE(grid.Cell(1, 14).isEmpty());
}

TEST_F(RecordTexts, WritingTakesTheShownLanguageFromTheGridAndTheOtherFromTheNames)
{
    Bytes table = OldTable();
    TakeMaterialNames(table.data(), false);
    GridData grid(5, 21);
    FillMaterialsGrid(grid, table.data(), false);
    Lang = 1;
    UseComma();
    grid.SetCell(1, 2, QStringLiteral("Foam glass"));
    grid.SetCell(2, 2, QStringLiteral("0,03"));
    grid.SetCell(3, 2, QStringLiteral("abc"));
    grid.SetCell(4, 2, QStringLiteral("2,25"));
    BuildMaterialTable(table.data(), grid, false);
    const auto material = MaterialRecordOld::Decode(table.data() + 48);
    EXPECT_EQ(material.NameEn, QStringLiteral("Foam glass"));
    EXPECT_EQ(material.NameRu, QStringLiteral("Мат 1"));
    EXPECT_EQ(material.RangeMin, 0.03f);
    EXPECT_EQ(material.RangeMax, 0.0f); // not a number counts as 0
    EXPECT_EQ(material.HeatingPower, 2.25f);
    EXPECT_TRUE(MaterialRecordOld::IsValid(table.data() + 48));
    EXPECT_EQ(ReadU16(table.data() + 48 + 46), Crc16(table.data() + 48, 46));
    EXPECT_EQ(MaterialNames[3], QStringLiteral("Mat 1")); // names are not changed by a write
}

TEST_F(RecordTexts, WritingTheNewTableCodesTheExpectedValue)
{
    Bytes table = NewTable();
    TakeMaterialNames(table.data(), true);
    GridData grid(3, 21);
    FillMaterialsGrid(grid, table.data(), true);
    grid.SetCell(1, 13, QStringLiteral("Газобетон"));
    grid.SetCell(2, 13, QStringLiteral("0.5"));
    BuildMaterialTable(table.data(), grid, true);
    const std::uint8_t* last = table.data() + 68 * 12;
    const auto material = MaterialRecordNew::Decode(last);
    EXPECT_EQ(material.Coded, 0.9f);
    EXPECT_EQ(material.NameRu, QStringLiteral("Газобетон"));
    EXPECT_EQ(material.NameEn, QStringLiteral("Material number 12"));
    EXPECT_TRUE(MaterialRecordNew::IsValid(last));
    EXPECT_EQ(last[0], 0x5A);
}

// Values the grid cannot show exactly (an old 0.035 shows as "0.04", a new
// coded 0.25 as an expected "0.04", which would code as 0.26) go back as the
// meter sent them while their cells are untouched; an edited cell is written
// as typed.
TEST_F(RecordTexts, AnUnchangedTableGoesBackByteForByte)
{
    for (const bool newGeneration : {false, true}) {
        SCOPED_TRACE(newGeneration);
        Bytes table = newGeneration ? NewTable() : OldTable();
        const int size = MaterialRecordSize(newGeneration);
        if (newGeneration) {
            MaterialRecordNew material = MaterialRecordNew::Decode(table.data() + size);
            material.Coded = 0.25f;
            MaterialRecordNew::Build(table.data() + size, material);
        } else {
            MaterialRecordOld material = MaterialRecordOld::Decode(table.data() + size);
            material.RangeMin = 0.035f;
            material.HeatingPower = 1.2345f;
            MaterialRecordOld::Build(table.data() + size, material);
        }
        const Bytes read = table;
        TakeMaterialNames(table.data(), newGeneration);
        GridData grid(newGeneration ? 3 : 5, 21);
        FillMaterialsGrid(grid, table.data(), newGeneration);
        EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("0.04"));

        BuildMaterialTable(table.data(), grid, newGeneration);
        EXPECT_EQ(table, read);

        grid.SetCell(2, 2, QStringLiteral("0.05"));
        BuildMaterialTable(table.data(), grid, newGeneration);
        if (newGeneration)
            EXPECT_EQ(MaterialRecordNew::Decode(table.data() + size).Coded, ExpectedToCoded(0.05));
        else
            EXPECT_EQ(MaterialRecordOld::Decode(table.data() + size).RangeMin, 0.05f);
    }
}

// ---- Clock and screens ----

TEST(Records, ClockRecordIsSecondFirstAndYearModulo256)
{
    using Clock = std::array<std::uint8_t, 6>;
    EXPECT_EQ(ClockRecord(QDateTime(QDate(2023, 11, 5), QTime(14, 30, 59))), (Clock{59, 30, 14, 5, 11, 23}));
    EXPECT_EQ(ClockRecord(QDateTime(QDate(1999, 1, 2), QTime(0, 0, 1))), (Clock{1, 0, 0, 2, 1, 255}));
    EXPECT_EQ(ClockRecord(QDateTime(QDate(2300, 12, 31), QTime(23, 59, 0))), (Clock{0, 59, 23, 31, 12, 44}));
}

TEST(Records, OldScreenBitsAreColumnsOfBands)
{
    TScreenImageOld image;
    image.Bytes[0] = 0x01;
    image.Bytes[128] = 0x80;
    image.Bytes[1023] = 0x80;
    EXPECT_TRUE(image.Ink(0, 0));
    EXPECT_FALSE(image.Ink(0, 1));
    EXPECT_TRUE(image.Ink(0, 15));
    EXPECT_TRUE(image.Ink(127, 63));
    EXPECT_FALSE(image.Ink(1, 0));
}

TEST(Records, NewScreenPixelsAreLittleEndianRows)
{
    TScreenImageNew image;
    WriteU16(image.Row(319) + 2 * 239, 0xF800);
    WriteU16(image.Row(0), 0x001F);
    EXPECT_EQ(image.Pixel(239, 319), 0xF800);
    EXPECT_EQ(image.Pixel(0, 0), 0x001F);
    EXPECT_EQ(image.Pixel(1, 0), 0);
}

} // namespace
