/*
 * Turns a sample's statistics result into display text in Russian or English: labelled figure
 * lines, the result statement, the meter's description, the Grubbs test line and an exclusion
 * note. Each label is a TextPair that Tr resolves to one string, and numbers go through
 * DecimalText with the caller's decimal separator. A missing or non-finite number becomes
 * kNoFigureText. Uncertainties and the deviation are rounded to significant digits by
 * SignificantText, while means and extremes keep fixed decimals. Figures that come from the
 * uncertainty budget are shown only when the budget's state is Budget.
 */
#include "output/statistics/SampleFiguresText.h"

#include "output/statistics/StatisticsText.h"
#include "platform/Locale.h"
#include "texts/Language.h"

#include <cmath>

namespace {

namespace Texts {
// Each pair holds the Russian text first and the English one second; Tr yields the single string
// that is shown.
const TextPair Count = {QStringLiteral("n"), QStringLiteral("n")};
const TextPair Mean = {QStringLiteral("Среднее x̄, Вт/(м·К)"), QStringLiteral("Mean x̄, W/(m·K)")};
const TextPair Deviation = {QStringLiteral("Стандартное отклонение s, Вт/(м·К)"),
                            QStringLiteral("Standard deviation s, W/(m·K)")};
const TextPair Variation = {QStringLiteral("Коэффициент вариации, %"), QStringLiteral("Coefficient of variation, %")};
const TextPair Minimum = {QStringLiteral("Минимум, Вт/(м·К)"), QStringLiteral("Minimum, W/(m·K)")};
const TextPair Maximum = {QStringLiteral("Максимум, Вт/(м·К)"), QStringLiteral("Maximum, W/(m·K)")};
const TextPair TypeA = {QStringLiteral("u_A (тип A: s/√n), Вт/(м·К)"), QStringLiteral("u_A (Type A: s/√n), W/(m·K)")};
const TextPair TypeB = {QStringLiteral("u_B (тип B: предел погрешности прибора), Вт/(м·К)"),
                        QStringLiteral("u_B (Type B: the meter's error limit), W/(m·K)")};
const TextPair Combined = {QStringLiteral("u_c (суммарная), Вт/(м·К)"), QStringLiteral("u_c (combined), W/(m·K)")};
const TextPair Degrees = {QStringLiteral("ν_eff"), QStringLiteral("ν_eff")};
const TextPair Coverage = {QStringLiteral("k (P = 95 %)"), QStringLiteral("k (P = 95 %)")};
const TextPair Expanded = {QStringLiteral("U = k·u_c, Вт/(м·К)"), QStringLiteral("U = k·u_c, W/(m·K)")};
// Stands in for the u_B figure when the budget has no known error limit.
const TextPair NoErrorLimit = {QStringLiteral("предел погрешности не внесён в реестр"),
                               QStringLiteral("no error limit registered")};
// The next four texts are the statements SampleStatementText picks from the budget state when the
// result has no statement.
const TextPair NoValues = {QStringLiteral("Нет измерений для расчёта: результата нет."),
                           QStringLiteral("No measurements to work out: no result.")};
const TextPair NoUncertainty = {
    QStringLiteral("Одно измерение и нет предела погрешности прибора: неопределённость не оценить."),
    QStringLiteral("A single measurement and no error limit of the meter: no uncertainty can be given.")};
const TextPair BeyondRange = {QStringLiteral("Числа вне пределов расчёта: результата нет."),
                              QStringLiteral("Figures beyond the range of the calculation: no result.")};
const TextPair NoSpreadStatement = {QStringLiteral("U = 0: утверждения о результате нет."),
                                    QStringLiteral("U = 0: no result statement.")};
// %1 the meter's version text, %2 its serial number, %3 its error limit.
const TextPair Meter = {QStringLiteral("%1, зав. № %2, предел погрешности ±%3 %"),
                        QStringLiteral("%1, serial No. %2, error limit ±%3 %")};
// Used when the meter is known but has no limit; the placeholders match Meter without %3.
const TextPair MeterNoLimit = {QStringLiteral("%1, зав. № %2: предел погрешности не внесён в реестр"),
                               QStringLiteral("%1, serial No. %2: no error limit registered")};
const TextPair NotRegistered = {QStringLiteral("Прибора «%1» нет в реестре: предел погрешности не внесён в реестр"),
                                QStringLiteral("The meter '%1' is not in the register: no error limit registered")};
const TextPair UnknownMeter = {
    QStringLiteral("Измерения не называют прибор (взяты из файла), и у образца он не указан: предел погрешности не "
                   "внесён в реестр"),
    QStringLiteral("The measurements name no meter (taken from a file) and the sample names none: no error limit "
                   "registered")};
const TextPair SeveralMeters = {
    QStringLiteral("Измерения нескольких приборов (%1), у образца прибор не указан: предел погрешности не внесён в "
                   "реестр"),
    QStringLiteral("Measurements of several meters (%1) and the sample names none: no error limit registered")};
// %1 G, %2 the 5 % critical value, %3 the 1 % one, %4 the verdict.
const TextPair Grubbs = {QStringLiteral("Критерий Граббса: G = %1; G(5 %) = %2, G(1 %) = %3: %4"),
                         QStringLiteral("Grubbs' test: G = %1; G(5 %) = %2, G(1 %) = %3: %4")};
// The next three texts fill %4 of Grubbs, chosen by the verdict.
const TextPair Consistent = {QStringLiteral("выбросов нет"), QStringLiteral("no outlier")};
const TextPair Straggler = {QStringLiteral("сомнительное значение (G > G(5 %))"),
                            QStringLiteral("straggler (G > G(5 %))")};
const TextPair Outlier = {QStringLiteral("выброс (G > G(1 %))"), QStringLiteral("outlier (G > G(1 %))")};
// Short verdict words returned by GrubbsVerdictText; a consistent set gets none.
const TextPair StragglerWord = {QStringLiteral("сомнительное"), QStringLiteral("straggler")};
const TextPair OutlierWord = {QStringLiteral("выброс"), QStringLiteral("outlier")};
const TextPair TooFew = {QStringLiteral("Критерий Граббса: нужно не меньше трёх измерений"),
                         QStringLiteral("Grubbs' test: three measurements at least are needed")};
const TextPair NoSpread = {QStringLiteral("Критерий Граббса: все значения одинаковы, выбросов нет"),
                           QStringLiteral("Grubbs' test: every value the same, no outlier")};
// %1 the reason, %2 who, %3 when.
const TextPair Excluded = {QStringLiteral("Исключено из расчёта: %1 (%2, %3)"),
                           QStringLiteral("Excluded from figures: %1 (%2, %3)")};
} // namespace Texts

// Gives the value with a fixed number of decimals, or kNoFigureText when it is absent, infinite or
// NaN.
QString Fixed(std::optional<double> value, int decimals, QChar separator)
{
    return value && std::isfinite(*value) ? DecimalText(*value, decimals, separator) : kNoFigureText;
}

} // namespace

