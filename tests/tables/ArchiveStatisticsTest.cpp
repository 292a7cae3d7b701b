/*
 * Checks the archive statistics against figures worked out in this file from the case rows. Each
 * case is written into a table the way a desktop would show it, given a column layout, a decimal
 * separator and a date form. ComputeArchiveStatistics on that table must then agree with
 * ExpectedOf, both over the whole table and per material. The status-line path (ReadTableArchive,
 * StatusRows, SummarizeValues) must agree on the whole-table figures. Further tests cover Russian
 * material order, selections and sorts feeding the status line, odd table shapes, grouping by
 * MaterialIndex, and extreme doubles given to StatisticsGatherer.
 */
#include "tables/ArchiveStatistics.h"

#include "platform/Locale.h"
#include "tables/Archive.h"
#include "tables/ArchiveSort.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/TableHelpers.h"

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A record of a case as the meter would have it: the value with a point
// ("NAN" as the table writes it, "~0.0345" for a value written under the
// other decimal separator, as a project from another computer carries it,
// which counts as the number it is, "?text" for a text that is no number),
// date and time in ISO form or "NAN".
struct CaseRow {
    // Record number as text; "NAN" marks a row with no record, whose number ExpectedOf leaves out
    // of the record lists.
    const char* Number;
    const char* Material;
    const char* Value;
    const char* Date;
    const char* Time;
};

// One named archive; DateFormat is the desktop's short date form that DateText writes the dates
// in.
struct StatisticsCase {
    const char* Name;
    std::vector<CaseRow> Rows;
    const char* DateFormat = "dd.MM.yyyy";
};

struct Desktop {
    int Columns; // 6: old meter's layout, 5: new meter's
    // Decimal separator of the desktop, ',' or '.'.
    char Separator;
};

std::string DesktopName(const Desktop& desktop)
{
    // E.g. Desktop{5, '.'} gives "5col_point", the suffix of each parameterized test name.
    return std::to_string(desktop.Columns) + "col_" + (desktop.Separator == ',' ? "comma" : "point");
}

// ---- the figures, worked out here from the case itself -------------------

bool IsMarkedOtherSeparator(const char* value)
{
    // Only the first character is checked; an empty string has '\0' there and counts as unmarked.
    return value[0] == '~';
}

bool IsMarkedNoNumber(const char* value)
{
    return value[0] == '?';
}

// Yields false for "NAN" and "?…" values, which count as NAN and unreadable rows. Otherwise it
// parses the value after any leading '~', so "~1.7500" gives 1.75 here even though the table shows
// it under the other separator.
bool CaseNumber(const CaseRow& row, double& value)
{
    if (std::string(row.Value) == "NAN" || IsMarkedNoNumber(row.Value))
        return false;
    char* end = nullptr;
    value = std::strtod(row.Value + (IsMarkedOtherSeparator(row.Value) ? 1 : 0), &end);
    // Catches a case text with trailing characters, where strtod would stop early without
    // complaint.
    EXPECT_EQ(*end, '\0') << "case value " << row.Value;
    return true;
}

