/*
 * Checks UncertaintyOf, which turns measured values and an optional error limit in percent into a
 * type A and type B uncertainty budget with effective degrees, coverage factor and expanded
 * uncertainty, against budgets worked out independently. It also checks how StatementOf,
 * RoundDecimal, DecimalText and StatementText turn a budget into a rounded statement and its text.
 * The parameterized suite feeds each BudgetCase through UncertaintyOf and then StatementOf; cases
 * whose state is not Budget only expect no statement. The later tests build UncertaintyBudget or
 * ResultStatement by hand, so rounding and text are pinned apart from the budget. The last test
 * reads the process locale from the environment, so its expected separator depends on how the
 * suite is launched.
 */
#include "tables/MeasurementUncertainty.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// A quiet NaN is a reading that is not a number; UncertaintyOf is expected to leave such values
// out and count them rather than fail.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ten thousand readings 1e9 + k·1e-4 for k = 1…10000: the mean of k is 5000.5, so the exact mean
// is 1e9 + 0.50005, while s ≈ 0.2887 and u_A = s/√10000 ≈ 0.00289 must be resolved to 1e-12
// relative on top of a value of 1e9.
std::vector<double> CloseToOneBillion()
{
    std::vector<double> values;
    for (int k = 1; k <= 10000; ++k)
        values.push_back(1e9 + k * 1e-4);
    return values;
}

// The rounded statement expected from a case: Decimals is the decimal place both figures are
// rounded to (negative for tens and above, as −306 in HugeValues), Value the rounded mean and
// Expanded the rounded U, both compared exactly.
struct ExpectedStatement {
    int Decimals;
    double Value;
    double Expanded;
};

// One worked budget: the input values and error limit, then each figure UncertaintyOf must give.
// Optionals are empty where a component does not arise, TypeA and its degrees with a single value
// and TypeB without a known limit; for states other than Budget the numeric fields are zeros the
// test never reaches.
struct BudgetCase {
    std::string Name;
    std::vector<double> Values;
    // Δ in percent of the mean's magnitude: with Δ = 3 and mean 0.0345, u_B = 0.03·0.0345/√3 ≈
    // 0.000598, the first case's TypeB.
    std::optional<double> ErrorLimit;
    UncertaintyState State;
    // False both when ErrorLimit is empty and when it is negative, as
    // ANegativeErrorLimitIsNotKnown shows.
    bool ErrorLimitKnown;
    std::optional<double> TypeA;
    // n − 1 of the finite values, e.g. 4 for five readings.
    std::optional<int> TypeADegrees;
    std::optional<double> TypeB;
    double Combined;
    // ν_eff before truncation; kInf where only the type B part contributes (one reading with a
    // limit, or equal readings with a limit), while equal readings without a limit keep n − 1 = 5.
    double EffectiveDegrees;
    // ν_eff truncated toward zero, never rounded: 6.956 gives 6. It selects the t quantile and is
    // compared exactly.
    double CoverageDegrees;
    // The t quantile whose upper tail is 0.02275; at infinite degrees it is 2.0000024 rather than
    // 2, because 0.02275 is a little below the normal tail beyond 2, about 0.0227501.
    double CoverageFactor;
    // U = k·u_c, e.g. 2.00787·0.000634 ≈ 0.001273 in the first case.
    double Expanded;
    std::optional<ExpectedStatement> Statement;
};

// The same constant UncertaintyOf gives for unlimited degrees, so exact comparison with
// EffectiveDegrees and CoverageDegrees works.
constexpr double kInf = kInfiniteDegrees;

