/*
 * Checks the report's text and page layout without printing: the title, the padded column lines
 * ReportLines makes from a grid, the sequence of fields laid out on each page, the shared
 * ReportLineIndex and ReportRowCount counters, and where page one's bands sit. PrintSequence
 * reduces a layout to header, body and page-number fields by their positions, so a whole
 * pagination can be compared with a list built in the test.
 */
#include "output/report/ReportForm.h"
#include "output/report/ReportLines.h"
#include "platform/Locale.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/FormatsScope.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kClick(QDate(2024, 3, 5), QTime(14, 7, 9));

class DayFirstDates : public ::testing::Test {
protected:
    void SetUp() override
    {
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().LongTimeFormat = QStringLiteral("hh:mm:ss");
    }

private:
    FormatsScope formats_; // puts the regional formats back
};

using ReportTitleText = DayFirstDates;

TEST_F(ReportTitleText, IsTheArchiveTitleABlankAndTheDateTime)
{
    LanguageScope russian(0);
    // The Russian title has one blank before the date; the English one has two.
    EXPECT_EQ(ReportTitle(kClick), QStringLiteral("Архив измерений 05.03.2024 14:07:09"));
    Lang = 1;
    EXPECT_EQ(ReportTitle(kClick), QStringLiteral("Archive of measurements  05.03.2024 14:07:09"));
}

// Widths 6, 18, 23, 23, 17 and 17 add up to 104; " 1 " becomes "1" padded to 6, and the tabs, line
// breaks and trailing \x01 do not reach the line.
TEST(ReportLineList, PadsTrimmedCellsToTheColumnWidths)
{
    LanguageScope english(1);
    const GridData grid =
        ArchiveTable(0, {{QStringLiteral(" 1 "), QStringLiteral("\tКирпич\r\n"), QStringLiteral("0.03 - 2.00"),
                          QStringLiteral("0.0345"), QStringLiteral("17.05.2016"), QStringLiteral("12:30:00\x01")}});
    const QStringList lines = ReportLines(grid);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("№     Material          Diapason, W/(m*K)      Value,    W/(m*K)      "
                                       "Date             Time             "));
    EXPECT_EQ(lines[1], QStringLiteral("1     Кирпич            0.03 - 2.00            0.0345                 "
                                       "17.05.2016       12:30:00         "));
    EXPECT_EQ(lines[1].size(), 104);
}

TEST(ReportLineList, FiveColumnLinesUseTheWidthsByPosition)
{
    LanguageScope russian(0);
    // Five columns take the widths by position: the value gets the diapason's 23, the date 23 and
    // the time 17, so 6 + 18 + 23 + 23 + 17 = 87.
    const GridData grid = ArchiveTable(1, {{QStringLiteral("1"), QStringLiteral("Кирпич"), QStringLiteral("0.0345"),
                                            QStringLiteral("17.05.2016"), QStringLiteral("12:30:00")}});
    EXPECT_EQ(ReportLines(grid)[1], QStringLiteral("1     Кирпич            0.0345                 "
                                                   "17.05.2016             12:30:00         "));
    EXPECT_EQ(ReportLines(grid)[1].size(), 87);
}

TEST(ReportLineList, LongCellIsKeptWholeAndPushesTheRestRightAfterABlank)
{
    GridData grid(7, 1);
    grid.SetCell(0, 0, QStringLiteral("1234567"));
    grid.SetCell(1, 0, QStringLiteral("a"));
    grid.SetCell(6, 0, QStringLiteral("extra"));
    const QString line = ReportLines(grid)[0];
    // A bare seven-column grid has no header row, so row 0 is this record; "1234567" overflows its
    // 6, stays whole, and one blank moves "a" from 6 to 8.
    EXPECT_TRUE(line.startsWith(QStringLiteral("1234567 a                 ")));
    // the seventh column is as wide as the date and time columns
    EXPECT_EQ(line.size(), 8 + 18 + 23 + 23 + 17 + 17 + 17);
    EXPECT_EQ(line.mid(8 + 18 + 23 + 23 + 17 + 17), QStringLiteral("extra            "));
}

// A name of 18 characters or more would run into the next column and read
// as part of its number; it is cut so one blank always follows.
TEST(ReportLineList, ALongMaterialNameIsCutBeforeTheNextColumn)
{
    // The 23-character name keeps its first 17 characters, "Пенополистирол ПС", and a blank, so
    // the line stays 87 long.
    const GridData grid =
        ArchiveTable(1, {{QStringLiteral("1"), QStringLiteral("Пенополистирол ПСБ-С 25"), QStringLiteral("0,0379"),
                          QStringLiteral("17.05.2016"), QStringLiteral("12:30:00")}});
    const QString line = ReportLines(grid)[1];
    EXPECT_EQ(line, QStringLiteral("1     Пенополистирол ПС 0,0379                 "
                                   "17.05.2016             12:30:00         "));
    EXPECT_EQ(line.size(), 87) << "the columns stay lined up";
}