// Invalid when either part is: QDateTime would take a missing time for midnight.
QDateTime CaseMoment(const CaseRow& row)
{
    const QDate date = QDate::fromString(QLatin1String(row.Date), Qt::ISODate);
    const QTime time = QTime::fromString(QLatin1String(row.Time), Qt::ISODate);
    // E.g. date "NAN" with time "10:00:00" gives an invalid moment, so the row counts as a value
    // but moves neither First nor Last.
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

// Fields left at kNoFigure stand for a figure that cannot be worked out: all of them with no
// numbers, Deviation and Variation with one number.
struct Expected {
    int Count = 0;
    int NotANumber = 0;
    int Unreadable = 0;
    double Mean = kNoFigure;
    double Deviation = kNoFigure;
    double Variation = kNoFigure;
    double Minimum = kNoFigure;
    double Maximum = kNoFigure;
    QDateTime First;
    QDateTime Last;
    QStringList NotANumberRecords;
    QStringList UnreadableRecords;
};

// Two passes in long double: the mean first, then the squares about it.
Expected ExpectedOf(const std::vector<CaseRow>& rows)
{
    Expected expected;
    std::vector<double> numbers;
    for (const CaseRow& row : rows) {
        double value = 0;
        // Only rows with a number take part in First and Last; a NAN row with a valid date does
        // not widen the range.
        if (CaseNumber(row, value)) {
            numbers.push_back(value);
            const QDateTime moment = CaseMoment(row);
            if (moment.isValid()) {
                if (!expected.First.isValid() || moment < expected.First)
                    expected.First = moment;
                if (!expected.Last.isValid() || expected.Last < moment)
                    expected.Last = moment;
            }
            continue;
        }
        // In NanValuesAndAMissingRecord, rows 2, 3, 6 and the all-"NAN" row give NotANumber 4, but
        // the list holds only "2", "3", "6".
        const bool nan = std::string(row.Value) == "NAN";
        ++(nan ? expected.NotANumber : expected.Unreadable);
        if (std::string(row.Number) != "NAN")
            (nan ? expected.NotANumberRecords : expected.UnreadableRecords) << QLatin1String(row.Number);
    }
    expected.Count = static_cast<int>(numbers.size());
    if (numbers.empty())
        return expected;
    // Example, CloseLargeValuesKeepTheirSpread: the mean is 1000.0003. The deviations are -0.0002,
    // -0.0001, 0 and 0.0003, whose squares sum to 1.4e-7. Divided by 3 and rooted, that gives
    // about 2.16e-4.
    long double sum = 0;
    for (double x : numbers)
        sum += x;
    const long double mean = sum / numbers.size();
    expected.Mean = static_cast<double>(mean);
    expected.Minimum = *std::min_element(numbers.begin(), numbers.end());
    expected.Maximum = *std::max_element(numbers.begin(), numbers.end());
    // Sample deviation over n - 1; EqualValues gives deviation 0 and variation 0.
    if (numbers.size() > 1) {
        long double squares = 0;
        for (double x : numbers)
            squares += (x - mean) * (x - mean);
        expected.Deviation = static_cast<double>(std::sqrt(squares / (numbers.size() - 1)));
        expected.Variation = expected.Deviation / expected.Mean * 100;
    }
    return expected;
}

// std::map orders by plain QString comparison, not collation; the tests only look groups up by
// name, so that order is never checked.
std::map<QString, std::vector<CaseRow>> ByMaterial(const std::vector<CaseRow>& rows)
{
    std::map<QString, std::vector<CaseRow>> groups;
    for (const CaseRow& row : rows)
        groups[QString::fromUtf8(row.Material)].push_back(row);
    return groups;
}

// ---- the table the case makes on the desktop under test -------------------

QString ValueText(const char* value)
{
    // Formats() is read at call time, so this must run inside a RussianDesktop scope.
    const QChar separator = Formats().DecimalSeparator;
    // "?1.75 W" is written as "1.75 W"; "?0.5000?" loses only its first '?', so the text stays no
    // number.
    if (IsMarkedNoNumber(value))
        return QString::fromLatin1(value + 1);
    // "~1.7500" becomes "1.7500" on a comma desktop and "1,7500" on a point desktop, the separator
    // the desktop does not use.
    if (IsMarkedOtherSeparator(value))
        return QString::fromLatin1(value + 1).replace(
            QLatin1Char('.'), separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','));
    // E.g. "0.0345" becomes "0,0345" on a comma desktop.
    return QString::fromLatin1(value).replace(QLatin1Char('.'), separator);
}

QString DateText(const char* iso)
{
    const QDate date = QDate::fromString(QLatin1String(iso), Qt::ISODate);
    // Written in the C locale and the desktop's form: 2017-06-01 gives "01.06.2017", or "6/1/17"
    // under "M/d/yy". "NAN" passes through as it is.
    return date.isValid() ? QLocale::c().toString(date, Formats().ShortDateFormat) : QString::fromLatin1(iso);
}

