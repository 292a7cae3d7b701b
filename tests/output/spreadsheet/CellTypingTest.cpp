// What a cell of the workbook becomes from its text: an integer, a decimal
// number, a date or a time in the regional forms, with the number format that
// shows the same text again; everything else text.

#include "output/spreadsheet/CellTyping.h"
#include "tests/support/FormatsScope.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

FormatSettings Settings(char separator, const char* dateFormat, const char* timeFormat = "hh:mm:ss")
{
    FormatSettings settings;
    settings.DecimalSeparator = QLatin1Char(separator);
    settings.ShortDateFormat = QString::fromLatin1(dateFormat);
    settings.LongTimeFormat = QString::fromLatin1(timeFormat);
    return settings;
}

const FormatSettings kRussian = Settings(',', "dd.MM.yyyy");
const FormatSettings kPoint = Settings('.', "dd.MM.yyyy");
const FormatSettings kAmerican = Settings('.', "M/d/yy");

using Kind = TypedCell::Kind;

struct TypingCase {
    const FormatSettings* settings;
    const char* text;
    Kind kind;
    double value;
    const char* format;
};

void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" with '" << c.settings->DecimalSeparator.toLatin1() << "' and "
        << c.settings->ShortDateFormat.toStdString();
}

class CellTypes : public ::testing::TestWithParam<TypingCase> {};

TEST_P(CellTypes, TextBecomesTheValueThatShowsItAgain)
{
    const TypingCase& c = GetParam();
    const TypedCell cell = CellTyping(*c.settings).Type(QString::fromUtf8(c.text));
    EXPECT_EQ(cell.kind, c.kind);
    if (c.kind == Kind::Text) {
        EXPECT_TRUE(cell.numberFormat.isEmpty());
        return;
    }
    EXPECT_DOUBLE_EQ(cell.value, c.value);
    EXPECT_EQ(cell.numberFormat, QString::fromLatin1(c.format));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CellTypes,
    ::testing::Values(
        // Record numbers and values of both separators.
        TypingCase{&kRussian, "1", Kind::Number, 1, "0"}, TypingCase{&kRussian, "131070", Kind::Number, 131070, "0"},
        TypingCase{&kRussian, "-12", Kind::Number, -12, "0"},
        TypingCase{&kRussian, "0,0350", Kind::Number, 0.035, "0.0000"},
        TypingCase{&kRussian, "1,5", Kind::Number, 1.5, "0.0"},
        TypingCase{&kRussian, "-0,125", Kind::Number, -0.125, "0.000"},
        TypingCase{&kPoint, "0.0350", Kind::Number, 0.035, "0.0000"},
        TypingCase{&kPoint, "2.00", Kind::Number, 2, "0.00"},
        TypingCase{&kPoint, "123456789012345", Kind::Number, 123456789012345.0, "0"},
        // The other separator, or a form that would show differently, stays text.
        TypingCase{&kRussian, "0.0350", Kind::Text, 0, ""}, TypingCase{&kPoint, "0,0350", Kind::Text, 0, ""},
        TypingCase{&kPoint, "007", Kind::Text, 0, ""}, TypingCase{&kPoint, "-0", Kind::Text, 0, ""},
        TypingCase{&kPoint, "-0.000", Kind::Text, 0, ""}, TypingCase{&kPoint, "1.", Kind::Text, 0, ""},
        TypingCase{&kPoint, ".5", Kind::Text, 0, ""}, TypingCase{&kPoint, "+5", Kind::Text, 0, ""},
        TypingCase{&kPoint, " 5", Kind::Text, 0, ""}, TypingCase{&kPoint, "1E5", Kind::Text, 0, ""},
        TypingCase{&kPoint, "1234567890123456", Kind::Text, 0, ""},
        TypingCase{&kPoint, "0.1234567890123456", Kind::Text, 0, ""}, TypingCase{&kRussian, "NAN", Kind::Text, 0, ""},
        TypingCase{&kRussian, "0,03 - 2,00", Kind::Text, 0, ""}, TypingCase{&kRussian, "Газобетон", Kind::Text, 0, ""},
        TypingCase{&kRussian, "", Kind::Text, 0, ""},
        // Dates in the short date form: serials counted from 30.12.1899.
        TypingCase{&kRussian, "17.05.2016", Kind::Date, 42507, "dd.mm.yyyy"},
        TypingCase{&kPoint, "01.03.1900", Kind::Date, 61, "dd.mm.yyyy"},
        TypingCase{&kPoint, "31.12.9999", Kind::Date, 2958465, "dd.mm.yyyy"},
        TypingCase{&kAmerican, "5/17/16", Kind::Date, 42507, "m\\/d\\/yy"},
        TypingCase{&kAmerican, "12/31/99", Kind::Date, 36525, "m\\/d\\/yy"},
        TypingCase{&kRussian, "30.02.2016", Kind::Text, 0, ""}, TypingCase{&kRussian, "7.05.2016", Kind::Text, 0, ""},
        TypingCase{&kRussian, "17.05.16", Kind::Text, 0, ""}, TypingCase{&kRussian, "28.02.1900", Kind::Text, 0, ""},
        TypingCase{&kAmerican, "05/17/16", Kind::Text, 0, ""}, TypingCase{&kAmerican, "17.05.2016", Kind::Text, 0, ""},
        // Times of the archive table.
        TypingCase{&kRussian, "12:34:56", Kind::Time, (12 * 3600 + 34 * 60 + 56) / 86400.0, "hh:mm:ss"},
        TypingCase{&kPoint, "00:00:00", Kind::Time, 0, "hh:mm:ss"},
        TypingCase{&kPoint, "23:59:59", Kind::Time, 86399 / 86400.0, "hh:mm:ss"},
        TypingCase{&kPoint, "24:00:00", Kind::Text, 0, ""}, TypingCase{&kPoint, "12:60:00", Kind::Text, 0, ""},
        TypingCase{&kPoint, "1:02:03", Kind::Text, 0, ""}, TypingCase{&kPoint, "12:34", Kind::Text, 0, ""}));

