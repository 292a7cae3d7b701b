#include "tables/OutlierTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Critical values of the two-sided test: (n − 1)/√n · √(t²/(n − 2 + t²)) with
// t the upper α/(2n) quantile of Student's t with n − 2 degrees, worked in
// mpmath 1.2.1 (Debian 12's python3-mpmath) at 40 digits (t the root of
// betainc(ν/2, 1/2, 0, ν/(ν + t²), regularized=True)/2 = α/(2n)). "Table" is
// the table of Grubbs and Beck that ISO 5725-2 prints, three decimals, which
// were worked out with the means of 1972 and differ by one in the third
// decimal at some n (n = 3: 1.155 for 1.1543).
TEST(GrubbsCriticalValue, AgreeWithFortyDigitOnesAndThePrintedTable)
{
    const struct {
        int Count;
        double Five;
        double One;
        double TableFive;
        double TableOne;
    } cases[] = {
        {3, 1.1543048513440384, 1.1546847100299753, 1.155, 1.155},
        {4, 1.48125, 1.49625, 1.481, 1.496},
        {5, 1.7150373123433637, 1.763678479497797, 1.715, 1.764},
        {6, 1.8871451177839332, 1.9728167175443082, 1.887, 1.973},
        {7, 2.0199685076795971, 2.1391059894264751, 2.020, 2.139},
        {8, 2.1266450871954653, 2.2743651270798925, 2.126, 2.274},
        {10, 2.2899540844796004, 2.4820832497153322, 2.290, 2.482},
        {12, 2.4115595184316524, 2.6357330437345, 2.412, 2.636},
        {15, 2.548307771743344, 2.8061052912205915, 2.549, 2.806},
        {20, 2.7082456458057543, 3.0008041573404599, 2.709, 3.001},
        {30, 2.9084730597409671, 3.2360783014308504, 2.908, 3.236},
        {40, 3.0360973845112138, 3.3806834758341687, 3.036, 3.381},
        {100, 3.3840829011548909, 3.7540043721040303, 0, 0},
        {1000, 4.0399781637615097, 4.3967625272333115, 0, 0},
    };
    for (const auto& c : cases) {
        const double five = GrubbsCriticalValue(c.Count, 0.05);
        const double one = GrubbsCriticalValue(c.Count, 0.01);
        EXPECT_NEAR(five, c.Five, 1e-12) << c.Count;
        EXPECT_NEAR(one, c.One, 1e-12) << c.Count;
        if (c.TableFive > 0) {
            EXPECT_NEAR(five, c.TableFive, 0.001) << c.Count;
            EXPECT_NEAR(one, c.TableOne, 0.001) << c.Count;
        }
    }
    EXPECT_TRUE(std::isnan(GrubbsCriticalValue(2, 0.05)));
}

std::vector<double> TenWith(double last, double scale = 1)
{
    std::vector<double> values;
    for (double value : {0.152, 0.149, 0.155, 0.151, 0.148, 0.153, 0.150, 0.154, 0.147, last})
        values.push_back(value * scale);
    return values;
}

// 1000 values spread evenly over [1, 1.01] (1 + ((37 k) mod 101)/10000) and one more.
std::vector<double> ThousandWith(double last)
{
    std::vector<double> values;
    for (int k = 0; k < 1000; ++k)
        values.push_back(1 + ((k * 37) % 101) / 10000.0);
    values.push_back(last);
    return values;
}

struct GrubbsCase {
    std::string Name;
    std::vector<double> Values;
    std::size_t Index;
    double Statistic;
    double Five;
    double One;
    GrubbsVerdict Verdict;
};