GridData CaseTable(const std::vector<CaseRow>& rows, int columns)
{
    // The 6-column layout has a range column at index 2, which puts the value at index 3; the
    // later SortByColumn(table, 3, 1) relies on that.
    const QStringList header = columns == 5 ? QStringList{"№", "Материал", "Величина", "Дата", "Время"}
                                            : QStringList{"№", "Материал", "Диапазон", "Величина", "Дата", "Время"};
    std::vector<QStringList> cells{header};
    for (const CaseRow& row : rows) {
        QStringList line{QString::fromLatin1(row.Number), QString::fromUtf8(row.Material)};
        if (columns == 6)
            line << QStringLiteral("0.03 - 2.00").replace(QLatin1Char('.'), Formats().DecimalSeparator);
        line << ValueText(row.Value) << DateText(row.Date) << QString::fromLatin1(row.Time);
        cells.push_back(line);
    }
    if (rows.empty()) // an empty archive: the header and one blank row
        cells.push_back(QStringList(header.size(), QString()));
    return MakeTable(cells);
}

// ---- comparing --------------------------------------------------------------

void ExpectFigure(double actual, double expected, const char* what)
{
    // A NaN expectation demands a NaN result, as EXPECT_NEAR can never pass with NaN.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " should be no figure, is " << actual;
        return;
    }
    // Relative tolerance above 1, absolute below: for mean 1000.0003 it allows about 1.0e-9.
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// The record lists are compared in order, so the statistics must list records in table order.
void ExpectStatistics(const MaterialStatistics& actual, const Expected& expected)
{
    EXPECT_EQ(actual.Values.Count, expected.Count);
    EXPECT_EQ(actual.Values.NotANumberRows, expected.NotANumber);
    EXPECT_EQ(actual.Values.UnreadableRows, expected.Unreadable);
    ExpectFigure(actual.Values.Mean, expected.Mean, "mean");
    ExpectFigure(actual.Values.Minimum, expected.Minimum, "minimum");
    ExpectFigure(actual.Values.Maximum, expected.Maximum, "maximum");
    ExpectFigure(actual.StandardDeviation, expected.Deviation, "standard deviation");
    ExpectFigure(actual.VariationPercent, expected.Variation, "coefficient of variation");
    EXPECT_EQ(actual.First, expected.First);
    EXPECT_EQ(actual.Last, expected.Last);
    EXPECT_EQ(actual.NotANumberRecords, expected.NotANumberRecords);
    EXPECT_EQ(actual.UnreadableRecords, expected.UnreadableRecords);
}

// A desktop's separator and date form, materials in Russian text order.
class RussianDesktop : public FormatsScope {
public:
    RussianDesktop(char separator, const char* dateFormat) : FormatsScope(separator, dateFormat)
    {
        // Set inside the scope, so every test using this desktop orders materials by Russian
        // collation.
        Formats().CollationLocale = QStringLiteral("ru_RU");
    }
};

// ---- the cases --------------------------------------------------------------

