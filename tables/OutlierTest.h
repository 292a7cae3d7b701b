#pragma once
// Grubbs' two-sided test of the most extreme of a sample's measurements, as
// ISO 5725-2 (7.3.4) applies it: above the 5 % critical value a straggler,
// above the 1 % one an outlier. The test only marks: nothing is dropped, for
// leaving a measurement out is a person's decision, made and recorded
// elsewhere. It tests the single most extreme value once and does not test
// again without it (ISO 5725-2 goes on to the pair of extremes; the marks a
// report prints stay those of the one test).

#include <cstddef>
#include <optional>
#include <vector>

enum class GrubbsState {
    Tested,
    TooFewValues, // fewer than three finite values
    NoSpread,     // every value the same: no value stands out
};

enum class GrubbsVerdict {
    Consistent, // G at or below the 5 % critical value
    Straggler,  // above the 5 %, at or below the 1 % critical value
    Outlier,    // above the 1 % critical value
};

struct GrubbsResult {
    GrubbsState State = GrubbsState::TooFewValues;
    int Count = 0;         // finite values tested
    std::size_t Index = 0; // of the value tested among those given (NaN and infinities skipped)
    double Value = 0;      // the value tested
    double Statistic = 0;  // G = |x − x̄| / s
    double Critical5 = 0;  // critical G at α = 5 %
    double Critical1 = 0;  // critical G at α = 1 %
    GrubbsVerdict Verdict = GrubbsVerdict::Consistent;
};

// The test on the value farthest from the mean; where two are as far (to
// the rounding of the values as doubles), the first of them. Needs three
// finite values; NaN and infinities take no part.
GrubbsResult GrubbsTest(const std::vector<double>& values);

// The two-sided critical value of G for n values (3 or more) at significance
// α: (n − 1)/√n · √(t² / (n − 2 + t²)), t the upper α/(2n) quantile of
// Student's t with n − 2 degrees of freedom. NaN for fewer than 3 values.
double GrubbsCriticalValue(int count, double significance);
