/*
 * Checks the texts the clipboard code builds from an archive table, without touching the
 * clipboard: WholeTableText for the whole grid, SelectionText for a cell block, and
 * ClipboardTableIsEmpty for the guard in front of both. WholeTableText puts the header row first,
 * ends every line with CRLF and pads cells with extra tabs so columns line up under their headers.
 * Which cells are padded depends on the cell's length against its header, and in the header row on
 * the current language. Selection text has no header and no padding. Tables come in a six-column
 * layout and a five-column layout without the range column.
 */
#include "output/clipboard/ClipboardText.h"
#include "tests/support/ArchiveTableSamples.h"

#include <gtest/gtest.h>

namespace {

// Six-column records: "Кирпич" is shorter than the material header and so gets a padding tab,
// "Объект 1" matches it in length and does not.
const QStringList kBrickRecord = {QStringLiteral("1"),      QStringLiteral("Кирпич"),     QStringLiteral("0.03 - 2.00"),
                                  QStringLiteral("0.0345"), QStringLiteral("17.05.2016"), QStringLiteral("12:30:00")};
const QStringList kObjectRecord = {QStringLiteral("2"),           QStringLiteral("Объект 1"),
                                   QStringLiteral("1.50 - 9.99"), QStringLiteral("1.2000"),
                                   QStringLiteral("01.06.2017"),  QStringLiteral("08:05:09")};
// The same record in the five-column layout, which has no range cell.
const QStringList kBrickRecordNew = {QStringLiteral("1"), QStringLiteral("Кирпич"), QStringLiteral("0.0345"),
                                     QStringLiteral("17.05.2016"), QStringLiteral("12:30:00")};

// One layout to check: language, the generation passed to ArchiveTable (0 gives six columns, 1
// five), the records, and the exact expected text.
struct WholeTableCase {
    const char* name;
    std::int8_t language;
    int newGeneration;
    std::vector<QStringList> records;
    QString expected;
};

class WholeTable : public ::testing::TestWithParam<WholeTableCase> {};

TEST_P(WholeTable, HasAlignmentTabsAndCrLfAfterEveryLine)
{
    const WholeTableCase& c = GetParam();
    LanguageScope language(c.language);
    const GridData grid = ArchiveTable(c.newGeneration, c.records);
    EXPECT_EQ(WholeTableText(grid), c.expected);
}

// Material (8) gives a shorter cell one more tab, range and value (17 or 18)
// two more; date and time headers get a second tab only in the header row.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WholeTable,
    ::testing::Values(
        WholeTableCase{"SixColumnsRussian",
                       0,
                       0,
                       {kBrickRecord, kObjectRecord},
                       QStringLiteral("№\tМатериал\tДиапазон, Вт/(м*К)\t\tВеличина, Вт/(м*К)\tДата\t\tВремя\t\r\n"
                                      "1\tКирпич\t\t0.03 - 2.00\t\t\t0.0345\t\t\t17.05.2016\t12:30:00\r\n"
                                      "2\tОбъект 1\t1.50 - 9.99\t\t\t1.2000\t\t\t01.06.2017\t08:05:09\r\n")},
        WholeTableCase{"SixColumnsEnglish",
                       1,
                       0,
                       {kBrickRecord, kObjectRecord},
                       QStringLiteral("№\tMaterial\tDiapason, W/(m*K)\t\tValue,    W/(m*K)\tDate\t\tTime\t\r\n"
                                      "1\tКирпич\t\t0.03 - 2.00\t\t\t0.0345\t\t\t17.05.2016\t12:30:00\r\n"
                                      "2\tОбъект 1\t1.50 - 9.99\t\t\t1.2000\t\t\t01.06.2017\t08:05:09\r\n")},
        WholeTableCase{"FiveColumnsRussian",
                       0,
                       1,
                       {kBrickRecordNew},
                       QStringLiteral("№\tМатериал\tВеличина, Вт/(м*К)\tДата\t\tВремя\t\r\n"
                                      "1\tКирпич\t\t0.0345\t\t\t17.05.2016\t12:30:00\r\n")},
        WholeTableCase{"FiveColumnsEnglish",
                       1,
                       1,
                       {kBrickRecordNew},
                       QStringLiteral("№\tMaterial\tValue,    W/(m*K)\tDate\t\tTime\t\r\n"
                                      "1\tКирпич\t\t0.0345\t\t\t17.05.2016\t12:30:00\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WholeTableText, HasOneLinePerRowStartingWithTheHeader)
{
    // Five records plus the header make six rows, so six CRLF ends, one per row including the
    // last.
    const GridData grid = ArchiveTable(0, SixColumnRecords(5));
    const QString text = WholeTableText(grid);
    EXPECT_TRUE(text.startsWith(QStringLiteral("№\t")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), grid.RowCount());
}

TEST(WholeTableText, CellsAsLongAsTheirHeaderOrUnderShortHeadersGetNoTabs)
{
    LanguageScope russian(0);
    // Trace: "Материалы" has 9 characters against the 8 of "Материал" and "Диапазон 0.03-2.00" has
    // 18, so neither is padded; "0.0345" still gets two tabs, while the empty date and the "x"
    // under the short date and time headers get none.
    const GridData grid =
        ArchiveTable(0, {{QStringLiteral("1"), QStringLiteral("Материалы"), QStringLiteral("Диапазон 0.03-2.00"),
                          QStringLiteral("0.0345"), QString(), QStringLiteral("x")}});
    // Section 1 is the first record line, the header being section 0.
    EXPECT_EQ(WholeTableText(grid).section(QStringLiteral("\r\n"), 1, 1),
              QStringLiteral("1\tМатериалы\tДиапазон 0.03-2.00\t0.0345\t\t\t\tx"));
}

TEST(WholeTableText, TabsAndLineBreaksInsideACellPassUnchanged)
{
    LanguageScope russian(0);
    // Cell text is copied raw: its own tab and CRLF are not escaped and show up in the output like
    // separators.
    const GridData grid = ArchiveTable(1, {{QStringLiteral("1"), QStringLiteral("a\tb\r\nc"), QStringLiteral("0.0345"),
                                            QStringLiteral("17.05.2016"), QStringLiteral("12:30:00")}});
    EXPECT_TRUE(WholeTableText(grid).endsWith(QStringLiteral("1\ta\tb\r\nc\t\t0.0345\t\t\t17.05.2016\t12:30:00\r\n")));
}

TEST(WholeTableText, HeaderRowExtraTabsFollowTheCurrentLanguage)
{
    LanguageScope russian(0);
    const GridData grid = ArchiveTable(0, {kBrickRecord});
    Lang = 1; // switched after the table was titled in Russian
    // The header keeps its Russian titles but loses its extra tabs, which shows the header padding
    // follows Lang at the time of copying, not the language the titles were written in.
    const QString header = WholeTableText(grid).section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_EQ(header, QStringLiteral("№\tМатериал\tДиапазон, Вт/(м*К)\tВеличина, Вт/(м*К)\tДата\tВремя"));
}

TEST(ClipboardTableIsEmpty, LooksAtTheFirstRecordsMaterialCell)
{
    // Only the material cell of the first record, column 1 of row 1, decides: a number in column 0
    // leaves the table empty, a material alone makes it non-empty.
    GridData grid = ArchiveTable(0, {{}});
    EXPECT_TRUE(ClipboardTableIsEmpty(grid));
    grid.SetCell(0, 1, QStringLiteral("1"));
    EXPECT_TRUE(ClipboardTableIsEmpty(grid));
    grid.SetCell(0, 1, QString());
    grid.SetCell(1, 1, QStringLiteral("Кирпич"));
    EXPECT_FALSE(ClipboardTableIsEmpty(grid));
}

TEST(SelectionText, SingleCellIsItsTextAndALineEnd)
{
    const GridData grid = ArchiveTable(0, {kBrickRecord, kObjectRecord});
    // {2, 2, 2, 2} is column 2 of row 2, the range of the second record; a single cell still ends
    // with CRLF.
    EXPECT_EQ(SelectionText(grid, {2, 2, 2, 2}), QStringLiteral("1.50 - 9.99\r\n"));
}

TEST(SelectionText, BlockIncludesBothEndsWithoutAlignmentOrHeader)
{
    const GridData grid = ArchiveTable(0, {kBrickRecord, kObjectRecord});
    // Columns 1 to 3 and rows 1 to 2, both ends included; cells are joined by one tab each, with
    // no padding even though "Кирпич" would get one in the whole-table text.
    EXPECT_EQ(SelectionText(grid, {1, 1, 3, 2}),
              QStringLiteral("Кирпич\t0.03 - 2.00\t0.0345\r\nОбъект 1\t1.50 - 9.99\t1.2000\r\n"));
}

} // namespace
