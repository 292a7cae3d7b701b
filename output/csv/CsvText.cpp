#include "output/csv/CsvText.h"

#include "platform/FileReplacement.h"
#include "platform/Locale.h"

#include <QDir>

namespace {

const TextPair kCannotWrite = {QStringLiteral("Не удаётся записать файл \"%1\" (%2)."),
                               QStringLiteral("Cannot write the file \"%1\" (%2).")};

// A spreadsheet opening a CSV file runs a field that starts with one of these
// as a formula (a tab or CR before one is skipped by some); a material name
// comes from the meter, typed by anyone.
bool CouldRunAsFormula(const QString& text)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !starts.contains(text.front()))
        return false;
    double number = 0;
    return !TryStrToFloat(text, number); // a negative value stays a number
}

bool NeedsQuotes(const QString& text, QChar separator)
{
    for (QChar c : text)
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

} // namespace

QChar CsvSeparator(MeasuredTextForm form)
{
    if (form == MeasuredTextForm::Iso)
        return QLatin1Char(',');
    return Formats().DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

QString CsvField(const QString& cell, QChar separator)
{
    // The common guard: an apostrophe in front, which the spreadsheet shows as
    // text; the project file and the workbook keep the exact text.
    const QString text = CouldRunAsFormula(cell) ? QLatin1Char('\'') + cell : cell;
    if (!NeedsQuotes(text, separator))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray CsvBytes(const GridData& grid, QChar separator)
{
    QString text;
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int col = 0; col < grid.ColCount(); ++col) {
            if (col > 0)
                text += separator;
            text += CsvField(grid.Cell(col, row), separator);
        }
        text += QLatin1String("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

void SaveCsv(const GridData& grid, const QString& fileName, MeasuredTextForm form,
             const ReadOnlyReplacementAllowed& allowed)
{
    const QByteArray bytes = CsvBytes(TableInForm(grid, form), CsvSeparator(form));
    const int error = ReplaceFile(
        fileName, [&](const QString& temporary) { return WriteWholeFile(temporary, bytes); }, allowed);
    if (error != 0)
        throw CsvFileError(Tr(kCannotWrite).arg(QDir::toNativeSeparators(fileName), SystemErrorText(error, Lang == 0)));
}
