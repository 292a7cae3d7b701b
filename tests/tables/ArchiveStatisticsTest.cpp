// Per-material statistics of the archive table: counts, mean, sample standard
// deviation, CV, extremes and the days measured, in the regional forms of
// both desktops; "NAN" rows left out.

#include "platform/Locale.h"
#include "tables/ArchiveStatistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Row {
    const char* material;
    double value; // NaN: the row reads "NAN"
    QDate date;
};

// An archive of either layout in the regional forms of this desktop.
GridData Archive(const std::vector<Row>& rows, bool newGeneration)
{
    const int cols = newGeneration ? 5 : 6;
    const int value = newGeneration ? 2 : 3;
    GridData grid(cols, static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const Row& row = rows[i];
        grid.SetCell(0, i + 1, QString::number(i + 1));
        grid.SetCell(1, i + 1, QString::fromUtf8(row.material));
        grid.SetCell(value, i + 1, std::isnan(row.value) ? QStringLiteral("NAN") : FormatFixed(row.value, 4));
        grid.SetCell(value + 1, i + 1, row.date.isValid() ? FormatShortDate(row.date) : QStringLiteral("NAN"));
    }
    return grid;
}

class ArchiveStatistics : public ::testing::TestWithParam<bool> {};

TEST_P(ArchiveStatistics, GroupsByMaterialInTheOrderTheyFirstAppear)
{
    const double nan = std::nan("");
    const std::vector<Row> rows = {
        {"Кирпич", 0.70, QDate(2017, 3, 5)},   {"Газобетон", 0.12, QDate(2017, 3, 1)},
        {"Кирпич", 0.74, QDate(2017, 2, 28)},  {"Кирпич", nan, QDate(2017, 1, 1)},
        {"Кирпич", 0.72, QDate()},             {"Газобетон", 0.12, QDate(2017, 3, 2)},
        {"Пробка", 0.05, QDate(2016, 12, 31)},
    };
    const auto statistics = StatisticsByMaterial(Archive(rows, GetParam()));
    ASSERT_EQ(statistics.size(), 3u);

    const MaterialStatistics& brick = statistics[0];
    EXPECT_EQ(brick.Material, QStringLiteral("Кирпич"));
    EXPECT_EQ(brick.Count, 3) << "the NAN row counts for nothing";
    EXPECT_NEAR(brick.Mean, 0.72, 1e-12);
    EXPECT_NEAR(brick.StdDev, 0.02, 1e-12);
    EXPECT_NEAR(brick.CoefficientOfVariationPercent, 0.02 / 0.72 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(brick.Min, 0.70);
    EXPECT_DOUBLE_EQ(brick.Max, 0.74);
    EXPECT_EQ(brick.First, QDate(2017, 2, 28));
    EXPECT_EQ(brick.Last, QDate(2017, 3, 5));

    const MaterialStatistics& concrete = statistics[1];
    EXPECT_EQ(concrete.Count, 2);
    EXPECT_DOUBLE_EQ(concrete.StdDev, 0);
    EXPECT_DOUBLE_EQ(concrete.CoefficientOfVariationPercent, 0);

    const MaterialStatistics& cork = statistics[2];
    EXPECT_EQ(cork.Count, 1);
    EXPECT_TRUE(std::isnan(cork.StdDev)) << "one measurement has no sample deviation";
    EXPECT_TRUE(std::isnan(cork.CoefficientOfVariationPercent));
    EXPECT_EQ(cork.First, QDate(2016, 12, 31));
    EXPECT_EQ(cork.Last, cork.First);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ArchiveStatistics, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "FiveColumns" : "SixColumns"); });

TEST(ArchiveStatisticsOfNothing, AnEmptyArchiveHasNoMaterials)
{
    GridData grid(6, 2);
    EXPECT_TRUE(StatisticsByMaterial(grid).empty());
}

} // namespace
