#include "Exceptions.h"
#include "Locale.h"

#include <gtest/gtest.h>

namespace {
struct LocaleCase {
    QChar separator;
};

class LocaleBothSeparators : public ::testing::TestWithParam<QChar> {
protected:
    void SetUp() override
    {
        saved_ = Formats();
        Formats().DecimalSeparator = GetParam();
    }
    void TearDown() override { Formats() = saved_; }
    QString S(const char* text) const { return QString::fromLatin1(text).replace(QLatin1Char('.'), GetParam()); }
    FormatSettings saved_;
};
} // namespace

TEST_P(LocaleBothSeparators, FormatFloatPatterns)
{
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 0.05f), S("0.05"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 0.5), S("0.50"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0000"), 0.0345f), S("0.0345"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.000"), 3.7f), S("3.700"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 0.125), S("0.13")) << "halves go away from zero";
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -0.125), S("-0.13"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 9.999), S("10.00"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -0.001), S("0.00"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0000"), 0.0), S("0.0000"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::nan("")), QStringLiteral("NAN"));
}

TEST_P(LocaleBothSeparators, TextToNumberUsesOnlyTheRegionalSeparator)
{
    EXPECT_DOUBLE_EQ(StrToFloat(S("0.0345")), 0.0345);
    EXPECT_DOUBLE_EQ(StrToFloat(S(" 1.5 ")), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(S("-2")), -2.0);
    EXPECT_DOUBLE_EQ(StrToFloat(S("1.5E2")), 150.0);
    const QChar other = GetParam() == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    double v = 0;
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("0") + other + QStringLiteral("5"), v));
    for (const char* bad : {"NAN", "", ".", "1.2.3", "abc", "1E"})
        EXPECT_FALSE(TryStrToFloat(S(bad), v)) << bad;
    EXPECT_THROW(StrToFloat(QStringLiteral("NAN")), EConvertError);
}

TEST_P(LocaleBothSeparators, GeneralFormatHasFifteenDigits)
{
    EXPECT_EQ(FloatToStr(0.0345 * 10000), QStringLiteral("345"));
    EXPECT_EQ(FloatToStr(1.2 * 10000), QStringLiteral("12000"));
    EXPECT_EQ(FloatToStr(0.03456 * 10000), S("345.6"));
    EXPECT_EQ(FloatToStr(1e20), QStringLiteral("1E20"));
    EXPECT_EQ(FloatToStr(-2.5), S("-2.5"));
}

INSTANTIATE_TEST_SUITE_P(CommaAndPoint, LocaleBothSeparators, ::testing::Values(QChar(u','), QChar(u'.')));

TEST(Locale, TextToIntegerFailsLikeTheToolkit)
{
    EXPECT_EQ(StrToInt(QStringLiteral("42")), 42);
    EXPECT_EQ(StrToInt(QStringLiteral("-7")), -7);
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), -2147483647 - 1);
    int v = 0;
    for (const char* bad : {"", "NAN", "1.5", "2147483648", "12a", "+"})
        EXPECT_FALSE(TryStrToInt(QString::fromLatin1(bad), v)) << bad;
    try {
        StrToInt(QStringLiteral("NAN"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'NAN' is not a valid integer value"));
    }
}

TEST(Locale, LeadingIntegerIsTheCLibraryRule)
{
    EXPECT_EQ(LeadingInteger(QStringLiteral("0.03 - 2.00")), 0);
    EXPECT_EQ(LeadingInteger(QStringLiteral("03 - 2.00")), 3);
    EXPECT_EQ(LeadingInteger(QStringLiteral("  -12x")), -12);
    EXPECT_EQ(LeadingInteger(QStringLiteral("NAN")), 0);
}

TEST(Locale, DatesAndTimesFollowTheFormatSettings)
{
    const FormatSettings saved = Formats();
    Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    EXPECT_EQ(FormatShortDate(QDate(2017, 3, 5)), QStringLiteral("05.03.2017"));
    Formats().ShortDateFormat = QStringLiteral("M/d/yyyy");
    EXPECT_EQ(FormatShortDate(QDate(2017, 3, 5)), QStringLiteral("3/5/2017"));
    EXPECT_EQ(FormatLongTime(QTime(9, 7, 3)), QStringLiteral("09:07:03"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2017, 3, 5), QTime(0, 0))), QStringLiteral("3/5/2017"));
    Formats() = saved;
}

TEST(Locale, CollationIsCaseSensitiveAndKeysAgreeWithCompare)
{
    const FormatSettings saved = Formats();
    Formats().CollationLocale = QStringLiteral("ru_RU");
    TextCollator collator;
    const QStringList words{QStringLiteral("бетон"), QStringLiteral("Бетон"), QStringLiteral("абв"),
                            QStringLiteral("Object 2"), QStringLiteral("object 1"), QString()};
    for (const QString& a : words)
        for (const QString& b : words) {
            const int direct = collator.Compare(a, b);
            const int keyed = collator.SortKey(a).compare(collator.SortKey(b));
            EXPECT_EQ(direct < 0, keyed < 0) << a.toStdString() << " " << b.toStdString();
            EXPECT_EQ(direct == 0, keyed == 0);
        }
    EXPECT_NE(collator.Compare(QStringLiteral("бетон"), QStringLiteral("Бетон")), 0);
    EXPECT_LT(collator.Compare(QStringLiteral("абв"), QStringLiteral("бетон")), 0);
    Formats() = saved;
}
