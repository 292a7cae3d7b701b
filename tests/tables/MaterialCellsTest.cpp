// The material grid's rules without a window: the per-keystroke check, the
// key filter, Enter, the old meter's range order and the check before a write,
// on a comma and on a point system.

#include "tables/MaterialCells.h"
#include "platform/GridData.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What typing a sequence of characters into one cell leaves, as the window
// handles it: the filter may refuse or replace a character, the check may
// empty the cell.
struct Typed {
    // The text left in the cell after all the keys.
    QString Cell;
    // Counts the times the check emptied the cell.
    int RangeMessages = 0;
    // Counts the times the filter refused a key.
    int DigitsMessages = 0;
};

// Each key goes through the filter first. A refused key leaves the cell unchanged. A backspace (8)
// removes the last character. Any other key is appended as the filter returned it, for example a
// comma replaced by the separator. The whole text is then checked, and a rejected text empties the
// cell. start lets a test begin from a cell that already holds text.
Typed Type(int col, const QString& keys, bool newGeneration, QString start = QString())
{
    Typed typed{start};
    for (QChar key : keys) {
        const KeyFilterResult filtered = FilterMaterialKey(col, key);
        if (filtered.Refused) {
            ++typed.DigitsMessages;
            continue;
        }
        if (filtered.Key == QChar(8))
            typed.Cell.chop(1);
        else
            typed.Cell.append(filtered.Key);
        if (MaterialCellRejected(col, typed.Cell, newGeneration)) {
            typed.Cell.clear();
            ++typed.RangeMessages;
        }
    }
    return typed;
}

QString Local(const char* text)
{
    // Example: on a point system "0,05" becomes "0.05"; on a comma system it stays as it is.
    return QString::fromUtf8(text).replace(QLatin1Char(','), Formats().DecimalSeparator);
}

// The parameter is the decimal separator under test.
class MaterialCellsTest : public ::testing::TestWithParam<char> {
protected:
    // Formats() is shared by every test, so SetUp installs the separator for this run.
    void SetUp() override { Formats().DecimalSeparator = QLatin1Char(GetParam()); }
    // Restoring '.' keeps a comma from carrying over into later tests that assume a point.
    void TearDown() override { Formats().DecimalSeparator = QLatin1Char('.'); }
};

INSTANTIATE_TEST_SUITE_P(CommaAndPoint, MaterialCellsTest, ::testing::Values(',', '.'), [](const auto& info) {
    return info.param == ',' ? std::string("Comma") : std::string("Point");
});

struct TypingCase {
    int Col;
    const char* Keys;
    const char* Left; // with ',' standing for the regional separator
    int RangeMessages;
};

TEST_P(MaterialCellsTest, TypingIntoTheOldMetersColumns)
{
    // Trace of "1,5\b\b": "1", "1,", "1,5" (1.5, within range), then two backspaces leave "1".
    // "3,71" is refused because 3.71 is above the 3.700 that power allows, and "3" on its own is
    // already too large for a range cell.
    const std::vector<TypingCase> cases{
        {mcRangeMin, "2,5", "", 1}, // 2.5 > 2.0, refused at the keystroke that makes it
        {mcRangeMax, "2,00", "2,00", 0}, {mcRangeMin, "0,0", "0,0", 0}, // shorter texts are beginnings
        {mcRangeMin, "0,00", "", 1},                                    // complete at four characters and too small
        {mcRangeMax, "0,01", "0,01", 0}, {mcRangeMin, "3", "", 1},      {mcPower, "3,700", "3,700", 0},
        {mcPower, "3,71", "", 1},        {mcPower, "0,000", "", 1},     {mcPower, "0,001", "0,001", 0},
        {mcPower, "1,2345", "", 1}, // a sixth character
        {mcRangeMin, "1,5\b\b", "1", 0},
    };
    for (const auto& c : cases) {
        // false selects the old meter's rules.
        const Typed typed = Type(c.Col, QString::fromLatin1(c.Keys), false);
        EXPECT_EQ(typed.Cell, Local(c.Left)) << c.Keys;
        EXPECT_EQ(typed.RangeMessages, c.RangeMessages) << c.Keys;
        // Every key in these cases passes the filter, so only the range check can empty a cell.
        EXPECT_EQ(typed.DigitsMessages, 0) << c.Keys;
    }
}

