// The program's CSV read back: what CsvText writes, with either separator,
// the formula guard and UTF-8, gives back the texts it was given, and its
// typed archive the measurements of the table written, on whichever
// desktop reads it.

#include "output/csv/CsvReading.h"

#include "output/csv/CsvText.h"
#include "platform/Locale.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/FormatsScope.h"
#include "texts/MainTexts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Texts that test the quoting, the guard and the code: each cell of a table
// as the writer is given it, and what reads back where the guard cannot be
// told from the text (nullptr: the same).
struct CellCase {
    const char* Written;
    const char* Read = nullptr;
};

const CellCase kCells[] = {
    {"Газобетон D500"},
    {""},
    {"0,0350"},
    {"0.0350"},
    {"-0,0350"},
    {"-0.0350"},
    {"a;b,c"},
    {"Кирпич \"М100\""},
    {"two\r\nlines"},
    {"line\nfeed"},
    {"cr\rhere"},
    {"  blanks  "},
    {"tab\there"},
    {"=1+2"},
    {"=HYPERLINK(\"http://x\")"},
    {"+7 (495) 123"},
    {"-2+3"},
    {"@SUM(A1)"},
    {"\t=1"},
    {"\r=1"},
    {"-"},
    {"'quoted'"},
    {"'"},
    {"Газобетон-2"},
    {"_x0041_ % ¤ €"},
    {"'=1", "=1"}, // an apostrophe of its own before "=" is the guard's
};

GridData TableOfCells()
{
    GridData table(3, static_cast<int>(std::size(kCells)) + 1);
    table.SetCell(0, 0, kNumberHeader);
    table.SetCell(1, 0, QStringLiteral("Материал"));
    table.SetCell(2, 0, QStringLiteral("Заметка"));
    for (int k = 0; k < static_cast<int>(std::size(kCells)); ++k) {
        table.SetCell(0, k + 1, QString::number(k + 1));
        table.SetCell(1, k + 1, QString::fromUtf8(kCells[k].Written));
        table.SetCell(2, k + 1, QString::fromUtf8(kCells[k].Written) + QStringLiteral(" !"));
    }
    return table;
}

TEST(CsvReading, GivesBackTheTextsCsvTextWasGivenWithEitherSeparator)
{
    FormatsScope formats;
    for (const char decimal : {',', '.'}) {
        Formats().DecimalSeparator = QLatin1Char(decimal);
        const GridData written = TableOfCells();
        const QByteArray bytes = CsvBytes(written, CsvSeparator());
        GridData read(1, 1);
        ASSERT_EQ(ReadArchiveCsv(bytes, read), CsvReading::Read) << decimal;
        ASSERT_EQ(read.ColCount(), written.ColCount());
        ASSERT_EQ(read.RowCount(), written.RowCount());
        for (int row = 0; row < written.RowCount(); ++row) {
            const char* changed = row == 0 ? nullptr : kCells[row - 1].Read;
            for (int col = 0; col < written.ColCount(); ++col) {
                QString text = written.Cell(col, row);
                if (changed && col == 1)
                    text = QString::fromUtf8(changed);
                else if (changed && col == 2)
                    text = QString::fromUtf8(changed) + QStringLiteral(" !");
                EXPECT_EQ(read.Cell(col, row), text) << decimal << " row " << row << " col " << col;
            }
        }
        // Without the byte-order mark, and with LF line ends, as an editor may leave it.
        QByteArray plain = bytes.mid(3);
        plain.replace("\r\n", "\n");
        GridData again(1, 1);
        ASSERT_EQ(ReadArchiveCsv(plain, again), CsvReading::Read);
        EXPECT_EQ(again.Cell(1, 1), written.Cell(1, 1));
        EXPECT_EQ(again.RowCount(), written.RowCount());
    }
}

TEST(CsvReading, RefusesWhatIsNoArchiveCsvAndLeavesTheTable)
{
    const QByteArray refused[] = {
        "",
        "\xEF\xBB\xBF",
        "Material;Value\r\n1;2\r\n",
        "\xE2\x84\x96\tМатериал\r\n", // "№" and a tab: no separator the writer uses
        "\xEF\xBB\xBF\xE2\x84\x96",   // "№" alone
        "PK\x03\x04 a workbook",
    };
    for (const QByteArray& bytes : refused) {
        GridData table(2, 2);
        table.SetCell(1, 1, QStringLiteral("kept"));
        table.SetRowTag(1, 0);
        Archive archive;
        archive.Source = ArchiveSource::MeterRead;
        EXPECT_EQ(ReadArchiveCsv(bytes, QStringLiteral("x.csv"), table, archive), CsvReading::NotArchive)
            << bytes.toStdString();
        EXPECT_EQ(table.Cell(1, 1), QStringLiteral("kept"));
        EXPECT_EQ(table.RowTag(1), 0);
        EXPECT_EQ(archive.Source, ArchiveSource::MeterRead);
    }
}

// ---- a file written on one desktop, read on another ---------------------------

struct CsvDesktop {
    const char* Name;
    char Decimal;
    const char* DateFormat;
};

const CsvDesktop kRussian{"Russian", ',', "dd.MM.yyyy"};
const CsvDesktop kEnglish{"English", '.', "M/d/yy"};

struct AcrossCase {
    const CsvDesktop* Writer;
    MeasuredTextForm Form;
    const CsvDesktop* Reader;
};

