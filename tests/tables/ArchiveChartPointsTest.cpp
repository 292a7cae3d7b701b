#include "tables/ArchiveChartPoints.h"

#include "platform/Locale.h"
#include "tables/ArchiveSort.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/TableHelpers.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <array>

namespace {

class ChartPointsTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        Formats().DecimalSeparator = QLatin1Char(GetParam());
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().CollationLocale = QStringLiteral("ru_RU");
    }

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
    const GridData table = Table({{"1", "Кирпич", "0.5600", "01.06.2017", "10:00:00"},
                                  {"2", "Бетон", "1.7500", "01.06.2017", "10:05:00"},
                                  {"3", "Кирпич", "NAN", "01.06.2017", "10:10:00"},
                                  {"4", "Кирпич", "0.6100", "NAN", "10:15:00"},
                                  {"5", "Кирпич", "0.5900", "02.06.2017", "NAN"},
                                  {"NAN", "NAN", "NAN", "NAN", "NAN"},
                                  {"7", "Кирпич", "0.5800", "03.06.2017", "23:59:59"}});
    const ArchiveChartPoints chart = CollectChartPoints(table);

    ASSERT_EQ(chart.Materials.size(), 2u) << "no series for the material of a missing record";
    EXPECT_EQ(chart.Materials[0].Material, QStringLiteral("Бетон"));
    EXPECT_EQ(chart.Materials[1].Material, QStringLiteral("Кирпич"));
    const std::vector<ChartPoint>& bricks = chart.Materials[1].Points;
    ASSERT_EQ(bricks.size(), 2u);
    EXPECT_EQ(bricks[0].Number, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(bricks[0].Value, 0.56);
    EXPECT_EQ(bricks[0].MSecsSinceEpoch, QDateTime(QDate(2017, 6, 1), QTime(10, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(bricks[1].Number, QStringLiteral("7"));
    EXPECT_EQ(bricks[1].Date, QStringLiteral("03.06.2017"));
    EXPECT_EQ(bricks[1].Time, QStringLiteral("23:59:59"));
    EXPECT_EQ(bricks[1].MSecsSinceEpoch, QDateTime(QDate(2017, 6, 3), QTime(23, 59, 59)).toMSecsSinceEpoch());
    EXPECT_EQ(chart.UndatedRows, 2);
    EXPECT_EQ(chart.UndatedRecords, (QStringList{"4", "5"}));
}

TEST_P(ChartPointsTest, APointFindsItsRowAfterTheTableWasSorted)
{
    GridData table = Table({{"1", "Кирпич", "0.5600", "01.06.2017", "10:00:00"},
                            {"2", "Бетон", "1.7500", "01.06.2017", "10:05:00"},
                            {"3", "Кирпич", "0.0345", "01.06.2017", "10:10:00"},
                            // the same record number from another archive: the moment tells them apart
                            {"1", "Кирпич", "0.9100", "05.06.2017", "08:00:00"}});
    const ArchiveChartPoints chart = CollectChartPoints(table);
    SortByColumn(table, 2, 1);
    ASSERT_EQ(Column(table, 2), (QStringList{Dec("0.0345"), Dec("0.5600"), Dec("0.9100"), Dec("1.7500")}));

    for (const MaterialPoints& material : chart.Materials)
        for (const ChartPoint& point : material.Points) {
            const int row = FindPointRow(table, point);
            ASSERT_GT(row, 0) << point.Number.toStdString();
            EXPECT_EQ(table.Cell(0, row), point.Number);
            EXPECT_EQ(table.Cell(1, row), material.Material);
            EXPECT_EQ(StrToFloat(table.Cell(2, row)), point.Value);
            EXPECT_EQ(table.Cell(3, row), point.Date);
        }

    table.SetRowCount(2); // another archive read in its place
    table.SetCell(3, 1, QStringLiteral("02.06.2017"));
    for (const ChartPoint& point : chart.Materials[1].Points)
        EXPECT_EQ(FindPointRow(table, point), -1) << point.Number.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Separators, ChartPointsTest, ::testing::Values(',', '.'),
                         [](const auto& info) { return info.param == ',' ? "comma" : "point"; });

} // namespace