struct PatternCase {
    const char* pattern;
    const char* format;
};

class DatePatterns : public ::testing::TestWithParam<PatternCase> {};

// Day, month, year, hour, minute and second become the spreadsheet's codes; a
// bare "/" is escaped, as the spreadsheet may show it as the regional date
// separator; names and AM/PM have no faithful value and give nothing.
TEST_P(DatePatterns, BecomeTheSpreadsheetsNumberFormat)
{
    EXPECT_EQ(CellTyping::NumberFormatOfPattern(QString::fromLatin1(GetParam().pattern)),
              QString::fromLatin1(GetParam().format));
}

INSTANTIATE_TEST_SUITE_P(Patterns, DatePatterns,
                         ::testing::Values(PatternCase{"dd.MM.yyyy", "dd.mm.yyyy"}, PatternCase{"M/d/yy", "m\\/d\\/yy"},
                                           PatternCase{"yyyy-MM-dd", "yyyy-mm-dd"}, PatternCase{"d MMM yyyy", ""},
                                           PatternCase{"dddd, d.M.yy", ""}, PatternCase{"hh:mm:ss", "hh:mm:ss"},
                                           PatternCase{"H:mm", "h:mm"}, PatternCase{"h:mm AP", ""},
                                           PatternCase{"mm", ""}, PatternCase{"dd.MM.yyyy hh:mm", ""}));

// Measured texts are typed as the measurements read them, whatever the
// desktop: either separator, the date forms in use in the order the file's
// dates decide, shown in the form they were written in.
TEST(MeasuredTyping, ReadsEveryDesktopsTexts)
{
    struct Case {
        const char* text;
        Kind kind;
        double value;
        const char* format;
    };
    const Case cases[] = {
        {"0,0350", Kind::Number, 0.035, "0.0000"},
        {"0.0350", Kind::Number, 0.035, "0.0000"},
        {"12", Kind::Number, 12, "0"},
        {"17.05.2016", Kind::Date, 42507, "dd.mm.yyyy"},
        {"7.5.16", Kind::Date, 42497, "d.m.yy"},
        {"5/17/16", Kind::Date, 42507, "m\\/dd\\/yy"},
        {"5/7/16", Kind::Date, 42497, "m\\/d\\/yy"},
        {"2016-05-17", Kind::Date, 42507, "yyyy-mm-dd"},
        {"12:34:56", Kind::Time, (12 * 3600 + 34 * 60 + 56) / 86400.0, "hh:mm:ss"},
        {"007", Kind::Text, 0, ""},
        {"0,03 - 2,00", Kind::Text, 0, ""},
        {"NAN", Kind::Text, 0, ""},
        {"30.02.2016", Kind::Text, 0, ""},
    };
    for (const FormatSettings* desktop : {&kRussian, &kPoint, &kAmerican}) {
        DateForms forms(*desktop);
        for (const char* date : {"17.05.2016", "5/17/16"})
            forms.Consider(QString::fromLatin1(date));
        const CellTyping typing(*desktop, forms);
        for (const Case& c : cases) {
            const TypedCell cell = typing.Type(QString::fromLatin1(c.text));
            EXPECT_EQ(cell.kind, c.kind) << c.text << " on " << desktop->ShortDateFormat.toStdString();
            if (c.kind != Kind::Text) {
                EXPECT_DOUBLE_EQ(cell.value, c.value) << c.text;
                EXPECT_EQ(cell.numberFormat, QString::fromLatin1(c.format)) << c.text;
            }
        }
    }
}

TEST(CellTypingSettings, DateFormatWithoutFaithfulValueKeepsDatesAsText)
{
    const CellTyping typing(Settings('.', "d MMM yyyy"));
    EXPECT_EQ(typing.Type(QStringLiteral("17 May 2016")).kind, Kind::Text);
    EXPECT_EQ(typing.Type(QStringLiteral("12:00:00")).kind, Kind::Time);
}

// The rules are those in force when the typing is made: the process-wide
// settings by default.
TEST(CellTypingSettings, DefaultsToTheProcessSettings)
{
    std::optional<CellTyping> typing;
    {
        FormatsScope russian(kRussian);
        typing.emplace();
    }
    EXPECT_EQ(typing->Type(QStringLiteral("0,5")).kind, Kind::Number);
    EXPECT_EQ(typing->Type(QStringLiteral("0.5")).kind, Kind::Text);
}

} // namespace