void PrintTo(const AcrossCase& c, std::ostream* os)
{
    *os << c.Writer->Name << (c.Form == MeasuredTextForm::Iso ? " ISO" : "") << " read on " << c.Reader->Name;
}

// Measurements a meter gives: days that say day first, a range of each
// layout, a value on the edge of four decimals, a material a spreadsheet
// would run as a formula and one with the separators and a quote.
Measurements Measured()
{
    Measurements measurements;
    const struct {
        int Number;
        const char* Material;
        double Value;
        QDate Date;
        QTime Time;
    } rows[] = {
        {1, "Газобетон D500", 0.0345, QDate(2017, 3, 5), QTime(9, 7, 3)},
        {2, "=1+2", 1.2346, QDate(2017, 9, 18), QTime(23, 59, 59)},
        {3, "Кирпич; \"М100\", пустотелый", 0.5, QDate(2024, 12, 31), QTime(0, 0, 0)},
        {4, "-2+3", 123456.7, QDate(2099, 1, 2), QTime(12, 30, 0)},
    };
    for (const auto& row : rows) {
        Measurement m;
        m.RecordNumber = row.Number;
        m.Material = QString::fromUtf8(row.Material);
        m.Value = row.Value;
        m.RangeLow = 0.05;
        m.RangeHigh = 0.5;
        m.Date = row.Date;
        m.Time = row.Time;
        measurements.push_back(m);
    }
    return measurements;
}

class CsvAcrossDesktops : public ::testing::TestWithParam<AcrossCase> {};

TEST_P(CsvAcrossDesktops, AFileReadsAsTheMeasurementsItWasWrittenFrom)
{
    const AcrossCase& c = GetParam();
    LanguageScope language(0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Архив.csv"));
    const Measurements measurements = Measured();
    GridData written;
    {
        FormatsScope writer(c.Writer->Decimal, c.Writer->DateFormat);
        written = TableInForm(ArchiveTableOf(measurements), c.Form);
        SaveCsv(ArchiveTableOf(measurements), path, c.Form);
    }
    FormatsScope reader(c.Reader->Decimal, c.Reader->DateFormat);
    const QByteArray bytes = FileBytes(path);
    GridData table(6, 9);
    Archive archive;
    ASSERT_EQ(ReadArchiveCsv(bytes, path, table, archive), CsvReading::Read);

    ASSERT_EQ(table.RowCount(), written.RowCount());
    for (int row = 0; row < written.RowCount(); ++row)
        for (int col = 0; col < written.ColCount(); ++col)
            EXPECT_EQ(table.Cell(col, row), written.Cell(col, row)) << row << "," << col;
    EXPECT_EQ(archive.Source, ArchiveSource::Csv);
    EXPECT_EQ(archive.Provenance.File, path);
    ASSERT_EQ(archive.Taken.size(), measurements.size());
    for (std::size_t k = 0; k < measurements.size(); ++k) {
        SCOPED_TRACE(k);
        const Measurement& m = archive.Taken[k];
        const Measurement& e = measurements[k];
        EXPECT_EQ(m.RecordNumber, e.RecordNumber);
        EXPECT_EQ(m.Material, e.Material);
        EXPECT_EQ(m.MaterialRu, e.Material) << "the header is Russian";
        EXPECT_EQ(m.ValueKey(), e.ValueKey());
        EXPECT_EQ(m.RangeLowKey(), e.RangeLowKey());
        EXPECT_EQ(m.RangeHighKey(), e.RangeHighKey());
        EXPECT_EQ(m.Date, e.Date);
        EXPECT_EQ(m.Time, e.Time);
        EXPECT_EQ(table.RowTag(static_cast<int>(k) + 1), static_cast<int>(k));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, CsvAcrossDesktops,
                         ::testing::Values(AcrossCase{&kRussian, MeasuredTextForm::Desktop, &kRussian},
                                           AcrossCase{&kRussian, MeasuredTextForm::Desktop, &kEnglish},
                                           AcrossCase{&kEnglish, MeasuredTextForm::Desktop, &kRussian},
                                           AcrossCase{&kEnglish, MeasuredTextForm::Desktop, &kEnglish},
                                           AcrossCase{&kRussian, MeasuredTextForm::Iso, &kEnglish},
                                           AcrossCase{&kEnglish, MeasuredTextForm::Iso, &kRussian}));

// On the desktop the test runs on (Russian and C), "Save as CSV" of a table
// and the reader give back the table's texts as this desktop writes them.
TEST(CsvReading, OnThisDesktopTheSavedTableComesBack)
{
    LanguageScope language(1);
    const GridData grid = ArchiveTableOf(Measured());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.csv"));
    SaveCsv(grid, path);
    const QByteArray bytes = FileBytes(path);
    GridData table;
    Archive archive;
    ASSERT_EQ(ReadArchiveCsv(bytes, path, table, archive), CsvReading::Read);
    const GridData expected = TableInForm(grid, MeasuredTextForm::Desktop);
    for (int row = 0; row < expected.RowCount(); ++row)
        for (int col = 0; col < expected.ColCount(); ++col)
            EXPECT_EQ(table.Cell(col, row), expected.Cell(col, row)) << row << "," << col;
    ASSERT_EQ(archive.Taken.size(), 4u);
    EXPECT_EQ(archive.Taken[1].MaterialEn, QStringLiteral("=1+2")) << "the header is English";
}

} // namespace
