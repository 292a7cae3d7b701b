/*
 * Tests the regional number, date, time and collation helpers. The parameterised fixture runs each
 * number test twice, once with a comma and once with a point as the decimal separator. SetUp
 * writes the separator into the shared Formats() settings, S() rewrites an expected text written
 * with a point into that separator, and a FormatsScope member puts the settings back when the test
 * ends. Fixed-point formatting is checked digit for digit against a plain digit-string rounding in
 * the literal namespace, over edge values, random values and random bit patterns. The other tests
 * set Formats() fields themselves under a FormatsScope of their own.
 */
#include "platform/Locale.h"
#include "platform/Exceptions.h"
#include "tests/support/FormatsScope.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace {
struct LocaleCase {
    QChar separator;
};

class LocaleBothSeparators : public ::testing::TestWithParam<QChar> {
protected:
    // gtest builds the fixture, and with it formats_, before SetUp runs, so the separator is
    // changed only after the scope that restores the settings exists.
    void SetUp() override { Formats().DecimalSeparator = GetParam(); }
    // Every point in the text becomes the separator under test: "1.5E2" becomes "1,5E2" in the
    // comma run. Texts with no point pass through unchanged.
    QString S(const char* text) const { return QString::fromLatin1(text).replace(QLatin1Char('.'), GetParam()); }
    FormatsScope formats_; // puts the regional formats back
};
} // namespace

TEST_P(LocaleBothSeparators, FormatFloatPatterns)
{
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 0.05f), S("0.05"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 0.5), S("0.50"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0000"), 0.0345f), S("0.0345"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.000"), 3.7f), S("3.700"));
    // 0.125 is exact in binary, so this checks the tie rule itself rather than a value lying just
    // above or just below the half.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 0.125), S("0.13")) << "halves go away from zero";
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -0.125), S("-0.13"));
    // At two decimals the carry runs through both nines into a new integer digit.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 9.999), S("10.00"));
    // -0.001 rounds to zero, and the sign goes with it: a minus never stands before a text that is
    // all zeros.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -0.001), S("0.00"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0000"), 0.0), S("0.0000"));
    // NaN ignores both the pattern and the separator, so the expected text is the same in both
    // runs.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::nan("")), QStringLiteral("NAN"));
}

namespace literal {

// The fixed-point text as first written: through byte arrays and strings,
// plainly the rule. The formatter in use must give the same bytes.
QString RoundedDigits(double magnitude, int decimals)
{
    // Writes the magnitude as d.ddd…e±xx with 18 significant digits. The 64-byte buffer is longer
    // than the longest such text.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
    const QByteArray scientific(buf, static_cast<qsizetype>(result.ptr - buf));
    QByteArray digits;
    // Keeps only the digits before the exponent and drops the point: for 0.125 this gives "125"
    // followed by fifteen zeros.
    for (const char c : scientific.left(scientific.indexOf('e')))
        if (c >= '0' && c <= '9')
            digits.append(c);
    // pointPos is the number of digits that stand before the decimal point, which is the exponent
    // plus one. For example, e-01 gives 0 and e+02 gives 3.
    int pointPos = std::atoi(scientific.constData() + scientific.indexOf('e') + 1) + 1;
    // keep is the number of digits that survive rounding. For 0.125 with two decimals, keep = 0 +
    // 2 = 2, so "12" stays and the '5' after it decides the rounding.
    const int keep = pointPos + decimals;
    // A negative keep means that even the first digit lies past the rounding place. For 0.00004999
    // with two decimals, pointPos is -4 and keep is -2. The empty text tells FormatFixed to write
    // zeros.
    if (keep < 0)
        return QString();
    if (keep < digits.size()) {
        // Rounds the magnitude half up by looking only at the first dropped digit. Because the
        // sign is added later, halves go away from zero.
        const bool roundUp = digits[keep] >= '5';
        digits.truncate(keep);
        if (roundUp) {
            int i = keep - 1;
            // Carries the one leftwards: each 9 becomes 0 until a digit below 9 takes it.
            for (; i >= 0; --i) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    digits[i] = static_cast<char>(digits[i] + 1);
                    break;
                }
            }
            // This branch runs when every kept digit was 9, or when keep was 0. The carry becomes
            // a new leading 1 and the point moves right by one. For 0.005 with two decimals, the
            // code ends here with digits "1" and pointPos -1.
            if (i < 0) {
                digits.prepend('1');
                ++pointPos;
            }
        }
    }
    // Adds leading zeros until at least one digit stands before the point. Continuing the 0.005
    // case, "1" with pointPos -1 becomes "001" with pointPos 1.
    while (pointPos < 1) {
        digits.prepend('0');
        ++pointPos;
    }
    // Together with the truncate below, this leaves exactly pointPos + decimals digits, and the
    // last decimals of them are the fraction.
    while (digits.size() < pointPos + decimals)
        digits.append('0');
    digits.truncate(pointPos + decimals);
    return QString::fromLatin1(digits);
}

