/*
 * Computes the figures of a value set in two stages. ScaleValues drops the non-finite values and
 * scales the rest by a power of two, so the largest magnitude lies in [0.5, 1); it then takes a
 * compensated mean and a corrected two-pass deviation of the scaled values. FiguresOf takes the
 * counts and the extremes from the original values at the kept positions, and scales back only the
 * mean and the deviation. The variation per cent is a ratio of two scaled figures, so the scale
 * cancels out of it.
 */
#include "tables/ValueSetFigures.h"

#include <algorithm>

ScaledValues ScaleValues(const std::vector<double>& values)
{
    ScaledValues scaled;
    double largest = 0;
    // Positions gets the index of each finite value. If no value is finite, or all are zero,
    // largest stays 0 and frexp gives Exponent 0, so nothing is scaled.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            continue;
        largest = std::max(largest, std::fabs(values[i]));
        scaled.Positions.push_back(i);
    }
    std::frexp(largest, &scaled.Exponent);
    scaled.Values.reserve(scaled.Positions.size());
    for (std::size_t position : scaled.Positions)
        scaled.Values.push_back(std::ldexp(values[position], -scaled.Exponent));
    if (scaled.Values.empty())
        return scaled;
    const double n = static_cast<double>(scaled.Values.size());
    double sum = 0;
    double compensation = 0;
    for (double value : scaled.Values) {
        const double next = sum + value;
        // Neumaier's step recovers what sum + value rounded away, taken from whichever operand is
        // larger in magnitude. For example, with sum 1 and value 1e-17, next is 1, and (1 − 1) +
        // 1e-17 keeps the 1e-17 in compensation.
        compensation += std::fabs(sum) >= std::fabs(value) ? (sum - next) + value : (value - next) + sum;
        sum = next;
    }
    scaled.Mean = (sum + compensation) / n;
    if (scaled.Values.size() < 2)
        return scaled;
    // The deviations about the rounded mean add up to n times its rounding
    // error; taking that sum's square out is the corrected two-pass formula.
    double squares = 0;
    double deviations = 0;
    for (double value : scaled.Values) {
        const double deviation = value - scaled.Mean;
        squares += deviation * deviation;
        deviations += deviation;
    }
    // The max with 0 keeps a difference that rounds below zero from giving NaN under sqrt. Here n
    // − 1 is at least 1.
    scaled.Deviation = std::sqrt(std::max(0.0, squares - deviations * deviations / n) / (n - 1));
    return scaled;
}

ValueSetFigures FiguresOf(const std::vector<double>& values)
{
    const ScaledValues scaled = ScaleValues(values);
    ValueSetFigures figures;
    figures.Count = static_cast<int>(scaled.Values.size());
    // For {1, NaN, 3}, Count is 2 and LeftOut is 1.
    figures.LeftOut = static_cast<int>(values.size()) - figures.Count;
    if (scaled.Values.empty())
        return figures;
    // The extremes are read from the unscaled originals, so they are exact. The loop starts from
    // the first finite value and so never compares against a NaN.
    double lowest = values[scaled.Positions.front()];
    double highest = lowest;
    for (std::size_t position : scaled.Positions) {
        lowest = std::min(lowest, values[position]);
        highest = std::max(highest, values[position]);
    }
    figures.Minimum = lowest;
    figures.Maximum = highest;
    figures.Mean = scaled.Unscaled(scaled.Mean);
    if (scaled.Values.size() < 2)
        return figures;
    const double deviation = scaled.Unscaled(scaled.Deviation);
    // Scaling back can overflow when the deviation exceeds the largest double. In that case
    // StandardDeviation stays empty.
    if (std::isfinite(deviation))
        figures.StandardDeviation = deviation;
    // A ratio of two scaled figures: neither part overflows nor underflows.
    if (scaled.Mean != 0) {
        // For 10 and 12 the mean is 11 and the deviation is √2 ≈ 1.414, so the variation is about
        // 12.86 %. The same result comes from any power-of-two scale.
        const double variation = scaled.Deviation / std::fabs(scaled.Mean) * 100;
        if (std::isfinite(variation))
            figures.VariationPercent = variation;
    }
    return figures;
}
