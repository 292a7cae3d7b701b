// Workbooks read back into the archive table's texts: the program's own on
// this desktop (one sheet and two), one openpyxl wrote with shared strings,
// and workbooks that are damaged, too big unpacked or of another table.

#include "output/spreadsheet/WorkbookReading.h"
#include "output/spreadsheet/AutomationRecorder.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "output/spreadsheet/WorkbookCheck.h"
#include "output/spreadsheet/XlsxServer.h"
#include "tables/MeasurementReading.h"
#include "tests/output/spreadsheet/WorkbookReadBack.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

QByteArray Exported(const GridData& grid, const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("book.xlsx"));
    AutomationRecorder server(std::make_shared<XlsxServerFactory>());
    const bool exported =
        ExportGridToExcel(grid, QStringLiteral("T"), path,
                          {&server, [](const QString& text, const QString&) { ADD_FAILURE() << text.toStdString(); }});
    EXPECT_TRUE(exported);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the journal keeps of each row: number, value, range and moment.
QStringList Keys(const GridData& table)
{
    QStringList keys;
    for (const Measurement& m : MeasurementsOfTable(table))
        keys << QStringLiteral("%1 %2 %3-%4 %5 %6 %7")
                    .arg(m.RecordNumber)
                    .arg(m.ValueKey())
                    .arg(m.HasRange() ? m.RangeLowKey() : -1)
                    .arg(m.HasRange() ? m.RangeHighKey() : -1)
                    .arg(m.Date.toString(Qt::ISODate), m.Time.toString(Qt::ISODate), m.Material);
    return keys;
}

// The program's workbook on this desktop gives back the table's
// measurements and texts; a table longer than a sheet comes back whole from
// its sheets in order.
TEST(WorkbookReading, TheProgramsWorkbookGivesBackItsTable)
{
    for (const int rows : {300, kTableRowsPerSheet + 1000}) {
        SCOPED_TRACE(rows);
        QTemporaryDir folder;
        GridData grid = ArchiveGrid(rows);
        grid.SetCell(1, 2, QStringLiteral("_x0041_ \"кавычки\" ; -- %"));
        GridData table;
        QString cause;
        ASSERT_EQ(ReadArchiveWorkbook(Exported(grid, folder), table, cause), WorkbookReading::Read)
            << cause.toStdString();
        ASSERT_EQ(table.RowCount(), grid.RowCount());
        ASSERT_EQ(table.ColCount(), grid.ColCount());
        for (int col : {0, 1, 2})
            for (int row : {0, 1, 2, rows - 1})
                EXPECT_EQ(table.Cell(col, row), grid.Cell(col, row)) << col << "," << row;
        EXPECT_EQ(Keys(table), Keys(grid));
    }
}

// The workbook's reader gives the typed archive of what it reads: the
// measurements of the table written, from the file, each row tagged.
TEST(WorkbookReading, TheReaderGivesTheTypedArchiveOfTheTableWritten)
{
    QTemporaryDir folder;
    const GridData grid = ArchiveGrid(40);
    GridData table;
    Archive archive;
    QString cause;
    const QString file = folder.filePath(QStringLiteral("book.xlsx"));
    ASSERT_EQ(ReadArchiveWorkbook(Exported(grid, folder), file, table, archive, cause), WorkbookReading::Read)
        << cause.toStdString();
    EXPECT_EQ(archive.Source, ArchiveSource::Workbook);
    EXPECT_EQ(archive.Provenance.File, file);
    const Measurements written = MeasurementsOfTable(grid);
    ASSERT_EQ(archive.Taken.size(), written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        SCOPED_TRACE(k);
        const Measurement& m = archive.Taken[k];
        EXPECT_EQ(m.RecordNumber, written[k].RecordNumber);
        EXPECT_EQ(m.Material, written[k].Material);
        EXPECT_EQ(m.ValueKey(), written[k].ValueKey());
        EXPECT_EQ(m.Date, written[k].Date);
        EXPECT_EQ(m.Time, written[k].Time);
        EXPECT_EQ(table.RowTag(static_cast<int>(k) + 1), static_cast<int>(k));
    }

    Archive untouched;
    untouched.Source = ArchiveSource::Csv;
    EXPECT_EQ(ReadArchiveWorkbook(QByteArrayLiteral("PK no workbook"), file, table, untouched, cause),
              WorkbookReading::Damaged);
    EXPECT_EQ(untouched.Source, ArchiveSource::Csv) << "nothing read, nothing given";
}

