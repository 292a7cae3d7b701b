/*
 * Tests SortByColumn, which reorders an archive table's data rows below its fixed header by one
 * column, and SortedKeyOrder, the key sort underneath it. The column picks the rule. Column 0
 * sorts as whole record numbers, and the range and value columns sort as 32-bit integer keys. The
 * date, time and material columns sort by the locale collator. literal::Sort is a plain quicksort
 * that swaps rows into place, and the fast sort must match it row for row, equal keys included.
 * Keys built to make quicksort quadratic check that such segments go to a merge sort and still
 * come out ordered. SortTest keeps SortDirection and the regional formats as each test found them.
 */
#include "tables/ArchiveSort.h"

#include "platform/Exceptions.h"
#include "platform/Locale.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/TableHelpers.h"

#include <QCollatorSortKey>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

namespace {

// Keeps the process-wide values a sort reads or writes as the test found them.
class SortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SortDirection is a process-wide value that FlipSortDirection writes. It is saved here
        // and restored in TearDown, so tests do not leak their direction to one another.
        savedDirection_ = SortDirection;
        Formats().DecimalSeparator = QLatin1Char('.');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        // Point separator, day-first dates and Russian collation are the defaults. Parameterised
        // fixtures override them after calling this SetUp.
        Formats().CollationLocale = QStringLiteral("ru_RU");
    }
    void TearDown() override { SortDirection = savedDirection_; }

private:
    FormatsScope formats_; // puts the regional formats back
    std::int32_t savedDirection_ = 0;
};

// The six-column header has the range at 2 and the value at 3. The five-column header has no range
// and the value at 2.
const QStringList kSixHeader = {"№", "Материал", "Диапазон", "Величина", "Дата", "Время"};
const QStringList kFiveHeader = {"№", "Материал", "Величина", "Дата", "Время"};

// Value texts as the meter's rows carry them, with the separator in force.
QString Dec(const char* text)
{
    // Rewrites every point, so a range text "0.03 - 2.00" becomes "0,03 - 2,00" under a comma.
    return QString::fromLatin1(text).replace(QLatin1Char('.'), Formats().DecimalSeparator);
}

// Only the value column (3) differs between rows. Rows are numbered 1 upward, so the number column
// shows where each value moved.
GridData SixColumnValues(const QStringList& values)
{
    std::vector<QStringList> rows{kSixHeader};
    for (int i = 0; i < values.size(); ++i)
        rows.push_back({QString::number(i + 1), "Бетон", Dec("0.03 - 2.00"), values[i], "17.05.2016", "10:00:00"});
    return MakeTable(rows);
}

} // namespace

TEST_F(SortTest, DirectionFlipsUpDownAndRestartsUpFromAnythingElse)
{
    // The test expects 0, -1, 2, -7 and 100 each to become 1, and 1 to become -1.
    SortDirection = 0;
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        FlipSortDirection();
        seen.push_back(SortDirection);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, -1, 1, -1}));
    for (std::int32_t odd : {2, -7, 100}) {
        SortDirection = odd;
        FlipSortDirection();
        EXPECT_EQ(SortDirection, 1) << odd;
    }
}

class ValueSortBothSeparators : public SortTest, public ::testing::WithParamInterface<char> {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so its point separator is overwritten by the parameter.
        SortTest::SetUp();
        Formats().DecimalSeparator = QLatin1Char(GetParam());
    }
};

TEST_P(ValueSortBothSeparators, AscendingThenDescendingWithRecordNumbersMoving)
{
    GridData table = SixColumnValues({Dec("0.0500"), Dec("0.0345"), Dec("1.2000")});
    SortByColumn(table, 3, 1);
    EXPECT_EQ(Column(table, 3), (QStringList{Dec("0.0345"), Dec("0.0500"), Dec("1.2000")}));
    // Record numbers travel with their values: ascending puts 0,0345 (record 2) first.
    EXPECT_EQ(Column(table, 0), (QStringList{"2", "1", "3"}));
    SortByColumn(table, 3, -1);
    EXPECT_EQ(Column(table, 3), (QStringList{Dec("1.2000"), Dec("0.0500"), Dec("0.0345")}));
    EXPECT_EQ(Column(table, 0), (QStringList{"3", "1", "2"}));
    // Row 0 is the fixed header, so SortByColumn starts at FixedRows.
    EXPECT_EQ(table.Cell(3, 0), "Величина") << "the header row never moves";
}

TEST_P(ValueSortBothSeparators, ValueKeysAreTenThousandthsWithFewerDecimalsAndSigns)
{
    // Keys are the value times 10000. 1.5 gives 15000, -0.25 gives -2500, " 0.0001 " gives 1 once
    // the spaces are trimmed, 2 gives 20000 and 1.4999 gives 14999. Ascending, the record order is
    // therefore 2, 3, 5, 1, 4.
    GridData table = SixColumnValues({Dec("1.5"), Dec("-0.25"), Dec(" 0.0001 "), "2", Dec("1.4999")});
    SortByColumn(table, 3, 1);
    EXPECT_EQ(Column(table, 0), (QStringList{"2", "3", "5", "1", "4"}));
}