const std::vector<StatisticsCase> kCases = {
    {"SingleMeasurement", {{"1", "Бетон", "0.0345", "2017-06-01", "10:00:00"}}},
    {"EqualValues",
     {{"1", "Бетон", "0.1200", "2017-06-01", "10:00:00"},
      {"2", "Бетон", "0.1200", "2017-06-01", "10:05:00"},
      {"3", "Бетон", "0.1200", "2017-06-02", "09:00:00"},
      {"4", "Бетон", "0.1200", "2017-05-31", "18:00:00"}}},
    {"SeveralMaterialsOutOfOrder",
     {{"7", "Кирпич", "0.5600", "2017-06-03", "11:00:00"},
      {"2", "Газобетон", "0.1410", "2017-06-01", "10:00:00"},
      {"5", "Кирпич", "0.6100", "2017-06-02", "08:30:00"},
      {"1", "Газобетон", "0.1390", "2016-12-31", "23:59:59"},
      {"9", "Бетон", "1.7500", "2017-06-04", "12:00:00"},
      {"3", "Газобетон", "0.1505", "2017-01-15", "00:00:00"},
      {"8", "Кирпич", "0.5875", "2017-06-03", "10:59:59"}}},
    {"NanValuesAndAMissingRecord",
     {{"1", "Бетон", "1.7500", "2017-06-01", "10:00:00"},
      {"2", "Бетон", "NAN", "2017-06-01", "10:01:00"},
      {"3", "Минвата", "NAN", "2017-06-01", "10:02:00"},
      {"NAN", "NAN", "NAN", "NAN", "NAN"},
      {"5", "Бетон", "1.8100", "2017-06-01", "10:04:00"},
      {"6", "Бетон", "NAN", "2017-06-02", "10:04:00"}}},
    {"UndatedRowsCountButDoNotDate",
     {{"1", "Пеностекло", "0.0600", "NAN", "10:00:00"},
      {"2", "Пеностекло", "0.0700", "2017-06-01", "NAN"},
      {"3", "Пеностекло", "0.0650", "2017-06-05", "10:00:00"},
      {"4", "Пеностекло", "0.0610", "2017-06-03", "10:00:00"}}},
    {"ValueUnderTheOtherSeparator",
     {{"1", "Бетон", "~1.7500", "2017-06-01", "10:00:00"},
      {"2", "Бетон", "1.7000", "2017-06-01", "10:01:00"},
      {"3", "Бетон", "1.6000", "2017-06-01", "10:02:00"}}},
    {"ValueThatIsNoNumber",
     {{"1", "Бетон", "?1.75 W", "2017-06-01", "10:00:00"},
      {"2", "Бетон", "1.7000", "2017-06-01", "10:01:00"},
      {"3", "Бетон", "?", "2017-06-01", "10:02:00"},
      {"4", "Бетон", "1.6000", "2017-06-01", "10:03:00"}}},
    {"CloseLargeValuesKeepTheirSpread",
     {{"1", "Образец", "1000.0001", "2017-06-01", "10:00:00"},
      {"2", "Образец", "1000.0002", "2017-06-01", "10:01:00"},
      {"3", "Образец", "1000.0003", "2017-06-01", "10:02:00"},
      {"4", "Образец", "1000.0006", "2017-06-01", "10:03:00"}}},
    {"TwoDigitYears",
     {{"1", "Бетон", "1.7500", "2017-06-01", "10:00:00"}, {"2", "Бетон", "1.7700", "2099-12-31", "10:00:00"}},
     "M/d/yy"},
    {"EmptyArchive", {}},
};

// Each test runs once per case and desktop: 10 cases × 4 desktops gives 40 runs.
class StatisticsCases : public ::testing::TestWithParam<std::tuple<StatisticsCase, Desktop>> {};

TEST_P(StatisticsCases, MatchFiguresWorkedOutIndependently)
{
    const auto& [testCase, desktop] = GetParam();
    // The scope must outlive both building the table and computing on it, since both read
    // Formats().
    RussianDesktop formats(desktop.Separator, testCase.DateFormat);
    const GridData table = CaseTable(testCase.Rows, desktop.Columns);

    const ArchiveStatistics statistics = ComputeArchiveStatistics(table);

    SCOPED_TRACE("whole table");
    ExpectStatistics(statistics.Overall, ExpectedOf(testCase.Rows));
    EXPECT_TRUE(statistics.Overall.Material.isEmpty());
    const auto groups = ByMaterial(testCase.Rows);
    // ByMaterial puts the all-"NAN" row in a group named "NAN", so the statistics must list such a
    // material too for the sizes to match.
    ASSERT_EQ(statistics.Materials.size(), groups.size());
    for (const MaterialStatistics& material : statistics.Materials) {
        SCOPED_TRACE(material.Material.toStdString());
        const auto group = groups.find(material.Material);
        ASSERT_NE(group, groups.end());
        ExpectStatistics(material, ExpectedOf(group->second));
    }
}

TEST_P(StatisticsCases, StatusLineFiguresOfTheWholeTableAgreeWithTheStatistics)
{
    const auto& [testCase, desktop] = GetParam();
    RussianDesktop formats(desktop.Separator, testCase.DateFormat);
    GridData table = CaseTable(testCase.Rows, desktop.Columns);
    // The archive is read from the same table, so archive.Taken and the table rows describe the
    // same records.
    const Archive archive = ReadTableArchive(table, ArchiveSource::ProjectFile, {});

    // With no selection set, the span covers every row below the header.
    const RowSpan rows = StatusRows(table);
    EXPECT_FALSE(rows.Selected) << "one selected cell stands for no selection";
    const ValueFigures figures = SummarizeValues(archive.Taken, table, rows);
    const Expected expected = ExpectedOf(testCase.Rows);
    EXPECT_EQ(figures.Count, expected.Count);
    EXPECT_EQ(figures.NotANumberRows, expected.NotANumber);
    EXPECT_EQ(figures.UnreadableRows, expected.Unreadable);
    ExpectFigure(figures.Mean, expected.Mean, "mean");
    ExpectFigure(figures.Minimum, expected.Minimum, "minimum");
    ExpectFigure(figures.Maximum, expected.Maximum, "maximum");
}

