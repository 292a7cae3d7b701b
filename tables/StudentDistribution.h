#pragma once
// Quantiles of Student's t distribution and of the normal one, for coverage
// factors (GUM annex G) and the critical values of outlier tests. Worked out
// here, with no statistics library: the t tail through the regularised
// incomplete beta function, inverted by a safeguarded Newton iteration.

#include <limits>

inline constexpr double kInfiniteDegrees = std::numeric_limits<double>::infinity();

// The coverage probability of the lab's expanded uncertainties, two-sided:
// GUM table G.2 gives k = 2.00 for it at infinite degrees of freedom.
inline constexpr double kCoverageProbability = 0.9545;

// The t with P(T > t) = upperTail for Student's t with `degrees` degrees of
// freedom (any real above 0; kInfiniteDegrees for the normal distribution).
// 0 < upperTail <= 0.5; NaN outside those ranges. Relative error near 1e-13.
double StudentUpperQuantile(double upperTail, double degrees);

// The z with P(Z > z) = upperTail for the standard normal distribution.
double NormalUpperQuantile(double upperTail);

// The coverage factor k = t for a two-sided coverage probability
// (kCoverageProbability unless given) at `degrees` degrees of freedom, taken
// as they are: a caller that truncates a non-integer degree does so first.
double StudentCoverageFactor(double degrees, double coverage = kCoverageProbability);
