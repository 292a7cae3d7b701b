// The spreadsheet export: the automation calls it makes, how it meets failures,
// the save dialog's type rule, the memory its sheet blocks take, and real
// workbooks read back with openpyxl.

#include "output/spreadsheet/AutomationRecorder.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "output/spreadsheet/WorkbookReading.h"
#include "output/spreadsheet/XlsxServer.h"
#include "tests/output/spreadsheet/AllocationBudget.h"
#include "tests/output/spreadsheet/WorkbookReadBack.h"
#include "tests/support/ArchiveTableSamples.h"
#include "texts/MainTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// One message box as shown. The defaulted == compares text and caption, so whole lists of boxes
// can be compared with EXPECT_EQ.
struct Box {
    QString text;
    QString caption;
    bool operator==(const Box&) const = default;
};

// Lets gtest print a box as "caption: text" in failure messages.
void PrintTo(const Box& box, std::ostream* os)
{
    *os << box.caption.toStdString() << ": " << box.text.toStdString();
}

// Runs the export against a recorder and keeps the boxes it shows.
struct ExportRun {
    // Trace-only tests pass no factory; tests that read back a real file pass an XlsxServerFactory
    // for the recorder to wrap.
    explicit ExportRun(std::shared_ptr<AutomationServerFactory> server = nullptr) : recorder(std::move(server)) {}

    // The services point at this run's recorder and append to its boxes, so the run must outlive
    // every export that uses them. Boxes keep the order in which they were shown.
    ExportServices Services()
    {
        return {&recorder, [this](const QString& text, const QString& caption) { boxes.push_back({text, caption}); }};
    }

    AutomationRecorder recorder;
    std::vector<Box> boxes;
};

// The calls of a complete export, step by step as the sequence defines them.
std::vector<QString> ExpectedTrace(int rowCount, int colCount, const QString& title, const QString& path)
{
    // The trace names every object by the path of calls that reached it, e.g.
    // "application.Workbooks.Item(1).Worksheets".
    const QString book = QStringLiteral("application.Workbooks.Item(1)");
    const QString sheets = book + QStringLiteral(".Worksheets");
    std::vector<QString> trace = {
        QStringLiteral("put application.Visible(false)"),             // 1
        QStringLiteral("get application.WorkBooks"),                  // 2
        QStringLiteral("call application.WorkBooks.Add(-4167)"),      // 3
        QStringLiteral("get application.Workbooks"),                  // 4
        QStringLiteral("get ") + book,                                // 5
        QStringLiteral("get ") + sheets,                              // 6
        QStringLiteral("get ") + sheets + QStringLiteral(".Item(1)"), // 7
    };
    // Before each of Count, Item and Add the export walks application, Workbooks, Item(1) and
    // Worksheets again, so those three gets are recorded every time.
    const auto walkToSheets = [&] {
        trace.push_back(QStringLiteral("get application.Workbooks"));
        trace.push_back(QStringLiteral("get ") + book);
        trace.push_back(QStringLiteral("get ") + sheets);
    };
    // The second corner is always row 65536, whatever the row count, and column colCount + 1: six
    // columns give Cells(65536, 7). The block is therefore 65536 x (colCount + 1).
    const QString secondCorner = QStringLiteral("Cells(65536, %1)").arg(colCount + 1);
    // The first sheet is Item(1). Each later sheet is named by the Add call that created it, which
    // is how the recorder describes the returned object.
    QString sheet = sheets + QStringLiteral(".Item(1)");
    int sheetNumber = 1;
    for (int blockStart = 0;;) {
        const QString range = QStringLiteral("%1.Range(%1.Cells(1, 1), %1.%2)").arg(sheet, secondCorner);
        // Title and number are joined with nothing between them, so the English names' space
        // before the number must come from the title itself.
        trace.push_back(QStringLiteral("put %1.Name(\"%2%3\")").arg(sheet, title).arg(sheetNumber++)); // 8
        trace.push_back(QStringLiteral("get %1.Cells(1, 1)").arg(sheet));                              // 10
        trace.push_back(QStringLiteral("get %1.%2").arg(sheet, secondCorner));                         // 11
        trace.push_back(QStringLiteral("get ") + range);                                               // 12
        // The trace shows the array's declared shape, not the rows it stores.
        trace.push_back(QStringLiteral("put %1.Value(array[65536x%2])").arg(range).arg(colCount + 1)); // 13
        trace.push_back(QStringLiteral("get %1.Columns").arg(range));                                  // 14
        trace.push_back(QStringLiteral("call %1.Columns.AutoFit").arg(range));                         // 15
        trace.push_back(QStringLiteral("put %1.HorizontalAlignment(3)").arg(range));                   // 16
        // Each sheet takes 65535 table rows. For example, 65536 rows give a second sheet (65535 <
        // 65536) and then stop (131070 ≥ 65536), and 65535 rows give one.
        blockStart += 65535;
        if (blockStart >= rowCount)
            break;
        walkToSheets();
        trace.push_back(QStringLiteral("get %1.Count").arg(sheets)); // 17
        // sheetNumber has already moved past the sheet just named, so sheetNumber - 1 is the last
        // existing sheet, which the new one is added after.
        const QString last = QStringLiteral("%1.Item(%2)").arg(sheets).arg(sheetNumber - 1);
        walkToSheets();
        trace.push_back(QStringLiteral("get ") + last); // 18
        walkToSheets();
        sheet = QStringLiteral("%1.Add(missing, %2)").arg(sheets, last);
        trace.push_back(QStringLiteral("call ") + sheet); // 19
    }
    // Alerts are turned off before SaveAs, then the workbook is saved and the application quits,
    // in that order.
    trace.push_back(QStringLiteral("put application.DisplayAlerts(false)")); // 20
    trace.push_back(QStringLiteral("get application.Workbooks"));
    trace.push_back(QStringLiteral("get ") + book);
    trace.push_back(QStringLiteral("call %1.SaveAs(\"%2\")").arg(book, path)); // 21
    trace.push_back(QStringLiteral("call application.Quit"));                  // 22
    return trace;
}