// Test names look like "EqualValues_6col_comma".
INSTANTIATE_TEST_SUITE_P(Archives, StatisticsCases,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Desktop{6, ','}, Desktop{6, '.'}, Desktop{5, ','},
                                                              Desktop{5, '.'})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    DesktopName(std::get<1>(info.param));
                         });

// ---- beyond the table of cases -----------------------------------------------

class StatisticsTest : public ::testing::Test {
protected:
    // Comma separator and dd.MM.yyyy for each fixture test, so "01.06.2017" in a raw table parses.
    RussianDesktop formats_{',', "dd.MM.yyyy"};
};

TEST_F(StatisticsTest, MaterialsComeInTheUsersTextOrder)
{
    // "бетон" and "Бетон" differ only in case and must stay two materials.
    const GridData table = CaseTable({{"1", "Кирпич", "0.5", "2017-06-01", "10:00:00"},
                                      {"2", "бетон", "1.7", "2017-06-01", "10:00:00"},
                                      {"3", "Газобетон", "0.1", "2017-06-01", "10:00:00"},
                                      {"4", "Бетон", "1.8", "2017-06-01", "10:00:00"},
                                      {"5", "Кирпич", "0.6", "2017-06-01", "10:00:00"}},
                                     6);
    QStringList names;
    for (const MaterialStatistics& material : ComputeArchiveStatistics(table).Materials)
        names << material.Material;
    QStringList expected{"Кирпич", "бетон", "Газобетон", "Бетон"};
    QCollator collator{QLocale(QStringLiteral("ru_RU"))};
    // Case-sensitive, so the two spellings stay distinct. The expected list is sorted by the same
    // collator instead of being written out in order.
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::sort(expected.begin(), expected.end(), collator);
    EXPECT_EQ(names, expected);
    // The two Б spellings take indices 0 and 1, whichever order the collator gives them.
    EXPECT_EQ(names.indexOf("Газобетон"), 2) << "Б before Г before К";
}

TEST_F(StatisticsTest, StatusRowsAreTheSelectedOnesBelowTheHeader)
{
    // Row 3 is a NAN row and row 5 is unreadable; the header is row 0, so table row k holds record
    // k.
    GridData table = CaseTable({{"1", "Бетон", "0.1000", "2017-06-01", "10:00:00"},
                                {"2", "Бетон", "0.2000", "2017-06-01", "10:01:00"},
                                {"3", "Бетон", "NAN", "2017-06-01", "10:02:00"},
                                {"4", "Бетон", "0.4000", "2017-06-01", "10:03:00"},
                                {"5", "Бетон", "?0.5000?", "2017-06-01", "10:04:00"},
                                {"6", "Бетон", "0.6000", "2017-06-01", "10:05:00"}},
                               5);
    const Archive archive = ReadTableArchive(table, ArchiveSource::ProjectFile, {});

    struct Selection {
        GridRect Rect;
        RowSpan Rows;
        int Count;
        double Mean;
        int NotANumber;
        int Unreadable;
    };
    // Rect runs from column, row to column, row. A single cell counts as no selection. Rows 1-6
    // hold 0.1, 0.2, 0.4 and 0.6, so the mean is 1.3/4 = 0.325. Rows 2-4 give (0.2 + 0.4)/2 = 0.3
    // with one NAN. Rows 4-6 give (0.4 + 0.6)/2 = 0.5 with one unreadable.
    const Selection selections[] = {
        {{2, 4, 2, 4}, {1, 6, false}, 4, 0.325, 1, 1}, // one cell: the whole table
        {{1, 2, 4, 2}, {2, 2, true}, 1, 0.2, 0, 0},    // one row across its cells
        {{2, 2, 2, 4}, {2, 4, true}, 2, 0.3, 1, 0},    // a column block
        {{1, 4, 4, 6}, {4, 6, true}, 2, 0.5, 0, 1},    // to the last row
    };
    for (const Selection& selection : selections) {
        table.SetSelection(selection.Rect);
        const RowSpan span = StatusRows(table);
        EXPECT_EQ(span.First, selection.Rows.First);
        EXPECT_EQ(span.Last, selection.Rows.Last);
        EXPECT_EQ(span.Selected, selection.Rows.Selected);
        const ValueFigures figures = SummarizeValues(archive.Taken, table, span);
        EXPECT_EQ(figures.Count, selection.Count);
        EXPECT_NEAR(figures.Mean, selection.Mean, 1e-12);
        EXPECT_EQ(figures.NotANumberRows, selection.NotANumber);
        EXPECT_EQ(figures.UnreadableRows, selection.Unreadable);
    }
}

