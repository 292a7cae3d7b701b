#pragma once
// Per-material statistics of the archive table: how many measurements each
// material has, their mean, sample standard deviation, coefficient of
// variation, smallest and largest value, and the first and last day measured.
// Rows whose value is no number ("NAN") count for nothing.

#include "platform/GridData.h"

#include <QDate>
#include <QString>

#include <vector>

struct MaterialStatistics {
    QString Material;
    int Count;
    double Mean;
    // Sample standard deviation (n - 1); NaN for a single measurement.
    double StdDev;
    // StdDev / Mean * 100; NaN where either is not a number or the mean is 0.
    double CoefficientOfVariationPercent;
    double Min;
    double Max;
    // Invalid when no row of the material holds a date.
    QDate First;
    QDate Last;
};

// One entry per material in the order the materials first appear in the
// table; the columns are found by the table's layout (six columns with the
// range, five without). Values and dates are read in the regional forms
// (Formats()).
std::vector<MaterialStatistics> StatisticsByMaterial(const GridData& table);