TEST_P(ValueSortBothSeparators, RangeKeyIsWholeTimesHundredPlusHundredths)
{
    // Keys: 100, 10, 3, 150, 0, 200 ("2" is too short for a second number).
    const QStringList ranges = {
        Dec("1.00 - 2.00"), Dec("0.10 - 5.00"), Dec("0.03 - 2.00"), Dec("1.50 - 9.99"), "NAN", "2"};
    std::vector<QStringList> rows{kSixHeader};
    for (int i = 0; i < ranges.size(); ++i)
        rows.push_back({QString::number(i + 1), "Бетон", ranges[i], Dec("0.0345"), "17.05.2016", "10:00:00"});
    GridData table = MakeTable(rows);
    SortByColumn(table, 2, 1);
    // Ascending by the keys listed above: NAN (0, record 5), 3, 10, 100, 150, then "2" (200,
    // record 6).
    EXPECT_EQ(Column(table, 0), (QStringList{"5", "3", "2", "1", "4", "6"}));
}

// One case per row: the test name, a layout, the column that receives the bad text, the text
// itself and the separator in force.
struct FailingSort {
    const char* name;
    int generation;
    bool fiveColumns;
    int column;
    QString badText;
    char separator;
};

class SortFailure : public SortTest, public ::testing::WithParamInterface<FailingSort> {};

TEST_P(SortFailure, LeavesTheTableUnchanged)
{
    const FailingSort& c = GetParam();
    Formats().DecimalSeparator = QLatin1Char(c.separator);
    std::vector<QStringList> rows{c.fiveColumns ? kFiveHeader : kSixHeader};
    for (int i = 0; i < 4; ++i) {
        // Record numbers run 4 down to 1, so a sort that went ahead would change the table.
        QStringList row = c.fiveColumns
                              ? QStringList{QString::number(4 - i), "Бетон", Dec("0.0345"), "17.05.2016", "10:00:00"}
                              : QStringList{QString::number(4 - i), "Бетон",      Dec("0.03 - 2.00"),
                                            Dec("0.0345"),          "17.05.2016", "10:00:00"};
        // The third data row (record 2) gets the bad text in the sorted column.
        if (i == 2)
            row[c.column] = c.badText;
        rows.push_back(row);
    }
    GridData table = MakeTable(rows);
    // The whole state, header included, is taken before the sort. After the EConvertError not one
    // cell may have moved.
    const TableState before = StateOf(table);
    try {
        SortByColumn(table, c.column, 1);
        FAIL() << "no conversion error";
    } catch (const EConvertError& error) {
        EXPECT_FALSE(error.Message().isEmpty());
    }
    EXPECT_EQ(StateOf(table), before);
}

