/*
 * Checks ControlChartOf, which turns dated check means, a certified value and an optional error
 * limit into a chart centred on the certified value, with warning limits at ±2σ and action limits
 * at ±3σ. The tests show σ taken from the spread of the first twenty checks when there are at
 * least twenty and they vary, else from the error limit, else not at all. Each point carries a bit
 * mask of the rules it breaks. Day, Checks and ChecksInSigmas build the inputs, and the
 * parameterised suite places checks at whole or fractional σ distances so each rule's marks can be
 * worked by hand.
 */
#include "tables/ControlChart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The certified value, the meter's error limit and σ = (5/100) · 0.0400 / √3,
// with the limits ±2σ and ±3σ, from Python 3.11 (math.sqrt).
constexpr double kCertified = 0.0400;
// A percentage of the certified value, as the σ formula above divides it by 100.
constexpr double kErrorLimit = 5;
// Worked: 0.05 · 0.0400 = 0.002, and 0.002 / 1.7320508 ≈ 0.0011547.
constexpr double kSigma = 0.0011547005383792516;

// Day 0 is 1 March 2024 at 09:00, so check i falls i days later and the moments rise in index
// order.
QDateTime Day(int day)
{
    return QDateTime(QDate(2024, 3, 1).addDays(day), QTime(9, 0));
}

// Each mean becomes one check on Day(i), so the order of the vector is the order of the checks in
// time.
std::vector<ControlCheck> Checks(const std::vector<double>& means)
{
    std::vector<ControlCheck> checks;
    for (std::size_t i = 0; i < means.size(); ++i)
        checks.push_back({Day(static_cast<int>(i)), means[i]});
    return checks;
}

// Checks at the given distances from the certified value, in σ.
std::vector<ControlCheck> ChecksInSigmas(const std::vector<double>& sigmas)
{
    std::vector<double> means;
    for (double z : sigmas)
        means.push_back(kCertified + z * kSigma);
    return Checks(means);
}

TEST(ControlChart, SigmaFromTheErrorLimitBelowTwentyChecks)
{
    // Nineteen checks are one short of the twenty that FirstChecks needs, so σ must come from the
    // error limit.
    const ControlChart chart = ControlChartOf(Checks(std::vector<double>(19, 0.0401)), kCertified, kErrorLimit);
    EXPECT_EQ(chart.Source, SigmaSource::ErrorLimit);
    // The centre is the certified value, not the mean of the checks (0.0401 here).
    EXPECT_EQ(chart.Centre, kCertified);
    ASSERT_TRUE(chart.Sigma);
    EXPECT_NEAR(*chart.Sigma, kSigma, 1e-18);
    // 0.04 − 3 · 0.0011547 = 0.0365359; the other three limits are 0.04 − 2σ, 0.04 + 2σ and 0.04 +
    // 3σ.
    EXPECT_NEAR(*chart.LowerAction, 0.03653589838486224, 1e-17);
    EXPECT_NEAR(*chart.LowerWarning, 0.037690598923241496, 1e-17);
    EXPECT_NEAR(*chart.UpperWarning, 0.042309401076758506, 1e-17);
    EXPECT_NEAR(*chart.UpperAction, 0.04346410161513776, 1e-17);
    ASSERT_EQ(chart.Points.size(), 19u);
    EXPECT_EQ(chart.Points[4].Moment, Day(4));
    EXPECT_EQ(chart.Points[4].Mean, 0.0401);
}

// σ = statistics.stdev of the first 20 means (Python 3.11), limits
// 0.04 ± 2σ and ± 3σ; the 21st check lies 46σ out and is left out of σ.
TEST(ControlChart, SigmaFromTheFirstTwentyChecksOnceThereAreTwenty)
{
    std::vector<double> means = {0.0401, 0.0398, 0.0403, 0.0399, 0.0400, 0.0402, 0.0397, 0.0401, 0.0404, 0.0399,
                                 0.0398, 0.0402, 0.0400, 0.0401, 0.0396, 0.0403, 0.0399, 0.0400, 0.0402, 0.0398};
    // The 0.0500 is check 21 (index 20): it lies 0.01 / 0.000215883 ≈ 46σ from the centre, yet σ
    // below matches the first twenty alone.
    means.insert(means.end(), {0.0500, 0.0400, 0.0399, 0.0401, 0.0400});
    // Run with and without an error limit: once twenty checks vary, the first checks take
    // precedence over the limit.
    for (const std::optional<double>& limit : {std::optional<double>(kErrorLimit), std::optional<double>()}) {
        const ControlChart chart = ControlChartOf(Checks(means), kCertified, limit);
        EXPECT_EQ(chart.Source, SigmaSource::FirstChecks);
        ASSERT_TRUE(chart.Sigma);
        EXPECT_NEAR(*chart.Sigma, 0.00021588252165910638, 1e-17);
        EXPECT_NEAR(*chart.LowerAction, 0.039352352435022685, 1e-17);
        EXPECT_NEAR(*chart.LowerWarning, 0.03956823495668179, 1e-17);
        EXPECT_NEAR(*chart.UpperWarning, 0.04043176504331821, 1e-17);
        EXPECT_NEAR(*chart.UpperAction, 0.04064764756497732, 1e-17);
        for (std::size_t i = 0; i < chart.Points.size(); ++i)
            EXPECT_EQ(chart.Points[i].Rules, i == 20 ? unsigned(BeyondActionLimit) : 0u) << "check " << i + 1;
    }
}

