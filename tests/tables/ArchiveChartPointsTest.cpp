/*
 * Tests CollectChartPoints and FindPointRow. CollectChartPoints turns an archive's measurements
 * into one series of points per material, and FindPointRow finds the table row that still shows a
 * given point after the table was sorted or refilled. Each test runs once with a comma and once
 * with a point as the decimal separator. Tables use the meter's five-column layout and go through
 * ReadTableArchive, and its Taken measurements feed the chart. Rows read from a table carry their
 * measurement index as a row tag, which is what tells two rows of equal texts apart.
 */
#include "tables/ArchiveChartPoints.h"

#include "platform/Locale.h"
#include "tables/Archive.h"
#include "tables/ArchiveSort.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/TableHelpers.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <array>

namespace {

class ChartPointsTest : public ::testing::TestWithParam<char> {
protected:
    // Runs after formats_ has been constructed, so whatever is set here is put back when the test
    // ends.
    void SetUp() override
    {
        Formats().DecimalSeparator = QLatin1Char(GetParam());
        // The date texts in every table below are written in this short format.
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().CollationLocale = QStringLiteral("ru_RU");
    }

    // Rewrites the point in a literal to the separator in force. Under the comma parameter
    // "0.5600" becomes "0,5600", and texts without a point stay as they are.
    static QString Dec(const char* text)
    {
        return QString::fromLatin1(text).replace(QLatin1Char('.'), Formats().DecimalSeparator);
    }