TEST_F(StatisticsTest, BlankRowsOfAFreshTableAreNoMeasurements)
{
    // Cells are set by column and row. Row 3 gets a material and a value but no record number.
    GridData table(6, 9); // the main window's table before any read
    table.SetCell(1, 3, QStringLiteral("Бетон"));
    table.SetCell(3, 3, QStringLiteral("1,5000"));
    const ArchiveStatistics statistics = ComputeArchiveStatistics(table);
    EXPECT_TRUE(statistics.Materials.empty()) << "a row without a record number is no record";
    EXPECT_EQ(statistics.Overall.Values.Count, 0);
    const Archive archive = ReadTableArchive(table, ArchiveSource::ProjectFile, {});
    EXPECT_EQ(SummarizeValues(archive.Taken, table, StatusRows(table)).Count, 0);
}

TEST_F(StatisticsTest, AnyColumnCountButFiveIsTheOldMetersLayout)
{
    // A project file may hold a table of seven columns; its value is where the
    // old meter keeps it, as the sort takes it too.
    GridData table(7, 2);
    // Index 2 holds "9,0000" and index 3 "1,2500"; a mean of 1.25 shows the value is taken from
    // index 3.
    const QStringList cells{"1", "Бетон", "9,0000", "1,2500", "01.06.2017", "10:00:00", "x"};
    for (int col = 0; col < 7; ++col)
        table.SetCell(col, 1, cells[col]);
    const ArchiveStatistics statistics = ComputeArchiveStatistics(table);
    ASSERT_EQ(statistics.Materials.size(), 1u);
    EXPECT_DOUBLE_EQ(statistics.Materials[0].Values.Mean, 1.25);
    // The date parses under the fixture's dd.MM.yyyy form.
    EXPECT_EQ(statistics.Materials[0].First, QDateTime(QDate(2017, 6, 1), QTime(10, 0)));
}

// A meter may give two materials one name: a read knows their numbers and
// keeps them apart; where a measurement of that name knows none (a file's),
// the name is one material, as its table shows it.
struct GroupingCase {
    const char* Name;
    std::vector<std::pair<int, double>> Concrete; // number, value of each "Бетон"
    // What the statistics list: number (-1 none), n, mean.
    std::vector<std::tuple<int, int, double>> Expected;
};