TEST(ControlChart, FirstChecksWithoutSpreadLeaveSigmaToTheErrorLimit)
{
    // Twenty equal means have zero spread, so σ falls back to the error limit, or to none when
    // there is no limit.
    const std::vector<ControlCheck> checks = Checks(std::vector<double>(20, 0.0401));
    EXPECT_EQ(ControlChartOf(checks, kCertified, kErrorLimit).Source, SigmaSource::ErrorLimit);
    EXPECT_EQ(ControlChartOf(checks, kCertified, std::nullopt).Source, SigmaSource::None);
}

// With no σ there are no limits and only rule 4, which needs none, is marked.
TEST(ControlChart, WithoutSigmaOnlyTheSideOfTheCentreLineCounts)
{
    // All nine means lie above the centre. With no action limit the 0.09 is not marked by rule 1,
    // only by rule 4, like the others.
    std::vector<double> means(8, 0.0410);
    means.push_back(0.0900);
    const ControlChart chart = ControlChartOf(Checks(means), kCertified, std::nullopt);
    EXPECT_EQ(chart.Source, SigmaSource::None);
    EXPECT_FALSE(chart.Sigma);
    EXPECT_FALSE(chart.UpperAction);
    EXPECT_FALSE(chart.LowerWarning);
    for (const ControlPoint& point : chart.Points)
        EXPECT_EQ(point.Rules, unsigned(EightOnOneSide));
}

struct RuleCase {
    std::string Name;
    std::vector<double> Sigmas;     // distance of each check from the centre line, in σ
    std::vector<unsigned> Expected; // the rules each breaks, worked by hand
};

constexpr unsigned R1 = BeyondActionLimit;
constexpr unsigned R2 = TwoOfThreeBeyond2Sigma;
constexpr unsigned R3 = FourOfFiveBeyond1Sigma;
constexpr unsigned R4 = EightOnOneSide;

std::vector<RuleCase> RuleCases()
{
    return {
        {"BreaksNone", {0.5, -0.5, 1.5, -1.5, 0.8, -2.5, 0.3, -0.2, 1.2, -0.9}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Rule1Above", {0.5, -0.5, 3.5, -0.5, 0.5, -0.3}, {0, 0, R1, 0, 0, 0}},
        {"Rule1Below", {0.2, -3.2, 0.4}, {0, R1, 0}},
        {"Rule2Above", {0.5, -0.5, 2.5, 0.3, 2.4, -0.5, 0.2}, {0, 0, R2, 0, R2, 0, 0}},
        {"Rule2Below", {-2.2, -2.6, 0.5}, {R2, R2, 0}},
        {"Rule2InASeriesOfTwo", {2.5, 2.6}, {R2, R2}},
        {"Rule2NeedsTheSameSide", {2.5, -2.5, 0}, {0, 0, 0}},
        {"Rule3Above", {-0.5, 1.5, 1.2, -0.3, 1.8, 1.1, -0.4, 0.5}, {0, R3, R3, 0, R3, R3, 0, 0}},
        {"Rule3Below", {-1.5, -1.2, -1.9, 0.5, -1.1, 0.2}, {R3, R3, R3, 0, R3, 0}},
        {"Rule4Above", {-0.5, 0.5, 0.2, 0.9, 0.1, 0.7, 0.4, 0.6, 0.3, -0.2}, {0, R4, R4, R4, R4, R4, R4, R4, R4, 0}},
        {"Rule4NineBelow",
         {-0.1, -0.2, -0.3, -0.4, -0.5, -0.6, -0.7, -0.8, -0.9},
         {R4, R4, R4, R4, R4, R4, R4, R4, R4}},
        {"Rule4BrokenByAPointOnTheCentreLine",
         {0.5, 0.2, 0.9, 0.1, 0, 0.7, 0.4, 0.6, 0.3},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Beyond 3σ is beyond 2σ too.
        {"Rules1And2Together", {3.5, 2.5, 0.2}, {R1 | R2, R2, 0}},
    };
}

class WesternElectricRules : public testing::TestWithParam<RuleCase> {};

TEST_P(WesternElectricRules, MarkThePointsThatBreakThem)
{
    const RuleCase& c = GetParam();
    // Every case has fewer than twenty checks, so σ is kSigma and the listed distances hold
    // exactly.
    const ControlChart chart = ControlChartOf(ChecksInSigmas(c.Sigmas), kCertified, kErrorLimit);
    // Without this, a different σ would shift every point's distance and the hand-worked masks
    // would not apply.
    ASSERT_EQ(chart.Source, SigmaSource::ErrorLimit);
    ASSERT_EQ(chart.Points.size(), c.Expected.size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
        EXPECT_EQ(chart.Points[i].Rules, c.Expected[i]) << "point " << i << " at " << c.Sigmas[i] << "σ";
        // Breaks must agree with testing the rule's bit in Rules.
        EXPECT_EQ(chart.Points[i].Breaks(BeyondActionLimit), (c.Expected[i] & R1) != 0);
    }
}

// gtest needs each Name to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WesternElectricRules, testing::ValuesIn(RuleCases()),
                         [](const auto& info) { return info.param.Name; });

} // namespace