// Worked in Python 3.11 on the doubles' exact fractions (fractions.Fraction
// for the mean and the sum of squares, decimal.Decimal at 60 digits for the
// roots), the budget as the GUM writes it: u_A = s/√n, u_B = Δ/100·|x̄|/√3,
// u_c = √(u_A² + u_B²), ν_eff = (n − 1)·u_c⁴/u_A⁴ truncated to an integer, k
// the t with betainc(ν/2, 1/2, 0, ν/(ν + t²), regularized=True)/2 = 0.02275 in
// mpmath 1.2.1 at 40 digits (erfc(t/√2)/2 at ∞; scipy.stats.t.isf agrees to
// 1e-9), U = k·u_c; the statement by decimal.Decimal(repr(U)).quantize(...,
// ROUND_HALF_UP) to two significant digits and the mean to the same exponent.
std::vector<BudgetCase> Cases()
{
    // Cases with another state (NoUncertainty, BeyondRange, NoValues) carry zeros and no
    // statement; the test stops after the state, ErrorLimitKnown and the missing statement, so
    // those zeros are never compared.
    const auto budget = UncertaintyState::Budget;
    // Reading the first case: u_c/u_A = 0.000634/0.000212 ≈ 2.989, so ν_eff = 4·2.989⁴ ≈ 319.3,
    // truncated to 319. MeanZeroHasNoTypeB gets u_B = 0 because the limit scales with |x̄| = 0,
    // and then ν_eff = n − 1 = 3.
    return {
        // ν_eff = 319.3369 is no integer: k is taken for 319.
        {"FiveMeasurementsWithErrorLimit",
         {0.0345, 0.0351, 0.0339, 0.0348, 0.0342},
         3.0,
         budget,
         true,
         0.00021213203435596395,
         4,
         0.0005975575286112627,
         0.0006340938416354474,
         319.3369000000016,
         319,
         2.0078696428326968,
         0.0012731777753269783,
         ExpectedStatement{4, 0.0345, 0.0013}},
        {"FiveMeasurementsWithoutErrorLimit",
         {0.0345, 0.0351, 0.0339, 0.0348, 0.0342},
         std::nullopt,
         budget,
         false,
         0.00021213203435596395,
         4,
         std::nullopt,
         0.00021213203435596395,
         4,
         4,
         2.869315169696385,
         0.000608673664156122,
         ExpectedStatement{5, 0.0345, 0.00061}},
        // ν = 10: GUM table G.2's 2.28.
        {"ElevenMeasurementsWithoutErrorLimit",
         {0.152, 0.149, 0.155, 0.151, 0.148, 0.153, 0.150, 0.154, 0.147, 0.152, 0.150},
         std::nullopt,
         budget,
         false,
         0.000750757193529549,
         10,
         std::nullopt,
         0.000750757193529549,
         10,
         10,
         2.283681613299642,
         0.0017144903989158718,
         ExpectedStatement{4, 0.151, 0.0017}},
        // ν_eff = 3.243 truncated to 3.
        {"TwoMeasurements",
         {0.152, 0.158},
         3.0,
         budget,
         true,
         0.0030000000000000027,
         1,
         0.00268467875173176,
         0.004025853946680135,
         3.243000694444439,
         3,
         3.3068299207201117,
         0.013312814287331018,
         ExpectedStatement{3, 0.155, 0.013}},
        // ν_eff = 6.956 is taken as 6 (k = 2.52), not rounded to 7 (k = 2.43).
        {"EffectiveDegreesAreTruncated",
         {0.150, 0.155, 0.160},
         3.0,
         budget,
         true,
         0.0028867513459481316,
         2,
         0.00268467875173176,
         0.003942186364612073,
         6.955704019999988,
         6,
         2.516528348121628,
         0.009920623740124824,
         ExpectedStatement{4, 0.155, 0.0099}},
        {"OneMeasurementIsTheErrorLimitAlone",
         {0.2},
         5.0,
         budget,
         true,
         std::nullopt,
         std::nullopt,
         0.005773502691896258,
         0.005773502691896258,
         kInf,
         kInf,
         2.000002443899604,
         0.011547019493653459,
         ExpectedStatement{3, 0.2, 0.012}},
        {"OneMeasurementWithoutErrorLimitHasNoUncertainty",
         {0.2},
         std::nullopt,
         UncertaintyState::NoUncertainty,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0,
         0,
         0,
         0,
         0,
         std::nullopt},
        {"EqualMeasurementsAreTheErrorLimitAlone", std::vector<double>(6, 0.1234), 3.0, budget, true, 0.0, 5,
         0.0021373506965399946, 0.0021373506965399946, kInf, kInf, 2.000002443899604, 0.00427470661655051,
         ExpectedStatement{4, 0.1234, 0.0043}},
        // U = 0: no statement.
        {"EqualMeasurementsWithoutErrorLimit", std::vector<double>(6, 0.1234), std::nullopt, budget, false, 0.0, 5,
         std::nullopt, 0, 5, 5, 2.6486542542831191, 0, std::nullopt},
        {"MeanZeroHasNoTypeB",
         {-0.5, 0.5, -1.5, 1.5},
         3.0,
         budget,
         true,
         0.6454972243679028,
         3,
         0.0,
         0.6454972243679028,
         3,
         3,
         3.3068299207201117,
         2.134549535281564,
         ExpectedStatement{1, 0.0, 2.1}},
        // The mean 1000000000.50005 rounds half away from zero.
        {"TenThousandCloseMeasurements", CloseToOneBillion(), std::nullopt, budget, false, 0.002886895679956084, 9999,
         std::nullopt, 0.002886895679956084, 9999, 9999, 2.0002525003305895, 0.005774520302025734,
         ExpectedStatement{4, 1000000000.5001, 0.0058}},
        {"HugeValues",
         {1.7e308, 1.6e308, 1.75e308},
         3.0,
         budget,
         true,
         4.409585518440985e+306,
         2,
         2.91561885940761e+306,
         5.286329329296254e+306,
         4.131005554693877,
         4,
         2.869315169696385,
         1.5168144936560656e+307,
         ExpectedStatement{-306, 1.68e308, 1.5e307}},
        {"SubnormalValues",
         {3e-310, 5e-310, 4e-310},
         3.0,
         budget,
         true,
         5.773502691896e-311,
         2,
         6.928203230277e-312,
         5.8149233299617e-311,
         2.05801472,
         2,
         4.526550760081991,
         2.6321545619057e-310,
         ExpectedStatement{311, 4e-310, 2.6e-310}},
        // U = 13.97 · 8.5e307 exceeds the largest double.
        {"AnExpandedUncertaintyBeyondTheLargestDouble",
         {1.7e308, 0.0},
         std::nullopt,
         UncertaintyState::BeyondRange,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0,
         0,
         0,
         0,
         0,
         std::nullopt},
        {"NoFiniteValue",
         {kNaN},
         3.0,
         UncertaintyState::NoValues,
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0,
         0,
         0,
         0,
         0,
         std::nullopt},
        // A negative limit is no limit: the scatter alone, ν = 1.
        {"ANegativeErrorLimitIsNotKnown",
         {0.152, 0.158},
         -3.0,
         budget,
         false,
         0.0030000000000000027,
         1,
         std::nullopt,
         0.0030000000000000027,
         1,
         1,
         13.967811487502578,
         0.04190343446250777,
         ExpectedStatement{3, 0.155, 0.042}},
    };
}

