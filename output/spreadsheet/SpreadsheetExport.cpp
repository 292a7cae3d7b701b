#include "output/spreadsheet/SpreadsheetExport.h"

#include "output/spreadsheet/XlsxServer.h"
#include "texts/MainTexts.h"
#include "texts/Plural.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// %3 and %4 Characters.
const TextPair kCellCut = {QStringLiteral("Ячейка %1 на листе \"%2\": текст длиннее %3 обрезан до %4."),
                           QStringLiteral("Cell %1 on sheet \"%2\": the text, longer than %3, was cut to %4.")};
// After "длиннее" and "до" Russian takes the genitive.
const CountedText kCharacters{QStringLiteral("%1 знака"), QStringLiteral("%1 знаков"), QStringLiteral("%1 знаков"),
                              QStringLiteral("%1 character"), QStringLiteral("%1 characters")};
const TextPair kNulLeftOut = {QStringLiteral("Ячейка %1 на листе \"%2\": символы NUL (код 0) не записаны."),
                              QStringLiteral("Cell %1 on sheet \"%2\": NUL characters (code 0) were left out.")};
const CountedText kMoreCells = {QStringLiteral("И ещё ячеек: %1."), QStringLiteral("И ещё ячеек: %1."),
                                QStringLiteral("И ещё ячеек: %1."), QStringLiteral("And %1 more cell."),
                                QStringLiteral("And %1 more cells.")};
constexpr int kListedCells = 10;

// A text as a cell can hold it: at most kCellMaxChars characters, a pair that
// makes one character never split; no NUL.
QString CellTextFor(const QString& text, int row, int col, const QString& sheetName, QStringList* notes)
{
    if (text.size() <= kCellMaxChars && !text.contains(QChar(0)))
        return text;
    QString kept = text;
    if (kept.contains(QChar(0))) {
        kept.remove(QChar(0));
        if (notes)
            *notes << Tr(kNulLeftOut).arg(CellName(row, col), sheetName);
    }
    if (kept.size() > kCellMaxChars) {
        const bool splitsAPair = kept.at(kCellMaxChars - 1).isHighSurrogate();
        kept.truncate(splitsAPair ? kCellMaxChars - 1 : kCellMaxChars);
        if (notes)
            *notes << Tr(kCellCut).arg(CellName(row, col), sheetName, Counted(kCharacters, kCellMaxChars),
                                       Counted(kCharacters, kept.size()));
    }
    return kept;
}

QString NotesText(const QStringList& notes)
{
    QStringList shown = notes.mid(0, kListedCells);
    if (notes.size() > kListedCells)
        shown << Counted(kMoreCells, notes.size() - kListedCells);
    return shown.join(QLatin1Char('\n'));
}

// The user's own running spreadsheet is never borrowed: the sequence hides the
// instance, addresses its first workbook and quits it, which would close the
// user's open work without a question. Every export starts its own server.
ObjectRef StartServer(const ExportServices& services)
{
    try {
        XlsxServerFactory ownServer;
        AutomationServerFactory& factory = services.factory ? *services.factory : ownServer;
        factory.SetReadOnlyReplacement(services.readOnly);
        return factory.CreateObject(kSpreadsheetProgId);
    } catch (const std::exception&) {
        services.showError(Tr(MainTexts.ExcelCannotOpen) + QLatin1Char('\n') + Tr(MainTexts.ExcelMissing),
                           Tr(MainTexts.Error));
        return {};
    }
}

// Each chain is walked afresh from the application object: no collection is
// kept from one step to the next.
ObjectRef FirstWorkbook(const ObjectRef& application)
{
    return application.GetObject(QStringLiteral("Workbooks")).GetObject(QStringLiteral("Item"), {1});
}

ObjectRef Worksheets(const ObjectRef& application)
{
    return FirstWorkbook(application).GetObject(QStringLiteral("Worksheets"));
}

// Steps 1 to 7: a hidden server, a new workbook of one sheet, and that sheet.
ObjectRef OpenNewWorkbook(const ObjectRef& application)
{
    application.Put(QStringLiteral("Visible"), false);
    application.GetObject(QStringLiteral("WorkBooks")).Call(QStringLiteral("Add"), {xlWBATWorksheet});
    return Worksheets(application).GetObject(QStringLiteral("Item"), {1});
}

