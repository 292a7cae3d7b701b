// The CSV text of a table: quoting, separators, byte-order mark, line ends,
// and the file as a real CSV reader (Python's csv module) reads it back.

#include "output/csv/CsvText.h"
#include "platform/Locale.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/FormatsScope.h"
#include "texts/MainTexts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One quoting case: input text, the separator passed to CsvField, and the exact field expected.
struct FieldCase {
    const char* text;
    char separator;
    const char* field;
};

// Lets gtest print a case readably in failure messages.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" with '" << c.separator << "'";
}

class CsvFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFields, AreQuotedOnlyWhenTheyHoldSeparatorQuoteOrLineBreak)
{
    const FieldCase& c = GetParam();
    // Trace: "0,0350" stays bare with ';' but is quoted with ',' because the comma is then the
    // separator; a quote inside is doubled, and blanks or tabs alone never cause quoting.
    EXPECT_EQ(CsvField(QString::fromUtf8(c.text), QLatin1Char(c.separator)), QString::fromUtf8(c.field));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvFields,
    ::testing::Values(FieldCase{"Газобетон", ';', "Газобетон"}, FieldCase{"", ',', ""},
                      FieldCase{"0,0350", ';', "0,0350"}, FieldCase{"0,0350", ',', "\"0,0350\""},
                      FieldCase{"a;b", ';', "\"a;b\""}, FieldCase{"a;b", ',', "a;b"},
                      FieldCase{"say \"hi\"", ',', "\"say \"\"hi\"\"\""}, FieldCase{"\"", ';', "\"\"\"\""},
                      FieldCase{"two\nlines", ',', "\"two\nlines\""}, FieldCase{"cr\rhere", ';', "\"cr\rhere\""},
                      FieldCase{"crlf\r\nend", ',', "\"crlf\r\nend\""}, FieldCase{"  blanks  ", ',', "  blanks  "},
                      FieldCase{"tab\there", ',', "tab\there"}));

// A text a spreadsheet would run as a formula gets an apostrophe in front;
// a number, negative or signed, stays a number.
struct GuardCase {
    const char* text;
    // Set as the decimal separator, because whether a leading minus or plus starts a number
    // depends on it.
    char decimal;
    char separator;
    const char* field;
};

void PrintTo(const GuardCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" with '" << c.decimal << "'";
}

class CsvFormulaGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(CsvFormulaGuard, TextThatWouldRunAsAFormulaStartsWithAnApostrophe)
{
    const GuardCase& c = GetParam();
    // Saved and restored by hand; EXPECT_EQ does not return on failure, so the restore still runs
    // and later tests see the original settings.
    const FormatSettings saved = Formats();
    Formats().DecimalSeparator = QLatin1Char(c.decimal);
    EXPECT_EQ(CsvField(QString::fromUtf8(c.text), QLatin1Char(c.separator)), QString::fromUtf8(c.field));
    Formats() = saved;
}

// "-0.0350" is a number with '.' decimals but gets the apostrophe with ',' decimals; a guarded
// text holding a line break or the separator is quoted after the apostrophe is added, as "\r=1"
// and "=a;b" show.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvFormulaGuard,
    ::testing::Values(GuardCase{"=HYPERLINK(\"http://x\")", ',', ';', "\"'=HYPERLINK(\"\"http://x\"\")\""},
                      GuardCase{"=1+2", '.', ',', "'=1+2"},
                      GuardCase{"+cmd|' /C calc'!A0", ',', ';', "'+cmd|' /C calc'!A0"},
                      GuardCase{"-2+3", ',', ';', "'-2+3"}, GuardCase{"@SUM(A1)", '.', ',', "'@SUM(A1)"},
                      GuardCase{"\t=1", ',', ';', "'\t=1"}, GuardCase{"\r=1", ',', ';', "\"'\r=1\""},
                      GuardCase{"=a;b", ',', ';', "\"'=a;b\""}, GuardCase{"-", '.', ',', "'-"},
                      GuardCase{"-0,0350", ',', ';', "-0,0350"}, GuardCase{"-0.0350", '.', ',', "-0.0350"},
                      GuardCase{"+1", ',', ';', "+1"}, GuardCase{"-1e5", '.', ',', "-1e5"},
                      GuardCase{"-0.0350", ',', ';', "'-0.0350"}, GuardCase{"a=b", ',', ';', "a=b"},
                      GuardCase{"Газобетон-2", ',', ';', "Газобетон-2"}));