TEST(MaterialGroupingOfStatistics, TellsMaterialsOfOneNameApartByTheirNumbersWhereAllAreKnown)
{
    RussianDesktop formats(',', "dd.MM.yyyy");
    // With "two numbers", index 2 groups 1.0 and 2.0 (mean 1.5) and comes before index 5. With
    // "one number", the single group reports -1. A single unknown index merges all three values:
    // (1 + 2 + 3)/3 = 2.
    const GroupingCase cases[] = {
        {"two numbers", {{5, 3.0}, {2, 1.0}, {2, 2.0}}, {{2, 2, 1.5}, {5, 1, 3.0}}},
        {"one number", {{2, 1.0}, {2, 2.0}}, {{-1, 2, 1.5}}},
        {"a number unknown", {{2, 1.0}, {5, 2.0}, {-1, 3.0}}, {{-1, 3, 2.0}}},
        {"no numbers (a file)", {{-1, 1.0}, {-1, 2.0}}, {{-1, 2, 1.5}}},
    };
    for (const GroupingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Measurements measurements;
        for (const auto& [number, value] : c.Concrete) {
            Measurement m;
            // Record numbers run 1, 2, … so each measurement is distinct; MaterialIndex carries
            // the case's number, -1 for none.
            m.RecordNumber = static_cast<std::int64_t>(measurements.size()) + 1;
            m.Material = QStringLiteral("Бетон");
            m.MaterialIndex = number;
            m.Value = value;
            measurements.push_back(m);
        }
        Measurement other; // a material of its own name keeps no number in the list
        other.RecordNumber = 99;
        other.Material = QStringLiteral("Газобетон");
        other.MaterialIndex = 7;
        other.Value = 0.25;
        measurements.push_back(other);

        const ArchiveStatistics statistics = ComputeArchiveStatistics(measurements);
        // The extra one is "Газобетон", which collates after "Бетон" and so comes last.
        ASSERT_EQ(statistics.Materials.size(), c.Expected.size() + 1);
        for (std::size_t k = 0; k < c.Expected.size(); ++k) {
            const auto& [number, count, mean] = c.Expected[k];
            const MaterialStatistics& material = statistics.Materials[k];
            EXPECT_EQ(material.Material, QStringLiteral("Бетон"));
            EXPECT_EQ(material.MaterialIndex, number);
            EXPECT_EQ(material.Values.Count, count);
            EXPECT_DOUBLE_EQ(material.Values.Mean, mean);
        }
        EXPECT_EQ(statistics.Materials.back().MaterialIndex, -1);
        // The overall figures count every measurement, whatever its group.
        EXPECT_EQ(statistics.Overall.Values.Count, static_cast<int>(c.Concrete.size()) + 1);
    }
}

// The status line's rows are the measurements the rows show now: a sort
// moves them, and the figures follow.
TEST_F(StatisticsTest, StatusRowsAfterASortAreTheMeasurementsTheRowsShowNow)
{
    // The values are 0.4, 0.1, 0.3 and 0.2 in rows 1-4.
    GridData table = CaseTable({{"1", "Бетон", "0.4000", "2017-06-01", "10:00:00"},
                                {"2", "Бетон", "0.1000", "2017-06-01", "10:01:00"},
                                {"3", "Бетон", "0.3000", "2017-06-01", "10:02:00"},
                                {"4", "Бетон", "0.2000", "2017-06-01", "10:03:00"}},
                               6);
    // Read before the sorts; later figures must map the moved rows back to these same
    // measurements.
    const Archive archive = ReadTableArchive(table, ArchiveSource::ProjectFile, {});
    // Selects columns 1-5 of rows 1-2.
    table.SetSelection({1, 1, 5, 2});
    EXPECT_NEAR(SummarizeValues(archive.Taken, table, StatusRows(table)).Mean, 0.25, 1e-12) << "0,4 and 0,1";
    // Sorted by value the first two rows are 0,1 and 0,2; by number down, 0,2 and 0,3.
    SortByColumn(table, 3, 1);
    EXPECT_NEAR(SummarizeValues(archive.Taken, table, StatusRows(table)).Mean, 0.15, 1e-12);
    // Descending by number: rows 1-2 show records 4 and 3, with values 0.2 and 0.3.
    SortByColumn(table, 0, -1);
    const Measurements shown = MeasurementsOfRows(archive.Taken, table, StatusRows(table));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].RecordNumber, 4);
    EXPECT_EQ(shown[1].RecordNumber, 3);
    EXPECT_NEAR(SummarizeValues(archive.Taken, table, StatusRows(table)).Mean, 0.25, 1e-12);
}

// ---- extreme values ------------------------------------------------------------