// 2147483648 is one past the largest 32-bit integer. 0.03456 is 345.6 ten-thousandths, which is no
// whole key. A comma text under a point separator, and the reverse, must fail. The two five-column
// cases put the value at column 2.
INSTANTIATE_TEST_SUITE_P(Cases, SortFailure,
                         ::testing::Values(FailingSort{"NanValue", 0, false, 3, "NAN", '.'},
                                           FailingSort{"NanRecordNumber", 0, false, 0, "NAN", '.'},
                                           FailingSort{"RecordNumberOutOfRange", 0, false, 0, "2147483648", '.'},
                                           FailingSort{"FiveDecimals", 0, false, 3, "0.03456", '.'},
                                           FailingSort{"CommaTextUnderPoint", 0, false, 3, "0,0345", '.'},
                                           FailingSort{"PointTextUnderComma", 0, false, 3, "0.0345", ','},
                                           FailingSort{"NanValueFiveColumns", 1, true, 2, "NAN", ','},
                                           FailingSort{"NanValueFiveColumnsAfterAnOldMeter", 0, true, 2, "NAN", ','}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SortTest, DatesAndTimesSortAsTheirTexts)
{
    GridData table = MakeTable({kSixHeader,
                                {"1", "Бетон", "0.03 - 2.00", "0.0345", "17.05.2016", "09:00:00"},
                                {"2", "Бетон", "0.03 - 2.00", "0.0345", "01.06.2017", "10:00:00"}});
    // Dates sort as their texts, day first: "01.06.2017" comes before "17.05.2016" even though it
    // is the later day.
    SortByColumn(table, 4, 1);
    EXPECT_EQ(Column(table, 4), (QStringList{"01.06.2017", "17.05.2016"}));
    SortByColumn(table, 5, -1);
    // Times sort as their texts as well. Descending puts "10:00:00" ahead of "09:00:00".
    EXPECT_EQ(Column(table, 5), (QStringList{"10:00:00", "09:00:00"}));
}

// The rules follow the table's own layout, whatever meter was read last: a
// five-column project opened after an old meter, or before any exchange,
// sorts its values as values and its dates as texts.
TEST_F(SortTest, TheTablesColumnCountPicksTheRules)
{
    // Both passes build and sort the same tables in the same way.
    for (const std::uint8_t generation : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(generation));
        GridData five = MakeTable({kFiveHeader,
                                   {"1", "Кирпич", "1.8128", "17.05.2016", "09:00:00"},
                                   {"2", "Бетон", "0.0345", "01.06.2017", "10:00:00"},
                                   {"3", "Газобетон", "0.9019", "02.01.2015", "11:00:00"}});
        SortByColumn(five, 2, -1);
        EXPECT_EQ(Column(five, 2), (QStringList{"1.8128", "0.9019", "0.0345"}));
        SortByColumn(five, 3, 1);
        // Ascending by text puts 01.06.2017 before 02.01.2015 and 17.05.2016, which is not
        // calendar order.
        EXPECT_EQ(Column(five, 3), (QStringList{"01.06.2017", "02.01.2015", "17.05.2016"}));
        SortByColumn(five, 1, -1);
        // Descending by collation: Кирпич, then Газобетон, then Бетон.
        EXPECT_EQ(Column(five, 1), (QStringList{"Кирпич", "Газобетон", "Бетон"}));

        GridData six = MakeTable({kSixHeader,
                                  {"1", "Бетон", "0.10 - 2.00", "1.8128", "17.05.2016", "09:00:00"},
                                  {"2", "Бетон", "0.03 - 2.00", "0.9019", "01.06.2017", "10:00:00"}});
        // In six columns, column 2 is the range. 0.03 - 2.00 has key 3 and 0.10 - 2.00 has key 10,
        // so record 2 comes first.
        SortByColumn(six, 2, 1);
        EXPECT_EQ(Column(six, 0), (QStringList{"2", "1"})) << "column 2 is the range";
        SortByColumn(six, 3, -1);
        EXPECT_EQ(Column(six, 3), (QStringList{"1.8128", "0.9019"}));
    }
}

TEST_F(SortTest, TextOrderIsTheLocaleCollationCaseSensitive)
{
    // Upper- and lower-case pairs, ё against Е, an empty text, and "10" against "9". The order
    // comes from the collator, not from the code points.
    const QStringList names = {"бетон", "Бетон", "Кирпич", "brick", "Brick", "ёлка", "Ель", "", "10", "9"};
    std::vector<QStringList> rows{kSixHeader};
    for (int i = 0; i < names.size(); ++i)
        rows.push_back({QString::number(i + 1), names[i], "0.03 - 2.00", "0.0345", "17.05.2016", "10:00:00"});
    GridData table = MakeTable(rows);
    SortByColumn(table, 1, 1);
    const QStringList sorted = Column(table, 1);
    // Every neighbour must compare strictly below the next. Under the case-sensitive collation no
    // two of these names are equal.
    const TextCollator collator;
    for (int i = 1; i < sorted.size(); ++i)
        EXPECT_LT(collator.Compare(sorted[i - 1], sorted[i]), 0)
            << sorted[i - 1].toStdString() << " / " << sorted[i].toStdString();
}

TEST_F(SortTest, SortsNothingWithoutDirectionFixedRowOrDataRows)
{
    GridData table = SixColumnValues({"0.0500", "0.0345"});
    TableState before = StateOf(table);
    // Direction 0 means no sort.
    SortByColumn(table, 3, 0);
    EXPECT_EQ(StateOf(table), before);

    // Without a fixed row there is no header to sort below, so nothing moves.
    table.SetFixedRows(0);
    before = StateOf(table);
    SortByColumn(table, 3, 1);
    EXPECT_EQ(StateOf(table), before);

    // A header-only table has no fixed row (see MakeTable) and no data rows.
    GridData headerOnly = MakeTable({kSixHeader});
    before = StateOf(headerOnly);
    SortByColumn(headerOnly, 0, 1);
    EXPECT_EQ(StateOf(headerOnly), before);
}

// ---- the sort against a literal rendering of the algorithm ----------------

