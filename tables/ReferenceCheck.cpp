#include "tables/ReferenceCheck.h"

#include <algorithm>
#include <cmath>

NormalisedError NormalisedErrorOf(double labValue, double labExpanded, double referenceValue, double referenceExpanded)
{
    NormalisedError error;
    const double figures[] = {labValue, labExpanded, referenceValue, referenceExpanded};
    double largest = 0;
    for (double figure : figures) {
        if (!std::isfinite(figure))
            return error;
        largest = std::max(largest, std::fabs(figure));
    }
    // Scaled by a power of two near the largest figure, so neither the
    // difference of values near ±1e308 nor a square of a tiny U leaves the
    // range of a double.
    int exponent = 0;
    std::frexp(largest, &exponent);
    const auto scaled = [exponent](double figure) { return std::ldexp(figure, -exponent); };
    const double combined = std::hypot(scaled(labExpanded), scaled(referenceExpanded));
    if (combined == 0)
        return error;
    const double value = std::fabs(scaled(labValue) - scaled(referenceValue)) / combined;
    if (!std::isfinite(value))
        return error;
    error.Value = value;
    error.Pass = value <= 1;
    return error;
}

ReferenceCheckFigures ReferenceCheckOf(const std::vector<double>& values, std::optional<double> errorLimitPercent,
                                       double certifiedValue, double certifiedExpanded)
{
    ReferenceCheckFigures check;
    check.Lab = UncertaintyOf(values, errorLimitPercent);
    if (check.Lab.State == UncertaintyState::Budget)
        check.Error = NormalisedErrorOf(*check.Lab.Figures.Mean, check.Lab.Expanded, certifiedValue, certifiedExpanded);
    return check;
}