// Compares with a relative tolerance of 1e-12·|expected|, so an expected zero must be met exactly
// (TypeB 0.0, u_A 0.0 for equal readings). An infinite expectation is compared for equality
// instead, because inf − inf is NaN and EXPECT_NEAR would fail even when both are infinite.
void ExpectClose(double actual, double expected, const char* what)
{
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << what;
}

// Presence must agree before the values are compared; ASSERT_EQ here ends only this helper, not
// the calling test, so the remaining checks of the case still run.
void ExpectClose(const std::optional<double>& actual, const std::optional<double>& expected, const char* what)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected)
        ExpectClose(*actual, *expected, what);
}

class UncertaintyBudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(UncertaintyBudgetTest, BudgetIsTheWorkedOne)
{
    const BudgetCase& c = GetParam();
    // The limit is passed as given, absent or negative included, so the handling of an unknown
    // limit goes through UncertaintyOf itself.
    const UncertaintyBudget budget = UncertaintyOf(c.Values, c.ErrorLimit);
    ASSERT_EQ(budget.State, c.State);
    EXPECT_EQ(budget.ErrorLimitKnown, c.ErrorLimitKnown);
    // Without a budget no figures are compared: StatementOf must refuse whatever the budget's
    // other fields hold.
    if (c.State != UncertaintyState::Budget) {
        EXPECT_FALSE(StatementOf(budget));
        return;
    }
    ExpectClose(budget.TypeA, c.TypeA, "u_A");
    EXPECT_EQ(budget.TypeADegrees, c.TypeADegrees);
    ExpectClose(budget.TypeB, c.TypeB, "u_B");
    ExpectClose(budget.Combined, c.Combined, "u_c");
    ExpectClose(budget.EffectiveDegrees, c.EffectiveDegrees, "ν_eff");
    // Compared exactly: a truncated whole number or kInf, never a computed fraction.
    EXPECT_EQ(budget.CoverageDegrees, c.CoverageDegrees);
    ExpectClose(budget.CoverageFactor, c.CoverageFactor, "k");
    ExpectClose(budget.Expanded, c.Expanded, "U");
    // The statement comes from the budget just checked, so a rounding failure here is told apart
    // from a budget failure above.
    const std::optional<ResultStatement> statement = StatementOf(budget);
    ASSERT_EQ(statement.has_value(), c.Statement.has_value());
    if (!statement)
        return;
    EXPECT_EQ(statement->Decimals, c.Statement->Decimals);
    EXPECT_EQ(statement->Value, c.Statement->Value);
    EXPECT_EQ(statement->Expanded, c.Statement->Expanded);
    // k goes into the statement unrounded; only its text is cut to two decimals.
    EXPECT_EQ(statement->CoverageFactor, budget.CoverageFactor);
}