// A workbook another writer made of the same table, with its texts in the
// shared strings and its own formats, reads as the program's does.
TEST(WorkbookReading, SharedStringsAndFormatsOfAnotherWriter)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("openpyxl.xlsx"));
    const char* script = R"py(
import sys, datetime, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["№", "Материал", "Величина, Вт/(м*К)", "Дата", "Время"])
sheet.append([1, "Кирпич", 0.5, datetime.date(2024, 3, 1), datetime.time(10, 0, 0)])
sheet.append([2, "Кирпич", 0.6125, datetime.date(2024, 3, 1), datetime.time(10, 5, 7)])
for row in sheet.iter_rows(min_row=2):
    row[2].number_format = "0.0000"
    row[3].number_format = "dd.mm.yyyy"
    row[4].number_format = "hh:mm:ss"
book.save(sys.argv[1])
)py";
    QProcess writer;
    writer.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    ASSERT_TRUE(writer.waitForFinished(60000) && writer.exitCode() == 0) << writer.readAllStandardError().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    GridData table;
    QString cause;
    ASSERT_EQ(ReadArchiveWorkbook(file.readAll(), table, cause), WorkbookReading::Read) << cause.toStdString();
    ASSERT_EQ(table.RowCount(), 3);
    const QStringList second{"2", "Кирпич", "0.6125", "01.03.2024", "10:05:07"};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(table.Cell(col, 2), second[col]) << col;
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("0.5000"));
}

// Nothing is read from a workbook that is not whole or not of an archive
// table, and a workbook claiming more unpacked than an archive's is refused
// before it is unpacked; the table is left as it was.
TEST(WorkbookReading, RefusesWhatIsNoArchiveWorkbook)
{
    QTemporaryDir folder;
    const QByteArray whole = Exported(ArchiveGrid(50), folder);
    GridData other(2, 2);
    other.SetCell(0, 0, QStringLiteral("Материал"));
    other.SetCell(1, 1, QStringLiteral("1"));
    const QByteArray foreign = Exported(other, folder);
    QByteArray flipped = whole;
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x55);
    const struct {
        const char* what;
        QByteArray bytes;
        WorkbookReading expected;
    } cases[] = {{"cut short", whole.first(whole.size() / 2), WorkbookReading::Damaged},
                 {"a byte changed", flipped, WorkbookReading::Damaged},
                 {"no ZIP at all", "№;Материал\n1;Кирпич\n", WorkbookReading::Damaged},
                 {"another table", foreign, WorkbookReading::NotArchive}};
    for (const auto& c : cases) {
        GridData table(1, 1);
        table.SetCell(0, 0, QStringLiteral("kept"));
        QString cause;
        EXPECT_EQ(ReadArchiveWorkbook(c.bytes, table, cause), c.expected) << c.what;
        EXPECT_EQ(c.expected == WorkbookReading::Damaged, !cause.isEmpty()) << c.what;
        EXPECT_EQ(table.RowCount(), 1) << c.what;
        EXPECT_EQ(table.Cell(0, 0), QStringLiteral("kept")) << c.what;
    }
    std::map<QString, QByteArray> parts;
    EXPECT_TRUE(WorkbookParts(whole, parts, 1000).startsWith(QStringLiteral("more than 1000 bytes unpacked")));
    EXPECT_TRUE(parts.empty());
    EXPECT_TRUE(WorkbookParts(whole, parts, kMaxWorkbookUnpackedBytes).isEmpty());
    EXPECT_TRUE(parts.count(QStringLiteral("xl/worksheets/sheet1.xml")));
}

} // namespace
