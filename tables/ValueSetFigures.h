#pragma once
// Figures of a set of values, such as a sample's measurements of thermal
// conductivity in W/(m·K): the common ground of the uncertainty budget, the
// outlier test and the control chart. Finite inputs give finite figures
// wherever the figure lies within the range of a double, from subnormal
// values to values near ±1e308, and close values (1e9 + k·1e-4) keep their
// digits.

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

struct ValueSetFigures {
    int Count = 0;   // finite values: the ones every figure is taken from
    int LeftOut = 0; // NaN or infinite values, in no figure
    std::optional<double> Mean;
    // Sample standard deviation (n − 1), from two values on; none where it
    // exceeds the largest double.
    std::optional<double> StandardDeviation;
    // Standard deviation over the magnitude of the mean, in per cent; none
    // for a mean of 0.
    std::optional<double> VariationPercent;
    std::optional<double> Minimum;
    std::optional<double> Maximum;
};

ValueSetFigures FiguresOf(const std::vector<double>& values);

// The finite values multiplied by 2^-Exponent, which brings the largest
// magnitude just under 1, so no sum of them overflows and no square of a
// deviation underflows; a figure of them is scaled back with Unscaled. The
// mean is a compensated (Neumaier) sum and the deviation is taken about it
// with the mean's own rounding corrected.
struct ScaledValues {
    int Exponent = 0;
    std::vector<double> Values;         // the finite values, scaled, in their order
    std::vector<std::size_t> Positions; // where each stood among the values given
    double Mean = 0;                    // of the scaled values; 0 for none
    double Deviation = 0;               // sample standard deviation of the scaled values; 0 below two
    double Unscaled(double figure) const { return std::ldexp(figure, Exponent); }
};

ScaledValues ScaleValues(const std::vector<double>& values);