// Collects the array of every Value put, in call order. The pointers refer into the recorder's
// stored calls.
std::vector<const VariantArray*> SheetBlocks(const AutomationRecorder& recorder)
{
    std::vector<const VariantArray*> blocks;
    for (const RecordedCall& call : recorder.Calls())
        if (call.member == QLatin1String("Value"))
            blocks.push_back(&call.args.at(0).ToArray());
    return blocks;
}

// Block k holds table rows from 65535 * k on, at most 65535 of them, and
// stores no more; the rest of the 65536 x (ColCount + 1) block stays empty.
void ExpectBlockHoldsRows(const VariantArray& block, const GridData& grid, int blockIndex)
{
    // Each block has the full declared shape whatever the table's size; only its stored rows
    // follow the table.
    ASSERT_EQ(block.Rows(), 65536);
    ASSERT_EQ(block.Cols(), grid.ColCount() + 1);
    const int firstRow = blockIndex * 65535;
    // With 65536 rows, block 1 starts at table row 65535 and holds min(1, 65535) = 1 row.
    const int filledRows = std::min(grid.RowCount() - firstRow, 65535);
    EXPECT_EQ(block.StoredRows(), filledRows);
    for (int j = 0; j < block.Rows(); ++j)
        for (int col = 0; col < block.Cols(); ++col) {
            const Variant& item = block.At(j, col);
            // Every filled cell is text, numbers included. The extra last column and all rows past
            // the filled ones must be empty.
            if (j < filledRows && col < grid.ColCount()) {
                ASSERT_EQ(item.GetKind(), Variant::Kind::Text) << j << "," << col;
                ASSERT_EQ(item.ToText(), grid.Cell(col, firstRow + j)) << j << "," << col;
            } else {
                ASSERT_TRUE(item.IsEmpty()) << j << "," << col;
            }
        }
}

struct SequenceCase {
    int rowCount;
    // 0 runs the case in Russian, any other value in English, as the test-name generator spells
    // out.
    std::int8_t language;
    int sheets;
};

class ExportSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ExportSequence, MakesTheCallsOfTheSequenceWithTheTableInBlocks)
{
    const SequenceCase& c = GetParam();
    LanguageScope language(c.language);
    const GridData grid = ArchiveGrid(c.rowCount);
    const QString title = Tr(MainTexts.ArchiveTitle);
    const QString path = QStringLiteral("/data/Arhive.xls");
    ExportRun run;

    EXPECT_TRUE(ExportGridToExcel(grid, title, path, run.Services()));

    // ArchiveGrid has six columns, hence the trace built for 6.
    EXPECT_EQ(run.recorder.Trace(), ExpectedTrace(c.rowCount, 6, title, path));
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.recorder.ActiveObjectRequests(), 0) << "a running spreadsheet must never be borrowed";
    EXPECT_EQ(run.recorder.ProgIdsCreated(), std::vector<QString>{QStringLiteral("Excel.Application")});
    const auto blocks = SheetBlocks(run.recorder);
    // One Value put per sheet, each checked against the table rows it should carry.
    ASSERT_EQ(static_cast<int>(blocks.size()), c.sheets);
    for (int k = 0; k < c.sheets; ++k)
        ExpectBlockHoldsRows(*blocks[k], grid, k);
}

// 3 rows and exactly 65535 fit one sheet; 65536 need a second sheet with one row, and 131070 fill
// two sheets.
INSTANTIATE_TEST_SUITE_P(RowCounts, ExportSequence,
                         ::testing::Values(SequenceCase{3, 1, 1}, SequenceCase{65535, 0, 1}, SequenceCase{65536, 0, 2},
                                           SequenceCase{131070, 1, 2}),
                         [](const auto& info) {
                             return "Rows" + std::to_string(info.param.rowCount) +
                                    (info.param.language ? "English" : "Russian");
                         });

// A table far wider than the archive: a header row, then rows of values.
GridData WideGrid(int colCount, int rowCount)
{
    // Row 0 holds headers and each other cell holds "row, separator, column", e.g. "1,0" for row
    // 1, column 0 under a comma separator.
    GridData grid(colCount, rowCount);
    for (int col = 0; col < colCount; ++col) {
        grid.SetCell(col, 0, QStringLiteral("Канал измерения %1").arg(col + 1));
        for (int row = 1; row < rowCount; ++row)
            grid.SetCell(col, row, QStringLiteral("%1%2%3").arg(row).arg(Formats().DecimalSeparator).arg(col));
    }
    return grid;
}

// What the cells of a table of colCount x rowCount take in the grid itself.
std::size_t TableCellBytes(int colCount, int rowCount)
{
    // Counts only the QString objects themselves, not their text buffers; the budget below is a
    // multiple of this.
    return static_cast<std::size_t>(colCount) * rowCount * sizeof(QString);
}