TEST_P(MaterialCellsTest, AFifthCharacterEmptiesARangeCell)
{
    // "1,25" is four characters and a '0' makes five. Power allows five ("3,700"), but a range
    // cell does not.
    const Typed typed = Type(mcRangeMax, QStringLiteral("0"), false, Local("1,25"));
    EXPECT_EQ(typed.Cell, QString());
    EXPECT_EQ(typed.RangeMessages, 1);
}

TEST_P(MaterialCellsTest, FullStopAndMinusInNumberAndNameColumns)
{
    const bool pointSystem = GetParam() == '.';
    // The digit columns refuse '-' and keep the existing text.
    for (int col : {mcRangeMin, mcRangeMax, mcPower}) {
        const Typed minus = Type(col, QStringLiteral("-"), false, Local("1,2"));
        EXPECT_EQ(minus.Cell, Local("1,2"));
        EXPECT_EQ(minus.DigitsMessages, 1);
        // On a point system the full stop is the separator; elsewhere it is refused.
        const Typed stop = Type(col, QStringLiteral("1."), false);
        EXPECT_EQ(stop.Cell, pointSystem ? QStringLiteral("1.") : QStringLiteral("1"));
        EXPECT_EQ(stop.DigitsMessages, pointSystem ? 0 : 1);
    }
    // The name column takes every one of these characters as typed.
    const Typed name = Type(mcName, QStringLiteral("a.-b, c"), false);
    EXPECT_EQ(name.Cell, QStringLiteral("a.-b, c"));
    EXPECT_EQ(name.DigitsMessages, 0);
}

TEST_P(MaterialCellsTest, ACommaAlwaysReadsAsTheRegionalSeparator)
{
    // On a point system the comma is passed on as '.', so in both runs the key returned equals the
    // separator.
    const KeyFilterResult comma = FilterMaterialKey(mcRangeMin, QLatin1Char(','));
    EXPECT_FALSE(comma.Refused);
    EXPECT_EQ(comma.Key, Formats().DecimalSeparator);
    // Typed "1,5" reads as 1.5 whichever separator is set.
    EXPECT_DOUBLE_EQ(MaterialCellNumber(Type(mcRangeMin, QStringLiteral("1,5"), false).Cell), 1.5);
    // The name keeps the comma as typed.
    EXPECT_EQ(FilterMaterialKey(mcName, QLatin1Char(',')).Key, QLatin1Char(','));
}

TEST_P(MaterialCellsTest, TheNewMeterChecksOnlyTheExpectedValue)
{
    // For the new meter the minimum column still has its range check (2.5 is too large, 0.00 too
    // small), while the maximum, power and name columns reject nothing.
    EXPECT_TRUE(MaterialCellRejected(mcRangeMin, Local("2,5"), true));
    EXPECT_TRUE(MaterialCellRejected(mcRangeMin, Local("0,00"), true));
    EXPECT_FALSE(MaterialCellRejected(mcRangeMax, Local("9,99"), true));
    EXPECT_FALSE(MaterialCellRejected(mcPower, Local("9,999"), true));
    EXPECT_FALSE(MaterialCellRejected(mcName, QStringLiteral("123456789012345678901234567890"), true));
    // The same 9,999 is rejected under the old meter's power rule.
    EXPECT_TRUE(MaterialCellRejected(mcPower, Local("9,999"), false));
}

