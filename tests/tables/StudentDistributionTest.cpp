#include "tables/StudentDistribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct QuantileCase {
    double UpperTail;
    double Degrees;
    double Expected;
};

// mpmath 1.2.1 (Debian 12's python3-mpmath) at 40 digits: the root t of
// betainc(ν/2, 1/2, 0, ν/(ν + t²), regularized=True)/2 = UpperTail (erfc(t/√2)/2
// for infinite degrees), for the double UpperTail the test passes. scipy 1.10's
// stats.t.isf agrees with them to 1e-8 and no closer in the far tails.
const std::vector<QuantileCase> kQuantiles = {
    // The coverage factors at 95.45 %, upper tail (1 − 0.9545)/2.
    {0.02275, 1, 13.967811487502578},
    {0.02275, 2, 4.5265507600819912},
    {0.02275, 3, 3.3068299207201117},
    {0.02275, 4, 2.8693151696963847},
    {0.02275, 5, 2.6486542542831191},
    {0.02275, 10, 2.2836816132996416},
    {0.02275, 20, 2.1330283618908974},
    {0.02275, 100, 2.0253116527641984},
    {0.02275, 1000, 2.0025055172186731},
    // Both sides of the change to the asymptotic expansion (above 10 000).
    {0.02275, 9999, 2.0002525003305897},
    {0.02275, 10000, 2.0002524753218832},
    {0.02275, 10001, 2.0002524503181786},
    {0.02275, 100000, 2.0000274442852851},
    {0.02275, 1e7, 2.0000026939004288},
    {0.02275, kInfiniteDegrees, 2.0000024438996039},
    // Far tails, as Grubbs' critical values take them (α/(2n), n − 2 degrees).
    {0.01 / 6, 1, 190.98418637783244},
    {0.05 / 6, 1, 38.18845929702561},
    {0.01 / 8, 2, 19.962480451642972},
    {0.01 / 2000, 998, 4.439972272519216},
    {0.01 / 20000, 19998, 4.8931632844482411},
    {1e-9, 2, 22360.679741456877},
    {1e-12, 7, 104.0218292626472},
    // Degrees that are no integer, and tails near the middle.
    {0.005, 3.5, 5.0857022230912584},
    {0.25, 0.5, 1.5537739740300373},
    {0.4, 1e6, 0.25334717053784162},
    {0.5, 5, 0},
    // The normal distribution.
    {0.25, kInfiniteDegrees, 0.67448975019608174},
    {0.025, kInfiniteDegrees, 1.9599639845400542},
    {1e-6, kInfiniteDegrees, 4.753424308822899},
    {1e-15, kInfiniteDegrees, 7.9413453261709968},
    {1e-100, kInfiniteDegrees, 21.273453560965324},
};

TEST(StudentDistribution, QuantilesAgreeWithFortyDigitOnesToTwelveDigits)
{
    for (const QuantileCase& c : kQuantiles) {
        const double tolerance = 1e-12 * std::max(1.0, c.Expected);
        EXPECT_NEAR(StudentUpperQuantile(c.UpperTail, c.Degrees), c.Expected, tolerance)
            << "tail " << c.UpperTail << ", " << c.Degrees << " degrees";
        if (std::isinf(c.Degrees)) {
            EXPECT_NEAR(NormalUpperQuantile(c.UpperTail), c.Expected, tolerance) << "tail " << c.UpperTail;
        }
    }
}

// GUM table G.2, the column for p = 95.45 %, to its two decimals.
TEST(StudentDistribution, CoverageFactorsAreThoseOfGumTableG2)
{
    const struct {
        double Degrees;
        double Table;
    } table[] = {{1, 13.97},
                 {2, 4.53},
                 {3, 3.31},
                 {4, 2.87},
                 {5, 2.65},
                 {6, 2.52},
                 {7, 2.43},
                 {8, 2.37},
                 {9, 2.32},
                 {10, 2.28},
                 {20, 2.13},
                 {50, 2.05},
                 {kInfiniteDegrees, 2.00}};
    for (const auto& row : table)
        EXPECT_NEAR(StudentCoverageFactor(row.Degrees), row.Table, 0.005) << row.Degrees << " degrees";
}

TEST(StudentDistribution, ArgumentsOutsideTheirRangesGiveNoNumber)
{
    for (double tail : {0.0, -0.1, 0.6, 1.0, std::nan("")})
        EXPECT_TRUE(std::isnan(StudentUpperQuantile(tail, 5))) << tail;
    for (double degrees : {0.0, -1.0, std::nan("")})
        EXPECT_TRUE(std::isnan(StudentUpperQuantile(0.025, degrees))) << degrees;
    EXPECT_TRUE(std::isnan(NormalUpperQuantile(0)));
    EXPECT_TRUE(std::isnan(StudentCoverageFactor(5, 1.5)));
}

} // namespace
