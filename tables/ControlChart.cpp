/*
 * Builds a control chart from checks given in time order: each check's mean becomes a point around
 * the certified value. σ comes from the spread of the first 20 means, or else from the error
 * limit. When σ exists, it sets the warning and action limits at ±2σ and ±3σ. Each Western
 * Electric rule then marks, in bits, the points that break it. Rule 4 needs no σ, so it is checked
 * on every chart.
 */
#include "tables/ControlChart.h"

#include "tables/ValueSetFigures.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<double> SigmaOfErrorLimit(std::optional<double> percent, double certifiedValue)
{
    // Returns no σ for a missing, non-finite or non-positive limit. For example, 5 % of 0.2 gives
    // 0.01 / √3 ≈ 0.00577, while a certified value of 0 gives σ 0, which is refused.
    if (!percent || !std::isfinite(*percent) || *percent <= 0)
        return std::nullopt;
    const double sigma = *percent / 100 * std::fabs(certifiedValue) / std::sqrt(3.0);
    if (!(sigma > 0) || !std::isfinite(sigma))
        return std::nullopt;
    return sigma;
}

std::optional<double> SigmaOfFirstChecks(const std::vector<ControlCheck>& checks)
{
    // Only the first kChecksForSigma means count. Checks after them never change σ.
    if (checks.size() < static_cast<std::size_t>(kChecksForSigma))
        return std::nullopt;
    std::vector<double> means;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kChecksForSigma); ++i)
        means.push_back(checks[i].Mean);
    const std::optional<double> deviation = FiguresOf(means).StandardDeviation;
    // No spread returns no σ, so the caller falls back to the error limit.
    if (!deviation || !(*deviation > 0))
        return std::nullopt;
    return deviation;
}

// +1 above centre + level·σ, −1 below centre − level·σ, 0 between (level 0:
// the side of the centre line).
int SideBeyond(double mean, double centre, double sigma, int level)
{
    const double distance = mean - centre;
    const double limit = level * sigma;
    // The comparisons are strict. With centre 1, σ 0.1 and level 2, a mean of 1.25 gives +1 and a
    // mean of 0.7 gives −1.
    return distance > limit ? 1 : distance < -limit ? -1 : 0;
}

// Marks `rule` on the points beyond `level`·σ on one side wherever `needed`
// of `length` consecutive points are.
void MarkRule(std::vector<ControlPoint>& points, double centre, double sigma, int level, int length, int needed,
              WesternElectricRule rule)
{
    const int count = static_cast<int>(points.size());
    // A series with fewer than the needed points cannot break the rule.
    if (count < needed)
        return;
    std::vector<int> sides;
    sides.reserve(points.size());
    for (const ControlPoint& point : points)
        sides.push_back(SideBeyond(point.Mean, centre, sigma, level));
    // A series shorter than the window is taken as one window. Two points beyond 2σ on one side
    // mark rule 2 at once.
    const int window = std::min(length, count);
    for (int start = 0; start + window <= count; ++start) {
        for (int side : {1, -1}) {
            const auto first = sides.begin() + start;
            if (std::count(first, first + window, side) < needed)
                continue;
            for (int i = start; i < start + window; ++i)
                if (sides[static_cast<std::size_t>(i)] == side)
                    points[static_cast<std::size_t>(i)].Rules |= rule;
        }
    }
}

} // namespace

ControlChart ControlChartOf(const std::vector<ControlCheck>& checks, double certifiedValue,
                            std::optional<double> errorLimitPercent)
{
    ControlChart chart;
    chart.Centre = certifiedValue;
    for (const ControlCheck& check : checks)
        chart.Points.push_back({check.Moment, check.Mean, 0});
    // σ from the checks wins over σ from the error limit; the error limit is used only when the
    // checks give none.
    if (const std::optional<double> sigma = SigmaOfFirstChecks(checks)) {
        chart.Source = SigmaSource::FirstChecks;
        chart.Sigma = sigma;
    } else if (const std::optional<double> sigma = SigmaOfErrorLimit(errorLimitPercent, certifiedValue)) {
        chart.Source = SigmaSource::ErrorLimit;
        chart.Sigma = sigma;
    }
    // The side of the centre line needs no σ: rule 4 holds on a chart with no limits too.
    MarkRule(chart.Points, certifiedValue, 0, 0, 8, 8, EightOnOneSide);
    // Without σ the chart has no limits, and rule 4 is the only rule marked.
    if (!chart.Sigma)
        return chart;
    const double sigma = *chart.Sigma;
    chart.LowerAction = certifiedValue - 3 * sigma;
    chart.LowerWarning = certifiedValue - 2 * sigma;
    chart.UpperWarning = certifiedValue + 2 * sigma;
    chart.UpperAction = certifiedValue + 3 * sigma;
    MarkRule(chart.Points, certifiedValue, sigma, 3, 1, 1, BeyondActionLimit);
    MarkRule(chart.Points, certifiedValue, sigma, 2, 3, 2, TwoOfThreeBeyond2Sigma);
    MarkRule(chart.Points, certifiedValue, sigma, 1, 5, 4, FourOfFiveBeyond1Sigma);
    return chart;
}
