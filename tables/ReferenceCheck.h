#pragma once
// A check of the meter on a reference material: the lab's mean against the
// certified value by the normalised error E_n = |x̄ − λ_ref| / √(U_lab² + U_ref²),
// both U expanded ones (k = 2 or so); the check passes where E_n ≤ 1.

#include "tables/MeasurementUncertainty.h"

#include <optional>
#include <vector>

struct NormalisedError {
    std::optional<double> Value; // E_n; none where both uncertainties are 0 or a figure is no finite number
    bool Pass = false;           // E_n ≤ 1
};

// U_lab and U_ref are taken by their magnitudes.
NormalisedError NormalisedErrorOf(double labValue, double labExpanded, double referenceValue, double referenceExpanded);

struct ReferenceCheckFigures {
    UncertaintyBudget Lab; // the check's measurements: x̄ and U_lab
    NormalisedError Error; // none where the budget gives no U_lab
};

// The check's measurements with the meter's error limit (Δ, % of the value;
// none when not known) against the reference's certified value and its
// expanded uncertainty. U_lab is the budget's own, not the one rounded for print.
ReferenceCheckFigures ReferenceCheckOf(const std::vector<double>& values, std::optional<double> errorLimitPercent,
                                       double certifiedValue, double certifiedExpanded);