// Header and two records; the second record's empty last cell checks that an empty field still
// leaves its separator before the CRLF.
GridData SampleTable()
{
    GridData grid(3, 3);
    const char* cells[3][3] = {
        {"№", "Материал", "Величина, Вт/(м*К)"}, {"1", "Кирпич \"М100\"", "0,7000"}, {"2", "two\r\nlines", ""}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            grid.SetCell(col, row, QString::fromUtf8(cells[row][col]));
    return grid;
}

TEST(CsvText, IsUtf8WithAByteOrderMarkHeaderAndCrLfLines)
{
    // EF BB BF is the UTF-8 byte-order mark, written before the header.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "№;Материал;Величина, Вт/(м*К)\r\n"
                                "1;\"Кирпич \"\"М100\"\"\";0,7000\r\n"
                                "2;\"two\r\nlines\";\r\n";
    EXPECT_EQ(CsvBytes(SampleTable(), QLatin1Char(';')), expected);
    // With ',' as separator, the header "Величина, Вт/(м*К)" and the decimal "0,7000" must be
    // quoted as well.
    const QByteArray withComma = "\xEF\xBB\xBF"
                                 "№,Материал,\"Величина, Вт/(м*К)\"\r\n"
                                 "1,\"Кирпич \"\"М100\"\"\",\"0,7000\"\r\n"
                                 "2,\"two\r\nlines\",\r\n";
    EXPECT_EQ(CsvBytes(SampleTable(), QLatin1Char(',')), withComma);
}

TEST(CsvText, SeparatorIsASemicolonWhereTheDecimalSeparatorIsAComma)
{
    FormatsScope formats;
    // A comma decimal gives a semicolon separator, a point decimal gives a comma.
    for (const auto& [decimal, separator] : {std::pair{',', ';'}, std::pair{'.', ','}}) {
        Formats().DecimalSeparator = QLatin1Char(decimal);
        EXPECT_EQ(CsvSeparator(), QLatin1Char(separator)) << decimal;
    }
}

// Rows as Python's csv module reads the file with the given delimiter.
QJsonArray ReadBackWithPython(const QString& path, QChar separator)
{
    // utf-8-sig drops the byte-order mark, newline='' keeps line breaks inside quoted fields for
    // the csv reader, and strict=True turns bad quoting into an error and so a nonzero exit.
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                       "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))\n");
    QProcess python;
    // The arguments after the script reach it as sys.argv[1] and sys.argv[2]: file path and
    // separator.
    python.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral("-c"), script, path, QString(separator)});
    // Sixty-second limit; a timeout or error is reported with Python's stderr and an empty array
    // comes back, which makes the row-count assertion fail.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The table on this desktop: the separator the regional settings choose, and
// values that carry the regional decimal separator, read back cell for cell.
TEST(CsvFile, ReadsBackCellForCellInARealReader)
{
    LanguageScope language(0);
    GridData grid = SampleTable();
    // The value carries the regional decimal separator, as a saved table would.
    grid.SetCell(2, 2, FormatFixed(0.035, 4));
    // This cell holds the current separator, quotes and a bare LF, each of which must be quoted to
    // survive the round trip.
    grid.SetCell(1, 2, QStringLiteral("a%1b\"c\"\nd").arg(CsvSeparator()));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.csv"));

    SaveCsv(grid, path);

    const QJsonArray rows = ReadBackWithPython(path, CsvSeparator());
    ASSERT_EQ(rows.size(), grid.RowCount());
    for (int row = 0; row < grid.RowCount(); ++row) {
        const QJsonArray cells = rows[row].toArray();
        ASSERT_EQ(cells.size(), grid.ColCount()) << row;
        for (int col = 0; col < grid.ColCount(); ++col)
            EXPECT_EQ(cells[col].toString(), grid.Cell(col, row)) << col << "," << row;
    }
    // Hidden files are counted too, so any leftover beside the CSV makes the count exceed 1.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

TEST(CsvFile, ReplacesAnExistingFileAndReportsAnUnwritableOne)
{
    LanguageScope language(1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is longer than the new, so the exact match below shows no tail of it
        // remains.
        old.write("an older, much longer file than the new one will be, surely longer");
    }
    SaveCsv(SampleTable(), path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), CsvBytes(SampleTable(), CsvSeparator()));

    const QString unwritable = folder.filePath(QStringLiteral("no-such-folder/a.csv"));
    // SaveCsv reports failure by throwing CsvFileError; reaching FAIL means nothing was thrown.
    try {
        SaveCsv(SampleTable(), unwritable);
        FAIL() << "no error";
    } catch (const CsvFileError& error) {
        // With language 1 the message starts with the fixed English text and the path; the reason
        // follows in parentheses.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot write the file \"%1\" (").arg(unwritable)))
            << error.Message().toStdString();
    }
}

} // namespace
