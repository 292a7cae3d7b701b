#pragma once
// The figures of a control chart of one meter on one reference material:
// each check's mean against the certified value as centre line, warning
// limits at ±2σ and action limits at ±3σ, and the Western Electric rules
// each point breaks.

#include <QDateTime>

#include <cstddef>
#include <optional>
#include <vector>

// One check: its moment and the mean of its measurements.
struct ControlCheck {
    QDateTime Moment;
    double Mean = 0;
};

// Where σ came from.
enum class SigmaSource {
    None,        // fewer than 20 checks and no error limit known: no limits, rule 4 alone
    ErrorLimit,  // the meter's error limit as a rectangular distribution: (Δ/100)·|λ_ref|/√3
    FirstChecks, // the sample standard deviation of the means of the first 20 checks
};

// The checks σ is taken from once there are this many.
inline constexpr int kChecksForSigma = 20;

// The Western Electric rules, as bits of ControlPoint::Rules.
enum WesternElectricRule : unsigned {
    BeyondActionLimit = 1u << 0,      // 1: one point beyond 3σ
    TwoOfThreeBeyond2Sigma = 1u << 1, // 2: two of three consecutive beyond 2σ on the same side
    FourOfFiveBeyond1Sigma = 1u << 2, // 3: four of five consecutive beyond 1σ on the same side
    EightOnOneSide = 1u << 3,         // 4: eight in a row on one side of the centre line
};

struct ControlPoint {
    QDateTime Moment;
    double Mean = 0;
    unsigned Rules = 0; // the rules it breaks
    bool Breaks(WesternElectricRule rule) const { return (Rules & rule) != 0; }
};

struct ControlChart {
    double Centre = 0; // the certified value
    SigmaSource Source = SigmaSource::None;
    std::optional<double> Sigma; // none with SigmaSource::None
    std::optional<double> LowerAction;
    std::optional<double> LowerWarning;
    std::optional<double> UpperWarning;
    std::optional<double> UpperAction;
    std::vector<ControlPoint> Points; // in the order of the checks given
};

// The chart of the checks, given in the order of their moments (the rules
// speak of consecutive points, and σ of the first 20). σ comes from the first
// 20 checks once there are 20, else from the error limit (Δ, % of the
// value; none when not known); where the first 20 have no spread, from the
// error limit too. "Beyond" a limit is strictly past it; a point on the
// centre line is on neither side.
//
// A rule is looked for in every window of its length (3, 5, 8 points), and
// every point of a window that breaks it and lies beyond the rule's limit on
// the side broken is marked. A series shorter than a window is one window
// itself where it can still break the rule (two points beyond 2σ are a break
// of rule 2 before there is a third).
ControlChart ControlChartOf(const std::vector<ControlCheck>& checks, double certifiedValue,
                            std::optional<double> errorLimitPercent);
