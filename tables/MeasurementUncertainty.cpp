#include "tables/MeasurementUncertainty.h"

#include "platform/Locale.h"
#include "texts/Language.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

const TextPair kStatement = {QStringLiteral("λ = %1 ± %2 Вт/(м·К) (k = %3, P = 95 %)"),
                             QStringLiteral("λ = %1 ± %2 W/(m·K) (k = %3, P = 95 %)")};

// A finite number as decimal digits: ±0.Digits × 10^Point, so Point digits
// stand before the decimal point. No digits for zero.
struct DecimalDigits {
    bool Negative = false;
    std::string Digits;
    int Point = 0;
};

// The shortest text that reads back as the same double: the number a person
// sees, which is what rounding half away from zero should act on (0.0145 is
// 0.01449999... in binary).
DecimalDigits ShortestDigits(double value)
{
    DecimalDigits decimal;
    if (value == 0 || !std::isfinite(value))
        return decimal;
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
    const char* at = text;
    for (; *at != 'e'; ++at)
        if (*at != '.')
            decimal.Digits += *at;
    int exponent = 0;
    std::from_chars(at + 1 + (at[1] == '+'), written.ptr, exponent);
    decimal.Negative = value < 0;
    decimal.Point = exponent + 1;
    return decimal;
}

DecimalDigits Rounded(DecimalDigits decimal, int decimals)
{
    const int keep = decimal.Point + decimals;
    if (keep >= static_cast<int>(decimal.Digits.size()))
        return decimal;
    if (keep < 0)
        return {};
    const bool up = decimal.Digits[static_cast<std::size_t>(keep)] >= '5';
    decimal.Digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && decimal.Digits[static_cast<std::size_t>(i)] == '9'; --i)
            decimal.Digits[static_cast<std::size_t>(i)] = '0';
        if (i >= 0) {
            ++decimal.Digits[static_cast<std::size_t>(i)];
        } else {
            decimal.Digits.insert(decimal.Digits.begin(), '1');
            ++decimal.Point;
        }
    }
    while (!decimal.Digits.empty() && decimal.Digits.back() == '0')
        decimal.Digits.pop_back();
    if (decimal.Digits.empty())
        return {};
    return decimal;
}

double ToDouble(const DecimalDigits& decimal)
{
    if (decimal.Digits.empty())
        return 0;
    const std::string text = "0." + decimal.Digits + 'e' + std::to_string(decimal.Point);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return decimal.Negative ? -value : value;
}

QString FixedText(const DecimalDigits& decimal, int decimals, QChar separator)
{
    const auto digitAt = [&decimal](int index) {
        return index >= 0 && index < static_cast<int>(decimal.Digits.size())
                   ? QLatin1Char(decimal.Digits[static_cast<std::size_t>(index)])
                   : QLatin1Char('0');
    };
    QString text;
    if (decimal.Negative && !decimal.Digits.empty())
        text += QLatin1Char('-');
    if (decimal.Point <= 0)
        text += QLatin1Char('0');
    for (int i = 0; i < decimal.Point; ++i)
        text += digitAt(i);
    if (decimals > 0) {
        text += separator;
        for (int i = 0; i < decimals; ++i)
            text += digitAt(decimal.Point + i);
    }
    return text;
}

std::optional<double> UsableErrorLimit(std::optional<double> percent)
{
    if (percent && std::isfinite(*percent) && *percent >= 0)
        return percent;
    return std::nullopt;
}

} // namespace

