// Measurements from a table's texts, whichever desktop wrote them, and from
// the records of a read: the date forms and the order of day and month
// decided per file, numbers with either separator, and a read equal to the
// file it was saved to, opened on another desktop.

#include "tables/MeasurementReading.h"

#include "link/Checksums.h"
#include "tables/ArchiveTable.h"
#include "tables/ProjectFile.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/RecordSamples.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Material names in pairs: the Russian name of material k at index 2k, the English name at 2k + 1.
const MaterialNameTable kNames = InitialMaterialNames();

// Only the decimal separator and the short date form differ between these desktops.
FormatSettings Desktop(char separator, const char* dateFormat)
{
    FormatSettings settings;
    settings.DecimalSeparator = QLatin1Char(separator);
    settings.ShortDateFormat = QString::fromLatin1(dateFormat);
    return settings;
}

const FormatSettings kRussian = Desktop(',', "dd.MM.yyyy");
const FormatSettings kAmerican = Desktop('.', "M/d/yy");
const FormatSettings kBritish = Desktop('.', "dd/MM/yyyy");

struct DateCase {
    const char* name;
    const FormatSettings* desktop;
    std::vector<const char*> fileDates; // every date text of the file
    const char* text;
    const char* expected; // ISO; "" for no date
    const char* pattern;  // the form it is written in
};

// Makes gtest print the date text for a failing case instead of the raw bytes of the struct.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.text;
}

class DatesOfAFile : public ::testing::TestWithParam<DateCase> {};

