// The archive table's texts from records: each cell of a row on both
// desktops and in both languages, and the whole fill against a literal
// rendering of the row texts.

#include "tables/ArchiveTable.h"

#include "link/Checksums.h"
#include "platform/GridData.h"
#include "tests/support/RecordSamples.h"
#include "texts/MainTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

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

// The six time bytes in record order; the expected texts read them as seconds, minutes, hours,
// day, month and two-digit year, so {3, 7, 9, 5, 3, 17} shows as "05.03.2017" and "09:07:03".
const std::array<std::uint8_t, 6> kMarch5th2017 = {3, 7, 9, 5, 3, 17};

// comma switches the decimal separator through UseComma. newGeneration drops the range column, so
// expected holds five texts instead of six.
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
    // The time format is set to "h:m", yet the time cell stays zero-padded as "09:07:03". The last
    // check expects the call to leave the format reading "hh:mm:ss".
    Formats().LongTimeFormat = QStringLiteral("h:m");
    // Worked numbers: value 0.12345f gives "0.1235" at four decimals, the range 0.05 to 0.5 gives
    // "0.05 - 0.50", and material 3 shows as "Объект 4", one above its number.
    const Bytes bytes = Record(17, 0.12345f, 0.05f, 0.5f, kMarch5th2017, 3);
    EXPECT_EQ(ArchiveRowTexts(ArchiveRecord::Decode(bytes.data()), c.newGeneration, names), c.expected);
    EXPECT_EQ(Formats().LongTimeFormat, QStringLiteral("hh:mm:ss"));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ArchiveRow,
    ::testing::Values(RowCase{"OldPoint",
                              false,
                              false,
                              QStringLiteral("dd.MM.yyyy"),
                              {"17", "Объект 4", "0.05 - 0.50", "0.1235", "05.03.2017", "09:07:03"}},
                      RowCase{"OldComma",
                              true,
                              false,
                              QStringLiteral("dd.MM.yyyy"),
                              {"17", "Объект 4", "0,05 - 0,50", "0,1235", "05.03.2017", "09:07:03"}},
                      RowCase{"NewPointUsDate",
                              false,
                              true,
                              QStringLiteral("M/d/yyyy"),
                              {"17", "Объект 4", "0.1235", "3/5/2017", "09:07:03"}},
                      RowCase{"NewComma",
                              true,
                              true,
                              QStringLiteral("dd.MM.yyyy"),
                              {"17", "Объект 4", "0,1235", "05.03.2017", "09:07:03"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTexts, MaterialColumnFollowsTheLanguage)
{
    // The name table holds two texts per material: Russian at 2*k and English at 2*k+1. Material 3
    // therefore reads entries 6 and 7, and Lang 1 picks the English one.
    names[6] = QStringLiteral("Кирпич");
    names[7] = QStringLiteral("Brick");
    const Bytes bytes = Record(1, 0, 0, 0, kMarch5th2017, 3);
    const auto record = ArchiveRecord::Decode(bytes.data());
    EXPECT_EQ(ArchiveRowTexts(record, true, names)[1], QStringLiteral("Кирпич"));
    Lang = 1;
    EXPECT_EQ(ArchiveRowTexts(record, true, names)[1], QStringLiteral("Brick"));
}

TEST_F(RecordTexts, MaterialNumberBeyondTheNameTableShowsItsNumber)
{
    // Numbers up to 19 take their text from the name table (19 gives "Объект 20"). Higher numbers
    // show the number plus one: 20 gives "21" and 255 gives "256".
    EXPECT_EQ(MaterialNameText(19, names), QStringLiteral("Объект 20"));
    EXPECT_EQ(MaterialNameText(20, names), QStringLiteral("21"));
    EXPECT_EQ(MaterialNameText(255, names), QStringLiteral("256"));
}

// dateIsNan and timeIsNan say which of cells 4 and 5 of an old-generation row must equal
// kNotANumberText, so the other cell must still be formed.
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
    const QStringList row = ArchiveRowTexts(ArchiveRecord::Decode(bytes.data()), false, names);
    EXPECT_EQ(row[4] == kNotANumberText, c.dateIsNan) << row[4].toStdString();
    EXPECT_EQ(row[5] == kNotANumberText, c.timeIsNan) << row[5].toStdString();
}

// Day 0 of month 0, 30 February and month 13 spoil only the date; hour 24 and second 60 spoil only
// the time. With year byte 24 read as 2024, a leap year, 29 February is a valid date.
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
    // The two records are laid back to back, because the fill reads record j at offset kSize * j.
    Bytes records = Record(1, 0.5f, 0.05f, 0.5f, kMarch5th2017, 0);
    const Bytes second = Record(2, 1.25f, 0.1f, 2.0f, kMarch5th2017, 1);
    records.insert(records.end(), second.begin(), second.end());
    // The table starts at 9 rows; the fill must shrink it to the header plus one row per record, 3
    // in all.
    GridData grid(6, 9);
    FillArchiveTable(grid, records.data(), 2, false, names);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.FixedRows(), 1);
    const QStringList header = ArchiveHeaders(0);
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(grid.Cell(col, 0), header[col]);
    EXPECT_EQ(grid.Cell(0, 2), QStringLiteral("2"));
    EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("Объект 2"));
    // The second record's range 0.1 to 2.0 is in row 2; the first record's value 0.5 is in row 1
    // as "0.5000".
    EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("0.10 - 2.00"));
    EXPECT_EQ(grid.Cell(3, 1), QStringLiteral("0.5000"));
}

