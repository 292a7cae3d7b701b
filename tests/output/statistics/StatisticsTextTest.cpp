/*
 * Checks the texts made from archive statistics: the tab-separated clipboard table, the table rows
 * with their material labels, the notes under the table, the status line and the fixed-width
 * report lines. TwoMaterials builds the ArchiveStatistics that most tests start from. SetUp sets
 * Russian-style regional formats, and single tests change them further. Each test picks the
 * interface language with a LanguageScope, so the same figures are checked in both languages.
 */
#include "output/statistics/StatisticsText.h"
#include "output/statistics/StatisticsReport.h"
#include "platform/Locale.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/FormatsScope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class StatisticsTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts depend on these settings: a comma before the decimals and dates
        // written as day.month.year, such as "02.06.2017".
        Formats().DecimalSeparator = QLatin1Char(',');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().CollationLocale = QStringLiteral("ru_RU");
    }

    // Two materials: bricks of 0.56 and 0.61 from 01.06 to 03.06.2017, one
    // concrete of 1.75 on 02.06.2017, and a NAN row.
    static ArchiveStatistics TwoMaterials()
    {
        // Values are in the order the status line test shows: count, NAN rows, rows that are no
        // number, mean, min, max. So bricks' {2, 1, 0, …} means two measurements and one NAN row.
        ArchiveStatistics statistics;
        MaterialStatistics bricks;
        bricks.Material = QStringLiteral("Кирпич");
        bricks.Values = {2, 1, 0, 0.585, 0.56, 0.61};
        bricks.StandardDeviation = 0.035355339;
        bricks.VariationPercent = 6.0436;
        bricks.First = QDateTime(QDate(2017, 6, 1), QTime(10, 0));
        bricks.Last = QDateTime(QDate(2017, 6, 3), QTime(9, 0));
        bricks.NotANumberRecords = QStringList{QStringLiteral("4")};
        MaterialStatistics concrete;
        concrete.Material = QStringLiteral("Бетон");
        concrete.Values = {1, 0, 0, 1.75, 1.75, 1.75};
        concrete.First = concrete.Last = QDateTime(QDate(2017, 6, 2), QTime(12, 0));
        // Concrete is put first, and the clipboard text and the rows list it first too.
        statistics.Materials = {concrete, bricks};
        statistics.Overall.Values = {3, 1, 0, 0.973333333, 0.56, 1.75};
        statistics.Overall.StandardDeviation = 0.67308;
        statistics.Overall.VariationPercent = 69.16;
        statistics.Overall.First = bricks.First;
        statistics.Overall.Last = bricks.Last;
        statistics.Overall.NotANumberRecords = bricks.NotANumberRecords;
        return statistics;
    }

private:
    // As a member it is constructed before SetUp runs and destroyed after each test, so the format
    // changes made by SetUp and by the tests stay inside one test.
    FormatsScope formats_; // puts the regional formats back
};

TEST_F(StatisticsTextTest, ClipboardTextIsTabSeparatedWithCrLfAfterEveryLine)
{
    {
        LanguageScope russian(0);
        // Rounding traced: a mean of 0.585 gives "0,5850" and a deviation of 0.035355339 gives
        // "0,0354" (four decimals). A variation of 6.0436 gives "6,0" (one decimal). The overall
        // 0.67308 becomes "0,6731" and 69.16 becomes "69,2". Concrete, with one measurement and no
        // deviation set, shows "—" in both of those columns.
        EXPECT_EQ(
            MaterialStatisticsClipboardText(TwoMaterials()),
            QStringLiteral("Материал\tn\tСреднее, Вт/(м*К)\tСКО\tВариация, %\tМин.\tМакс.\tПервая дата\t"
                           "Последняя дата\tNAN\r\n"
                           "Бетон\t1\t1,7500\t—\t—\t1,7500\t1,7500\t02.06.2017\t02.06.2017\t0\r\n"
                           "Кирпич\t2\t0,5850\t0,0354\t6,0\t0,5600\t0,6100\t01.06.2017\t03.06.2017\t1\r\n"
                           "Все материалы\t3\t0,9733\t0,6731\t69,2\t0,5600\t1,7500\t01.06.2017\t03.06.2017\t1\r\n"));
    }
    LanguageScope english(1);
    Formats().DecimalSeparator = QLatin1Char('.');
    ArchiveStatistics one = TwoMaterials();
    // pop_back drops bricks and leaves concrete alone. The headers switch to English, but the
    // stored material name is shown as it is.
    one.Materials.pop_back();
    EXPECT_EQ(MaterialStatisticsClipboardText(one),
              QStringLiteral("Material\tn\tMean, W/(m*K)\tStd. dev.\tCV, %\tMin\tMax\tFirst date\tLast date\tNAN\r\n"
                             "Бетон\t1\t1.7500\t—\t—\t1.7500\t1.7500\t02.06.2017\t02.06.2017\t0\r\n"))
        << "one material: no row for the whole table";
}