// G from Python 3.11 on the doubles' exact fractions (fractions.Fraction, the
// root by decimal.Decimal at 50 digits): max |x − x̄| / s; critical values as
// above. The verdicts by hand from G and the critical values.
std::vector<GrubbsCase> Cases()
{
    const double five3 = 1.1543048513440384, one3 = 1.1546847100299753;
    const double five10 = 2.2899540844796004, one10 = 2.4820832497153322;
    const double five1001 = 4.0402245656192625, one1001 = 4.3969959084268499;
    return {
        // 0.0351 and 0.0339 are as far from 0.0345 as their texts say (their doubles differ beyond the 17th
        // digit): the first of them is tested.
        {"FiveConsistentMeasurements",
         {0.0345, 0.0351, 0.0339, 0.0348, 0.0342},
         1,
         1.2649110640673547,
         1.7150373123433637,
         1.763678479497797,
         GrubbsVerdict::Consistent},
        {"TenConsistent", TenWith(0.161), 9, 2.2045407685048604, five10, one10, GrubbsVerdict::Consistent},
        {"TenWithAStraggler", TenWith(0.163), 9, 2.3530212197852136, five10, one10, GrubbsVerdict::Straggler},
        {"TenWithAnOutlier", TenWith(0.166), 9, 2.499714269385889, five10, one10, GrubbsVerdict::Outlier},
        // TenWithAnOutlier's values negated, the outlier first: G is the same.
        {"AnOutlierBelowTheRest",
         {-0.166, -0.152, -0.149, -0.155, -0.151, -0.148, -0.153, -0.150, -0.154, -0.147},
         0,
         2.499714269385889,
         five10,
         one10,
         GrubbsVerdict::Outlier},
        // Three values of which two are equal give the largest G there is, (n − 1)/√n.
        {"ThreeValuesTwoEqual", {1, 1, 2}, 2, 1.1547005383792515, five3, one3, GrubbsVerdict::Outlier},
        // 1 and 3 are as far from the mean: the first is tested.
        {"OfTwoAsFarTheFirst", {1, 2, 3}, 0, 1, five3, one3, GrubbsVerdict::Consistent},
        {"ThousandAndAStraggler", ThousandWith(1.0175), 1000, 4.240513203142713, five1001, one1001,
         GrubbsVerdict::Straggler},
        {"ThousandAndAnOutlier", ThousandWith(1.0185), 1000, 4.572937546883723, five1001, one1001,
         GrubbsVerdict::Outlier},
        {"HugeValues",
         {1.52e308, 1.49e308, 1.55e308, 1.51e308, 1.48e308, 1.53e308, 1.50e308, 1.54e308, 1.47e308, 1.63e308},
         9,
         2.3530212197852127,
         five10,
         one10,
         GrubbsVerdict::Straggler},
        {"SubnormalValues",
         {1.52e-310, 1.49e-310, 1.55e-310, 1.51e-310, 1.48e-310, 1.53e-310, 1.50e-310, 1.54e-310, 1.47e-310, 1.66e-310},
         9,
         2.499714269385983,
         five10,
         one10,
         GrubbsVerdict::Outlier},
        // NaN takes no part; the index is still among the values given.
        {"NoNumberTakesNoPart",
         {kNaN, 0.0345, 0.0351, kNaN, 0.0339, 0.0348, 0.0342},
         2,
         1.2649110640673547,
         1.7150373123433637,
         1.763678479497797,
         GrubbsVerdict::Consistent},
    };
}

class GrubbsTestCases : public testing::TestWithParam<GrubbsCase> {};

TEST_P(GrubbsTestCases, TestsTheMostExtremeValue)
{
    const GrubbsCase& c = GetParam();
    const GrubbsResult result = GrubbsTest(c.Values);
    ASSERT_EQ(result.State, GrubbsState::Tested);
    EXPECT_EQ(result.Index, c.Index);
    EXPECT_EQ(result.Value, c.Values[c.Index]);
    EXPECT_NEAR(result.Statistic, c.Statistic, 1e-9);
    EXPECT_NEAR(result.Critical5, c.Five, 1e-12);
    EXPECT_NEAR(result.Critical1, c.One, 1e-12);
    EXPECT_EQ(result.Verdict, c.Verdict);
}

INSTANTIATE_TEST_SUITE_P(Cases, GrubbsTestCases, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

TEST(GrubbsTest, NeedsThreeValuesWithSomeSpread)
{
    EXPECT_EQ(GrubbsTest({}).State, GrubbsState::TooFewValues);
    EXPECT_EQ(GrubbsTest({0.152, 0.158}).State, GrubbsState::TooFewValues);
    EXPECT_EQ(GrubbsTest({0.152, kNaN, 0.158}).State, GrubbsState::TooFewValues);
    const GrubbsResult equal = GrubbsTest(std::vector<double>(5, 0.1234));
    EXPECT_EQ(equal.State, GrubbsState::NoSpread);
    EXPECT_EQ(equal.Count, 5);
    EXPECT_EQ(equal.Verdict, GrubbsVerdict::Consistent);
}

} // namespace