// Case names become test names, so they must be unique and made only of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, UncertaintyBudgetTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

// NaN and −∞ are dropped and counted in Figures.LeftOut; the two finite readings left are those of
// TwoMeasurements, so U is that case's 0.01331.
TEST(UncertaintyBudget, ValuesThatAreNoNumbersAreLeftOutAndCounted)
{
    const UncertaintyBudget budget = UncertaintyOf({0.152, kNaN, 0.158, -std::numeric_limits<double>::infinity()}, 3);
    EXPECT_EQ(budget.Figures.Count, 2);
    EXPECT_EQ(budget.Figures.LeftOut, 2);
    // As TwoMeasurements.
    EXPECT_NEAR(budget.Expanded, 0.013312814287331018, 1e-12 * 0.0133);
}

// U rounded to two significant digits and the mean to the same decimal
// place, half away from zero on the decimal texts, worked by hand.
TEST(ResultStatement, RoundsUToTwoSignificantDigitsAndTheMeanToItsPlace)
{
    // Each row gives U and the mean, then the decimal place and the rounded figures. Example: U =
    // 0.0996 rounds at two significant digits to 0.100, whose first digit now sits in the tenths,
    // so Decimals is 2, U becomes 0.10 and the mean 0.41234 becomes 0.41.
    const struct {
        double Expanded;
        double Mean;
        int Decimals;
        double RoundedExpanded;
        double RoundedMean;
    } cases[] = {
        {0.0012731777753268111, 0.0345, 4, 0.0013, 0.0345},
        {0.0996, 0.41234, 2, 0.10, 0.41},    // the carry makes a new first digit
        {0.00995, 1.23456, 3, 0.010, 1.235}, // 0.00995 is 0.0099499... in binary
        {0.0145, 0.03, 3, 0.015, 0.030},     // so is 0.0145
        {12.5, 1234.56, 0, 13, 1235},
        {150, 1234.5, -1, 150, 1230},         // to tens
        {0.0125, -0.03125, 3, 0.013, -0.031}, // a negative mean rounds on its magnitude
        {0.0125, -0.0315, 3, 0.013, -0.032},
        {9.96, 100.04, 0, 10, 100},
    };
    for (const auto& c : cases) {
        // A default budget is given just state, mean, U and a k of 2, so rounding is checked apart
        // from UncertaintyOf.
        UncertaintyBudget budget;
        budget.State = UncertaintyState::Budget;
        budget.Figures.Mean = c.Mean;
        budget.Expanded = c.Expanded;
        budget.CoverageFactor = 2;
        const std::optional<ResultStatement> statement = StatementOf(budget);
        ASSERT_TRUE(statement) << c.Expanded;
        EXPECT_EQ(statement->Decimals, c.Decimals) << c.Expanded;
        EXPECT_EQ(statement->Expanded, c.RoundedExpanded) << c.Expanded;
        EXPECT_EQ(statement->Value, c.RoundedMean) << c.Mean;
    }
}

TEST(ResultStatement, DecimalTextsRoundHalfAwayFromZeroOnTheDigitsAPersonReads)
{
    // 1.005 is stored just below 1.005 yet must round to 1.01, because rounding goes by the
    // decimal text of the double; −0.0004 to three places prints with no minus sign. A null Text
    // skips the text check, as for the value near 1.7e308 whose text is checked below.
    const struct {
        double Value;
        int Decimals;
        double Rounded;
        const char* Text; // with a comma
    } cases[] = {
        {0.0145, 3, 0.015, "0,015"},
        {1.005, 2, 1.01, "1,01"},
        {9.995, 2, 10, "10,00"},
        {2.5, 0, 3, "3"},
        {-2.5, 0, -3, "-3"},
        {0.125, 2, 0.13, "0,13"},
        {1234.5, -1, 1230, "1230"},
        {1250, -2, 1300, "1300"},
        {5, -1, 10, "10"},
        {0.5, -1, 0, "0"},
        {-0.0004, 3, 0, "0,000"},
        {1e-5, 7, 1e-5, "0,0000100"},
        {123.456, 5, 123.456, "123,45600"},
        {0, 2, 0, "0,00"},
        {1.6833333333333332e+308, -306, 1.68e308, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundDecimal(c.Value, c.Decimals), c.Rounded) << c.Value << " to " << c.Decimals;
        if (c.Text) {
            EXPECT_EQ(DecimalText(c.Value, c.Decimals, QLatin1Char(',')), QString::fromLatin1(c.Text)) << c.Value;
        }
    }
    // To −306 decimals the text is written out in full, 168 followed by 306 zeros, with no
    // exponent and no separator.
    EXPECT_EQ(DecimalText(1.68e308, -306, QLatin1Char('.')), QStringLiteral("168") + QString(306, QLatin1Char('0')));
}