UncertaintyBudget UncertaintyOf(const std::vector<double>& values, std::optional<double> errorLimitPercent)
{
    UncertaintyBudget budget;
    budget.Figures = FiguresOf(values);
    const std::optional<double> limit = UsableErrorLimit(errorLimitPercent);
    budget.ErrorLimitKnown = limit.has_value();
    const int n = budget.Figures.Count;
    if (n == 0)
        return budget;
    if (n == 1 && !limit) {
        budget.State = UncertaintyState::NoUncertainty;
        return budget;
    }
    // Worked on the values scaled near 1, where no square or product of the
    // budget leaves the range of a double; each figure is scaled back at the end.
    const ScaledValues scaled = ScaleValues(values);
    const double typeA = n >= 2 ? scaled.Deviation / std::sqrt(static_cast<double>(n)) : 0;
    const double typeB = limit ? *limit / 100 * std::fabs(scaled.Mean) / std::sqrt(3.0) : 0;
    const double combined = std::hypot(typeA, typeB);
    if (!limit) {
        budget.EffectiveDegrees = n - 1;
    } else if (typeA == 0) {
        // Only the Type B part, of infinite degrees, is left in the formula.
        budget.EffectiveDegrees = kInfiniteDegrees;
    } else {
        // Welch-Satterthwaite, ν_eff = u_c⁴ / (u_A⁴/ν_A), written as a ratio
        // so that no fourth power underflows; it may grow to infinity,
        // which is what it tends to.
        const double ratio = combined / typeA;
        budget.EffectiveDegrees = (n - 1) * (ratio * ratio) * (ratio * ratio);
    }
    // A non-integer ν_eff is truncated to the next lower integer, as GUM G.4.1
    // allows: the larger, safer k of the two ways it offers (the other is
    // interpolating in the table), and the one a reader can check in a table.
    budget.CoverageDegrees =
        std::isinf(budget.EffectiveDegrees) ? kInfiniteDegrees : std::floor(budget.EffectiveDegrees);
    budget.CoverageFactor = StudentCoverageFactor(budget.CoverageDegrees);
    if (n >= 2) {
        budget.TypeA = scaled.Unscaled(typeA);
        budget.TypeADegrees = n - 1;
    }
    if (limit)
        budget.TypeB = scaled.Unscaled(typeB);
    budget.Combined = scaled.Unscaled(combined);
    budget.Expanded = scaled.Unscaled(budget.CoverageFactor * combined);
    const bool inRange = std::isfinite(budget.Expanded) && std::isfinite(budget.Combined) &&
                         (!budget.TypeA || std::isfinite(*budget.TypeA)) &&
                         (!budget.TypeB || std::isfinite(*budget.TypeB));
    budget.State = inRange ? UncertaintyState::Budget : UncertaintyState::BeyondRange;
    return budget;
}

double RoundDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    return ToDouble(Rounded(ShortestDigits(value), decimals));
}

QString DecimalText(double value, int decimals, QChar decimalSeparator)
{
    return FixedText(Rounded(ShortestDigits(value), decimals), decimals, decimalSeparator);
}

std::optional<ResultStatement> StatementOf(const UncertaintyBudget& budget)
{
    if (budget.State != UncertaintyState::Budget || !(budget.Expanded > 0) || !budget.Figures.Mean)
        return std::nullopt;
    // Two significant digits: the decimal place of U's second digit, taken
    // again after the rounding, which may carry into a new first digit
    // (0.0996 becomes 0.10, two decimals). EA-4/02 asks for U rounded up
    // where rounding would lower it by more than 5 %; at two significant
    // digits it lowers it by 0.5/10.5 = 4.8 % at most, so half away from
    // zero is that rule too.
    const DecimalDigits expanded = ShortestDigits(budget.Expanded);
    const DecimalDigits twoDigits = Rounded(expanded, 2 - expanded.Point);
    ResultStatement statement;
    statement.Decimals = 2 - twoDigits.Point;
    statement.Expanded = ToDouble(twoDigits);
    statement.Value = RoundDecimal(*budget.Figures.Mean, statement.Decimals);
    statement.CoverageFactor = budget.CoverageFactor;
    return statement;
}

QString StatementText(const ResultStatement& statement, std::int8_t language, QChar decimalSeparator)
{
    return kStatement[language == 1 ? 1 : 0].arg(DecimalText(statement.Value, statement.Decimals, decimalSeparator),
                                                 DecimalText(statement.Expanded, statement.Decimals, decimalSeparator),
                                                 DecimalText(statement.CoverageFactor, 2, decimalSeparator));
}

QString StatementText(const ResultStatement& statement, std::int8_t language)
{
    return StatementText(statement, language, Formats().DecimalSeparator);
}