// The block keeps the shape the sequence puts, 65536 x 5001, yet stores the
// table's two rows only: its full shape would take 10 GB (which the budget
// refuses at once).
TEST(ExportSequence, WideTableBlockKeepsItsShapeButStoresOnlyTheTableRows)
{
    const GridData grid = WideGrid(5000, 2);
    const QString path = QStringLiteral("/data/wide.xlsx");
    ExportRun run;

    {
        // The budget covers only the export. A block allocating all 65536 x 5001 cells would
        // exceed it at once.
        AllocationBudget budget(16 * TableCellBytes(5000, 2));
        EXPECT_TRUE(ExportGridToExcel(grid, QStringLiteral("T"), path, run.Services()));
    }

    EXPECT_TRUE(run.boxes.empty());
    // The trace is the ordinary sequence even at this width; only storage changes.
    EXPECT_EQ(run.recorder.Trace(), ExpectedTrace(2, 5000, QStringLiteral("T"), path));
    const auto blocks = SheetBlocks(run.recorder);
    ASSERT_EQ(blocks.size(), 1u);
    const VariantArray& block = *blocks[0];
    EXPECT_EQ(block.Rows(), 65536);
    EXPECT_EQ(block.Cols(), 5001);
    EXPECT_EQ(block.StoredRows(), 2);
    for (int j = 0; j < 2; ++j) {
        for (int col = 0; col < 5000; ++col)
            ASSERT_EQ(block.At(j, col).ToText(), grid.Cell(col, j)) << j << "," << col;
        // Column 5000 is the block's extra column past the table and stays empty.
        EXPECT_TRUE(block.At(j, 5000).IsEmpty());
    }
    // Samples rows past the two stored ones, at the first, last table and extra columns.
    for (int j : {2, 3, 65535})
        for (int col : {0, 4999, 5000})
            EXPECT_TRUE(block.At(j, col).IsEmpty()) << j << "," << col;
}

TEST(ExportSequence, NamesSheetsWithTheTitleAndTheirNumber)
{
    for (std::int8_t language : {0, 1}) {
        LanguageScope scope(language);
        ExportRun run;
        // 65536 rows give two sheets. ExportArchive supplies the title of the current language
        // itself.
        ExportArchive(ArchiveGrid(65536), QStringLiteral("/data/a.xlsx"), run.Services());
        std::vector<QString> names;
        for (const RecordedCall& call : run.recorder.Calls())
            if (call.member == QLatin1String("Name"))
                names.push_back(call.args.at(0).ToText());
        const std::vector<QString> expected =
            language == 0 ? std::vector<QString>{QStringLiteral("Архив измерений1"), QStringLiteral("Архив измерений2")}
                          : std::vector<QString>{QStringLiteral("Archive of measurements 1"),
                                                 QStringLiteral("Archive of measurements 2")};
        EXPECT_EQ(names, expected);
    }
}

TEST(ExportSequence, ReleasesEveryServerObjectWhenDone)
{
    ExportRun run;
    ExportGridToExcel(ArchiveGrid(5), QStringLiteral("T"), QStringLiteral("/data/a.xls"), run.Services());
    // The alive-objects check is made after ForgetCalls, the same order
    // EndsTheExportAtTheFailingCall uses.
    run.recorder.ForgetCalls();
    EXPECT_FALSE(run.recorder.ObjectsAlive());
}

TEST(ExportCommand, ReportsAnUnreadArchiveWithoutContactingAServer)
{
    LanguageScope language(1);
    // A 6 x 9 grid with only the number header set counts as an unread archive.
    GridData grid(6, 9);
    grid.SetCell(0, 0, kNumberHeader);
    ExportRun run;

    EXPECT_FALSE(ExportArchive(grid, QStringLiteral("/data/Arhive.xls"), run.Services()));

    EXPECT_EQ(run.boxes, (std::vector<Box>{{QStringLiteral("Archive not read!"), QStringLiteral("Error")}}));
    EXPECT_TRUE(run.recorder.ProgIdsCreated().empty());
    // The check comes before any server is created, so not one call is recorded.
    EXPECT_TRUE(run.recorder.Calls().empty());
}

TEST(ExportCommand, ExportsUnderTheArchiveTitleOfTheCurrentLanguage)
{
    LanguageScope language(0);
    ExportRun run;
    EXPECT_TRUE(ExportArchive(ArchiveGrid(4), QStringLiteral("/data/Arhive.xls"), run.Services()));
    // Calls 0 to 6 are the seven opening calls, so call 7 is the first sheet's Name put.
    EXPECT_EQ(run.recorder.Calls().at(7).args.at(0).ToText(), QStringLiteral("Архив измерений1"));
}