// A statement needs both a positive U and the Budget state: U = 0 is refused, and so is a positive
// U once the state is BeyondRange.
TEST(ResultStatement, NoneWithoutAnExpandedUncertaintyAboveZero)
{
    UncertaintyBudget budget;
    budget.State = UncertaintyState::Budget;
    budget.Figures.Mean = 0.2;
    budget.Expanded = 0;
    EXPECT_FALSE(StatementOf(budget));
    budget.Expanded = 0.01;
    budget.State = UncertaintyState::BeyondRange;
    EXPECT_FALSE(StatementOf(budget));
}

// Builds a statement directly, with figures already rounded, so StatementText is tested on its
// own.
ResultStatement Statement(double value, double expanded, int decimals, double k)
{
    ResultStatement statement;
    statement.Value = value;
    statement.Expanded = expanded;
    statement.Decimals = decimals;
    statement.CoverageFactor = k;
    return statement;
}

// The second argument picks the language, 0 giving the Russian unit and 1 the English one; the
// given separator is used in value, U and k alike.
TEST(ResultStatement, TextInEachLanguageWithTheSeparatorGiven)
{
    const ResultStatement statement = Statement(0.0345, 0.0013, 4, 2.007869642832433);
    EXPECT_EQ(StatementText(statement, 0, QLatin1Char(',')),
              QStringLiteral("λ = 0,0345 ± 0,0013 Вт/(м·К) (k = 2,01, P = 95 %)"));
    EXPECT_EQ(StatementText(statement, 1, QLatin1Char('.')),
              QStringLiteral("λ = 0.0345 ± 0.0013 W/(m·K) (k = 2.01, P = 95 %)"));
    // Trailing zeros are kept to the decimal place; k always with two decimals.
    EXPECT_EQ(StatementText(Statement(0.2, 0.012, 3, 2.0000024438996036), 1, QLatin1Char('.')),
              QStringLiteral("λ = 0.200 ± 0.012 W/(m·K) (k = 2.00, P = 95 %)"));
    EXPECT_EQ(StatementText(Statement(0.0345, 0.00061, 5, 2.8693151696963954), 0, QLatin1Char(',')),
              QStringLiteral("λ = 0,03450 ± 0,00061 Вт/(м·К) (k = 2,87, P = 95 %)"));
    // With −1 decimals both figures print as whole numbers without a separator; k = 13.9678 prints
    // as 13.97.
    EXPECT_EQ(StatementText(Statement(1230, 150, -1, 13.967811487756649), 1, QLatin1Char('.')),
              QStringLiteral("λ = 1230 ± 150 W/(m·K) (k = 13.97, P = 95 %)"));
}

// Runs under the process locales ru_RU.UTF-8 and C.UTF-8: the desktop's own
// separator, as the system gives it, not one the test sets.
TEST(ResultStatement, TextTakesTheDesktopsDecimalSeparator)
{
    // LC_ALL overrides LANG, and an empty LC_ALL falls back to LANG; rfind from position 0 tests
    // only for the prefix.
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    const bool russian = locale && std::string(locale).rfind("ru_", 0) == 0;
    const ResultStatement statement = Statement(0.151, 0.0017, 4, 2.2836816132680107);
    // Both texts use language 0 and so the Russian unit; only the separator follows the locale.
    const QString expected = russian ? QStringLiteral("λ = 0,1510 ± 0,0017 Вт/(м·К) (k = 2,28, P = 95 %)")
                                     : QStringLiteral("λ = 0.1510 ± 0.0017 Вт/(м·К) (k = 2.28, P = 95 %)");
    // StatementText without a separator argument takes it from Formats(), which must match the
    // locale the process was started in.
    EXPECT_EQ(Formats().DecimalSeparator, QLatin1Char(russian ? ',' : '.'));
    EXPECT_EQ(StatementText(statement, 0), expected);
}

} // namespace