// What the engine printed, in order: "H:" for the header-line field, "B:" for
// the body field, "P<n>" for the page number in a footer.
QStringList PrintSequence(TForm6& form)
{
    QStringList events;
    const ReportLayout layout = form.QuickRep1.Layout();
    for (const ReportPageLayout& page : layout.Pages)
        for (const PlacedText& text : page.Texts) {
            // Positions are the margin of 10 plus a band offset, compared exactly. A text matching
            // more than one takes the first branch: footer, then header row, then body. Texts at
            // other positions, such as the title, are skipped.
            if (text.Left == 10 + 173.57)
                events << QStringLiteral("P") + text.Text;
            else if (text.Top == 10 + 6.35)
                events << QStringLiteral("H:") + text.Text;
            else if (text.Left == 10 + 0.635)
                events << QStringLiteral("B:") + text.Text;
        }
    return events;
}

TEST(ReportPrintEvents, HeaderOnlyTablePrintsTheHeaderLineAndOneBlankLine)
{
    const GridData grid = ArchiveTable(0, {});
    TForm6 form(grid, kClick);
    const QString header = form.QRStringsBand1.Items[0];
    EXPECT_EQ(PrintSequence(form),
              QStringList({QStringLiteral("H:") + header, QStringLiteral("B:"), QStringLiteral("P1")}));
    EXPECT_EQ(ReportLineIndex, 0);
}

TEST(ReportPrintEvents, OneRecordFollowsTheBlankLineOnPageOne)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(1));
    TForm6 form(grid, kClick);
    const QStringList& lines = form.QRStringsBand1.Items;
    EXPECT_EQ(PrintSequence(form), QStringList({QStringLiteral("H:") + lines[0], QStringLiteral("B:"),
                                                QStringLiteral("B:") + lines[1], QStringLiteral("P1")}));
}

TEST(ReportPrintEvents, EveryPageRepeatsTheHeaderAndTheBlankComesOnce)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(150)); // 151 body prints, 60 a page
    TForm6 form(grid, kClick);
    const QStringList& lines = form.QRStringsBand1.Items;
    QStringList expected;
    int line = 0;
    for (int page = 1; page <= 3; ++page) {
        expected << QStringLiteral("H:") + lines[0];
        // Body print 0 is the blank line, not the header Items[0]. So page 1 has the blank and 59
        // records, page 2 Items[60] to Items[119], and page 3 the last 31.
        for (int onPage = 0; onPage < 60 && line < lines.size(); ++onPage, ++line)
            expected << QStringLiteral("B:") + (line == 0 ? QString() : lines[line]);
        expected << QStringLiteral("P%1").arg(page);
    }
    EXPECT_EQ(PrintSequence(form), expected);
    // printing from the preview lays the report out again from the blank line
    EXPECT_EQ(PrintSequence(form), expected);
}

TEST(ReportPrintEvents, BuildingAReportRestartsTheSharedLineIndex)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(3));
    TForm6 first(grid, kClick);
    QString value;
    first.QRExpr1Print(first.QRExpr1, value);
    first.QRExpr1Print(first.QRExpr1, value);
    // Each QRExpr1Print call moves the shared index on by one line.
    EXPECT_EQ(ReportLineIndex, 2);
    TForm6 second(grid, kClick);
    EXPECT_EQ(ReportLineIndex, 0);
    // Building the second form set the index back to 0 and the count to 4 for three records.
    EXPECT_EQ(ReportRowCount, 4);
}

TEST(ReportLayoutOfPageOne, PlacesTheBandsInsideTheMargins)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(1));
    TForm6 form(grid, kClick);
    const ReportLayout layout = form.QuickRep1.Layout();
    ASSERT_EQ(layout.Pages.size(), 1u);
    const std::vector<PlacedText>& texts = layout.Pages[0].Texts;
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].Text, form.QRLabel1.Caption); // title
    EXPECT_DOUBLE_EQ(texts[0].Left, 67.15);
    EXPECT_DOUBLE_EQ(texts[0].Top, 10);
    // Under the top margin of 10, the page header band is 11.43 high; each body line is 4.23.
    EXPECT_DOUBLE_EQ(texts[2].Top, 10 + 11.43); // blank line under the page header
    EXPECT_DOUBLE_EQ(texts[3].Top, 10 + 11.43 + 4.23);
    // The footer band of 10.58 ends at the bottom margin of the 297-high page, and its text sits
    // 4.23 into it.
    EXPECT_DOUBLE_EQ(texts[4].Top, 297 - 10 - 10.58 + 4.23); // footer at the page's foot
    // The header line is fixed-pitch, so its padded columns keep their widths on paper; the page
    // number uses a proportional font.
    EXPECT_EQ(layout.Fonts[static_cast<std::size_t>(texts[1].Font)], FixedPitchReportFont(8));
    EXPECT_EQ(layout.Fonts[static_cast<std::size_t>(texts[4].Font)], ProportionalReportFont(10));
}

} // namespace
