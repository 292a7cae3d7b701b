/*
 * Prints a TForm6 report to a PDF through QPrinter, turns it back into text with the external
 * pdftotext tool, and checks each page: the dated title, the column header line, the records and
 * the page number. PrintedPages splits that text into pages, and NonEmptyLines splits a page into
 * lines with blank rows dropped and whitespace collapsed, so they compare with the padded strings
 * in QRStringsBand1.Items. The fixture sets day-first date and time formats before any form is
 * built, so the title reads 05.03.2024 14:07:09.
 */
#include "output/report/ReportForm.h"
#include "output/report/ReportPainter.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/FormatsScope.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Simplified(const QString& text)
{
    // Collapses each whitespace run to one blank and trims the ends, so "1     Кирпич   " becomes
    // "1 Кирпич" whatever spacing the PDF text keeps.
    return text.simplified();
}

// The report printed to a PDF file, read back as text, one entry per page.
QStringList PrintedPages(TForm6& form, const QString& folder)
{
    const QString pdf = folder + QStringLiteral("/report.pdf");
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPrinter(printer, form.QuickRep1.Page);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PlatformServices services;
    PrintReport(form.QuickRep1, printer, services);

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A missing tool, a run over 60 seconds or a failing exit yields no pages, which the tests'
    // page-count assertions then reject.
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, which leaves an empty piece after the last page;
    // the next step drops it.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QStringList NonEmptyLines(const QString& page)
{
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << Simplified(line);
    return lines;
}

class PrintedReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().LongTimeFormat = QStringLiteral("hh:mm:ss");
        ASSERT_TRUE(folder_.isValid());
    }

    QTemporaryDir folder_;
    FormatsScope formats_; // puts the regional formats back
};

TEST_F(PrintedReport, EveryPageHasTitleHeaderLineAndItsNumber)
{
    LanguageScope russian(0);
    // 150 records plus the blank first body line make 151 body lines at 60 a page: 60, 60 and 31.
    const GridData grid = ArchiveTable(0, SixColumnRecords(150));
    TForm6 form(grid, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QStringList pages = PrintedPages(form, folder_.path());
    ASSERT_EQ(pages.size(), 3);

    const QStringList& lines = form.QRStringsBand1.Items;
    QStringList printedRecords;
    for (int page = 0; page < pages.size(); ++page) {
        const QStringList text = NonEmptyLines(pages[page]);
        ASSERT_GE(text.size(), 3);
        EXPECT_EQ(text.first(), QStringLiteral("Архив измерений 05.03.2024 14:07:09"));
        EXPECT_EQ(text[1], Simplified(lines[0]));
        EXPECT_EQ(text.last(), QString::number(page + 1));
        // Keeps only the records: the title, header line and page number are cut off, and the
        // blank body line is already gone.
        printedRecords << text.mid(2, text.size() - 3);
    }
    QStringList expectedRecords;
    for (int line = 1; line < lines.size(); ++line)
        expectedRecords << Simplified(lines[line]);
    EXPECT_EQ(printedRecords, expectedRecords);
}

TEST_F(PrintedReport, BlankLineStandsOnlyBeforeTheFirstRecord)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(150));
    TForm6 form(grid, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QStringList pages = PrintedPages(form, folder_.path());
    ASSERT_EQ(pages.size(), 3);
    const QString firstRecord = Simplified(form.QRStringsBand1.Items[1]);
    const QString secondPageFirst = Simplified(form.QRStringsBand1.Items[60]);
    // Counts the rows between the first row holding "№", which is the header line, and the row
    // equal to record; -1 if the record is absent.
    auto gapBefore = [](const QString& page, const QString& record) {
        const QStringList rows = page.split(QLatin1Char('\n'));
        int header = -1;
        for (int i = 0; i < rows.size(); ++i) {
            if (header < 0 && rows[i].contains(QStringLiteral("№")))
                header = i;
            if (Simplified(rows[i]) == record)
                return i - header - 1;
        }
        return -1;
    };
    EXPECT_GE(gapBefore(pages[0], firstRecord), 1);
    // Only page 1 has the blank line; page 2 starts with Items[60] right under its header line.
    EXPECT_EQ(gapBefore(pages[1], secondPageFirst), 0);
}

TEST_F(PrintedReport, EnglishTitleHasTwoBlanksBeforeTheDate)
{
    LanguageScope english(1);
    const GridData grid = ArchiveTable(0, {});
    TForm6 form(grid, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QStringList pages = PrintedPages(form, folder_.path());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(
        pages[0].contains(QRegularExpression(QStringLiteral("Archive of measurements\\s+05.03.2024 14:07:09"))));
    const QStringList text = NonEmptyLines(pages[0]);
    ASSERT_EQ(text.size(), 3); // title, header line, page number: the body line is blank
    EXPECT_EQ(text[1], Simplified(form.QRStringsBand1.Items[0]));
    EXPECT_EQ(text[2], QStringLiteral("1"));
}

} // namespace