TEST(ExportFailure, ServerThatCannotStartGivesBothBoxesAndWritesNothing)
{
    LanguageScope language(0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xlsx"));
    ExportRun run(std::make_shared<XlsxServerFactory>());
    run.recorder.RefuseToStart(true);

    EXPECT_FALSE(ExportArchive(ArchiveGrid(3), path, run.Services()));

    // Both boxes are shown in this order: first the one about starting the spreadsheet, then the
    // general export error.
    const std::vector<Box> expected = {
        {QStringLiteral("Невозможно открыть Microsoft Excel!\nВозможно Excel не установлен на компьютере"),
         QStringLiteral("Ошибка")},
        {QStringLiteral("Экспорт данных - Ошибка !!!"), QStringLiteral("Внимание")},
    };
    EXPECT_EQ(run.boxes, expected);
    EXPECT_TRUE(run.recorder.Calls().empty());
    EXPECT_FALSE(QFile::exists(path));
}

// The parameter is the member at which the export is made to fail.
class ExportFailure : public ::testing::TestWithParam<const char*> {};

// A call refused at any step ends the export there: one box, no Quit, and no
// file unless SaveAs itself had completed.
TEST_P(ExportFailure, EndsTheExportAtTheFailingCall)
{
    LanguageScope language(1);
    const GridData grid = ArchiveGrid(65536);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xls"));
    // A complete run locates the first call on the parameter's member. "Count" only exists because
    // 65536 rows need a second sheet.
    ExportRun complete;
    ExportGridToExcel(grid, QStringLiteral("T"), path, complete.Services());
    const auto& calls = complete.recorder.Calls();
    const auto failing = std::find_if(
        calls.begin(), calls.end(), [](const RecordedCall& call) { return call.member == QLatin1String(GetParam()); });
    ASSERT_NE(failing, calls.end());
    const std::size_t failAt = failing - calls.begin();

    ExportRun run(std::make_shared<XlsxServerFactory>());
    // The failing run uses a real server, so whether a file appears can be checked.
    run.recorder.FailAtCall(failAt);
    EXPECT_FALSE(ExportGridToExcel(grid, QStringLiteral("T"), path, run.Services()));

    EXPECT_EQ(run.boxes,
              (std::vector<Box>{{QStringLiteral("Export of the data - Error !!!"), QStringLiteral("Warning")}}));
    // The refused call is recorded and nothing after it.
    EXPECT_EQ(run.recorder.Calls().size(), failAt + 1);
    // The last call is excluded, so a failing Quit itself does not count as a Quit made after the
    // failure.
    const bool quitCalled = std::any_of(run.recorder.Calls().begin(), run.recorder.Calls().end() - 1,
                                        [](const RecordedCall& call) { return call.member == QLatin1String("Quit"); });
    EXPECT_FALSE(quitCalled);
    // Only when Quit fails has SaveAs already completed, so only then does the file exist.
    EXPECT_EQ(QFile::exists(path), QLatin1String(GetParam()) == QLatin1String("Quit"));
    run.recorder.ForgetCalls();
    EXPECT_FALSE(run.recorder.ObjectsAlive());
}

INSTANTIATE_TEST_SUITE_P(Steps, ExportFailure,
                         ::testing::Values("Visible", "Add", "Name", "Range", "Value", "AutoFit", "Count",
                                           "DisplayAlerts", "SaveAs", "Quit"));

TEST(ExportFailure, UnwritableTargetIsAnExportError)
{
    LanguageScope language(1);
    ExportRun run(std::make_shared<XlsxServerFactory>());
    // The target folder does not exist, so the server's SaveAs fails. The box carries the path and
    // the system's reason.
    EXPECT_FALSE(ExportGridToExcel(ArchiveGrid(3), QStringLiteral("T"), QStringLiteral("/nonexistent-folder/a.xlsx"),
                                   run.Services()));
    EXPECT_EQ(run.boxes,
              (std::vector<Box>{{QStringLiteral("Export of the data - Error !!!\nCannot write the file "
                                                "\"/nonexistent-folder/a.xlsx\" (No such file or directory)."),
                                 QStringLiteral("Warning")}}))
        << "the box says why";
    // Every call up to SaveAs succeeded, and nothing follows the failed SaveAs.
    EXPECT_EQ(run.recorder.Calls().back().member, QStringLiteral("SaveAs"));
}

struct TypeChangeCase {
    // In these cases 1 and 2 replace the extension with .xls and .xlsx, while 3 and 0 leave the
    // name as typed.
    int typeIndex;
    const char* path;
    const char* shown;
};

class SaveDialogTypeChange : public ::testing::TestWithParam<TypeChangeCase> {};

// The name kept is the one Qt's dialog shows after the change: the type's
// extension in place of the name's own; no extension, or "All Files", leaves
// the name as typed.
TEST_P(SaveDialogTypeChange, KeepsTheNameTheDialogShows)
{
    const TypeChangeCase& c = GetParam();
    EXPECT_EQ(FileNameAfterTypeChange(c.typeIndex, QString::fromUtf8(c.path)), QString::fromUtf8(c.shown));
}

// Only the last suffix is swapped ("x.xlsx.bak" becomes "x.xlsx.xls"). A dot in a folder name is
// not an extension, and "REPORT.XLS" under type 1 still becomes ".xls" in lower case.
INSTANTIATE_TEST_SUITE_P(Rule, SaveDialogTypeChange,
                         ::testing::Values(TypeChangeCase{2, "/home/user/Arhive.xls", "/home/user/Arhive.xlsx"},
                                           TypeChangeCase{2, "/home/user/REPORT.XLS", "/home/user/REPORT.xlsx"},
                                           TypeChangeCase{1, "/home/user/Arhive.xlsx", "/home/user/Arhive.xls"},
                                           TypeChangeCase{1, "/home/user/ARHIVE.XLS", "/home/user/ARHIVE.xls"},
                                           TypeChangeCase{2, "/home/user/Arhive.xlsx", "/home/user/Arhive.xlsx"},
                                           TypeChangeCase{3, "/home/user/Arhive.xlsx", "/home/user/Arhive.xlsx"},
                                           TypeChangeCase{3, "/home/user/REPORT.XLS", "/home/user/REPORT.XLS"},
                                           TypeChangeCase{3, "/home/user/Архив", "/home/user/Архив"},
                                           TypeChangeCase{2, "/home/user/Архив", "/home/user/Архив"},
                                           TypeChangeCase{1, "/home/user/x.xlsx.bak", "/home/user/x.xlsx.xls"},
                                           TypeChangeCase{2, "/home/us.er/data", "/home/us.er/data"},
                                           TypeChangeCase{0, "/home/user/data.txt", "/home/user/data.txt"}));

// ------------------------------------------------------------ variant arrays

struct ArrayShapeCase {
    int rows;
    int cols;
    int storedRows;
    int expectedRows;
    int expectedCols;
    int expectedStoredRows;
};

class VariantArrayShape : public ::testing::TestWithParam<ArrayShapeCase> {};

TEST_P(VariantArrayShape, KeepsItsDeclaredShapeAndStoresAtMostItsRows)
{
    const ArrayShapeCase& c = GetParam();
    // The constructor takes declared rows, columns and the number of rows to store.
    const auto array = std::make_shared<const VariantArray>(c.rows, c.cols, c.storedRows);
    EXPECT_EQ(array->Rows(), c.expectedRows);
    EXPECT_EQ(array->Cols(), c.expectedCols);
    EXPECT_EQ(array->StoredRows(), c.expectedStoredRows);
    EXPECT_EQ(Variant(array).Describe(), QStringLiteral("array[%1x%2]").arg(c.expectedRows).arg(c.expectedCols))
        << "a call trace shows the declared shape";
}

// Stored rows are clamped to the declared rows (9 becomes 4, -1 becomes 0), and negative rows
// become 0 rows with nothing stored.
INSTANTIATE_TEST_SUITE_P(Shapes, VariantArrayShape,
                         ::testing::Values(ArrayShapeCase{65536, 7, 3, 65536, 7, 3},
                                           ArrayShapeCase{65536, 5001, 0, 65536, 5001, 0},
                                           ArrayShapeCase{4, 2, 9, 4, 2, 4}, ArrayShapeCase{4, 2, -1, 4, 2, 0},
                                           ArrayShapeCase{-1, 3, 2, 0, 3, 0}));

TEST(VariantArray, RowsBelowTheStoredOnesReadEmptyAndCannotBeWritten)
{
    // Declared 65536 x 3, storing only rows 0 and 1.
    VariantArray array(65536, 3, 2);
    array.At(1, 2) = Variant(QStringLiteral("x"));
    // Reading through a const reference gives an empty value for unstored rows instead of
    // throwing.
    const VariantArray& reading = array;
    EXPECT_EQ(reading.At(1, 2).ToText(), QStringLiteral("x"));
    EXPECT_TRUE(reading.At(0, 0).IsEmpty());
    EXPECT_TRUE(reading.At(2, 0).IsEmpty());
    EXPECT_TRUE(reading.At(65535, 2).IsEmpty());
    // The non-const accessor refuses unstored rows and columns past the declared ones, so nothing
    // can be written outside storage.
    EXPECT_THROW(array.At(2, 0), std::out_of_range);
    EXPECT_THROW(array.At(0, 3), std::out_of_range);

    // Without a stored-row count every declared row is stored.
    VariantArray whole(4, 2);
    EXPECT_EQ(whole.StoredRows(), 4);
    whole.At(3, 1) = Variant(std::int32_t{7});
    // std::as_const selects the reading accessor.
    EXPECT_EQ(std::as_const(whole).At(3, 1).ToInt32(), 7);
}

// ------------------------------------------------------------ our server on its own

TEST(XlsxServer, NeverOffersARunningInstance)
{
    XlsxServerFactory factory;
    // Only the spreadsheet ProgId can be created, and a running instance is never handed out.
    EXPECT_THROW(factory.GetActiveObject(kSpreadsheetProgId), AutomationError);
    EXPECT_THROW(factory.CreateObject(QStringLiteral("Word.Application")), AutomationError);
}

TEST(XlsxServer, RefusesUnknownMembersBadArgumentsAndCallsAfterQuit)
{
    XlsxServerFactory factory;
    const ObjectRef application = factory.CreateObject(kSpreadsheetProgId);
    EXPECT_THROW(application.Get(QStringLiteral("Nonsense")), AutomationError);
    // Visible refuses an integer argument.
    EXPECT_THROW(application.Put(QStringLiteral("Visible"), Variant(1)), AutomationError);
    // The lowercase "workbooks" is accepted here, so member names match without regard to case.
    application.GetObject(QStringLiteral("workbooks")).Call(QStringLiteral("Add"), {xlWBATWorksheet});
    const ObjectRef sheets = application.GetObject(QStringLiteral("Workbooks"))
                                 .GetObject(QStringLiteral("Item"), {1})
                                 .GetObject(QStringLiteral("Worksheets"));
    // Only one sheet exists, so Item(2) is out of range.
    EXPECT_THROW(sheets.Get(QStringLiteral("Item"), {2}), AutomationError);
    const ObjectRef sheet = sheets.GetObject(QStringLiteral("Item"), {1});
    EXPECT_THROW(sheet.Put(QStringLiteral("Name"), QStringLiteral("a/b")), AutomationError);
    // Cells are numbered from 1; row 0 is refused.
    EXPECT_THROW(sheet.Get(QStringLiteral("Cells"), {0, 1}), AutomationError);
    const ObjectRef cell = sheet.GetObject(QStringLiteral("Cells"), {1, 1});
    EXPECT_THROW(cell.Call(QStringLiteral("AutoFit")), AutomationError) << "only columns fit";
    EXPECT_THROW(cell.Put(QStringLiteral("HorizontalAlignment"), 99), AutomationError);
    application.Call(QStringLiteral("Quit"));
    // After Quit every object of the application refuses calls, as does a default ObjectRef.
    EXPECT_THROW(sheet.Get(QStringLiteral("Name")), AutomationError);
    EXPECT_THROW(ObjectRef().Get(QStringLiteral("Visible")), AutomationError);
}

TEST(XlsxServer, NamesSheetsAndAddsThemAfterTheGivenOne)
{
    XlsxServerFactory factory;
    const ObjectRef application = factory.CreateObject(kSpreadsheetProgId);
    application.GetObject(QStringLiteral("Workbooks")).Call(QStringLiteral("Add"), {xlWBATWorksheet});
    const ObjectRef sheets = application.GetObject(QStringLiteral("Workbooks"))
                                 .GetObject(QStringLiteral("Item"), {1})
                                 .GetObject(QStringLiteral("Worksheets"));
    const ObjectRef first = sheets.GetObject(QStringLiteral("Item"), {1});
    first.Put(QStringLiteral("Name"), QStringLiteral("Архив измерений1"));
    const ObjectRef added =
        ObjectRef(sheets.Call(QStringLiteral("Add"), {Variant::Missing(), Variant(first.Object())}).ToObject());
    EXPECT_EQ(sheets.Get(QStringLiteral("Count")).ToInt32(), 2);
    EXPECT_EQ(sheets.GetObject(QStringLiteral("Item"), {2}).Get(QStringLiteral("Name")).ToText(),
              added.Get(QStringLiteral("Name")).ToText());
    // Names are unique without regard to case, Cyrillic letters included.
    EXPECT_THROW(added.Put(QStringLiteral("Name"), QStringLiteral("архив ИЗМЕРЕНИЙ1")), AutomationError)
        << "names are unique";
}

TEST(XlsxServer, FitsColumnsWiderForLongerTexts)
{
    const double standard = 8.43;
    // Below the standard 8.43 for a single digit, above it for the value header.
    EXPECT_LT(FittedColumnWidth(QStringLiteral("1")), standard);
    EXPECT_GT(FittedColumnWidth(QStringLiteral("Value,    W/(m*K)")), standard);
    EXPECT_GT(FittedColumnWidth(QStringLiteral("Диапазон, Вт/(м*К)")), FittedColumnWidth(QStringLiteral("Дата")));
    EXPECT_GT(FittedColumnWidth(QStringLiteral("WWWW")), FittedColumnWidth(QStringLiteral("iiii")));
}

struct FittedWidthCase {
    const char* text;
    double width;
};

void PrintTo(const FittedWidthCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class FittedWidth : public ::testing::TestWithParam<FittedWidthCase> {};

// (pixels + 2) / 7 rounded up to hundredths, the pixels of Calibri 11 by
// character: narrow and wide Latin, Cyrillic capitals and small letters with
// their wide ones, other letters and "№".
TEST_P(FittedWidth, AddsUpTheCharactersPixels)
{
    // Exact values follow (pixels + 2) / 7 rounded up to hundredths. "" gives 2/7 = 0.2857, so
    // 0.29; "WM" gives 3.72, i.e. 24 pixels, since 26/7 = 3.714.
    EXPECT_DOUBLE_EQ(FittedColumnWidth(QString::fromUtf8(GetParam().text)), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Texts, FittedWidth,
                         ::testing::Values(FittedWidthCase{"", 0.29}, FittedWidthCase{"1", 1.29},
                                           FittedWidthCase{"Ii", 1.15}, FittedWidthCase{"WM", 3.72},
                                           FittedWidthCase{"Value,    W/(m*K)", 14.58}, FittedWidthCase{"Д", 1.43},
                                           FittedWidthCase{"д", 1.29}, FittedWidthCase{"Ж", 2.0},
                                           FittedWidthCase{"ю", 1.72}, FittedWidthCase{"éЀ", 2.58},
                                           FittedWidthCase{"№", 2.15}, FittedWidthCase{"Диапазон, Вт/(м*К)", 17.0}));

// ------------------------------------------------------------ real workbooks read back

// A fresh workbook of our server, for puts over ranges the export does not make.
class ServerSheet {
public:
    // Creates the application, adds a workbook and keeps its first sheet. factory_ is declared
    // before application_, so it is constructed before this initializer uses it.
    ServerSheet() : application_(factory_.CreateObject(kSpreadsheetProgId))
    {
        application_.GetObject(QStringLiteral("Workbooks")).Call(QStringLiteral("Add"), {xlWBATWorksheet});
        sheet_ = Book().GetObject(QStringLiteral("Worksheets")).GetObject(QStringLiteral("Item"), {1});
    }

    // Corners are 1-based (row, column) cells. The array is put over the Range between them
    // exactly as the export puts its blocks.
    void Put(int top, int left, int bottom, int right, std::shared_ptr<const VariantArray> array) const
    {
        const ObjectRef first = sheet_.GetObject(QStringLiteral("Cells"), {top, left});
        const ObjectRef second = sheet_.GetObject(QStringLiteral("Cells"), {bottom, right});
        sheet_.GetObject(QStringLiteral("Range"), {Variant(first.Object()), Variant(second.Object())})
            .Put(QStringLiteral("Value"), Variant(std::move(array)));
    }

    void SaveAs(const QString& path) const { Book().Call(QStringLiteral("SaveAs"), {path}); }

private:
    // Walks from the application to the workbook again on every use, instead of keeping the
    // workbook object.
    ObjectRef Book() const
    {
        return application_.GetObject(QStringLiteral("Workbooks")).GetObject(QStringLiteral("Item"), {1});
    }

    XlsxServerFactory factory_;
    ObjectRef application_;
    ObjectRef sheet_;
};

std::shared_ptr<const VariantArray> TextArray(int rows, int cols, const std::vector<QStringList>& storedRows)
{
    // Only as many rows as storedRows lists are stored; the remaining declared rows read empty.
    auto array = std::make_shared<VariantArray>(rows, cols, static_cast<int>(storedRows.size()));
    for (int i = 0; i < static_cast<int>(storedRows.size()); ++i)
        for (int j = 0; j < storedRows[i].size(); ++j)
            array->At(i, j) = Variant(storedRows[i][j]);
    return array;
}

GridData TextRows(const std::vector<QStringList>& rows)
{
    // The width comes from the first row, so every row must be at least that long.
    GridData grid(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            grid.SetCell(col, row, rows[row][col]);
    return grid;
}

struct PutCase {
    const char* name;
    std::function<void(const ServerSheet&)> puts;
    std::function<GridData()> expected;
};

class ArrayPut : public ::testing::TestWithParam<PutCase> {};

// Rows of an array that are not stored still empty the cells under them, and
// cells of the range beyond the array still get #N/A.
TEST_P(ArrayPut, WritesTheSheetAsTheWholeArrayWould)
{
    LanguageScope language(1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Put.xlsx"));
    ServerSheet sheet;
    GetParam().puts(sheet);
    sheet.SaveAs(path);

    const QJsonArray sheets = ReadWorkbook(path)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject read = sheets[0].toObject();
    const GridData expected = GetParam().expected();
    EXPECT_EQ(read[QStringLiteral("rows")].toInt(), expected.RowCount());
    EXPECT_EQ(read[QStringLiteral("cols")].toInt(), expected.ColCount());
    EXPECT_EQ(read[QStringLiteral("sha256")].toString(), RowsDigest(expected, 0, expected.RowCount()))
        << QJsonDocument(read).toJson(QJsonDocument::Compact).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayPut,
    ::testing::Values(PutCase{"ShorterSheetBlockClearsTheRowsUnderItsEmptyOnes",
                              [](const ServerSheet& sheet) {
                                  // The second block stores two rows over the five the first
                                  // wrote; the sheet must end up exactly ArchiveGrid(2).
                                  sheet.Put(1, 1, 65536, 7, BuildSheetBlock(ArchiveGrid(5), 0));
                                  sheet.Put(1, 1, 65536, 7, BuildSheetBlock(ArchiveGrid(2), 0));
                              },
                              [] { return ArchiveGrid(2); }},
                      PutCase{"RangeWiderThanTheArrayGetsNotAvailableBesideItsEmptyRows",
                              [](const ServerSheet& sheet) {
                                  sheet.Put(2, 1, 2, 3, TextArray(1, 3, {{"x", "y", "z"}}));
                                  // The 3 x 2 array stores only its first row. Its unstored rows
                                  // clear x and y, and column 3, past the array, gets #N/A in
                                  // every row, z included.
                                  sheet.Put(1, 1, 3, 3, TextArray(3, 2, {{"a", "b"}}));
                              },
                              [] {
                                  return TextRows({{"a", "b", "#N/A"}, {"", "", "#N/A"}, {"", "", "#N/A"}});
                              }},
                      PutCase{"RangeTallerThanTheArrayGetsNotAvailableBelowIt",
                              [](const ServerSheet& sheet) {
                                  // The range is three rows tall for a one-row array, so rows 2
                                  // and 3 get #N/A.
                                  sheet.Put(1, 1, 3, 2, TextArray(1, 2, {{"a", "b"}}));
                              },
                              [] {
                                  return TextRows({{"a", "b"}, {"#N/A", "#N/A"}, {"#N/A", "#N/A"}});
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

// Material names are the meter's or the user's texts: one that looks like a
// number, a date or a time is still a name, in the workbook and read back
// from it, in either layout; nor does it decide how the file's dates stand
// ("13/1/17" would make "1/5/17" the 1st of May).
class MaterialNames : public ::testing::TestWithParam<int> {};

TEST_P(MaterialNames, StayTextWhateverTheyLookLike)
{
    const QStringList names = {"1.0000", "1,0000", "12.01.2017", "13/1/17", "2017-01-12", "12:30:00",   "42",
                               "-7",     "0,05",   "1e5",        "0.0345",  "05.03.2017", "0,10 - 2,00"};
    const bool newGeneration = GetParam() == 1;
    std::vector<QStringList> records;
    for (int k = 0; k < names.size(); ++k) {
        // Every row's date is "1/5/17", which must read back as 2017-01-05 whatever the material
        // names look like.
        QStringList row = {QString::number(k + 1), names[k], QStringLiteral("0.0345"), QStringLiteral("1/5/17"),
                           QStringLiteral("12:30:00")};
        // The old layout has a range column at index 2, which moves the value to column 3.
        if (!newGeneration)
            row.insert(2, QStringLiteral("0.05 - 0.50"));
        records.push_back(row);
    }
    const GridData grid = ArchiveTable(GetParam(), records);
    const int valueColumn = newGeneration ? 2 : 3;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("names.xlsx"));
    ExportRun run(std::make_shared<XlsxServerFactory>());
    ASSERT_TRUE(ExportGridToExcel(grid, QStringLiteral("T"), path, run.Services()));

    QProcess reader;
    reader.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral(TLM_WORKBOOK_READER), QStringLiteral("--cells"), path});
    // Waits up to 300000 ms for the reader; its error output is shown on failure.
    ASSERT_TRUE(reader.waitForFinished(300000) && reader.exitCode() == 0) << reader.readAllStandardError().data();
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput())
                                .object()[QStringLiteral("sheets")]
                                .toArray()
                                .at(0)
                                .toObject()[QStringLiteral("rows")]
                                .toArray();
    ASSERT_EQ(rows.size(), names.size() + 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    GridData readBack;
    QString cause;
    // The file is also read back by the program's own workbook reader, which must keep each name
    // as text too.
    ASSERT_EQ(ReadArchiveWorkbook(file.readAll(), readBack, cause), WorkbookReading::Read) << cause.toStdString();
    for (int k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k].toStdString());
        const QJsonArray cells = rows.at(k + 1).toArray();
        const auto cell = [&cells](int col, int part) {
            return cells.at(col).toArray().at(part).toString().toStdString();
        };
        // openpyxl must see the name as a string with the exact text, and the value as a float.
        EXPECT_EQ(cell(1, 0), "str");
        EXPECT_EQ(cell(1, 1), names[k].toStdString());
        EXPECT_EQ(readBack.Cell(1, k + 1).toStdString(), names[k].toStdString());
        EXPECT_EQ(cell(valueColumn, 0), "float");
        EXPECT_EQ(cell(valueColumn + 1, 1), "2017-01-05 00:00:00");
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MaterialNames, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "NewMeter" : "OldMeter"; });

// Columns fit their texts: wider than the standard 8.43 where long texts stand.
// The sheet shows the table's texts, whatever became a value.
void ExpectSheet(const QJsonObject& sheet, const QString& name, const GridData& grid, int firstRow, int rows,
                 const QStringList& wideColumns)
{
    EXPECT_EQ(sheet[QStringLiteral("name")].toString(), name);
    // Rows and columns count the table rows the sheet carries and every table column.
    EXPECT_EQ(sheet[QStringLiteral("rows")].toInt(), rows);
    EXPECT_EQ(sheet[QStringLiteral("cols")].toInt(), grid.ColCount());
    EXPECT_EQ(sheet[QStringLiteral("sha256")].toString(), RowsDigest(grid, firstRow, rows))
        << "first row read back: "
        << QJsonDocument(sheet[QStringLiteral("first")].toArray()).toJson(QJsonDocument::Compact).toStdString();
    // Every alignment found in the sheet is centre.
    EXPECT_EQ(sheet[QStringLiteral("alignments")].toArray(), QJsonArray{QStringLiteral("center")});
    const QJsonObject widths = sheet[QStringLiteral("widths")].toObject();
    for (const QString& column : wideColumns)
        EXPECT_GT(widths[column].toDouble(), 8.43) << column.toStdString();
}

TEST(WorkbookFile, LargeArchiveReadsBackSheetBySheet)
{
    LanguageScope language(0);
    // 131070 rows give two full sheets of 65535 rows each.
    const GridData grid = ArchiveGrid(131070);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xls"));
    ExportRun run(std::make_shared<XlsxServerFactory>());

    ASSERT_TRUE(ExportArchive(grid, path, run.Services()));

    const QJsonArray sheets = ReadWorkbook(path)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    // On the first sheet the header texts widen B, C and D; the second sheet has no header, so
    // only B and C are expected wide.
    ExpectSheet(sheets[0].toObject(), QStringLiteral("Архив измерений1"), grid, 0, 65535, {"B", "C", "D"});
    ExpectSheet(sheets[1].toObject(), QStringLiteral("Архив измерений2"), grid, 65535, 65535, {"B", "C"});
    ExpectArchiveColumnTypes(sheets[0].toObject(), true);
    ExpectArchiveColumnTypes(sheets[1].toObject(), false);
    EXPECT_LT(sheets[1].toObject()[QStringLiteral("widths")].toObject()[QStringLiteral("D")].toDouble(), 8.43)
        << "without the header the value column fits its short numbers";
    // The second sheet's first cell holds "65535", the record number of its first row.
    EXPECT_EQ(sheets[1].toObject()[QStringLiteral("first")].toArray().at(0).toString(), QStringLiteral("65535"))
        << "the second sheet goes on with the next row and has no header";
}

TEST(WorkbookFile, ReplacesAnExistingFileWithAnXlsxWorkbookWhateverTheExtension)
{
    LanguageScope language(1);
    const GridData grid = ArchiveGrid(3);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xls"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    ExportRun run(std::make_shared<XlsxServerFactory>());

    ASSERT_TRUE(ExportArchive(grid, path, run.Services()));

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // "PK" starts a zip package, so the old .xls content was replaced by an xlsx workbook.
    EXPECT_EQ(written.read(2), QByteArray("PK")) << "an .xlsx package";
    const QJsonArray sheets = ReadWorkbook(path)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    ExpectSheet(sheets[0].toObject(), QStringLiteral("Archive of measurements 1"), grid, 0, 3, {"B", "C", "D"});
    ExpectArchiveColumnTypes(sheets[0].toObject(), true);
    // Hidden files are counted too, so a leftover hidden temporary file would also fail the check.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

// Memory follows the table's rows: exporting 5000 columns by 2 rows asks the
// allocator for a small multiple of what the table's cells take, where a
// block of the sequence's full shape would ask for 10 GB.
TEST(WorkbookFile, WideTableExportsWithinASmallMultipleOfItsSizeAndReadsBack)
{
    LanguageScope language(1);
    const GridData grid = WideGrid(5000, 2);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Wide.xlsx"));
    ExportRun run(std::make_shared<XlsxServerFactory>());
    bool exported = false;
    {
        AllocationBudget budget(16 * TableCellBytes(5000, 2));
        exported = ExportGridToExcel(grid, QStringLiteral("Wide "), path, run.Services());
        // Refused tells whether any allocation was denied, and Granted how many bytes were given
        // before that.
        EXPECT_FALSE(budget.Refused()) << budget.Granted() << " bytes granted before a larger request was refused";
    }

    ASSERT_TRUE(exported);
    EXPECT_TRUE(run.boxes.empty());
    const QJsonArray sheets = ReadWorkbook(path)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    // The title "Wide " plus 1 gives "Wide 1". GJH is the 5000th column: 7 × 676 + 10 × 26 + 8 =
    // 5000.
    ExpectSheet(sheets[0].toObject(), QStringLiteral("Wide 1"), grid, 0, 2, {"A", "GJH"});
}

} // namespace