// Two materials a meter names alike are listed each with its number, as the
// materials window counts them (from 1); a name of one material stays bare.
TEST_F(StatisticsTextTest, MaterialsOfOneNameAreListedWithTheirNumbers)
{
    ArchiveStatistics statistics = TwoMaterials();
    // The copy is taken before any index is set, and each then gets its own MaterialIndex, so the
    // two rows share the name and differ only in that index.
    MaterialStatistics twin = statistics.Materials[0];
    statistics.Materials[0].MaterialIndex = 2;
    twin.MaterialIndex = 11;
    statistics.Materials.insert(statistics.Materials.begin() + 1, twin);
    LanguageScope language(0);
    std::vector<QStringList> rows = MaterialStatisticsRows(statistics);
    ASSERT_EQ(rows.size(), 4u);
    // The label counts from 1: index 2 shows as "материал 3" and index 11 as "материал 12".
    // Кирпич, whose name no other material has, stays bare.
    EXPECT_EQ(rows[0].first(), QStringLiteral("Бетон (материал 3)"));
    EXPECT_EQ(rows[1].first(), QStringLiteral("Бетон (материал 12)"));
    EXPECT_EQ(rows[2].first(), QStringLiteral("Кирпич"));
    // Lang is switched inside the same scope. Only the added suffix changes language, and the
    // material name stays as stored.
    Lang = 1;
    rows = MaterialStatisticsRows(statistics);
    EXPECT_EQ(rows[0].first(), QStringLiteral("Бетон (material 3)"));
    // Placeholders inside a name are kept literally. Index 0 shows as "material 1".
    EXPECT_EQ(MaterialLabel(QStringLiteral("%2 %1"), 0), QStringLiteral("%2 %1 (material 1)"))
        << "a name is no pattern";
}

TEST_F(StatisticsTextTest, EmptyTableIsSaidPlainly)
{
    LanguageScope russian(0);
    const ArchiveStatistics empty;
    EXPECT_EQ(StatisticsNotes(empty), QStringList{QStringLiteral("Таблица пуста: в ней нет ни одного измерения.")});
    // Even with no materials and no overall row, the header line is written with its CRLF.
    EXPECT_EQ(MaterialStatisticsClipboardText(empty).count(QStringLiteral("\r\n")), 1) << "the header line alone";
    EXPECT_EQ(StatusLineText(empty.Overall.Values, false), QStringLiteral("Таблица — измерений нет"));
}

TEST_F(StatisticsTextTest, NotesNameTheRowsLeftOut)
{
    LanguageScope english(1);
    ArchiveStatistics statistics = TwoMaterials();
    // There are twelve unreadable records, numbered 101 to 112. The note counts all 12 but lists
    // only the first ten, followed by "…".
    statistics.Overall.Values.UnreadableRows = 12;
    for (int i = 1; i <= 12; ++i)
        statistics.Overall.UnreadableRecords << QString::number(100 + i);
    const QStringList notes = StatisticsNotes(statistics);
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0], QStringLiteral("Rows whose value is NAN: 1 (No. 4). They are left out of the figures."));
    EXPECT_EQ(notes[1], QStringLiteral("Rows whose value is no number: 12 "
                                       "(No. 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, …). "
                                       "They are left out of the figures."));
    EXPECT_TRUE(notes[2].startsWith(QStringLiteral("Std. dev. is the sample one")));

    // The NAN count stays 1 while its record list is empty, so the note gives the count without
    // parentheses.
    statistics.Overall.NotANumberRecords.clear(); // a record that never came has no number to name
    EXPECT_EQ(StatisticsNotes(statistics)[0],
              QStringLiteral("Rows whose value is NAN: 1. They are left out of the figures."));
}