TEST(MaterialKeyFilter, WhatPassesWhere)
{
    // Set here and reset at the end, since this test is not part of the parameterised fixture.
    Formats().DecimalSeparator = QLatin1Char(',');
    struct Case {
        QChar Key;
        bool RefusedInNumbers;
    };
    const std::vector<Case> cases{
        {QLatin1Char('0'), false}, {QLatin1Char('9'), false}, {QChar(8), false},        {QChar(9), false},
        {QChar(13), false},        {QLatin1Char(','), false}, {QLatin1Char('.'), true}, {QLatin1Char('-'), true},
        {QLatin1Char(' '), true},  {QLatin1Char('a'), true},  {QChar(0x0416), true},    {QChar(0x16), true}, // Ctrl+V
        {QChar(0x0663), true}, // a digit of another script
        {QChar(27), true},
    };
    for (const auto& c : cases) {
        // The number and name columns return every key unchanged.
        for (int col : {mcNumber, mcName}) {
            const KeyFilterResult r = FilterMaterialKey(col, c.Key);
            EXPECT_FALSE(r.Refused) << col << ' ' << int(c.Key.unicode());
            EXPECT_EQ(r.Key, c.Key);
        }
        // The digit columns refuse a key by returning a null character in its place.
        for (int col : {mcRangeMin, mcRangeMax, mcPower}) {
            const KeyFilterResult r = FilterMaterialKey(col, c.Key);
            EXPECT_EQ(r.Refused, c.RefusedInNumbers) << col << ' ' << int(c.Key.unicode());
            EXPECT_EQ(r.Key, c.RefusedInNumbers ? QChar() : c.Key);
        }
    }
    // Enter asks to move down in both digit and name columns; an ordinary key does not.
    EXPECT_TRUE(FilterMaterialKey(mcPower, QChar(13)).MoveDown);
    EXPECT_TRUE(FilterMaterialKey(mcName, QChar(13)).MoveDown);
    EXPECT_FALSE(FilterMaterialKey(mcName, QLatin1Char('1')).MoveDown);
    Formats().DecimalSeparator = QLatin1Char('.');
}

TEST(MaterialKeyFilter, EnterOnRow20WrapsToRow1)
{
    // Row 0 is the header, so the data rows run from 1 to 20 and Enter on the last row returns to
    // the first.
    EXPECT_EQ(RowAfterEnter(1), 2);
    EXPECT_EQ(RowAfterEnter(13), 14);
    EXPECT_EQ(RowAfterEnter(19), 20);
    EXPECT_EQ(RowAfterEnter(20), 1);
}

TEST(MaterialNames, CutToWhatTheMeterKeeps)
{
    // The old meter keeps 14 characters (false) and the new one keeps 26 (true). Text within the
    // limit comes back as it is.
    const QString fourteen = QStringLiteral("Газосиликат 12");
    ASSERT_EQ(fourteen.size(), 14);
    EXPECT_EQ(LimitMaterialName(fourteen, false), fourteen);
    EXPECT_EQ(LimitMaterialName(fourteen + QLatin1Char('3'), false), fourteen);
    const QString long26 = QString(26, QLatin1Char('x'));
    EXPECT_EQ(LimitMaterialName(long26 + QStringLiteral("yz"), true), long26);
    EXPECT_EQ(LimitMaterialName(long26, true), long26);
}

// ---- Before a write ------------------------------------------------------------

GridData OldGrid()
{
    // Five columns and 21 rows (row 0 is the header). Every data row is complete and ordered: 0.05
    // is below 0.50, and power is 1.250.
    GridData grid(5, 21);
    for (int row = 1; row <= 20; ++row) {
        grid.SetCell(mcRangeMin, row, Local("0,05"));
        grid.SetCell(mcRangeMax, row, Local("0,50"));
        grid.SetCell(mcPower, row, Local("1,250"));
    }
    return grid;
}

