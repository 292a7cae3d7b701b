/*
 * Writes an archive grid out of the command-line tool. WriteTableFile picks the writer from the
 * file name's extension, turns a thrown Exception into ceBadFile with its message, and sends
 * workbooks through WriteWorkbook. WriteWorkbook collects the export's error texts, to warn with
 * them on success or to join them into the failure message. TabSeparatedText gives the grid as
 * UTF-8 lines for standard output.
 */
#include "cli/TableOutput.h"

#include "cli/CliArguments.h"
#include "cli/CliTexts.h"
#include "output/csv/CsvText.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "platform/Exceptions.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"

#include <QDir>

namespace {

CliExit WriteWorkbook(const GridData& table, const QString& fileName, CliOutput& out)
{
    QStringList errors;
    // Only the first text of each report is kept; the second argument is ignored.
    const ExportServices services{nullptr, [&errors](const QString& text, const QString&) { errors << text; },
                                  out.ReadOnlyOutput()};
    // The export of "Save to Excel" itself; an archive without records is
    // written too (its header row), as a script asked for the file.
    if (ExportGridToExcel(table, Tr(MainTexts.ArchiveTitle), fileName, services)) {
        // Cells the workbook could not hold as they were: written, and said.
        for (const QString& note : errors)
            out.Warn(note);
        return ceOk;
    }
    return out.Fail(
        ceBadFile, Tr(CliTexts::WorkbookFailed).arg(errors.join(QLatin1Char(' ')), QDir::toNativeSeparators(fileName)));
}

} // namespace

CliExit WriteTableFile(const GridData& table, const QString& fileName, MeasuredTextForm form, CliOutput& out)
{
    try {
        // A name with no recognised extension is saved as a project file.
        switch (TableFormatOf(fileName).value_or(TableFormat::Project)) {
        case TableFormat::Project:
            SaveProject(table, fileName, out.ReadOnlyOutput());
            return ceOk;
        case TableFormat::Csv:
            SaveCsv(table, fileName, form, out.ReadOnlyOutput());
            return ceOk;
        case TableFormat::Workbook:
            return WriteWorkbook(table, fileName, out);
        }
    } catch (const Exception& error) {
        return out.Fail(ceBadFile, error.Message());
    }
    // Reached only for a format value that no case above handles.
    return ceFailure;
}

QByteArray TabSeparatedText(const GridData& table)
{
    QString text;
    for (int row = 0; row < table.RowCount(); ++row) {
        for (int col = 0; col < table.ColCount(); ++col) {
            if (col > 0)
                text += QLatin1Char('\t');
            // Cell takes the column first. Cells are not quoted, so a tab or line break inside one
            // goes out as it is.
            text += table.Cell(col, row);
        }
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}
