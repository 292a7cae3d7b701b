#pragma once
// The uncertainty of the mean of a sample's measurements of thermal
// conductivity, as the GUM has it, and the result statement a test report
// prints: "λ = x̄ ± U W/(m·K) (k = 2.28, P = 95 %)".
//
// Type A: the scatter of the measurements, u_A = s/√n with n − 1 degrees of
// freedom. Type B: the meter's stated error limit ±Δ % of the value, taken as
// a rectangular distribution, u_B = (Δ/100)·|x̄|/√3 with infinite degrees of
// freedom. u_c = √(u_A² + u_B²); its effective degrees of freedom by the
// Welch-Satterthwaite formula; k is Student's t for them at a two-sided
// coverage probability of 95.45 % (GUM table G.2: 2.00 at ∞, 2.28 at 10).

#include "tables/StudentDistribution.h"
#include "tables/ValueSetFigures.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

enum class UncertaintyState {
    Budget,        // the budget's figures hold
    NoValues,      // no finite value to take a mean of
    NoUncertainty, // a single value and no error limit: nothing gives an uncertainty
    BeyondRange,   // a figure of the budget exceeds the largest double
};

struct UncertaintyBudget {
    UncertaintyState State = UncertaintyState::NoValues;
    ValueSetFigures Figures; // of the finite values; the rest left out
    // The meter's error limit was known. When it is not, the budget is the
    // scatter's alone, with its own degrees of freedom: a report says so.
    bool ErrorLimitKnown = false;
    std::optional<double> TypeA;     // u_A = s/√n; none for a single value
    std::optional<int> TypeADegrees; // ν_A = n − 1, beside u_A
    std::optional<double> TypeB;     // u_B = (Δ/100)·|x̄|/√3; none without an error limit
    double Combined = 0;             // u_c
    double EffectiveDegrees = 0;     // ν_eff; kInfiniteDegrees when u_A is none or 0 beside u_B
    double CoverageDegrees = 0;      // the ν that k is taken for: ν_eff truncated to an integer
    double CoverageFactor = 0;       // k
    double Expanded = 0;             // U = k·u_c
};

// The budget of the mean of the finite values (NaN and infinities are left
// out and counted). The error limit is Δ in per cent of the value; one that
// is none, negative or no finite number counts as not known.
UncertaintyBudget UncertaintyOf(const std::vector<double>& values, std::optional<double> errorLimitPercent);

// The result as printed: U rounded to two significant digits and x̄ to the
// same decimal place, both half away from zero on their shortest decimal
// texts (the texts a person reads them by: 0.0145 rounds to 0.015).
struct ResultStatement {
    int Decimals = 0;          // decimal places of both numbers; below 0 for tens, hundreds…
    double Value = 0;          // x̄ rounded
    double Expanded = 0;       // U rounded
    double CoverageFactor = 0; // k as the budget has it; the text shows two decimals
};

// None unless the budget holds and U is above 0: two significant digits of
// nothing cannot set a decimal place, and "± 0" is no uncertainty statement.
std::optional<ResultStatement> StatementOf(const UncertaintyBudget& budget);

// "λ = 0,0412 ± 0,0021 Вт/(м·К) (k = 2,28, P = 95 %)" in Russian (language
// 0) or "λ = 0.0412 ± 0.0021 W/(m·K) (k = 2.28, P = 95 %)" in English
// (language 1), with the desktop's decimal separator unless one is given.
QString StatementText(const ResultStatement& statement, std::int8_t language);
QString StatementText(const ResultStatement& statement, std::int8_t language, QChar decimalSeparator);

// A value rounded half away from zero to `decimals` decimal places (below 0:
// to tens, hundreds…) on its shortest decimal text, and that text with the
// given separator.
double RoundDecimal(double value, int decimals);
QString DecimalText(double value, int decimals, QChar decimalSeparator);
