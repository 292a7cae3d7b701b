// The spreadsheet export: the automation calls it makes, how it meets failures,
// the save dialog's type rule, and real workbooks read back with openpyxl.

#include "ArchiveTableSamples.h"
#include "AutomationRecorder.h"
#include "MainTexts.h"
#include "SpreadsheetExport.h"
#include "WorkbookReadBack.h"
#include "XlsxServer.h"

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
#include <optional>

namespace {

// One message box the export showed. Defaulted equality compares both text and caption, so a test
// can assert the exact sequence of boxes.
struct Box {
    QString text;
    QString caption;
    bool operator==(const Box&) const = default;
};

// Google Test finds this overload by argument-dependent lookup and uses it to print a Box in
// failure messages, as "caption: text".
void PrintTo(const Box& box, std::ostream* os) { *os << box.caption.toStdString() << ": " << box.text.toStdString(); }

// Runs the export against a recorder and keeps the boxes it shows.
struct ExportRun {
    // With no factory, the recorder is given a null one. The tests that check real files or server
    // behaviour pass an XlsxServerFactory instead.
    explicit ExportRun(std::shared_ptr<AutomationServerFactory> server = nullptr) : recorder(std::move(server)) {}

    // The box callback captures this, so the ExportRun must stay in place, neither copied nor
    // moved, while the returned services are in use; otherwise boxes would land in a stale vector.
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
    // The recorder names every object by the chain of gets that reached it, so the trace strings
    // are built from these same paths.
    const QString book = QStringLiteral("application.Workbooks.Item(1)");
    const QString sheets = book + QStringLiteral(".Worksheets");
    std::vector<QString> trace = {
        QStringLiteral("put application.Visible(false)"),        // 1
        QStringLiteral("get application.WorkBooks"),             // 2
        QStringLiteral("call application.WorkBooks.Add(-4167)"), // 3
        QStringLiteral("get application.Workbooks"),             // 4
        QStringLiteral("get ") + book,                           // 5
        QStringLiteral("get ") + sheets,                         // 6
        QStringLiteral("get ") + sheets + QStringLiteral(".Item(1)"), // 7
    };
    // Each later use of the worksheets walks again from the application: three gets come before
    // each of steps 17, 18 and 19.
    const auto walkToSheets = [&] {
        trace.push_back(QStringLiteral("get application.Workbooks"));
        trace.push_back(QStringLiteral("get ") + book);
        trace.push_back(QStringLiteral("get ") + sheets);
    };
    // Every block is 65536 rows by colCount + 1 columns. For the six-column archive, the far
    // corner is Cells(65536, 7).
    const QString secondCorner = QStringLiteral("Cells(65536, %1)").arg(colCount + 1);
    QString sheet = sheets + QStringLiteral(".Item(1)");
    int sheetNumber = 1;
    // Runs once per sheet, and each sheet takes 65535 table rows. For 65535 rows, blockStart
    // reaches 65535 after the first pass and the loop stops at one sheet. For 65536 rows, it goes
    // on to a second sheet. For 131070 rows, it stops after exactly two.
    for (int blockStart = 0;;) {
        const QString range = QStringLiteral("%1.Range(%1.Cells(1, 1), %1.%2)").arg(sheet, secondCorner);
        // The sheet name is the title followed directly by the number, with no separator added
        // here. The post-increment makes the first sheet 1.
        trace.push_back(QStringLiteral("put %1.Name(\"%2%3\")").arg(sheet, title).arg(sheetNumber++)); // 8
        trace.push_back(QStringLiteral("get %1.Cells(1, 1)").arg(sheet));                              // 10
        trace.push_back(QStringLiteral("get %1.%2").arg(sheet, secondCorner));                         // 11
        trace.push_back(QStringLiteral("get ") + range);                                               // 12
        // The whole block goes over in a single put of the Value property, never cell by cell.
        trace.push_back(QStringLiteral("put %1.Value(array[65536x%2])").arg(range).arg(colCount + 1)); // 13
        trace.push_back(QStringLiteral("get %1.Columns").arg(range));                                  // 14
        trace.push_back(QStringLiteral("call %1.Columns.AutoFit").arg(range));                         // 15
        trace.push_back(QStringLiteral("put %1.HorizontalAlignment(3)").arg(range));                   // 16
        blockStart += 65535;
        if (blockStart >= rowCount)
            break;
        walkToSheets();
        trace.push_back(QStringLiteral("get %1.Count").arg(sheets)); // 17
        // sheetNumber has already been advanced past the sheet just filled. After the first sheet
        // it is 2, so last is Item(1).
        const QString last = QStringLiteral("%1.Item(%2)").arg(sheets).arg(sheetNumber - 1);
        walkToSheets();
        trace.push_back(QStringLiteral("get ") + last); // 18
        walkToSheets();
        // From here on the new sheet is named by its Add call, so the next pass's Name, Cells and
        // Range entries all start with this path.
        sheet = QStringLiteral("%1.Add(missing, %2)").arg(sheets, last);
        trace.push_back(QStringLiteral("call ") + sheet); // 19
    }
    // Alerts are switched off only after the last sheet is filled, just before SaveAs and Quit.
    trace.push_back(QStringLiteral("put application.DisplayAlerts(false)")); // 20
    trace.push_back(QStringLiteral("get application.Workbooks"));
    trace.push_back(QStringLiteral("get ") + book);
    trace.push_back(QStringLiteral("call %1.SaveAs(\"%2\")").arg(book, path)); // 21
    trace.push_back(QStringLiteral("call application.Quit"));                  // 22
    return trace;
}

// Each put of Value carries one block, so the blocks come back in sheet order. The pointers refer
// into the recorder's recorded calls, which must stay alive while they are used.
std::vector<const VariantArray*> SheetBlocks(const AutomationRecorder& recorder)
{
    std::vector<const VariantArray*> blocks;
    for (const RecordedCall& call : recorder.Calls())
        if (call.member == QLatin1String("Value"))
            blocks.push_back(&call.args.at(0).ToArray());
    return blocks;
}

// Block k holds table rows from 65535 * k on, at most 65535 of them; the rest
// of the 65536 x (ColCount + 1) block stays empty.
void ExpectBlockHoldsRows(const VariantArray& block, const GridData& grid, int blockIndex)
{
    ASSERT_EQ(block.Rows(), 65536);
    ASSERT_EQ(block.Cols(), grid.ColCount() + 1);
    // Block k starts at table row 65535·k. With 65536 rows, block 1 has firstRow 65535 and
    // filledRows min(1, 65535) = 1; every other row stays empty.
    const int firstRow = blockIndex * 65535;
    const int filledRows = std::min(grid.RowCount() - firstRow, 65535);
    for (int j = 0; j < block.Rows(); ++j)
        for (int col = 0; col < block.Cols(); ++col) {
            const Variant& item = block.At(j, col);
            // The extra last column, col == ColCount, is never filled, and neither is any row past
            // filledRows.
            if (j < filledRows && col < grid.ColCount()) {
                ASSERT_EQ(item.GetKind(), Variant::Kind::Text) << j << "," << col;
                ASSERT_EQ(item.ToText(), grid.Cell(col, firstRow + j)) << j << "," << col;
            } else {
                ASSERT_TRUE(item.IsEmpty()) << j << "," << col;
            }
        }
}

// Gives the table size, the language index (0 Russian, 1 English, as the sheet-name test shows)
// and how many sheets, and so Value blocks, the export must make.
struct SequenceCase {
    int rowCount;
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