namespace {

// Records compared on every step, recursion on the left part, and a linear
// search of the position list for every row: slow, but plainly the algorithm.
namespace literal {

using Compare = std::function<int(const TMyData&, const TMyData&)>;

// A Hoare-style quicksort around the middle element. It recurses into the left part and loops on
// the right part. An element equal to the pivot stops both scans and is swapped, so equal keys get
// reordered, and the fast sort must reproduce that very order.
void QuickSort(std::vector<TMyData>& list, int left, int right, const Compare& compare)
{
    int i = 0;
    do {
        i = left;
        int j = right;
        // The pivot is copied because the swaps below move the element it came from.
        const TMyData pivot = list[(left + right) / 2];
        do {
            while (compare(list[i], pivot) < 0)
                ++i;
            while (compare(list[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(list[i], list[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the left part recurses. The right part becomes the next pass by moving left up to
        // i.
        if (left < j)
            QuickSort(list, left, j, compare);
        left = i;
    } while (i < right);
}

// Returns early for direction 0, no fixed row, or no data rows, the same cases the fast sort
// leaves alone.
void Sort(GridData& table, int column, int direction)
{
    const int fixed = table.FixedRows();
    if (direction == 0 || fixed == 0 || table.RowCount() <= fixed)
        return;
    // The layout comes from the column count alone. In five columns there is no range and the
    // value is at 2.
    const bool five = table.ColCount() == 5;
    const bool integer = column == 0;
    const bool range = !five && column == 2;
    const bool value = five ? column == 2 : column == 3;
    std::vector<TMyData> records;
    std::vector<int> positions;
    for (int r = fixed; r < table.RowCount(); ++r) {
        const QString text = table.Cell(column, r);
        // Each record remembers its original row. Text is filled only for collated columns and Key
        // only for numeric ones.
        TMyData record{r, QString(), 0};
        if (integer)
            record.Key = StrToInt(text);
        else if (range)
            record.Key = static_cast<std::int32_t>(LeadingInteger(text) * 100 +
                                                   (text.size() < 3 ? 0 : LeadingInteger(text.mid(2))));
        else if (value)
            record.Key = StrToInt(FloatToStr(StrToFloat(text) * 10000));
        else
            record.Text = text;
        records.push_back(record);
        positions.push_back(r);
    }
    const TextCollator collator;
    Compare compare;
    if (integer || range || value)
        compare = [direction](const TMyData& a, const TMyData& b) {
            // For descending, the operands are swapped and the comparison stays the same. Equal
            // keys give 0 in both directions.
            const auto& [x, y] = direction > 0 ? std::pair(a.Key, b.Key) : std::pair(b.Key, a.Key);
            return x < y ? -1 : x > y ? 1 : 0;
        };
    else
        compare = [&collator, direction](const TMyData& a, const TMyData& b) {
            // Descending also swaps the collator's operands rather than negating its result.
            return direction > 0 ? collator.Compare(a.Text, b.Text) : collator.Compare(b.Text, a.Text);
        };
    QuickSort(records, 0, static_cast<int>(records.size()) - 1, compare);
    // Moves rows into the sorted order by swapping whole rows. positions[k] holds the original row
    // now shown at fixed+k. For a sorted order of rows 3, 1, 2 with positions [1, 2, 3], step 0
    // finds row 3 at slot 2 and swaps, giving [3, 2, 1]. Step 1 finds row 1 at slot 2, giving [3,
    // 1, 2]. Only cells are swapped here, and StateOf ignores tags.
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const int j =
            static_cast<int>(std::find(positions.begin(), positions.end(), records[i].Row) - positions.begin());
        for (int c = 0; c < table.ColCount(); ++c) {
            const QString held = table.Cell(c, fixed + i);
            table.SetCell(c, fixed + i, table.Cell(c, fixed + j));
            table.SetCell(c, fixed + j, held);
        }
        std::swap(positions[i], positions[j]);
    }
}

} // namespace literal

// Few distinct keys per column, so most comparisons meet equal keys; the last
// column tells the rows apart.
GridData RandomArchive(int rows, std::mt19937& random, bool presorted, bool fiveColumns = false)
{
    // Case variants and an empty material text, a NAN range (key 0) and a repeated value make
    // equal keys common.
    const QStringList materials = {"Бетон", "бетон", "Кирпич", "Brick", "brick", "Газобетон", ""};
    const QStringList ranges = {"0.03 - 2.00", "0.10 - 5.00", "1.00 - 2.00", "NAN", "0.03 - 0.50"};
    const QStringList values = {"0.0345", "0.0500", "1.2000", "0.0345", "2.5", "-0.1000", "0.0001"};
    const QStringList dates = {"17.05.2016", "01.06.2017", "02.01.2015"};
    std::vector<QStringList> table{kSixHeader};
    auto pick = [&random](const QStringList& list) { return list[static_cast<int>(random() % list.size())]; };
    for (int r = 0; r < rows; ++r) {
        // Presorted tables have numbers rising in runs of three (0,0,0,1,1,1,…). Otherwise numbers
        // are random from -4 to 4.
        const int number = presorted ? r / 3 : static_cast<int>(random() % 9) - 4;
        table.push_back({QString::number(number), pick(materials), pick(ranges), pick(values), pick(dates),
                         QStringLiteral("row %1").arg(r)});
    }
    // Dropping the range column from every row, header included, gives the five-column layout.
    if (fiveColumns)
        for (QStringList& row : table)
            row.removeAt(2);
    return MakeTable(table);
}

} // namespace

class SortAgainstLiteral : public SortTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        SortTest::SetUp();
        // The collation comes from the test parameter: ru_RU, en_US or C.
        Formats().CollationLocale = QString::fromLatin1(GetParam());
    }
};

TEST_P(SortAgainstLiteral, MatchesOnRandomTablesWithDuplicates)
{
    // Fixed seed. Sizes go from one row up to 2000, and every column is sorted both ways on a
    // fresh copy.
    std::mt19937 random(20161212);
    for (int rows : {1, 2, 3, 4, 7, 16, 61, 500, 2000}) {
        for (bool presorted : {false, true}) {
            const GridData original = RandomArchive(rows, random, presorted);
            for (int column = 0; column < 6; ++column) {
                for (int direction : {1, -1}) {
                    GridData fast = original;
                    GridData reference = original;
                    const SortReport report = SortByColumn(fast, column, direction);
                    // These tables never need the merge sort, so the fast result must come from
                    // the quicksort's own order.
                    ASSERT_EQ(report.MergeSortedSegments, 0);
                    literal::Sort(reference, column, direction);
                    ASSERT_EQ(StateOf(fast), StateOf(reference))
                        << rows << " rows, column " << column << ", direction " << direction;
                }
            }
        }
    }
}

namespace {

QStringList EveryTimeOfADay()
{
    QStringList times;
    // All 86400 seconds of a day as zero-padded HH:MM:SS, in rising order.
    for (int second = 0; second < 86400; ++second)
        times << QStringLiteral("%1:%2:%3")
                     .arg(second / 3600, 2, 10, QLatin1Char('0'))
                     .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(second % 60, 2, 10, QLatin1Char('0'));
    return times;
}

GridData TimeTable(const QStringList& times)
{
    std::vector<QStringList> rows{kSixHeader};
    for (int i = 0; i < times.size(); ++i)
        rows.push_back({QString::number(i + 1), "Бетон", "0.03 - 2.00", "0.0345", "17.05.2016", times[i]});
    return MakeTable(rows);
}

} // namespace

// The time column may skip the collator only because of this: in byte order,
// every time of a day collates strictly after the one before it, by comparison
// and by sort key alike, in every collation a desktop may have.
TEST_P(SortAgainstLiteral, EveryTimeOfADayCollatesInTheOrderOfItsBytes)
{
    const QStringList times = EveryTimeOfADay();
    const TextCollator collator;
    // Checks each neighbouring pair three ways: by the collator's comparison, by its sort keys,
    // and by UTF-8 bytes.
    QCollatorSortKey previous = collator.SortKey(times[0]);
    for (int k = 1; k < times.size(); ++k) {
        const QCollatorSortKey key = collator.SortKey(times[k]);
        ASSERT_LT(collator.Compare(times[k - 1], times[k]), 0) << times[k - 1].toStdString();
        ASSERT_LT(previous.compare(key), 0) << times[k - 1].toStdString();
        ASSERT_LT(times[k - 1].toUtf8(), times[k].toUtf8());
        previous = key;
    }
}

TEST_P(SortAgainstLiteral, AWholeDayOfTimesSortsAsTheCollatorOrdersIt)
{
    QStringList times = EveryTimeOfADay();
    std::mt19937 random(86400);
    // All the times differ, so there is only one correct order. Descending must be its exact
    // reverse.
    std::shuffle(times.begin(), times.end(), random);
    const TextCollator collator;
    QStringList expected = times;
    std::sort(expected.begin(), expected.end(),
              [&collator](const QString& a, const QString& b) { return collator.Compare(a, b) < 0; });
    GridData table = TimeTable(times);
    SortByColumn(table, 5, 1);
    EXPECT_EQ(Column(table, 5), expected);
    std::reverse(expected.begin(), expected.end());
    SortByColumn(table, 5, -1);
    EXPECT_EQ(Column(table, 5), expected);
}

// Times with repeats, alone and with one text of another form among them
// (which sends the whole column to the collator): row for row the literal sort.
TEST_P(SortAgainstLiteral, TimeColumnsOfEveryFormSortAsTheLiteralAlgorithm)
{
    // Texts that are not HH:MM:SS: empty, a one-digit hour, a suffix, dots, a leading space,
    // out-of-range fields, no colons, a one-digit second, NAN, Arabic-Indic digits and full-width
    // digits.
    const QStringList otherForms = {"",
                                    "9:05:07",
                                    "09:05:07 PM",
                                    "09.05.07",
                                    " 09:05:07",
                                    "24:00:00",
                                    "23:60:00",
                                    "23:59:60",
                                    "090507",
                                    "09:05:7",
                                    "NAN",
                                    QString::fromUtf8("٠٩:٠٥:٠٧"),
                                    QString::fromUtf8("０９:０５:０７")};
    std::mt19937 random(20170601);
    QStringList times;
    // Minutes are only 00, 20 or 40, so among 1500 times many repeat, and the order among equal
    // keys gets tested.
    for (int i = 0; i < 1500; ++i)
        times << QStringLiteral("%1:%2:%3")
                     .arg(random() % 24, 2, 10, QLatin1Char('0'))
                     .arg(random() % 3 * 20, 2, 10, QLatin1Char('0'))
                     .arg(random() % 60, 2, 10, QLatin1Char('0'));
    // -1 runs the column with no other form. Each later round inserts one form at a random row.
    for (int other = -1; other < static_cast<int>(otherForms.size()); ++other) {
        QStringList column = times;
        if (other >= 0)
            column.insert(static_cast<qsizetype>(random() % column.size()), otherForms[other]);
        const GridData original = TimeTable(column);
        for (int direction : {1, -1}) {
            GridData fast = original;
            GridData reference = original;
            SortByColumn(fast, 5, direction);
            literal::Sort(reference, 5, direction);
            ASSERT_EQ(StateOf(fast), StateOf(reference))
                << (other < 0 ? "own form only" : otherForms[other].toStdString()) << ", direction " << direction;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Collations, SortAgainstLiteral, ::testing::Values("ru_RU", "en_US", "C"));

TEST_F(SortTest, MatchesTheLiteralAlgorithmInTheFiveColumnLayout)
{
    std::mt19937 random(7);
    // 300 rows without the range column, every column sorted descending.
    const GridData original = RandomArchive(300, random, false, true);
    for (int column = 0; column < 5; ++column) {
        GridData fast = original;
        GridData reference = original;
        SortByColumn(fast, column, -1);
        literal::Sort(reference, column, -1);
        ASSERT_EQ(StateOf(fast), StateOf(reference)) << "column " << column;
    }
}

TEST_P(ValueSortBothSeparators, ValueKeysMatchTheLiteralRuleOnVariedTexts)
{
    std::mt19937 random(GetParam());
    const QString separator = Formats().DecimalSeparator;
    // The first two texts are the 32-bit key limits: 214748.3647 gives 2147483647 and -214748.3648
    // gives the minimum. Negative zero, a leading or trailing separator, a plus sign, leading
    // zeros, spaces, an exponent and a bare 0 follow.
    QStringList values = {Dec("214748.3647"), Dec("-214748.3648"), Dec("-0.0000"), Dec(".5"),     Dec("1."),
                          Dec("+2.5"),        Dec("0001.0100"),    " 3 ",          Dec("1.5E-2"), "0"};
    for (int i = 0; i < 3000; ++i) {
        // About a quarter of the texts get a minus and some of the rest a plus. Integer parts are
        // below 10 or below 200000.
        QString text = random() % 4 == 0 ? QStringLiteral("-") : random() % 8 == 0 ? QStringLiteral("+") : QString();
        text += QString::number(random() % (random() % 2 ? 10 : 200000));
        if (random() % 3)
            text += separator +
                    QString::number(random() % 10000).rightJustified(static_cast<int>(random() % 4) + 1, '0', true);
        values << text;
    }
    std::vector<QStringList> rows{kSixHeader};
    for (int i = 0; i < values.size(); ++i)
        rows.push_back({QString::number(i), "", "", values[i], "", ""});
    const GridData original = MakeTable(rows);
    for (int direction : {1, -1}) {
        GridData fast = original;
        GridData reference = original;
        SortByColumn(fast, 3, direction);
        literal::Sort(reference, 3, direction);
        ASSERT_EQ(StateOf(fast), StateOf(reference));
    }
}

TEST_P(ValueSortBothSeparators, ValuesBeyondThe32BitKeyFail)
{
    // One past each 32-bit limit, and a number far beyond them. Each must throw and leave the
    // table as it was.
    for (const char* text : {"214748.3648", "-214748.3649", "99999999999"}) {
        GridData table = SixColumnValues({Dec("0.0345"), Dec(text)});
        const TableState before = StateOf(table);
        EXPECT_THROW(SortByColumn(table, 3, 1), EConvertError) << text;
        EXPECT_EQ(StateOf(table), before);
    }
}

INSTANTIATE_TEST_SUITE_P(CommaAndPoint, ValueSortBothSeparators, ::testing::Values(',', '.'));

// ---- the quicksort's work bound --------------------------------------------

namespace {

using Keys = std::vector<std::int32_t>;

// Checks that the order lists each row index exactly once, then that consecutive keys never step
// against the direction. Ties are allowed.
bool OrdersKeys(const Keys& keys, const std::vector<std::int32_t>& order, int direction)
{
    std::vector<std::int32_t> places = order;
    std::sort(places.begin(), places.end());
    std::vector<std::int32_t> every(keys.size());
    std::iota(every.begin(), every.end(), 0);
    if (places != every)
        return false;
    for (size_t k = 1; k < order.size(); ++k) {
        const std::int32_t before = keys[order[k - 1]];
        const std::int32_t after = keys[order[k]];
        if (direction > 0 ? before > after : before < after)
            return false;
    }
    return true;
}

// Key columns as meters and this program make them.
struct KeyShape {
    const char* name;
    std::function<std::int32_t(int row, int count, std::mt19937& random)> key;
};

// Key columns like meter data: sorted, reversed, all equal, random non-negative 31-bit keys,
// values 200 to 19999, 20 material numbers, 40 rows a day, daily times, and hours repeating every
// 24 rows.
const KeyShape kMeterShapes[] = {
    {"Sorted", [](int row, int, std::mt19937&) { return row; }},
    {"Reversed", [](int row, int count, std::mt19937&) { return count - row; }},
    {"AllEqual", [](int, int, std::mt19937&) { return 7; }},
    {"RandomDistinct", [](int, int, std::mt19937& random) { return static_cast<std::int32_t>(random() >> 1); }},
    {"MeterValues", [](int, int, std::mt19937& random) { return static_cast<std::int32_t>(200 + random() % 19800); }},
    {"FewMaterials", [](int, int, std::mt19937& random) { return static_cast<std::int32_t>(random() % 20); }},
    {"DaysOfForty", [](int row, int, std::mt19937&) { return row / 40; }},
    {"DailyTimes",
     [](int row, int, std::mt19937& random) {
         return static_cast<std::int32_t>((row / 40) * 86400 + random() % 86400);
     }},
    {"RepeatingTimes", [](int row, int, std::mt19937&) { return row % 24; }},
};

void PrintTo(const KeyShape& shape, std::ostream* os)
{
    *os << shape.name;
}

Keys KeysOfShape(const KeyShape& shape, int count, std::mt19937& random)
{
    Keys keys(count);
    for (int row = 0; row < count; ++row)
        keys[row] = shape.key(row, count, random);
    return keys;
}

// A ring archive, read from where the meter wrote last: the keys rotated.
Keys Rotated(Keys keys, std::mt19937& random)
{
    // Rotates by a random offset below the size. Every size used is at least 1.
    std::rotate(keys.begin(), keys.begin() + random() % keys.size(), keys.end());
    return keys;
}

// Sizes up to 131070 rows.
const int kTableSizes[] = {1, 2, 3, 10, 100, 1000, 4000, 20000, 65536, 131070};

} // namespace

class MeterShapedKeys : public SortTest, public ::testing::WithParamInterface<KeyShape> {};

// The quicksort's own order, equal keys included, for every such table: none
// is ever handed to the merge sort. Ring archives (rotated) go deepest.
TEST_P(MeterShapedKeys, NeverReachTheMergeSort)
{
    std::mt19937 random(20170601);
    for (int count : kTableSizes) {
        const Keys plain = KeysOfShape(GetParam(), count, random);
        const Keys ring = Rotated(plain, random);
        for (const Keys* keys : {&plain, &ring}) {
            for (int direction : {1, -1}) {
                // The test expects SortedKeyOrder to give the order together with a count of
                // merge-sorted segments.
                const KeyOrder sorted = SortedKeyOrder(*keys, direction);
                ASSERT_EQ(sorted.MergeSortedSegments, 0)
                    << count << " keys, " << (keys == &ring ? "rotated" : "as made") << ", direction " << direction;
                ASSERT_TRUE(OrdersKeys(*keys, sorted.Order, direction)) << count << " keys";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MeterShapedKeys, ::testing::ValuesIn(kMeterShapes),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Keys decided while the reference quicksort runs, so that every pivot turns
// out the smallest key of its segment: all rows start undecided and above every
// decided key; when two undecided rows meet, the one already being compared
// against (the pivot, as a rule) gets the next key. Decided this way, the keys
// lead the sort through the same comparisons again: a quadratic run.
Keys KeysAgainstTheReference(int count)
{
    // The largest 32-bit value marks an undecided row, so any decided key compares below it.
    const std::int32_t undecided = std::numeric_limits<std::int32_t>::max();
    Keys keys(count, undecided);
    std::int32_t next = 0;
    int candidate = -1;
    auto compare = [&](const TMyData& a, const TMyData& b) {
        const int x = a.Row;
        const int y = b.Row;
        // In the first call, x is the row at i and y is the pivot, and candidate is -1. So the
        // pivot gets key 0 and compares smallest, and x becomes the next candidate.
        if (keys[x] == undecided && keys[y] == undecided)
            keys[x == candidate ? x : y] = next++;
        if (keys[x] == undecided)
            candidate = x;
        else if (keys[y] == undecided)
            candidate = y;
        return keys[x] < keys[y] ? -1 : keys[x] > keys[y] ? 1 : 0;
    };
    std::vector<TMyData> rows;
    for (int row = 0; row < count; ++row)
        rows.push_back({row, QString(), 0});
    // Runs the literal quicksort on row indexes, so the keys are decided in its exact order of
    // comparisons. Rows it never compares get the remaining keys afterwards.
    literal::QuickSort(rows, 0, count - 1, compare);
    for (std::int32_t& key : keys)
        if (key == undecided)
            key = next++;
    return keys;
}

GridData ValueTable(const Keys& keys)
{
    std::vector<QStringList> rows{kSixHeader};
    for (size_t i = 0; i < keys.size(); ++i)
        rows.push_back({QString::number(i + 1), "Бетон", Dec("0.03 - 2.00"), FormatFixed(keys[i] / 10000.0, 4),
                        "17.05.2016", "10:00:00"});
    return MakeTable(rows);
}

} // namespace

class KeysSetAgainstThePivot : public SortTest, public ::testing::WithParamInterface<int> {};

// Distinct keys have one sorted order, so the merge sort's share changes
// nothing in the table: it still matches the reference row for row.
TEST_P(KeysSetAgainstThePivot, AreMergeSortedIntoTheReferenceOrder)
{
    const int direction = GetParam();
    Keys keys = KeysAgainstTheReference(3000);
    // Negating the keys makes a descending sort compare them as the ascending sort compared the
    // originals, so that run stays quadratic as well.
    if (direction < 0)
        for (std::int32_t& key : keys)
            key = -key;
    const GridData original = ValueTable(keys);
    GridData fast = original;
    const SortReport report = SortByColumn(fast, 3, direction);
    // The fast sort hands at least one segment to the merge sort.
    EXPECT_GT(report.MergeSortedSegments, 0);
    GridData reference = original;
    literal::Sort(reference, 3, direction);
    EXPECT_EQ(StateOf(fast), StateOf(reference));
}

INSTANTIATE_TEST_SUITE_P(BothDirections, KeysSetAgainstThePivot, ::testing::Values(1, -1));

// Rising then falling, each key twice, puts the largest key of every segment
// in its middle: as quadratic as keys set against the pivot on purpose. The
// keys come out ordered; the two rows of a key may stand either way round.
TEST_F(SortTest, OrganPipeKeysAreMergeSortedInOrder)
{
    for (int count : {20000, 131070}) {
        Keys keys(count);
        // Keys rise from 0 to the middle and fall back. With an even count each key appears twice;
        // 20000 keys peak at 9999, at positions 9999 and 10000.
        for (int i = 0; i < count; ++i)
            keys[i] = std::min(i, count - 1 - i);
        for (int direction : {1, -1}) {
            const KeyOrder sorted = SortedKeyOrder(keys, direction);
            EXPECT_GT(sorted.MergeSortedSegments, 0) << count << " keys";
            EXPECT_TRUE(OrdersKeys(keys, sorted.Order, direction)) << count << " keys";
        }
    }
}

// The rows carry their measurements' indexes as tags (tables/Archive.h): a
// sort by any column, either way, moves each tag with its row's texts.
TEST_F(SortTest, EverySortMovesEachRowsTagWithItsTexts)
{
    GridData table = MakeTable({kSixHeader,
                                {"3", "Кирпич", "0.03 - 2.00", "0.5600", "02.06.2017", "10:00:00"},
                                {"1", "Бетон", "0.10 - 5.00", "1.7500", "01.06.2017", "11:30:00"},
                                {"4", "Газобетон", "0.03 - 2.00", "0.1410", "03.06.2017", "08:15:00"},
                                {"2", "Бетон", "0.10 - 5.00", "1.7000", "01.06.2017", "09:45:00"}});
    // Each tag is the record number times 10, so a tag's right place can be read from column 0.
    for (int row = 1; row < table.RowCount(); ++row)
        table.SetRowTag(row, table.Cell(0, row).toInt() * 10);
    for (int column = 0; column < table.ColCount(); ++column)
        for (const int direction : {1, -1}) {
            // Sorts keep accumulating on the same table, so each one starts from the order the
            // previous one left.
            SortByColumn(table, column, direction);
            for (int row = 1; row < table.RowCount(); ++row)
                EXPECT_EQ(table.RowTag(row), table.Cell(0, row).toInt() * 10)
                    << "column " << column << ", direction " << direction << ", row " << row;
        }
    // MakeTable sets no tags, and the header row never moves, so its tag stays -1.
    EXPECT_EQ(table.RowTag(0), -1) << "the header row shows no measurement";
}