// Every finite input gives the finite answer wherever the answer lies within
// the range of a double. The figures are Python's statistics module's (mean,
// stdev; 3.11, exact fractions) and the coefficient of variation is the exact
// ratio rounded once; an infinity stands where stdev itself overflows.
struct ExtremeCase {
    const char* Name;
    std::vector<double> Values;
    double Mean;
    double Deviation;
    double Variation;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Subnormals: the deviations are -1, 0 and 1 times 1e-320, giving deviation 1e-320 and
// 1e-320/2e-320 = 50 %. CancellingSum: 1e16 + 1 rounds back to 1e16 in double, so a plain running
// sum would give mean 0 instead of 1/3. ManyEqualHuge: the sum of seven values overflows, yet the
// mean must stay 1.5e308. LargestOfBothSigns expects a finite variation beside an infinite
// deviation, so the variation cannot be taken from that deviation. A zero mean leaves no
// variation.
const ExtremeCase kExtremeCases[] = {
    {"OppositeHugeValues", {1e+308, -1e+308}, 0.0, 1.4142135623730951e+308, kNoFigure},
    {"LargestOfBothSigns",
     {1.7976931348623157e+308, -1.7976931348623157e+308, 1.7976931348623157e+308},
     5.992310449541053e+307,
     kInfinity,
     346.41016151377545},
    {"HugeAndClose", {1e+308, 1e+308, 1.5e+308}, 1.1666666666666667e+308, 2.8867513459481287e+307, 24.743582965269674},
    {"Subnormals", {1e-320, 2e-320, 3e-320}, 2e-320, 1e-320, 50.0},
    {"SmallestSubnormalAndZero", {5e-324, 0.0, 5e-324}, 5e-324, 5e-324, 86.60254037844386},
    {"CancellingSum", {1e+16, 1.0, -1e+16}, 0.3333333333333333, 1e+16, 3e+18},
    {"HugeNegatives",
     {-1.7e+308, -1.6e+308, -1.75e+308, -1.79e+308},
     -1.7099999999999999e+308,
     8.205689083394114e+306,
     4.798648586780184},
    {"SmallestNormals",
     {2.2250738585072014e-308, 4.450147717014403e-308},
     3.337610787760802e-308,
     1.5733648139913585e-308,
     47.14045207910317},
    {"MixedScales", {1e+300, 1e-300, -1e+300, 3.0}, 0.75, 8.164965809277261e+299, 1.0886621079036348e+302},
    {"LargestNeighbours",
     {1.7976931348623155e+308, 1.7976931348623157e+308, 1.7976931348623153e+308},
     1.7976931348623155e+308,
     1.99584030953472e+292,
     1.1102230246251569e-14},
    {"HalfOfLargestApart", {8.988465674311579e+307, -8.988465674311579e+307}, 0.0, 1.2711610061536462e+308, kNoFigure},
    {"ManyEqualHuge", {1.5e+308, 1.5e+308, 1.5e+308, 1.5e+308, 1.5e+308, 1.5e+308, 1.5e+308}, 1.5e+308, 0.0, 0.0},
};

// A result near the subnormal range can be no closer than its last unit.
void ExpectClose(double actual, double expected, const char* what)
{
    // A NaN or infinite expectation needs the same kind of result, not a nearby number.
    if (std::isnan(expected) || std::isinf(expected)) {
        EXPECT_EQ(std::isnan(actual), std::isnan(expected)) << what << ": " << actual;
        EXPECT_EQ(std::isinf(actual), std::isinf(expected)) << what << ": " << actual;
        return;
    }
    ASSERT_TRUE(std::isfinite(actual)) << what << ": " << actual << " for " << expected;
    // E.g. for an expected 5e-324, the tolerance is two smallest subnormals, as 1e-13 of it rounds
    // to zero.
    const double tolerance = std::max(1e-13 * std::fabs(expected), 2 * std::numeric_limits<double>::denorm_min());
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

TEST(StatisticsOfExtremeValues, AgreeWithPythonsStatisticsModule)
{
    for (const ExtremeCase& testCase : kExtremeCases) {
        SCOPED_TRACE(testCase.Name);
        StatisticsGatherer gatherer;
        // Every value goes under one material, so Overall holds the figures for all of them.
        for (double value : testCase.Values)
            gatherer.AddNumber(QStringLiteral("Образец"), value, nullptr);
        const MaterialStatistics statistics = gatherer.Result().Overall;
        ExpectClose(statistics.Values.Mean, testCase.Mean, "mean");
        ExpectClose(statistics.StandardDeviation, testCase.Deviation, "standard deviation");
        ExpectClose(statistics.VariationPercent, testCase.Variation, "coefficient of variation");
        // Minimum and maximum are picked, not computed, so they must match exactly.
        EXPECT_EQ(statistics.Values.Minimum, *std::min_element(testCase.Values.begin(), testCase.Values.end()));
        EXPECT_EQ(statistics.Values.Maximum, *std::max_element(testCase.Values.begin(), testCase.Values.end()));
    }
}

} // namespace
