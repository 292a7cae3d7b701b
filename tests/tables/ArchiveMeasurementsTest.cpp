/*
 * Tests the readers for archive cells. ReadValue reads value texts and must agree with the
 * regional float conversion. MomentReader reads date and time cells into a moment.
 * ArchiveColumnsOf picks column positions from the column count. Each test runs under a comma and
 * a point separator with the short date format dd.MM.yyyy. FormatsScope puts the regional formats
 * back after each test.
 */
#include "tables/ArchiveMeasurements.h"

#include "platform/Locale.h"
#include "tests/support/FormatsScope.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>

namespace {

class MeasurementsTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        Formats().DecimalSeparator = QLatin1Char(GetParam());
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    }

    static QString Dec(const char* text)
    {
        // Replaces the point in a literal with the separator in force: "1.5E-3" becomes "1,5E-3"
        // under a comma.
        return QString::fromLatin1(text).replace(QLatin1Char('.'), Formats().DecimalSeparator);
    }

private:
    FormatsScope formats_; // puts the regional formats back
};

// The straight reading of plain texts gives the very double the regional
// conversion gives, bit for bit.
TEST_P(MeasurementsTest, ValuesReadAsTheRegionalConversionReadsThem)
{
    // Fixed seed 7, so a failing text is the same on every run. The texts hold 1 to 17 random
    // digits.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 17);
        QString text;
        for (int d = 0; d < digits; ++d)
            text += QLatin1Char(static_cast<char>('0' + random() % 10));
        // random() % (digits + 2) - 1 gives -1 to digits. -1 adds no separator, 0 puts it before
        // the first digit, and digits puts it after the last. With 3 digits and point 3 the text
        // is "123,".
        const int point = static_cast<int>(random() % (digits + 2)) - 1; // -1: no separator
        if (point >= 0 && point <= digits)
            text.insert(point, Formats().DecimalSeparator);
        double expected = 0;
        // TryStrToFloat is the regional conversion taken as the reference. ReadValue must agree on
        // whether the text is a number at all.
        const bool number = TryStrToFloat(text, expected);
        double value = -1;
        ASSERT_EQ(ReadValue(text, value) == ValueReading::Number, number) << text.toStdString();
        if (number) {
            // The doubles are compared through bit_cast, so a difference in the last bit, or
            // between 0.0 and -0.0, fails too.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
                << text.toStdString();
        }
    }
}

