/*
 * Formats a check for the windows. TypedNumber parses a number typed with either decimal
 * separator. CheckVerdictText gives the E_n verdict, and CheckFiguresText gives one line of the
 * lab's budget and the reference's value, ending with that verdict.
 */
#include "windows/CheckTexts.h"

#include "platform/Locale.h"
#include "texts/Language.h"

namespace {
const TextPair Passed = {QStringLiteral("E_n = %1 — пройдена"), QStringLiteral("E_n = %1 — passed")};
const TextPair Failed = {QStringLiteral("E_n = %1 — не пройдена"), QStringLiteral("E_n = %1 — failed")};
const TextPair NoError = {QStringLiteral("E_n не вычисляется — не пройдена"),
                          QStringLiteral("no E_n can be worked out — not passed")};
const TextPair NotMeasured = {QStringLiteral("нет измерений"), QStringLiteral("no measurements")};
// %1 n, %2 x̄, %3 u_c, %4 U_lab, %5 k, %6 λ_ref, %7 U_ref, %8 the verdict.
const TextPair Figures = {
    QStringLiteral("n = %1, x̄ = %2, u_c = %3, U_lab = %4 (k = %5) Вт/(м·К); эталон %6 ± %7 Вт/(м·К); %8"),
    QStringLiteral("n = %1, x̄ = %2, u_c = %3, U_lab = %4 (k = %5) W/(m·K); reference %6 ± %7 W/(m·K); %8")};
const TextPair NoBudget = {QStringLiteral("n = %1, x̄ = %2 Вт/(м·К): неопределённость не вычисляется; %3"),
                           QStringLiteral("n = %1, x̄ = %2 W/(m·K): no uncertainty can be worked out; %3")};
// Means and the reference's figures get 4 decimals and uncertainties 5, while k and E_n get 2.
constexpr int kValueDecimals = 4;
constexpr int kUncertaintyDecimals = 5;
} // namespace

std::optional<double> TypedNumber(const QString& text)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString CheckVerdictText(const CheckRun& check)
{
    // The cases go in order: no measurements, then no E_n value (not passed), then passed or
    // failed with E_n to two decimals.
    if (!check.Measured())
        return Tr(NotMeasured);
    if (!check.Figures.Error.Value)
        return Tr(NoError);
    return Tr(check.Passed() ? Passed : Failed).arg(FormatFixed(*check.Figures.Error.Value, 2));
}

QString CheckFiguresText(const CheckRun& check)
{
    if (!check.Measured())
        return Tr(NotMeasured);
    // The mean is dereferenced only after Measured() has held. Without a full budget, the short
    // NoBudget line keeps n, x̄ and the verdict but drops u_c, U_lab and k.
    const UncertaintyBudget& lab = check.Figures.Lab;
    const QString n = QString::number(lab.Figures.Count);
    const QString mean = FormatFixed(*lab.Figures.Mean, kValueDecimals);
    if (lab.State != UncertaintyState::Budget)
        return Tr(NoBudget).arg(n, mean, CheckVerdictText(check));
    return Tr(Figures).arg(n, mean, FormatFixed(lab.Combined, kUncertaintyDecimals),
                           FormatFixed(lab.Expanded, kUncertaintyDecimals), FormatFixed(lab.CoverageFactor, 2),
                           FormatFixed(check.Reference.CertifiedValue, kValueDecimals),
                           FormatFixed(check.Reference.ExpandedUncertainty, kValueDecimals), CheckVerdictText(check));
}