TEST_P(DatesOfAFile, ReadInTheOrderTheFileSays)
{
    const DateCase& c = GetParam();
    // Each date of the file is considered before any date is read. A date that fits one order only
    // (a first number above 12) then sets the order for every date with the same separator.
    DateForms forms(*c.desktop);
    for (const char* date : c.fileDates)
        forms.Consider(QString::fromLatin1(date));
    const QString text = QString::fromLatin1(c.text);
    // An empty expected text gives an invalid QDate, so those cases expect no date at all.
    EXPECT_EQ(forms.Read(text), QDate::fromString(QString::fromLatin1(c.expected), Qt::ISODate));
    EXPECT_EQ(forms.PatternOf(text), QString::fromLatin1(c.pattern));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DatesOfAFile,
    ::testing::Values(
        DateCase{"RussianOnRussian", &kRussian, {"05.03.2017"}, "05.03.2017", "2017-03-05", "dd.MM.yyyy"},
        DateCase{"RussianOnAmerican", &kAmerican, {"05.03.2017"}, "05.03.2017", "2017-03-05", "dd.MM.yyyy"},
        DateCase{"ShortDottedYear", &kAmerican, {"5.3.17"}, "5.3.17", "2017-03-05", "d.M.yy"},
        DateCase{"AmericanOnAmerican", &kAmerican, {"3/5/17"}, "3/5/17", "2017-03-05", "M/d/yy"},
        // A slash where the desktop writes none: month first, as the English
        // desktop wrote it.
        DateCase{"AmericanOnRussian", &kRussian, {"3/5/17"}, "3/5/17", "2017-03-05", "M/d/yy"},
        // Where the desktop writes slashes day first, its order holds.
        DateCase{"AmbiguousOnBritish", &kBritish, {"03/05/2017"}, "03/05/2017", "2017-05-03", "dd/MM/yyyy"},
        // One date of the file says how all of its dates stand.
        DateCase{"FileSaysDayFirst", &kAmerican, {"3/5/17", "18/9/17"}, "3/5/17", "2017-05-03", "d/M/yy"},
        DateCase{
            "FileSaysMonthFirst", &kBritish, {"03/05/2017", "09/18/2017"}, "03/05/2017", "2017-03-05", "MM/dd/yyyy"},
        DateCase{"DotsDecidedApartFromSlashes",
                 &kRussian,
                 {"05.03.2017", "9/18/17", "3/5/17"},
                 "05.03.2017",
                 "2017-03-05",
                 "dd.MM.yyyy"},
        DateCase{"SlashesDecidedApartFromDots",
                 &kBritish,
                 {"05.03.2017", "9/18/17", "3/5/17"},
                 "3/5/17",
                 "2017-03-05",
                 "M/d/yy"},
        // A file that says both: each date that can be read one way only is
        // read that way, the others in the desktop's order.
        DateCase{
            "ContradictingFileUnambiguousDate", &kRussian, {"9/18/17", "18/9/17"}, "9/18/17", "2017-09-18", "M/dd/yy"},
        DateCase{"Iso", &kRussian, {"2017-03-05"}, "2017-03-05", "2017-03-05", "yyyy-MM-dd"},
        DateCase{"DesktopsOwnForm", &kRussian, {}, "2017.03.05", "2017-03-05", "yyyy.MM.dd"},
        DateCase{"TwoDigitYearsAreOfThisCentury", &kRussian, {"31.12.99"}, "31.12.99", "2099-12-31", "dd.MM.yy"},
        DateCase{"NoSuchDay", &kRussian, {"31.02.2017"}, "31.02.2017", "", ""},
        DateCase{"NAN", &kRussian, {"NAN"}, "NAN", "", ""},
        DateCase{"ThreeDigitYear", &kRussian, {}, "05.03.217", "", ""},
        DateCase{"MixedSeparators", &kRussian, {}, "05.03/2017", "", ""}, DateCase{"Empty", &kRussian, {}, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// "yyyy. MM. dd." matches none of the common forms, so the reading falls back to the desktop's own
// pattern.
TEST(DesktopsOwnForm, ReadWhenNoCommonFormFits)
{
    const FormatSettings own = Desktop(',', "yyyy. MM. dd.");
    const DateForms forms(own);
    EXPECT_EQ(forms.Read(QStringLiteral("2017. 03. 05.")), QDate(2017, 3, 5));
    EXPECT_EQ(forms.PatternOf(QStringLiteral("2017. 03. 05.")), own.ShortDateFormat);
}

TEST(DecimalTexts, EitherSeparatorNothingElse)
{
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    // Either separator, surrounding spaces, a sign and an exponent are accepted. Grouping spaces,
    // two separators, a trailing unit, a bare "E", a double sign and hex are not.
    const Case cases[] = {
        {"0.0345", true, 0.0345}, {"0,0345", true, 0.0345}, {" 1,5 ", true, 1.5},     {"-0,25", true, -0.25},
        {"+2", true, 2},          {"12", true, 12},         {"1.5E-3", true, 0.0015}, {"1,5e2", true, 150},
        {"NAN", false, 0},        {"", false, 0},           {",", false, 0},          {"1.2.3", false, 0},
        {"1,2.3", false, 0},      {"1 000,5", false, 0},    {"0,0345 W", false, 0},   {"1E", false, 0},
        {"--1", false, 0},        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from −1 shows whether the value was really set; it is compared only when the
        // text is a number.
        double value = -1;
        EXPECT_EQ(ReadDecimalText(QString::fromLatin1(c.text), value), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// ---- a read against the file it was saved to --------------------------------

// Records whose values sit on the edges of four decimals, dates that say
// day first and dates that could stand either way, a record that did not
// come, a date and a time that are no date or time, a material past 19.
Bytes Records()
{
    Bytes all;
    auto add = [&all](const Bytes& record) { all.insert(all.end(), record.begin(), record.end()); };
    // The moment reads as seconds, minutes, hours, day, month and two-digit year: {3,7,9,5,3,17}
    // is 09:07:03 on 5 March 2017. The last argument is the material index.
    add(ArchiveRecordBytes(1, 0.0345f, 0.05f, 0.5f, {3, 7, 9, 5, 3, 17}, 3));
    // 0.03125 is an exact half at the fourth decimal, and day 18 can only come before the month.
    add(ArchiveRecordBytes(2, 0.03125f, 0.05f, 0.5f, {0, 0, 10, 18, 9, 17}, 3));
    add(ArchiveRecordBytes(3, 1.23455f, 0.1f, 2.0f, {59, 59, 23, 1, 2, 17}, 0));
    add(ArchiveRecordBytes(4, -0.00001f, 0.1f, 2.0f, {0, 0, 0, 31, 12, 99}, 0));
    // A large value, 30 February and material 25, which is past the named ones.
    add(ArchiveRecordBytes(5, 123456.7f, 0.1f, 2.0f, {0, 0, 0, 30, 2, 17}, 25));
    // 60 seconds is no valid time.
    add(ArchiveRecordBytes(6, 0.5f, 0.1f, 2.0f, {60, 0, 0, 1, 1, 18}, 1));
    add(ArchiveRecordBytes(7, 0.5f, 0.1f, 2.0f, {0, 0, 0, 1, 1, 18}, 1)); // missing
    return all;
}

// The range and value are compared only when both sides have them; their presence and the
// unreadable flag are always compared.
void ExpectSame(const Measurement& a, const Measurement& b, int index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(a.RecordNumber, b.RecordNumber);
    EXPECT_EQ(a.Material, b.Material);
    EXPECT_EQ(a.HasRange(), b.HasRange());
    if (a.HasRange() && b.HasRange()) {
        EXPECT_EQ(a.RangeLow, b.RangeLow);
        EXPECT_EQ(a.RangeHigh, b.RangeHigh);
    }
    EXPECT_EQ(a.HasValue(), b.HasValue());
    if (a.HasValue() && b.HasValue()) {
        // The values are doubles compared with ==, so the file must bring back the exact bits.
        EXPECT_EQ(a.Value, b.Value) << "bit for bit";
        EXPECT_EQ(a.ValueKey(), b.ValueKey());
    }
    EXPECT_EQ(a.ValueUnreadable, b.ValueUnreadable);
    EXPECT_EQ(a.Date, b.Date);
    EXPECT_EQ(a.Time, b.Time);
    EXPECT_EQ(a.Source, b.Source);
}

struct RoundTrip {
    const char* name;
    bool newGeneration;
    const FormatSettings* writer;
    const FormatSettings* reader;
};

void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

// Combines the RecordTexts fixture with a RoundTrip parameter.
class ReadAgainstItsFile : public RecordTexts, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ReadAgainstItsFile, GiveEqualMeasurementsOnAnotherDesktop)
{
    const RoundTrip& c = GetParam();
    const Bytes records = Records();
    const std::uint32_t count = static_cast<std::uint32_t>(records.size() / ArchiveRecord::kSize);
    // Only the seventh record, the last, is marked as not received.
    const std::vector<bool> missing{false, false, false, false, false, false, true};
    // The temporary folder and the saved file are removed when the test ends.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("archive.tl"));
    Measurements read;
    {
        // The table text, the saved file and the direct measurements all come from within the
        // writer's scope.
        FormatsScope writer(*c.writer);
        GridData table(6, 2);
        TakeArchiveRead(table, records.data(), count, missing, c.newGeneration, kNames);
        SaveProject(table, file);
        read = MeasurementsOfRecords(records.data(), count, missing, c.newGeneration, kNames.data(), Lang);
    }
    // The file is opened on a desktop with another separator or date order, so reading the table
    // must undo the writer's forms.
    FormatsScope reader(*c.reader);
    GridData opened(6, 2);
    LoadProject(opened, file);
    const Measurements fromFile = MeasurementsOfTable(opened);
    ASSERT_EQ(read.size(), fromFile.size());
    for (std::size_t k = 0; k < read.size(); ++k)
        ExpectSame(read[k], fromFile[k], static_cast<int>(k));

    // Material index 3 gives the names at 6 and 7, by the 2k, 2k + 1 pairing.
    EXPECT_EQ(read[0].MaterialIndex, 3);
    EXPECT_EQ(read[0].MaterialRu, kNames[6]);
    EXPECT_EQ(read[0].MaterialEn, kNames[7]);
    EXPECT_EQ(read[0].ValueKey(), 345);
    // Worked: 0.03125 at four decimals rounds up to 0.0313, giving key 313.
    EXPECT_EQ(read[1].ValueKey(), 313) << "a half goes away from zero, as the text shows it";
    EXPECT_EQ(read[1].Date, QDate(2017, 9, 18));
    EXPECT_EQ(read[3].Date, QDate(2099, 12, 31));
    EXPECT_FALSE(read[4].Date.isValid()) << "30 February";
    EXPECT_EQ(read[4].Material, QStringLiteral("26")) << "a material past 19 shows its number";
    EXPECT_EQ(read[4].MaterialIndex, 25);
    EXPECT_FALSE(read[5].Time.isValid()) << "60 seconds";
    EXPECT_EQ(read[6].RecordNumber, -1) << "a record that did not come";
    EXPECT_FALSE(read[6].HasValue());
    EXPECT_FALSE(read[6].ValueUnreadable);
    // Only old-meter records have a range.
    EXPECT_EQ(read[0].HasRange(), !c.newGeneration);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ReadAgainstItsFile,
                         ::testing::Values(RoundTrip{"OldRussianToAmerican", false, &kRussian, &kAmerican},
                                           RoundTrip{"NewRussianToAmerican", true, &kRussian, &kAmerican},
                                           RoundTrip{"OldAmericanToRussian", false, &kAmerican, &kRussian},
                                           RoundTrip{"NewAmericanToBritish", true, &kAmerican, &kBritish},
                                           RoundTrip{"NewBritishToRussian", true, &kBritish, &kRussian}),
                         [](const auto& info) { return std::string(info.param.name); });

// Any bytes a meter may send: the measurements straight from them equal those
// read back from the table they fill, on desktops writing either separator
// and either order of day and month.
TEST_P(ReadAgainstItsFile, RandomRecordsGiveTheMeasurementsOfTheirTable)
{
    const RoundTrip& c = GetParam();
    // A fixed seed makes every run see the same bytes.
    std::mt19937 random(20);
    for (int round = 0; round < 20; ++round) {
        // 500 records of random bytes in each round, so odd records may hold impossible moments,
        // materials and any float bit pattern.
        Bytes records(ArchiveRecord::kSize * 500);
        for (std::uint8_t& byte : records)
            byte = static_cast<std::uint8_t>(random());
        for (std::size_t j = 0; j < 500; ++j) {
            std::uint8_t* record = records.data() + ArchiveRecord::kSize * j;
            // Bytes 16 to 22 get seconds, minutes, hours, a day from 1 to 28, a month, a year from
            // 0 to 99 and a material below 20.
            if (j % 2 == 0) { // a plausible moment and material on every other record
                record[16] = static_cast<std::uint8_t>(random() % 60);
                record[17] = static_cast<std::uint8_t>(random() % 60);
                record[18] = static_cast<std::uint8_t>(random() % 24);
                record[19] = static_cast<std::uint8_t>(1 + random() % 28);
                record[20] = static_cast<std::uint8_t>(1 + random() % 12);
                record[21] = static_cast<std::uint8_t>(random() % 100);
                record[22] = static_cast<std::uint8_t>(random() % 20);
            }
            // Bytes 4 to 7 get a float from 0 to 2.9999 in steps of 0.0001.
            if (j % 3 == 0) { // a value of the meter's range
                const float value = static_cast<float>(random() % 30000) / 10000.0f;
                std::memcpy(record + 4, &value, 4);
            }
        }
        const std::uint32_t count = 500;
        std::vector<bool> missing(count, false);
        // One record, chosen at random, is treated as not received.
        missing[static_cast<std::size_t>(random() % count)] = true;
        FormatsScope writer(*c.writer);
        // Years past 2099 (bytes the meter never writes) need all four digits.
        if (!Formats().ShortDateFormat.contains(QLatin1String("yyyy")))
            Formats().ShortDateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        GridData table(6, 2);
        TakeArchiveRead(table, records.data(), count, missing, c.newGeneration, kNames);
        const Measurements read =
            MeasurementsOfRecords(records.data(), count, missing, c.newGeneration, kNames.data(), Lang);
        // The table is read back at once, under the same desktop that filled it.
        const Measurements shown = MeasurementsOfTable(table);
        ASSERT_EQ(read.size(), shown.size());
        for (std::size_t k = 0; k < read.size(); ++k)
            ExpectSame(read[k], shown[k], static_cast<int>(k));
        // Stops after the first round that fails, so the output shows one round's mismatches.
        if (HasFailure())
            return;
    }
}

TEST(MeasuredTexts, IsoFormKeepsTheDigitsAndNonNumbers)
{
    FormatsScope desktop(kRussian);
    GridData table(6, 4);
    const QStringList rows[] = {{"№", "Материал", "Диапазон", "Величина", "Дата", "Время"},
                                {"1", "Кирпич", "0,05 - 0,50", "0,034567", "05.03.2017", "09:07:03"},
                                {"2", "Кирпич", "0.05 - 0.50", "NAN", "3/5/17", "NAN"},
                                {"NAN", "NAN", "NAN", "NAN", "NAN", "NAN"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 6; ++col)
            table.SetCell(col, row, rows[row][col]);
    // The Iso form writes numbers with a point and dates as yyyy-MM-dd. It keeps the header, the
    // number of digits and the "NAN" texts as they are.
    const GridData iso = TableInForm(table, MeasuredTextForm::Iso);
    const QStringList expected[] = {{"№", "Материал", "Диапазон", "Величина", "Дата", "Время"},
                                    {"1", "Кирпич", "0.05 - 0.50", "0.034567", "2017-03-05", "09:07:03"},
                                    {"2", "Кирпич", "0.05 - 0.50", "NAN", "2017-03-05", "NAN"},
                                    {"NAN", "NAN", "NAN", "NAN", "NAN", "NAN"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(iso.Cell(col, row), expected[row][col]) << row << "," << col;
    // The desktop form turns the same point text back into commas and the desktop's dd.MM.yyyy.
    const GridData desktopForm = TableInForm(table, MeasuredTextForm::Desktop);
    EXPECT_EQ(desktopForm.Cell(2, 2), QStringLiteral("0,05 - 0,50"));
    EXPECT_EQ(desktopForm.Cell(4, 2), QStringLiteral("05.03.2017"));
}

} // namespace