// Rounds to a count of significant digits rather than decimals, so small uncertainties keep their
// leading digits.
QString SignificantText(std::optional<double> value, int digits, QChar separator)
{
    if (!value || !std::isfinite(*value))
        return kNoFigureText;
    // Zero has no logarithm, so it is shown with digits−1 decimals, e.g. two decimals for three
    // digits.
    if (*value == 0)
        return DecimalText(0, digits - 1, separator);
    // For 0.0234 with three digits, floor(log10) is −2, so the count is 3−1+2 = 4 decimals, giving
    // 0.0234.
    int decimals = digits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(*value))));
    // 0.000999 with two digits rounds up to 0.0010: one decimal fewer keeps two digits.
    const double rounded = RoundDecimal(*value, decimals);
    // Trace: 0.000999 with two digits gives 5 decimals and rounds to 0.00100, whose floor(log10)
    // of −3 exceeds the original −4, so the count drops to 4.
    if (std::floor(std::log10(std::fabs(rounded))) > std::floor(std::log10(std::fabs(*value))))
        --decimals;
    // The unrounded value is formatted; rounded only served to detect a carry into a new leading
    // digit.
    return DecimalText(*value, decimals, separator);
}

// Builds twelve label–value lines in a fixed order, from the count through the expanded
// uncertainty.
std::vector<FigureLine> SampleFigureLines(const SampleResult& result, QChar separator)
{
    const UncertaintyBudget& b = result.Budget;
    const ValueSetFigures& f = b.Figures;
    // Combined, coverage, expanded and degrees of freedom exist only for a full budget.
    const bool budget = b.State == UncertaintyState::Budget;
    // Wraps a budget figure as empty unless the state is Budget, so Fixed and SignificantText
    // print kNoFigureText for it.
    const auto figure = [&](double value) { return budget ? std::optional<double>(value) : std::nullopt; };
    QString degrees = kNoFigureText;
    // Infinite effective degrees of freedom are shown as ∞, finite ones with one decimal.
    if (budget)
        degrees = std::isinf(b.EffectiveDegrees) ? QStringLiteral("∞") : DecimalText(b.EffectiveDegrees, 1, separator);
    // Type A is shown in every state, and Type B is replaced by the no-limit text when the error
    // limit is unknown.
    return {
        {Tr(Texts::Count), QString::number(f.Count)},
        {Tr(Texts::Mean), Fixed(f.Mean, 4, separator)},
        {Tr(Texts::Deviation), SignificantText(f.StandardDeviation, 3, separator)},
        {Tr(Texts::Variation), Fixed(f.VariationPercent, 2, separator)},
        {Tr(Texts::Minimum), Fixed(f.Minimum, 4, separator)},
        {Tr(Texts::Maximum), Fixed(f.Maximum, 4, separator)},
        {Tr(Texts::TypeA), SignificantText(b.TypeA, 3, separator)},
        {Tr(Texts::TypeB), b.ErrorLimitKnown ? SignificantText(b.TypeB, 3, separator) : Tr(Texts::NoErrorLimit)},
        {Tr(Texts::Combined), SignificantText(figure(b.Combined), 3, separator)},
        {Tr(Texts::Degrees), degrees},
        {Tr(Texts::Coverage), Fixed(figure(b.CoverageFactor), 2, separator)},
        {Tr(Texts::Expanded), SignificantText(figure(b.Expanded), 3, separator)},
    };
}

