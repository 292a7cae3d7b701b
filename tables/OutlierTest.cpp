#include "tables/OutlierTest.h"

#include "tables/StudentDistribution.h"
#include "tables/ValueSetFigures.h"

#include <cmath>
#include <limits>

double GrubbsCriticalValue(int count, double significance)
{
    if (count < 3)
        return std::numeric_limits<double>::quiet_NaN();
    const double n = count;
    const double t = StudentUpperQuantile(significance / (2 * n), n - 2);
    // t²/(n − 2 + t²) written as 1/(1 + (n − 2)/t²): no square of a large t overflows.
    return (n - 1) / std::sqrt(n) / std::sqrt(1 + (n - 2) / t / t);
}

GrubbsResult GrubbsTest(const std::vector<double>& values)
{
    // G is a ratio of figures of the same values: the scaled ones give it
    // with no overflow for values near the largest double.
    const ScaledValues scaled = ScaleValues(values);
    GrubbsResult result;
    result.Count = static_cast<int>(scaled.Values.size());
    if (result.Count < 3)
        return result;
    // Values read as decimal texts are not exact in binary: 0.0351 and 0.0339
    // lie equally far from 0.0345 as a person reads them, but not as doubles.
    // Distances within the rounding of the values themselves (a few units in
    // the last place of the largest, which scaling brings just under 1) count
    // as equal, and the first of them is tested.
    constexpr double kSameDistance = 8 * std::numeric_limits<double>::epsilon();
    std::size_t farthest = 0;
    double distance = -1;
    for (std::size_t i = 0; i < scaled.Values.size(); ++i) {
        const double d = std::fabs(scaled.Values[i] - scaled.Mean);
        if (d > distance + kSameDistance) {
            distance = d;
            farthest = i;
        }
    }
    result.Index = scaled.Positions[farthest];
    result.Value = values[result.Index];
    result.Critical5 = GrubbsCriticalValue(result.Count, 0.05);
    result.Critical1 = GrubbsCriticalValue(result.Count, 0.01);
    if (scaled.Deviation == 0) {
        result.State = GrubbsState::NoSpread;
        return result;
    }
    result.State = GrubbsState::Tested;
    result.Statistic = distance / scaled.Deviation;
    result.Verdict = result.Statistic > result.Critical1   ? GrubbsVerdict::Outlier
                     : result.Statistic > result.Critical5 ? GrubbsVerdict::Straggler
                                                           : GrubbsVerdict::Consistent;
    return result;
}
