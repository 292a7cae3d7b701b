/*
 * Checks FiguresOf against figures worked in Python's statistics module. For each case it compares
 * the count of finite values, the count of non-finite values left out, and the mean, sample
 * standard deviation, variation percent, minimum and maximum, each of which may be absent. Cases()
 * builds the table and a parameterised suite runs one named test per case. A last test checks that
 * ScaleValues remembers where each finite value stood and that Unscaled gives back exactly the
 * original value.
 */
#include "tables/ValueSetFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Non-finite inputs that FiguresOf must count in LeftOut and keep out of every figure.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Builds 10000 values 1e9 + k·1e-4 for k from 1 to 10000, so the mean is 1e9 + 0.50005 and the
// spread is about 0.29; their squares lie near 1e18, where doubles are 128 apart, far coarser than
// the spread.
std::vector<double> CloseToOneBillion()
{
    std::vector<double> values;
    for (int k = 1; k <= 10000; ++k)
        values.push_back(1e9 + k * 1e-4);
    return values;
}

// One row of expectations; std::nullopt in a figure means FiguresOf must leave that figure empty,
// not return zero or NaN.
struct FiguresCase {
    std::string Name;
    std::vector<double> Values;
    int Count;
    int LeftOut;
    std::optional<double> Mean;
    std::optional<double> Deviation;
    std::optional<double> Variation;
    std::optional<double> Minimum;
    std::optional<double> Maximum;
};

// Mean, deviation and variation from Python 3.11's statistics module, which
// works on the doubles' exact fractions: statistics.mean(v), statistics.stdev(v),
// stdev / abs(mean) * 100; min and max are the values themselves.
std::vector<FiguresCase> Cases()
{
    return {
        {"FiveMeasurements",
         {0.0345, 0.0351, 0.0339, 0.0348, 0.0342},
         5,
         0,
         0.0345,
         0.0004743416490252562,
         1.374903330507989,
         0.0339,
         0.0351},
        {"TwoValues", {0.152, 0.158}, 2, 0, 0.155, 0.004242640687119289, 2.737187540076961, 0.152, 0.158},
        {"OneValueHasNoSpread", {0.2}, 1, 0, 0.2, std::nullopt, std::nullopt, 0.2, 0.2},
        {"NoValue", {}, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"EqualValues", std::vector<double>(6, 0.1234), 6, 0, 0.1234, 0, 0, 0.1234, 0.1234},
        {"MeanZeroHasNoVariation", {-0.5, 0.5, -1.5, 1.5}, 4, 0, 0, 1.2909944487358056, std::nullopt, -1.5, 1.5},
        {"NegativeMeanVariesOnItsMagnitude", {-5, -3, -4}, 3, 0, -4, 1, 25, -5, -3},
        // 0.1 and 0.3 with NaN and an infinity between them.
        {"NoNumbersAreLeftOut",
         {0.1, kNaN, 0.3, kInfinity, -kInfinity},
         2,
         3,
         0.2,
         0.1414213562373095,
         70.71067811865474,
         0.1,
         0.3},
        // Close values far from 0: a one-pass sum of squares loses every digit.
        {"CloseValuesKeepTheirDigits", CloseToOneBillion(), 10000, 0, 1000000000.50005, 0.2886895679956084,
         2.886895678512492e-08, 1000000000.0001, 1000000001.0},
        {"HugeValues",
         {1.7e308, 1.6e308, 1.75e308},
         3,
         0,
         1.6833333333333332e+308,
         7.637626158259734e+306,
         4.537203658372119,
         1.6e308,
         1.75e308},
        // Subnormal values: their squares underflow unless scaled.
        {"SubnormalValues", {3e-310, 5e-310, 4e-310}, 3, 0, 4e-310, 1e-310, 25, 3e-310, 5e-310},
        {"TinyValuesAroundZero", {-1e-300, 3e-300, 1e-300}, 3, 0, 1e-300, 2e-300, 200, -1e-300, 3e-300},
        // Their deviation, 2.4e308, exceeds the largest double: no figure, not infinity.
        {"ADeviationBeyondTheLargestDoubleIsNone",
         {-1.7e308, 1.7e308},
         2,
         0,
         0,
         std::nullopt,
         std::nullopt,
         -1.7e308,
         1.7e308},
    };
}

// Presence must match before the value is compared; ASSERT_EQ here only returns from this helper,
// so the caller's remaining figures are still checked.
void ExpectFigure(const std::optional<double>& actual, const std::optional<double>& expected, const char* what)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (!expected)
        return;
    EXPECT_TRUE(std::isfinite(*actual)) << what;
    // The tolerance is relative, 1e-12 of the expected figure, so an expected 0 (EqualValues) must
    // be met exactly.
    EXPECT_NEAR(*actual, *expected, 1e-12 * std::fabs(*expected)) << what;
}

class ValueSetFiguresTest : public testing::TestWithParam<FiguresCase> {};

TEST_P(ValueSetFiguresTest, FiguresAreThoseOfPythonsStatistics)
{
    const FiguresCase& c = GetParam();
    const ValueSetFigures figures = FiguresOf(c.Values);
    EXPECT_EQ(figures.Count, c.Count);
    EXPECT_EQ(figures.LeftOut, c.LeftOut);
    ExpectFigure(figures.Mean, c.Mean, "mean");
    ExpectFigure(figures.StandardDeviation, c.Deviation, "standard deviation");
    ExpectFigure(figures.VariationPercent, c.Variation, "variation");
    ExpectFigure(figures.Minimum, c.Minimum, "minimum");
    ExpectFigure(figures.Maximum, c.Maximum, "maximum");
}

// Each case's Name becomes the test's name, so names must be unique and usable as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ValueSetFiguresTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

// Positions index into the input: NaN at 0 and -infinity at 2 are dropped, leaving 1, 3 and 4;
// every scaled value must lie below 1 in magnitude, and scaling back must be bit-exact (EXPECT_EQ,
// not NEAR).
TEST(ScaledValues, KeepWhereEachFiniteValueStoodAndScaleBackExactly)
{
    const std::vector<double> values = {kNaN, 3e300, -kInfinity, -2e300, 1e300};
    const ScaledValues scaled = ScaleValues(values);
    ASSERT_EQ(scaled.Positions, (std::vector<std::size_t>{1, 3, 4}));
    for (std::size_t i = 0; i < scaled.Values.size(); ++i) {
        EXPECT_LT(std::fabs(scaled.Values[i]), 1);
        EXPECT_EQ(scaled.Unscaled(scaled.Values[i]), values[scaled.Positions[i]]);
    }
}

} // namespace