TEST_F(RecordTexts, ArchiveTableOfTheNewGenerationHasFiveColumnsInEnglish)
{
    Lang = 1;
    const Bytes records = Record(9, 0.04f, 0, 0, kMarch5th2017, 2);
    GridData grid(6, 1); // a project of one row left no fixed row
    FillArchiveTable(grid, records.data(), 1, true, names);
    // The new generation has no range column, so the value moves to column 2 and 0.04 shows as
    // "0.0400" under the English header.
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Cell(2, 0), QStringLiteral("Value,    W/(m*K)"));
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("Object 3"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("0.0400"));
}

TEST_F(RecordTexts, EmptyArchiveLeavesTheHeaderAndOneEmptyRow)
{
    // The table is prefilled with a header text and numbered rows, so the checks show what the
    // fill of zero records clears and what it keeps.
    GridData grid(6, 9);
    grid.SetCell(1, 0, QStringLiteral("Материал"));
    for (int row = 1; row < 9; ++row)
        grid.SetCell(0, row, QString::number(row));
    // With count 0 the record pointer is null; no record may be read.
    FillArchiveTable(grid, nullptr, 0, false, names);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Cell(1, 0), QStringLiteral("Материал"));
    for (int col = 0; col < 6; ++col)
        EXPECT_TRUE(grid.Cell(col, 1).isEmpty());
    EXPECT_TRUE(ArchiveIsEmpty(grid));
}

// ---- The fill against a literal rendering of the row texts ----

namespace literal {

const MaterialNameTable& InitialNames()
{
    // Built once, from the initial names rather than the fixture's names, which some tests change.
    static const MaterialNameTable names = InitialMaterialNames();
    return names;
}

// The row texts as first written: the toolkit's date and time texts, a string
// per number. The fill must give the same bytes, cell for cell.
QStringList RowTexts(const ArchiveRecord& record, bool newGeneration)
{
    // Either may be invalid for impossible stamps; the matching cell then reads "NAN" while the
    // other is still formed.
    const QDate date = record.Date();
    const QTime time = record.Time();
    QStringList row;
    row << QString::number(record.Number)
        << (record.Material <= 19 ? InitialNames()[2 * record.Material + (Lang == 1 ? 1 : 0)]
                                  : QString::number(record.Material + 1));
    if (!newGeneration)
        row << FormatFloat(QStringLiteral("0.00"), record.RangeLow) + QStringLiteral(" - ") +
                   FormatFloat(QStringLiteral("0.00"), record.RangeHigh);
    row << FormatFloat(QStringLiteral("0.0000"), record.Value)
        << (date.isValid() ? QLocale::c().toString(date, Formats().ShortDateFormat) : QStringLiteral("NAN"))
        << (time.isValid() ? QLocale::c().toString(time, QStringLiteral("hh:mm:ss")) : QStringLiteral("NAN"));
    return row;
}

void Fill(GridData& grid, const std::uint8_t* records, std::uint32_t count, bool newGeneration)
{
    // The table gets one row per record plus the header; columns follow the header of the chosen
    // generation. A table already having more than one fixed row keeps them. Nothing else is
    // cleared: selection and fixed columns are left to GridData, and the real fill must treat them
    // the same way.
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
    // Meter-like records start at 08:00:00 on 1.1.2017 and keep that day until a new one is drawn.
    std::array<std::uint8_t, 6> stamp = {0, 0, 8, 1, 1, 17};
    std::uint8_t material = 0;
    for (int j = 0; j < count; ++j) {
        Bytes record(ArchiveRecord::kSize);
        // Every byte is random first; this leaves the number at offset 0 arbitrary in each record.
        for (std::uint8_t& byte : record)
            byte = static_cast<std::uint8_t>(random());
        // Three records in four get plausible fields. The fourth keeps its arbitrary bytes:
        // impossible stamps, NaN or infinite floats, and any material up to 255.
        if (random() % 4 != 0) {
            // One in eight starts a new day, at most the 28th, so every drawn month is valid; one
            // in five switches to another material from 0 to 19.
            if (random() % 8 == 0) {
                stamp[3] = static_cast<std::uint8_t>(1 + random() % 28);
                stamp[4] = static_cast<std::uint8_t>(1 + random() % 12);
            }
            if (random() % 5 == 0)
                material = static_cast<std::uint8_t>(random() % 20);
            stamp[0] = static_cast<std::uint8_t>(random() % 60);
            stamp[1] = static_cast<std::uint8_t>(random() % 60);
            stamp[2] = static_cast<std::uint8_t>(random() % 24);
            // Values run from 0 to 2.9999 in steps of 0.0001. The range depends on the material:
            // material 3 gives 0.04 to 5.0.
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
    // Sizes are asserted first, so the cell loop never reads outside either table. The first
    // differing cell stops the test and names its column and row.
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
    // Kind 0 is a fresh 6 by 9 table. Kind 1 has 5 columns and 4001 numbered rows, with a
    // selection at rows 3500 to 3900; a 3000-record fill leaves that selection beyond the last
    // row. Kind 2 has 20 rows with its last cell selected, so a 7-record fill also leaves the
    // selection outside.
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
    // A fixed seed makes the records the same on every run. The one generator feeds all six fills,
    // so each fill gets different records.
    std::mt19937 random(2016);
    for (const bool newGeneration : {false, true}) {
        for (int before = 0; before < 3; ++before) {
            // Kind 0 grows from 9 rows to 3001, kind 1 shrinks from 4001 to 3001, and kind 2
            // shrinks from 20 to 8.
            const int count = before == 2 ? 7 : 3000;
            const Bytes records = VariedRecords(count, random);
            GridData made = TableBeforeTheRead(before);
            // The copy is taken before either fill, so both fills start from identical tables.
            GridData expected = made;
            FillArchiveTable(made, records.data(), static_cast<std::uint32_t>(count), newGeneration, names);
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

} // namespace