TEST_P(MaterialCellsTest, TheFirstRowWhoseMaximumIsNotAboveItsMinimum)
{
    GridData grid = OldGrid();
    EXPECT_EQ(FirstUnorderedRow(grid), std::nullopt);
    // Rows 9 and 7 are both broken. Row 7 is reported, so the search runs from the top, and a
    // maximum equal to the minimum (0.50) counts as unordered.
    grid.SetCell(mcRangeMin, 9, Local("0,60"));
    grid.SetCell(mcRangeMin, 7, Local("0,50"));
    EXPECT_EQ(FirstUnorderedRow(grid), 7);
    grid.SetCell(mcRangeMin, 3, QString());
    grid.SetCell(mcRangeMax, 3, QString());
    EXPECT_EQ(FirstUnorderedRow(grid), 3) << "two empty cells are equal";
}

TEST_P(MaterialCellsTest, CellsThatHoldNoCompleteNumber)
{
    GridData grid = OldGrid();
    EXPECT_EQ(FirstIncompleteCell(grid, false), std::nullopt);
    // None of these completes a valid range value: "0" and "0,0" are only beginnings, and "0,00"
    // is complete but too small.
    for (const char* text : {"", ",", "0", "0,0", "0,00"}) {
        GridData g = OldGrid();
        g.SetCell(mcRangeMax, 5, Local(text));
        EXPECT_EQ(FirstIncompleteCell(g, false), (MaterialCell{mcRangeMax, 5})) << text;
    }
    // With two empty cells in row 20, the minimum (column 2) is reported before the power (column
    // 4).
    grid.SetCell(mcPower, 20, QString());
    grid.SetCell(mcRangeMin, 20, QString());
    EXPECT_EQ(FirstIncompleteCell(grid, false), (MaterialCell{mcRangeMin, 20}));
    grid.SetCell(mcRangeMin, 20, Local("0,01"));
    EXPECT_EQ(FirstIncompleteCell(grid, false), (MaterialCell{mcPower, 20}));
    grid.SetCell(mcPower, 20, Local("0,001"));
    EXPECT_EQ(FirstIncompleteCell(grid, false), std::nullopt);
}

TEST_P(MaterialCellsTest, TheNewMeterNeedsOnlyRows1To13OfColumn2)
{
    // Three columns, as the new meter's grid is shaped, with only rows 1 to 13 filled.
    GridData grid(3, 21);
    for (int row = 1; row <= 13; ++row)
        grid.SetCell(mcRangeMin, row, Local("0,25"));
    // Rows 14 to 20 stay empty without stopping the write.
    EXPECT_EQ(FirstIncompleteCell(grid, true), std::nullopt);
    grid.SetCell(mcRangeMin, 13, Local(","));
    EXPECT_EQ(FirstIncompleteCell(grid, true), (MaterialCell{mcRangeMin, 13}));
}

// What the new meter sent goes back unchanged: only a cell that holds no
// number at all stops the write.
TEST_P(MaterialCellsTest, TheNewMeterTakesBackEveryNumberItSent)
{
    // Texts that the old rules would refuse, such as "0,00" and "0", are accepted here.
    for (const char* text : {"0,00", "0", "0,0", "0,01", "2,00"}) {
        GridData grid(3, 21);
        for (int row = 1; row <= 13; ++row)
            grid.SetCell(mcRangeMin, row, Local("0,25"));
        grid.SetCell(mcRangeMin, 4, Local(text));
        EXPECT_EQ(FirstIncompleteCell(grid, true), std::nullopt) << text;
    }
    // Only text that holds no number stops the new meter's write.
    for (const char* text : {"", ",", "x"}) {
        GridData grid(3, 21);
        for (int row = 1; row <= 13; ++row)
            grid.SetCell(mcRangeMin, row, Local("0,25"));
        grid.SetCell(mcRangeMin, 4, Local(text));
        EXPECT_EQ(FirstIncompleteCell(grid, true), (MaterialCell{mcRangeMin, 4})) << text;
    }
}

} // namespace