// Reference formatter. NaN and the infinities get fixed words. Any other value becomes rounded
// digits, with the regional separator placed before the last decimals digits and a minus sign only
// when some digit is nonzero.
QString FormatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    QString digits = RoundedDigits(std::fabs(value), decimals);
    // An empty digit text means the value rounds to zero at this precision. One integer zero plus
    // one zero per decimal fills it, giving "000" for two decimals.
    if (digits.isEmpty())
        digits = QString(decimals + 1, QLatin1Char('0'));
    // allZero decides the sign: both -0.0 and -0.00005 at two decimals print without a minus.
    const bool allZero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    // The integer part is everything except the last decimals digits. With zero decimals no
    // separator is added.
    QString text = digits.left(digits.size() - decimals);
    if (decimals > 0)
        text += Formats().DecimalSeparator + digits.right(decimals);
    if (value < 0 && !allZero)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace literal

// Values of every kind a meter's float or a computed double can hold: halves
// of the last shown decimal, nines that carry into a new digit, values that
// round to zero from either side, the smallest and largest doubles.
TEST_P(LocaleBothSeparators, FixedTextsMatchTheLiteralRule)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  -0.125,
                                  0.5,
                                  9.999,
                                  99.995,
                                  0.00005,
                                  -0.00005,
                                  0.00004999,
                                  0.0345,
                                  1e-320,
                                  4.9e-324,
                                  1e15,
                                  123456789012345678.0,
                                  1.7976931348623157e308,
                                  -1.7976931348623157e308,
                                  214748.3647,
                                  0.995,
                                  0.9999999999999999};
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(1984);
    for (int i = 0; i < 20000; ++i) {
        // random() % 24 gives 0 to 23; minus 12 makes the scale a power of ten from 1e-12 to 1e11.
        const double scale = std::pow(10.0, static_cast<int>(random() % 24) - 12);
        // A three-decimal number in [-1000, 1000], times the scale.
        const double value = (static_cast<double>(random() % 2000001) - 1000000.0) / 1000.0 * scale;
        values.push_back(value);
        // The same value narrowed to float and widened back, as a meter's float would reach the
        // formatter.
        values.push_back(static_cast<float>(value));
        // Rounded to four decimals, then shifted by half a step of the fourth decimal, so it lands
        // on or near the tie for four decimals.
        values.push_back(std::round(value * 10000.0) / 10000.0 + 0.00005);
    }
    for (int i = 0; i < 2000; ++i) {
        // Random 64-bit patterns read as doubles reach subnormals and extreme exponents. NaN and
        // infinity patterns are left out because both formatters handle them before rounding.
        std::uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    // Each value is checked at 0 to 6 decimals. ASSERT stops at the first mismatch, and the hex
    // float prints the exact value so it can be reproduced.
    for (const double value : values)
        for (int decimals = 0; decimals <= 6; ++decimals)
            ASSERT_EQ(FormatFixed(value, decimals), literal::FormatFixed(value, decimals))
                << std::hexfloat << value << ", " << decimals << " decimals";
}

TEST_P(LocaleBothSeparators, TextToNumberUsesOnlyTheRegionalSeparator)
{
    EXPECT_DOUBLE_EQ(StrToFloat(S("0.0345")), 0.0345);
    EXPECT_DOUBLE_EQ(StrToFloat(S(" 1.5 ")), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(S("-2")), -2.0);
    EXPECT_DOUBLE_EQ(StrToFloat(S("1.5E2")), 150.0);
    // other is the separator that is not in use, so a number written with it must be refused.
    const QChar other = GetParam() == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    double v = 0;
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("0") + other + QStringLiteral("5"), v));
    // S rewrites each of these too, so "1.2.3" carries two regional separators and "." is a lone
    // separator.
    for (const char* bad : {"NAN", "", ".", "1.2.3", "abc", "1E"})
        EXPECT_FALSE(TryStrToFloat(S(bad), v)) << bad;
    EXPECT_THROW(StrToFloat(QStringLiteral("NAN")), EConvertError);
}

TEST_P(LocaleBothSeparators, GeneralFormatHasFifteenDigits)
{
    // Products such as 0.0345 * 10000 can carry binary error in their last bits. Writing at most
    // 15 significant digits hides that error, so the text is 345.
    EXPECT_EQ(FloatToStr(0.0345 * 10000), QStringLiteral("345"));
    EXPECT_EQ(FloatToStr(1.2 * 10000), QStringLiteral("12000"));
    EXPECT_EQ(FloatToStr(0.03456 * 10000), S("345.6"));
    // Large values switch to exponent form, with no plus sign and no padding in the exponent.
    EXPECT_EQ(FloatToStr(1e20), QStringLiteral("1E20"));
    EXPECT_EQ(FloatToStr(-2.5), S("-2.5"));
}