// Steps 8 to 16: name the sheet and put the block over its fixed full-height range.
void WriteSheet(const ObjectRef& sheet, const QString& name, const GridData& grid, int firstRow, QStringList& notes)
{
    sheet.Put(QStringLiteral("Name"), name);
    auto block = BuildSheetBlock(grid, firstRow, name, &notes);
    const ObjectRef firstCorner = sheet.GetObject(QStringLiteral("Cells"), {1, 1});
    const ObjectRef secondCorner = sheet.GetObject(QStringLiteral("Cells"), {kSheetBlockRows, grid.ColCount() + 1});
    const ObjectRef range =
        sheet.GetObject(QStringLiteral("Range"), {Variant(firstCorner.Object()), Variant(secondCorner.Object())});
    range.Put(QStringLiteral("Value"), Variant(std::shared_ptr<const VariantArray>(std::move(block))));
    range.GetObject(QStringLiteral("Columns")).Call(QStringLiteral("AutoFit"));
    range.Put(QStringLiteral("HorizontalAlignment"), kCentredAlignment);
}

// Steps 17 to 19: a new sheet after the last one.
ObjectRef AppendSheet(const ObjectRef& application)
{
    const std::int32_t count = Worksheets(application).Get(QStringLiteral("Count")).ToInt32();
    const ObjectRef last = Worksheets(application).GetObject(QStringLiteral("Item"), {count});
    return ObjectRef(
        Worksheets(application).Call(QStringLiteral("Add"), {Variant::Missing(), Variant(last.Object())}).ToObject());
}

// Steps 20 to 22.
void SaveAndQuit(const ObjectRef& application, const QString& path)
{
    application.Put(QStringLiteral("DisplayAlerts"), false);
    FirstWorkbook(application).Call(QStringLiteral("SaveAs"), {path});
    application.Call(QStringLiteral("Quit"));
}

void RunExportSequence(const ObjectRef& application, const GridData& grid, const QString& title, const QString& path,
                       QStringList& notes)
{
    ObjectRef sheet = OpenNewWorkbook(application);
    int sheetNumber = 1;
    for (int firstRow = 0;;) {
        WriteSheet(sheet, title + QString::number(sheetNumber++), grid, firstRow, notes);
        firstRow += kTableRowsPerSheet;
        if (firstRow >= grid.RowCount())
            break;
        sheet = AppendSheet(application);
    }
    SaveAndQuit(application, path);
}

} // namespace

std::shared_ptr<VariantArray> BuildSheetBlock(const GridData& grid, int firstRow, const QString& sheetName,
                                              QStringList* notes)
{
    // The block keeps its full height, but only the table's rows take memory.
    const int rows = std::clamp(grid.RowCount() - firstRow, 0, kTableRowsPerSheet);
    auto block = std::make_shared<VariantArray>(kSheetBlockRows, grid.ColCount() + 1, rows);
    for (int j = 0; j < rows; ++j)
        for (int col = 0; col < grid.ColCount(); ++col)
            block->At(j, col) = Variant(CellTextFor(grid.Cell(col, firstRow + j), j + 1, col + 1, sheetName, notes));
    return block;
}

QString CellName(int row, int col)
{
    QString letters;
    for (int n = col; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row);
}

bool ExportGridToExcel(const GridData& grid, const QString& title, const QString& path, const ExportServices& services)
{
    // Objects of a failed run are only released: a server left half-way is
    // not told to quit, and no file exists unless SaveAs itself completed.
    const ObjectRef application = StartServer(services);
    QStringList notes;
    try {
        RunExportSequence(application, grid, title, path, notes);
    } catch (const WorkbookSaveError& error) {
        // The file could not be written: the box says why (a full disk, a
        // read-only file, ...).
        services.showError(Tr(MainTexts.ExportError) + QLatin1Char('\n') + error.Message(), Tr(MainTexts.Warning));
        return false;
    } catch (...) {
        services.showError(Tr(MainTexts.ExportError), Tr(MainTexts.Warning));
        return false;
    }
    if (!notes.isEmpty())
        services.showError(NotesText(notes), Tr(MainTexts.Warning));
    return true;
}

bool ExportArchive(const GridData& grid, const QString& path, const ExportServices& services)
{
    if (ArchiveIsEmpty(grid)) {
        services.showError(Tr(MainTexts.ArchiveNotRead), Tr(MainTexts.Error));
        return false;
    }
    return ExportGridToExcel(grid, Tr(MainTexts.ArchiveTitle), path, services);
}

QString ExtensionForFileType(int typeIndex)
{
    return typeIndex == 1 ? QStringLiteral(".xls") : QStringLiteral(".xlsx");
}

QString FileNameAfterTypeChange(int typeIndex, const QString& path)
{
    if (typeIndex != 1 && typeIndex != 2)
        return path;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return path;
    return path.chopped(suffix.size()) + ExtensionForFileType(typeIndex).mid(1);
}
