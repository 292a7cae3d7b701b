#pragma once
// A sample's results as a person reads them, the same in the samples window,
// the journal window's marks and tlm-cli's text: the figures with their
// labels, the result statement, the meter whose error limit gives u_B (or why
// none does), Grubbs' test and an exclusion, in the current language, with
// the decimal separator given (the desktop's in the window and tlm-cli's
// text).

#include "journal/SampleResults.h"

#include <QChar>
#include <QString>

#include <vector>

struct FigureLine {
    QString Label;
    QString Value;
};

// n, mean, s, CV, minimum, maximum, u_A, u_B ("no error limit registered"
// where the meter has none), u_c, ν_eff, k and U. Values as measured (mean,
// minimum, maximum) with four decimals, spreads and uncertainties with three
// significant digits, CV with two decimals, ν_eff with one ("∞" where
// infinite), k with two; "—" where a figure does not exist.
std::vector<FigureLine> SampleFigureLines(const SampleResult& result, QChar decimalSeparator);

// "λ = 0,1516 ± 0,0057 Вт/(м·К) (k = 2,01, P = 95 %)", or why there is none.
QString SampleStatementText(const SampleResult& result, QChar decimalSeparator);

// The meter of the sample with its serial number and error limit, or why no
// error limit counts ("no error limit registered: …").
QString SampleMeterText(const SampleResult& result);

// Grubbs' test of the sample: G, the critical values at 5 % and 1 % and the
// verdict; or why it was not made.
QString GrubbsText(const GrubbsResult& grubbs, QChar decimalSeparator);
// The verdict alone for the measurement tested ("выброс" / "outlier",
// "сомнительное" / "straggler"); empty where it is consistent or untested.
QString GrubbsVerdictText(const GrubbsResult& grubbs);

// "Исключено из расчёта: причина (кто, когда)" / "Excluded from figures: …".
QString ExclusionText(const SampleExclusion& exclusion);

// A figure with `digits` significant digits, half away from zero on its
// shortest decimal text; "—" for none.
QString SignificantText(std::optional<double> value, int digits, QChar decimalSeparator);