// Each TEST_P above runs once per separator.
INSTANTIATE_TEST_SUITE_P(CommaAndPoint, LocaleBothSeparators, ::testing::Values(QChar(u','), QChar(u'.')));

TEST(Locale, TextToIntegerFailsLikeTheToolkit)
{
    EXPECT_EQ(StrToInt(QStringLiteral("42")), 42);
    EXPECT_EQ(StrToInt(QStringLiteral("-7")), -7);
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in int
    // before it is negated.
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), -2147483647 - 1);
    int v = 0;
    // 2147483648 is one past the int range and must fail rather than wrap. "+" alone has no
    // digits.
    for (const char* bad : {"", "NAN", "1.5", "2147483648", "12a", "+"})
        EXPECT_FALSE(TryStrToInt(QString::fromLatin1(bad), v)) << bad;
    try {
        StrToInt(QStringLiteral("NAN"));
        // Reached only when no exception was thrown.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'NAN' is not a valid integer value"));
    }
}

TEST(Locale, LeadingIntegerIsTheCLibraryRule)
{
    // Reads an optional sign and digits after leading spaces and stops at the first other
    // character. It gives 0 when no digits lead the text.
    EXPECT_EQ(LeadingInteger(QStringLiteral("0.03 - 2.00")), 0);
    EXPECT_EQ(LeadingInteger(QStringLiteral("03 - 2.00")), 3);
    EXPECT_EQ(LeadingInteger(QStringLiteral("  -12x")), -12);
    EXPECT_EQ(LeadingInteger(QStringLiteral("NAN")), 0);
}

TEST(Locale, DatesAndTimesFollowTheFormatSettings)
{
    FormatsScope formats;
    Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    EXPECT_EQ(FormatShortDate(QDate(2017, 3, 5)), QStringLiteral("05.03.2017"));
    Formats().ShortDateFormat = QStringLiteral("M/d/yyyy");
    EXPECT_EQ(FormatShortDate(QDate(2017, 3, 5)), QStringLiteral("3/5/2017"));
    EXPECT_EQ(FormatLongTime(QTime(9, 7, 3)), QStringLiteral("09:07:03"));
    // A date-time at midnight prints the short date alone, in the format still set above.
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2017, 3, 5), QTime(0, 0))), QStringLiteral("3/5/2017"));
}

TEST(Locale, EveryTimeOfDayReadsAsTheToolkitWritesIt)
{
    FormatsScope formats;
    // Covers a 24-hour format, a 12-hour format with AM/PM, and a format that uses a point between
    // the fields.
    for (const char* format : {"hh:mm:ss", "h:mm:ss AP", "HH.mm"}) {
        Formats().LongTimeFormat = QString::fromLatin1(format);
        for (int second = 0; second < 86400; ++second) {
            const QTime time = QTime::fromMSecsSinceStartOfDay(second * 1000);
            ASSERT_EQ(FormatLongTime(time), QLocale::c().toString(time, Formats().LongTimeFormat)) << format;
        }
        // QTime(24, 0, 0) is not a valid time. The formatter must still give the same text the
        // toolkit gives for it.
        EXPECT_EQ(FormatLongTime(QTime(24, 0, 0)), QLocale::c().toString(QTime(24, 0, 0), Formats().LongTimeFormat));
    }
}

TEST(Locale, CollationIsCaseSensitiveAndKeysAgreeWithCompare)
{
    FormatsScope formats;
    Formats().CollationLocale = QStringLiteral("ru_RU");
    TextCollator collator;
    const QStringList words{QStringLiteral("бетон"),    QStringLiteral("Бетон"),    QStringLiteral("абв"),
                            QStringLiteral("Object 2"), QStringLiteral("object 1"), QString()};
    for (const QString& a : words)
        for (const QString& b : words) {
            const int direct = collator.Compare(a, b);
            // Sort keys compared bytewise must order every pair the way Compare does, the empty
            // string included. Only the sign is compared.
            const int keyed = collator.SortKey(a).compare(collator.SortKey(b));
            EXPECT_EQ(direct < 0, keyed < 0) << a.toStdString() << " " << b.toStdString();
            EXPECT_EQ(direct == 0, keyed == 0);
        }
    // The capital and small forms of a word never compare equal.
    EXPECT_NE(collator.Compare(QStringLiteral("бетон"), QStringLiteral("Бетон")), 0);
    EXPECT_LT(collator.Compare(QStringLiteral("абв"), QStringLiteral("бетон")), 0);
}