// A stored statement always wins; otherwise the budget state supplies the reason there is none.
QString SampleStatementText(const SampleResult& result, QChar separator)
{
    // Lang passes the interface language to StatementText, which the Tr-based texts here pick up
    // on their own.
    if (result.Statement)
        return StatementText(*result.Statement, Lang, separator);
    switch (result.Budget.State) {
    case UncertaintyState::NoValues:
        return Tr(Texts::NoValues);
    case UncertaintyState::NoUncertainty:
        return Tr(Texts::NoUncertainty);
    case UncertaintyState::BeyondRange:
        return Tr(Texts::BeyondRange);
    case UncertaintyState::Budget:
        break;
    }
    // A Budget state without a statement falls through to here and gets the U = 0 text.
    return Tr(Texts::NoSpreadStatement);
}

// Describes which meter the sample's error limit came from, or why no limit could be found.
QString SampleMeterText(const SampleResult& result)
{
    switch (result.MeterState) {
    case SampleMeterState::Registered:
        // This state expects Meter and its ErrorLimitPercent to be set; 'g' with 15 digits prints
        // 1.5 as "1.5" without trailing zeros.
        return Tr(Texts::Meter)
            .arg(result.Meter->VersionText, result.Meter->Serial,
                 QString::number(*result.Meter->ErrorLimitPercent, 'g', 15));
    case SampleMeterState::NoErrorLimit:
        return Tr(Texts::MeterNoLimit).arg(result.Meter->VersionText, result.Meter->Serial);
    case SampleMeterState::NotRegistered:
        // QStringList::value(0) gives an empty name when the list is empty.
        return Tr(Texts::NotRegistered).arg(result.MeterVersions.value(0));
    case SampleMeterState::Several:
        // All meter versions are listed, separated by "; ".
        return Tr(Texts::SeveralMeters).arg(result.MeterVersions.join(QStringLiteral("; ")));
    case SampleMeterState::Unknown:
        break;
    }
    return Tr(Texts::UnknownMeter);
}

// For a tested set, prints G and both critical values with three decimals, followed by the
// verdict.
QString GrubbsText(const GrubbsResult& g, QChar separator)
{
    switch (g.State) {
    case GrubbsState::TooFewValues:
        return Tr(Texts::TooFew);
    case GrubbsState::NoSpread:
        return Tr(Texts::NoSpread);
    case GrubbsState::Tested:
        break;
    }
    // Outlier is checked before Straggler, and any other verdict reads as consistent.
    const TextPair& verdict = g.Verdict == GrubbsVerdict::Outlier     ? Texts::Outlier
                              : g.Verdict == GrubbsVerdict::Straggler ? Texts::Straggler
                                                                      : Texts::Consistent;
    return Tr(Texts::Grubbs)
        .arg(DecimalText(g.Statistic, 3, separator), DecimalText(g.Critical5, 3, separator),
             DecimalText(g.Critical1, 3, separator), Tr(verdict));
}

// Returns an empty string for an untested or consistent set, so callers can show nothing there.
QString GrubbsVerdictText(const GrubbsResult& g)
{
    if (g.State != GrubbsState::Tested || g.Verdict == GrubbsVerdict::Consistent)
        return {};
    return Tr(g.Verdict == GrubbsVerdict::Outlier ? Texts::OutlierWord : Texts::StragglerWord);
}

// The exclusion time is converted to local time before DateTimeToStr formats it, and the reason
// and author are inserted as stored.
QString ExclusionText(const SampleExclusion& exclusion)
{
    return Tr(Texts::Excluded).arg(exclusion.Reason, exclusion.Who, DateTimeToStr(exclusion.At.toLocalTime()));
}