    // Five-column rows: number, material, value, date, time.
    static GridData Table(const std::vector<std::array<const char*, 5>>& records)
    {
        std::vector<QStringList> rows{{"№", "Материал", "Величина", "Дата", "Время"}};
        for (const auto& r : records)
            rows.push_back({r[0], QString::fromUtf8(r[1]), Dec(r[2]), r[3], r[4]});
        return MakeTable(rows);
    }

private:
    FormatsScope formats_; // puts the regional formats back
};

TEST_P(ChartPointsTest, OneSeriesPerMaterialOfTheRowsWithAValueAndAMoment)
{
    // Rows 3 to 5 each lack one of value, date or time, and the NAN row lacks everything. The test
    // expects only rows 1, 2 and 7 to become points. Rows 4 and 5 have a value but no usable
    // moment, so they are counted as undated. Row 3, with no value, and the all-NAN row are not
    // counted.
    GridData table = Table({{"1", "Кирпич", "0.5600", "01.06.2017", "10:00:00"},
                            {"2", "Бетон", "1.7500", "01.06.2017", "10:05:00"},
                            {"3", "Кирпич", "NAN", "01.06.2017", "10:10:00"},
                            {"4", "Кирпич", "0.6100", "NAN", "10:15:00"},
                            {"5", "Кирпич", "0.5900", "02.06.2017", "NAN"},
                            {"NAN", "NAN", "NAN", "NAN", "NAN"},
                            {"7", "Кирпич", "0.5800", "03.06.2017", "23:59:59"}});
    // ReadTableArchive's third argument is left empty here. The chart reads the measurements from
    // archive.Taken together with the same table.
    const Archive archive = ReadTableArchive(table, ArchiveSource::ProjectFile, {});
    const ArchiveChartPoints chart = CollectChartPoints(archive.Taken, table);

    ASSERT_EQ(chart.Materials.size(), 2u) << "no series for the material of a missing record";
    EXPECT_EQ(chart.Materials[0].Material, QStringLiteral("Бетон"));
    EXPECT_EQ(chart.Materials[1].Material, QStringLiteral("Кирпич"));
    // Index 1 holds Кирпич once the series are ordered Бетон, Кирпич.
    const std::vector<ChartPoint>& bricks = chart.Materials[1].Points;
    ASSERT_EQ(bricks.size(), 2u);
    EXPECT_EQ(bricks[0].Number, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(bricks[0].Value, 0.56);
    // The expected milliseconds come from a local QDateTime, so the point's moment is compared in
    // local time as well.
    EXPECT_EQ(bricks[0].MSecsSinceEpoch, QDateTime(QDate(2017, 6, 1), QTime(10, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(bricks[1].Number, QStringLiteral("7"));
    EXPECT_EQ(bricks[1].Date, QStringLiteral("03.06.2017"));
    EXPECT_EQ(bricks[1].Time, QStringLiteral("23:59:59"));
    EXPECT_EQ(bricks[1].MSecsSinceEpoch, QDateTime(QDate(2017, 6, 3), QTime(23, 59, 59)).toMSecsSinceEpoch());
    EXPECT_EQ(chart.UndatedRows, 2);
    // Undated records are listed by their number texts, in table order.
    EXPECT_EQ(chart.UndatedRecords, (QStringList{"4", "5"}));
}

TEST_P(ChartPointsTest, APointFindsItsRowAfterTheTableWasSorted)
{
    // Record 1 appears twice, with different values and moments. FindPointRow has to match more
    // than the number.
    GridData table = Table({{"1", "Кирпич", "0.5600", "01.06.2017", "10:00:00"},
                            {"2", "Бетон", "1.7500", "01.06.2017", "10:05:00"},
                            {"3", "Кирпич", "0.0345", "01.06.2017", "10:10:00"},
                            // the same record number from another archive: the moment tells them apart
                            {"1", "Кирпич", "0.9100", "05.06.2017", "08:00:00"}});
    const Archive archive = ReadTableArchive(table, ArchiveSource::ProjectFile, {});
    const ArchiveChartPoints chart = CollectChartPoints(archive.Taken, table);
    // Sorts ascending on column 2, which is the value column in five columns, so 0,0345 (record 3)
    // moves ahead of record 1's 0,5600.
    SortByColumn(table, 2, 1);
    ASSERT_EQ(Column(table, 2), (QStringList{Dec("0.0345"), Dec("0.5600"), Dec("0.9100"), Dec("1.7500")}));

    for (const MaterialPoints& material : chart.Materials)
        for (const ChartPoint& point : material.Points) {
            // A hit is a data-row index above the header row (0). A miss is -1.
            const int row = FindPointRow(table, point);
            ASSERT_GT(row, 0) << point.Number.toStdString();
            EXPECT_EQ(table.Cell(0, row), point.Number);
            EXPECT_EQ(table.Cell(1, row), material.Material);
            // Exact equality: the stored point value must be the very double StrToFloat reads from
            // the row's text.
            EXPECT_EQ(StrToFloat(table.Cell(2, row)), point.Value);
            EXPECT_EQ(table.Cell(3, row), point.Date);
        }

    // Leaves the header and one data row, which after the sort is record 3, and changes that row's
    // date. The test expects no Кирпич point to find a row any more, record 3's included.
    table.SetRowCount(2); // another archive read in its place
    table.SetCell(3, 1, QStringLiteral("02.06.2017"));
    for (const ChartPoint& point : chart.Materials[1].Points)
        EXPECT_EQ(FindPointRow(table, point), -1) << point.Number.toStdString();
}

// Two rows may show the same texts (a record read twice into one table from
// two archives): the row tag tells which row shows which point.
TEST_P(ChartPointsTest, RowsOfTheSameTextsAreToldApartByTheirTags)
{
    // The first two rows are identical in every text. Only their tags, set by the Journal read,
    // can tell them apart.
    GridData table = Table({{"1", "Кирпич", "0.5600", "01.06.2017", "10:00:00"},
                            {"1", "Кирпич", "0.5600", "01.06.2017", "10:00:00"},
                            {"2", "Кирпич", "0.5700", "01.06.2017", "10:05:00"}});
    const Archive archive = ReadTableArchive(table, ArchiveSource::Journal, {});
    const ArchiveChartPoints chart = CollectChartPoints(archive.Taken, table);
    ASSERT_EQ(chart.Materials.size(), 1u);
    const std::vector<ChartPoint>& points = chart.Materials[0].Points;
    ASSERT_EQ(points.size(), 3u);
    // After this sort the test expects point k to land on the row tagged k, whichever way round
    // the two equal rows ended.
    SortByColumn(table, 0, -1); // 2, 1, 1: the two equal rows in the sort's order
    for (int k = 0; k < 3; ++k) {
        const int row = FindPointRow(table, points[static_cast<std::size_t>(k)]);
        ASSERT_GT(row, 0) << k;
        EXPECT_EQ(table.RowTag(row), k);
        // Measurement k is the k-th row read, so its index, its tag and its position in the series
        // all equal k here.
        EXPECT_EQ(points[static_cast<std::size_t>(k)].MeasurementIndex, k);
    }
}

// Two materials a read names alike but numbers apart are two series, each
// with its number, in the order the statistics list them; a measurement no
// row shows (a table of other rows) still has its texts, in the desktop's forms.
TEST_P(ChartPointsTest, MaterialsOfOneNameAndTwoNumbersAreTwoSeries)
{
    // The table shows record 9 only. The measurements are built by hand and not read from it.
    const GridData table = Table({{"9", "Бетон", "1.0000", "01.06.2017", "10:00:00"}});
    Measurements measurements(4);
    // Бетон carries two material numbers, 5 and 2, so the test expects two series for it, ordered
    // 2 then 5. Газобетон carries only 0, so its series gets MaterialIndex -1.
    const int numbers[] = {5, 2, 5, 0};
    const char* const names[] = {"Бетон", "Бетон", "Бетон", "Газобетон"};
    for (int k = 0; k < 4; ++k) {
        Measurement& m = measurements[static_cast<std::size_t>(k)];
        m.RecordNumber = k + 1;
        m.Material = QString::fromUtf8(names[k]);
        m.MaterialIndex = numbers[k];
        // Values 0.5, 1.5, 2.5, 3.5 and times 10:00 to 10:03, all on the same day.
        m.Value = 0.5 + k;
        m.Date = QDate(2017, 6, 1);
        m.Time = QTime(10, k);
    }
    const ArchiveChartPoints chart = CollectChartPoints(measurements, table);
    ASSERT_EQ(chart.Materials.size(), 3u);
    EXPECT_EQ(chart.Materials[0].Material, QStringLiteral("Бетон"));
    EXPECT_EQ(chart.Materials[0].MaterialIndex, 2);
    EXPECT_EQ(chart.Materials[1].MaterialIndex, 5);
    EXPECT_EQ(chart.Materials[1].Points.size(), 2u);
    EXPECT_EQ(chart.Materials[2].MaterialIndex, -1) << "a name of one number needs none";
    // The statistics must list the same materials in the same order, each counting exactly its
    // series' points.
    ASSERT_EQ(chart.Statistics.Materials.size(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
        EXPECT_EQ(chart.Statistics.Materials[m].Material, chart.Materials[m].Material);
        EXPECT_EQ(chart.Statistics.Materials[m].MaterialIndex, chart.Materials[m].MaterialIndex);
        EXPECT_EQ(chart.Statistics.Materials[m].Values.Count, static_cast<int>(chart.Materials[m].Points.size()));
    }
    // Series 1 is Бетон number 5, and its first point is measurement 0, record "1". No row shows
    // it, so its date and time texts are expected in the desktop's own short date and long time
    // forms.
    const ChartPoint& first = chart.Materials[1].Points[0];
    EXPECT_EQ(first.Number, QStringLiteral("1"));
    EXPECT_EQ(first.Date, FormatShortDate(QDate(2017, 6, 1)));
    EXPECT_EQ(first.Time, FormatLongTime(QTime(10, 0)));
    EXPECT_EQ(FindPointRow(table, first), -1) << "the table shows another record";
}

// The third argument names each instance "comma" or "point" in test output.
INSTANTIATE_TEST_SUITE_P(Separators, ChartPointsTest, ::testing::Values(',', '.'),
                         [](const auto& info) { return info.param == ',' ? "comma" : "point"; });

} // namespace