    // The archive grid has six columns, so the expected trace is built with 6. The whole trace
    // must match call for call.
    EXPECT_EQ(run.recorder.Trace(), ExpectedTrace(c.rowCount, 6, title, path));
    EXPECT_TRUE(run.boxes.empty());
    // The export must create its own server, never attach to a running one, and create exactly one
    // object, by this ProgID.
    EXPECT_EQ(run.recorder.ActiveObjectRequests(), 0) << "a running spreadsheet must never be borrowed";
    EXPECT_EQ(run.recorder.ProgIdsCreated(), std::vector<QString>{QStringLiteral("Excel.Application")});
    const auto blocks = SheetBlocks(run.recorder);
    ASSERT_EQ(static_cast<int>(blocks.size()), c.sheets);
    for (int k = 0; k < c.sheets; ++k)
        ExpectBlockHoldsRows(*blocks[k], grid, k);
}

// The row counts sit on the sheet boundary. 65535 still fits one sheet, 65536 needs a second, and
// 131070 fills two exactly.
INSTANTIATE_TEST_SUITE_P(RowCounts, ExportSequence,
                         ::testing::Values(SequenceCase{3, 1, 1}, SequenceCase{65535, 0, 1},
                                           SequenceCase{65536, 0, 2}, SequenceCase{131070, 1, 2}),
                         [](const auto& info) {
                             return "Rows" + std::to_string(info.param.rowCount) +
                                    (info.param.language ? "English" : "Russian");
                         });

TEST(ExportSequence, NamesSheetsWithTheTitleAndTheirNumber)
{
    for (std::int8_t language : {0, 1}) {
        LanguageScope scope(language);
        ExportRun run;
        // 65536 rows give two sheets, so each language yields two Name puts, read back in call
        // order.
        ExportArchive(ArchiveGrid(65536), QStringLiteral("/data/a.xlsx"), run.Services());
        std::vector<QString> names;
        for (const RecordedCall& call : run.recorder.Calls())
            if (call.member == QLatin1String("Name"))
                names.push_back(call.args.at(0).ToText());
        const std::vector<QString> expected = language == 0
            ? std::vector<QString>{QStringLiteral("Архив измерений1"), QStringLiteral("Архив измерений2")}
            : std::vector<QString>{QStringLiteral("Archive of measurements 1"), QStringLiteral("Archive of measurements 2")};
        EXPECT_EQ(names, expected);
    }
}

TEST(ExportSequence, ReleasesEveryServerObjectWhenDone)
{
    ExportRun run;
    ExportGridToExcel(ArchiveGrid(5), QStringLiteral("T"), QStringLiteral("/data/a.xls"), run.Services());
    // The recorded calls are dropped first, since their arguments can hold objects. The check then
    // sees only objects still held elsewhere.
    run.recorder.ForgetCalls();
    EXPECT_FALSE(run.recorder.ObjectsAlive());
}

TEST(ExportCommand, ReportsAnUnreadArchiveWithoutContactingAServer)
{
    LanguageScope language(1);
    // A grid whose only content is the number header in its first cell counts as an unread
    // archive. The export stops before creating any server object.
    GridData grid(6, 9);
    grid.SetCell(0, 0, kNumberHeader);
    ExportRun run;

    EXPECT_FALSE(ExportArchive(grid, QStringLiteral("/data/Arhive.xls"), run.Services()));

    EXPECT_EQ(run.boxes, (std::vector<Box>{{QStringLiteral("Archive not read!"), QStringLiteral("Error")}}));
    EXPECT_TRUE(run.recorder.ProgIdsCreated().empty());
    EXPECT_TRUE(run.recorder.Calls().empty());
}

TEST(ExportCommand, ExportsUnderTheArchiveTitleOfTheCurrentLanguage)
{
    LanguageScope language(0);
    ExportRun run;
    EXPECT_TRUE(ExportArchive(ArchiveGrid(4), QStringLiteral("/data/Arhive.xls"), run.Services()));
    // Index 7 is the eighth call, step 8 of the sequence: the Name put of the first sheet.
    EXPECT_EQ(run.recorder.Calls().at(7).args.at(0).ToText(), QStringLiteral("Архив измерений1"));
}

TEST(ExportFailure, ServerThatCannotStartGivesBothBoxesAndWritesNothing)
{
    LanguageScope language(0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xlsx"));
    ExportRun run(std::make_shared<XlsxServerFactory>());
    // The server cannot start, so two boxes follow in order: the spreadsheet cannot be opened,
    // then the general export error. No call reaches the server and no file appears.
    run.recorder.RefuseToStart(true);

    EXPECT_FALSE(ExportArchive(ArchiveGrid(3), path, run.Services()));

    const std::vector<Box> expected = {
        {QStringLiteral("Невозможно открыть Microsoft Excel!\nВозможно Excel не установлен на компьютере"),
         QStringLiteral("Ошибка")},
        {QStringLiteral("Экспорт данных - Ошибка !!!"), QStringLiteral("Внимание")},
    };
    EXPECT_EQ(run.boxes, expected);
    EXPECT_TRUE(run.recorder.Calls().empty());
    EXPECT_FALSE(QFile::exists(path));
}

// The parameter is the member name whose first call is made to fail.
class ExportFailure : public ::testing::TestWithParam<const char*> {};

// A call refused at any step ends the export there: one box, no Quit, and no
// file unless SaveAs itself had completed.
TEST_P(ExportFailure, EndsTheExportAtTheFailingCall)
{
    LanguageScope language(1);
    // 65536 rows are used so the second-sheet steps, Count and the sheet Add, appear in the
    // complete run and can be failed.
    const GridData grid = ArchiveGrid(65536);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xls"));
    ExportRun complete;
    // A complete run first finds the index of the first call to the chosen member. A second run
    // against the real server then fails at that same index.
    ExportGridToExcel(grid, QStringLiteral("T"), path, complete.Services());
    const auto& calls = complete.recorder.Calls();
    const auto failing = std::find_if(calls.begin(), calls.end(),
                                      [](const RecordedCall& call) { return call.member == QLatin1String(GetParam()); });
    ASSERT_NE(failing, calls.end());
    const std::size_t failAt = failing - calls.begin();

    ExportRun run(std::make_shared<XlsxServerFactory>());
    run.recorder.FailAtCall(failAt);
    EXPECT_FALSE(ExportGridToExcel(grid, QStringLiteral("T"), path, run.Services()));

    EXPECT_EQ(run.boxes, (std::vector<Box>{{QStringLiteral("Export of the data - Error !!!"), QStringLiteral("Warning")}}));
    // The failing call is itself recorded, hence failAt + 1, and nothing is called after it.
    EXPECT_EQ(run.recorder.Calls().size(), failAt + 1);
    // The last call is left out because it is the failing one: in the Quit case, that call is Quit
    // itself.
    const bool quitCalled = std::any_of(run.recorder.Calls().begin(), run.recorder.Calls().end() - 1,
                                        [](const RecordedCall& call) { return call.member == QLatin1String("Quit"); });
    EXPECT_FALSE(quitCalled);
    // A file exists only when Quit failed, because only then had SaveAs already completed.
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
    // The folder does not exist, so SaveAs is the last call made, and its failure yields the
    // single export-error box.
    EXPECT_FALSE(ExportGridToExcel(ArchiveGrid(3), QStringLiteral("T"), QStringLiteral("/nonexistent-folder/a.xlsx"),
                                   run.Services()));
    EXPECT_EQ(run.boxes, (std::vector<Box>{{QStringLiteral("Export of the data - Error !!!"), QStringLiteral("Warning")}}));
    EXPECT_EQ(run.recorder.Calls().back().member, QStringLiteral("SaveAs"));
}

struct TypeChangeCase {
    int typeIndex;
    const char* path;
    // The path the dialog should store after the type change, or none when the path is kept as it
    // is.
    std::optional<const char*> stored;
};

class SaveDialogTypeChange : public ::testing::TestWithParam<TypeChangeCase> {};

TEST_P(SaveDialogTypeChange, AddsTheExtensionUnlessThePathHoldsIt)
{
    const TypeChangeCase& c = GetParam();
    const auto stored = FileNameAfterTypeChange(c.typeIndex, QString::fromUtf8(c.path));
    ASSERT_EQ(stored.has_value(), c.stored.has_value());
    if (stored) {
        EXPECT_EQ(*stored, QString::fromUtf8(*c.stored));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, SaveDialogTypeChange,
    ::testing::Values(TypeChangeCase{2, "/home/user/Arhive.xls", "/home/user/Arhive.xls.xlsx"},
                      TypeChangeCase{1, "/home/user/Arhive.xlsx", std::nullopt},
                      TypeChangeCase{3, "/home/user/Arhive.xlsx", std::nullopt},
                      TypeChangeCase{2, "/home/user/Arhive.xlsx", std::nullopt},
                      TypeChangeCase{1, "/home/user/ARHIVE.XLS", "/home/user/ARHIVE.XLS.xls"},
                      TypeChangeCase{3, "/home/user/Архив", "/home/user/Архив.xls"},
                      TypeChangeCase{1, "/home/user/x.xlsx.bak", std::nullopt},
                      TypeChangeCase{0, "/home/user/data", "/home/user/data.xls"}));

// ------------------------------------------------------------ our server on its own

TEST(XlsxServer, NeverOffersARunningInstance)
{
    XlsxServerFactory factory;
    // The server never attaches to a running instance. It creates only the spreadsheet ProgID, so
    // a word-processor ProgID is refused too.
    EXPECT_THROW(factory.GetActiveObject(kSpreadsheetProgId), AutomationError);
    EXPECT_THROW(factory.CreateObject(QStringLiteral("Word.Application")), AutomationError);
}

TEST(XlsxServer, RefusesUnknownMembersBadArgumentsAndCallsAfterQuit)
{
    XlsxServerFactory factory;
    const ObjectRef application = factory.CreateObject(kSpreadsheetProgId);
    EXPECT_THROW(application.Get(QStringLiteral("Nonsense")), AutomationError);
    // Visible is refused with an integer argument.
    EXPECT_THROW(application.Put(QStringLiteral("Visible"), Variant(1)), AutomationError);
    // A lowercase member name is accepted here without a throw.
    application.GetObject(QStringLiteral("workbooks")).Call(QStringLiteral("Add"), {xlWBATWorksheet});
    const ObjectRef sheets = application.GetObject(QStringLiteral("Workbooks"))
                                 .GetObject(QStringLiteral("Item"), {1})
                                 .GetObject(QStringLiteral("Worksheets"));
    // Only one sheet exists yet, and Cells indexes start at 1, so Item(2) and Cells(0, 1) are
    // refused; so is a name containing a slash.
    EXPECT_THROW(sheets.Get(QStringLiteral("Item"), {2}), AutomationError);
    const ObjectRef sheet = sheets.GetObject(QStringLiteral("Item"), {1});
    EXPECT_THROW(sheet.Put(QStringLiteral("Name"), QStringLiteral("a/b")), AutomationError);
    EXPECT_THROW(sheet.Get(QStringLiteral("Cells"), {0, 1}), AutomationError);
    const ObjectRef cell = sheet.GetObject(QStringLiteral("Cells"), {1, 1});
    EXPECT_THROW(cell.Call(QStringLiteral("AutoFit")), AutomationError) << "only columns fit";
    EXPECT_THROW(cell.Put(QStringLiteral("HorizontalAlignment"), 99), AutomationError);
    application.Call(QStringLiteral("Quit"));
    // After Quit, objects obtained earlier refuse every call, and a default ObjectRef refuses from
    // the start.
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
    // Add with Missing as the first argument and a sheet as the second places the new sheet after
    // that sheet, so it becomes Item(2) and the count becomes 2.
    const ObjectRef added = ObjectRef(sheets.Call(QStringLiteral("Add"), {Variant::Missing(), Variant(first.Object())}).ToObject());
    EXPECT_EQ(sheets.Get(QStringLiteral("Count")).ToInt32(), 2);
    EXPECT_EQ(sheets.GetObject(QStringLiteral("Item"), {2}).Get(QStringLiteral("Name")).ToText(), added.Get(QStringLiteral("Name")).ToText());
    // Uniqueness ignores letter case, Cyrillic included. The new name differs from the first
    // sheet's only in case, and it is refused.
    EXPECT_THROW(added.Put(QStringLiteral("Name"), QStringLiteral("архив ИЗМЕРЕНИЙ1")), AutomationError) << "names are unique";
}

TEST(XlsxServer, FitsColumnsWiderForLongerTexts)
{
    // 8.43 is the standard column width. A single digit fits narrower, and wide letters need more
    // room than narrow ones of the same count.
    const double standard = 8.43;
    EXPECT_LT(FittedColumnWidth(QStringLiteral("1")), standard);
    EXPECT_GT(FittedColumnWidth(QStringLiteral("Value,    W/(m*K)")), standard);
    EXPECT_GT(FittedColumnWidth(QStringLiteral("Диапазон, Вт/(м*К)")), FittedColumnWidth(QStringLiteral("Дата")));
    EXPECT_GT(FittedColumnWidth(QStringLiteral("WWWW")), FittedColumnWidth(QStringLiteral("iiii")));
}

// ------------------------------------------------------------ real workbooks read back

// Columns fit their texts: wider than the standard 8.43 where long texts stand.
void ExpectSheet(const QJsonObject& sheet, const QString& name, const GridData& grid, int firstRow, int rows,
                 const QStringList& wideColumns)
{
    // Each sheet comes back as a JSON object with its name, row and column counts, and a SHA-256
    // digest of its rows, compared with RowsDigest over the same table rows. The single type str
    // means every cell was stored as text. The single alignment means every cell is centred.
    // Widths are keyed by column letter.
    EXPECT_EQ(sheet[QStringLiteral("name")].toString(), name);
    EXPECT_EQ(sheet[QStringLiteral("rows")].toInt(), rows);
    EXPECT_EQ(sheet[QStringLiteral("cols")].toInt(), grid.ColCount());
    EXPECT_EQ(sheet[QStringLiteral("sha256")].toString(), RowsDigest(grid, firstRow, rows))
        << "first row read back: "
        << QJsonDocument(sheet[QStringLiteral("first")].toArray()).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_EQ(sheet[QStringLiteral("types")].toArray(), QJsonArray{QStringLiteral("str")});
    EXPECT_EQ(sheet[QStringLiteral("alignments")].toArray(), QJsonArray{QStringLiteral("center")});
    const QJsonObject widths = sheet[QStringLiteral("widths")].toObject();
    for (const QString& column : wideColumns)
        EXPECT_GT(widths[column].toDouble(), 8.43) << column.toStdString();
}

TEST(WorkbookFile, LargeArchiveReadsBackSheetBySheet)
{
    LanguageScope language(0);
    // 131070 rows give two sheets of 65535 rows. The second starts at table row 65535, so the
    // header appears only on the first.
    const GridData grid = ArchiveGrid(131070);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xls"));
    ExportRun run(std::make_shared<XlsxServerFactory>());

    ASSERT_TRUE(ExportArchive(grid, path, run.Services()));

    const QJsonArray sheets = ReadWorkbook(path)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    ExpectSheet(sheets[0].toObject(), QStringLiteral("Архив измерений1"), grid, 0, 65535, {"B", "C", "D"});
    ExpectSheet(sheets[1].toObject(), QStringLiteral("Архив измерений2"), grid, 65535, 65535, {"B", "C"});
    EXPECT_LT(sheets[1].toObject()[QStringLiteral("widths")].toObject()[QStringLiteral("D")].toDouble(), 8.43)
        << "without the header the value column fits its short numbers";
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
        // The old content is replaced whole by an .xlsx package even though the name ends in .xls.
        // The PK start is the zip signature of such packages.
        old.write("an older file");
    }
    ExportRun run(std::make_shared<XlsxServerFactory>());

    ASSERT_TRUE(ExportArchive(grid, path, run.Services()));

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(2), QByteArray("PK")) << "an .xlsx package";
    const QJsonArray sheets = ReadWorkbook(path)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    ExpectSheet(sheets[0].toObject(), QStringLiteral("Archive of measurements 1"), grid, 0, 3, {"B", "C", "D"});
    // Exactly one file remains in the folder, hidden ones included, so no intermediate file is
    // left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

} // namespace