TEST_P(MeasurementsTest, WhatIsNoNumberIsToldApart)
{
    // The separator not in force. The table below expects it still read as the number 0.0345.
    const QString other = GetParam() == ',' ? QStringLiteral("0.0345") : QStringLiteral("0,0345");
    struct Case {
        QString text;
        ValueReading reading;
        double value;
    };
    // Spaces around a number, signs and an exponent are accepted. Upper-case NAN, INF and -INF are
    // a separate NotANumber reading. Empty text, a trailing unit, mixed separators, a lone
    // separator, two separators and lower-case nan are unreadable.
    const Case cases[] = {
        {Dec("0.0345"), ValueReading::Number, 0.0345},
        {Dec(" 1.5 "), ValueReading::Number, 1.5},
        {Dec("-0.25"), ValueReading::Number, -0.25},
        {Dec("+2"), ValueReading::Number, 2},
        {Dec("1.5E-3"), ValueReading::Number, 0.0015},
        {QStringLiteral("NAN"), ValueReading::NotANumber, 0},
        {QStringLiteral("INF"), ValueReading::NotANumber, 0},
        {QStringLiteral("-INF"), ValueReading::NotANumber, 0},
        {other, ValueReading::Number, 0.0345},
        {QString(), ValueReading::Unreadable, 0},
        {QStringLiteral("0,0345 W"), ValueReading::Unreadable, 0},
        {QStringLiteral("1.2,3"), ValueReading::Unreadable, 0},
        {Dec("."), ValueReading::Unreadable, 0},
        {Dec("1.2.3"), ValueReading::Unreadable, 0},
        {QStringLiteral("nan"), ValueReading::Unreadable, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(ReadValue(c.text, value), c.reading) << c.text.toStdString();
        // The value is checked only for numbers. For the other readings the output value is left
        // unspecified.
        if (c.reading == ValueReading::Number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text.toStdString();
        }
    }
}

TEST_P(MeasurementsTest, MomentsOfDateAndTimeCells)
{
    // One reader serves every read below, including a repeat of the same date text.
    MomentReader reader;
    MeasurementMoment moment;
    ASSERT_TRUE(reader.Read(QStringLiteral("17.05.2016"), QStringLiteral("23:59:58"), moment));
    EXPECT_EQ(moment.Date, QDate(2016, 5, 17));
    EXPECT_EQ(moment.Time, QTime(23, 59, 58));
    EXPECT_EQ(moment.MSecsSinceEpoch, QDateTime(QDate(2016, 5, 17), QTime(23, 59, 58)).toMSecsSinceEpoch());
    MeasurementMoment again;
    ASSERT_TRUE(reader.Read(QStringLiteral("17.05.2016"), QStringLiteral("00:00:01"), again)) << "the day once more";
    // 23:59:58 minus 00:00:01 is 86397 seconds, that is 86 397 000 ms.
    EXPECT_EQ(moment.MSecsSinceEpoch - again.MSecsSinceEpoch, (23 * 3600 + 59 * 60 + 57) * 1000LL);
    // Moments order by time within a day: 00:00:01 comes before 23:59:58.
    EXPECT_TRUE(again < moment);

    // An ISO date is read whatever the short format, and it gives the same moment.
    ASSERT_TRUE(reader.Read(QStringLiteral("2016-05-17"), QStringLiteral("23:59:58"), again)) << "ISO on any desktop";
    EXPECT_EQ(again.MSecsSinceEpoch, moment.MSecsSinceEpoch);
    // Each pair must fail: NAN in either cell, an empty date, trailing junk, 31 February, hour 24,
    // and a one-digit hour.
    for (const auto& [date, time] : {std::pair{"NAN", "10:00:00"},
                                     {"17.05.2016", "NAN"},
                                     {"", "10:00:00"},
                                     {"2016-5-17x", "10:00:00"},
                                     {"31.02.2016", "10:00:00"},
                                     {"17.05.2016", "24:00:00"},
                                     {"17.05.2016", "1:00:00"}})
        EXPECT_FALSE(reader.Read(QString::fromLatin1(date), QString::fromLatin1(time), moment)) << date << " " << time;
}

TEST_P(MeasurementsTest, ATwoDigitYearIsOfThisCentury)
{
    // Changes the short format for this test only; formats_ restores it afterwards.
    Formats().ShortDateFormat = QStringLiteral("M/d/yy");
    MomentReader reader;
    MeasurementMoment moment;
    ASSERT_TRUE(reader.Read(QStringLiteral("5/17/16"), QStringLiteral("10:00:00"), moment));
    // Under M/d/yy the year "16" reads as 2016.
    EXPECT_EQ(moment.Date, QDate(2016, 5, 17));
}

TEST_P(MeasurementsTest, LayoutByColumnCount)
{
    // Five columns put number, material, value, date and time at 0 to 4.
    const ArchiveColumns five = ArchiveColumnsOf(GridData(5, 2));
    EXPECT_EQ((std::array{five.Number, five.Material, five.Value, five.Date, five.Time}), (std::array{0, 1, 2, 3, 4}));
    // Counts 4, 6 and 7 all take the six-column layout. The range column at 2 is skipped, so
    // value, date and time sit at 3, 4 and 5. Only a count of five changes the layout.
    for (int count : {6, 4, 7}) {
        const ArchiveColumns six = ArchiveColumnsOf(GridData(count, 2));
        EXPECT_EQ((std::array{six.Number, six.Material, six.Value, six.Date, six.Time}), (std::array{0, 1, 3, 4, 5}))
            << count;
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, MeasurementsTest, ::testing::Values(',', '.'),
                         [](const auto& info) { return info.param == ',' ? "comma" : "point"; });

} // namespace