TEST_F(StatisticsTextTest, StatusLineInBothLanguagesAndTheRegionalFormat)
{
    // The fields are in this order: 120 measurements, 3 NAN, 2 that are no number, then mean, min
    // and max. 0.034512 with a comma separator becomes "0,0345".
    const ValueFigures figures{120, 3, 2, 0.034512, 0.03, 0.04};
    struct Case {
        std::int8_t language;
        char separator;
        bool selected;
        ValueFigures figures;
        QString expected;
    };
    // In the second case both counts are zero, and neither the NAN part nor the "no number" part
    // appears. In the third case there are no measurements, so only the NAN count is shown. Its
    // ',' separator never shows because no figure is printed.
    const Case cases[] = {
        {0, ',', false, figures,
         QStringLiteral(
             "Таблица — измерений: 120, среднее: 0,0345, мин.: 0,0300, макс.: 0,0400 Вт/(м*К); NAN: 3; не числа: 2")},
        {1,
         '.',
         true,
         {5, 0, 0, 1.23456, 1, 2},
         QStringLiteral("Selection — measurements: 5, mean: 1.2346, min: 1.0000, max: 2.0000 W/(m*K)")},
        {1,
         ',',
         true,
         {0, 2, 0, kNoFigure, kNoFigure, kNoFigure},
         QStringLiteral("Selection — no measurements; NAN: 2")},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.language);
        Formats().DecimalSeparator = QLatin1Char(c.separator);
        EXPECT_EQ(StatusLineText(c.figures, c.selected), c.expected);
    }
}

TEST_F(StatisticsTextTest, ReportLinesKeepTheColumnsInLine)
{
    LanguageScope russian(0);
    ArchiveStatistics statistics = TwoMaterials();
    statistics.Materials[0].Material = QStringLiteral("Пенополистирол экструдированный ПСБ-С 35");
    const QStringList lines = StatisticsReportLines(statistics);
    ASSERT_EQ(lines.size(), 4);
    const QStringList headers = MaterialStatisticsHeaders();
    const std::vector<QStringList> rows = MaterialStatisticsRows(statistics);
    // Every cell starts where its header does, after a blank.
    for (int col = 1; col < headers.size(); ++col) {
        // A column starts where its header text sits in the header line. The index must be above 0
        // so that the character before it can be checked for a blank.
        const qsizetype start = lines[0].indexOf(headers[col]);
        ASSERT_GT(start, 0) << col;
        for (int line = 0; line < lines.size(); ++line) {
            const QString cell = line == 0 ? headers[col] : rows[static_cast<std::size_t>(line - 1)][col];
            EXPECT_EQ(lines[line].mid(start, cell.size()), cell) << "line " << line << " column " << col;
            EXPECT_EQ(lines[line].at(start - 1), QLatin1Char(' ')) << "line " << line << " column " << col;
        }
    }
    // "Пенополистирол экструдир" is 24 characters: 14 letters, a blank and 9 letters.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Пенополистирол экструдир ")))
        << "a long name is cut to 24 characters";
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Кирпич ")));
    EXPECT_LE(lines[0].size(), 110) << "fits the A4 band at 8 pt";

    // The title adds the date and time as dd.MM.yyyy HH:mm:ss. The lines band holds the three data
    // lines without the header line, and its last item is the last note.
    TStatisticsReport report(statistics, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(report.TitleLabel.Caption, QStringLiteral("Статистика по материалам 05.03.2024 14:07:09"));
    EXPECT_EQ(report.LinesBand.Items.mid(0, 3), lines.mid(1));
    EXPECT_EQ(report.LinesBand.Items.last(), StatisticsNotes(statistics).last());
}

} // namespace
