/*
 * Prints the statistics report to a PDF with QPrinter, reads the text back with pdftotext -layout,
 * and compares each page's lines with the report's own title, header line and body lines, followed
 * by the page number. Both sides pass through the same normalisation: blank lines dropped and runs
 * of blanks collapsed. A fixture fixes the decimal separator and the short date form for every
 * test. The tests run once for language 0 and once for language 1.
 */
#include "output/report/ReportPainter.h"
#include "output/statistics/StatisticsReport.h"
#include "output/statistics/StatisticsText.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/FormatsScope.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The report printed to a PDF file and read back by pdftotext, one entry per
// page, each a list of its non-blank lines with blanks run together.
std::vector<QStringList> PrintedPages(TStatisticsReport& report, const QString& folder)
{
    const QString pdf = folder + QStringLiteral("/statistics.pdf");
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPrinter(printer, report.QuickRep.Page);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PlatformServices services;
    PrintReport(report.QuickRep, printer, services);

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A failed conversion gives no pages, so the callers' page-count asserts fail rather than
    // index an empty list.
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    std::vector<QStringList> pages;
    // pdftotext separates pages by form feeds. A piece without any non-blank line, such as the one
    // after the last form feed, is dropped, so only printed pages count.
    for (const QString& page : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'))) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.simplified();
        if (!lines.isEmpty())
            pages.push_back(lines);
    }
    return pages;
}

// The report's lines go through the same normalisation as the printed ones, so the spacing of the
// layout mode does not matter.
QStringList Simplified(const QStringList& lines)
{
    QStringList simplified;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            simplified << line.simplified();
    return simplified;
}

class PrintedStatistics : public ::testing::TestWithParam<std::int8_t> {
protected:
    void SetUp() override
    {
        // The '.' separator and dd.MM.yyyy make the title end in " 05.03.2024 14:07:09" whatever
        // the desktop's regional settings.
        Formats().DecimalSeparator = QLatin1Char('.');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        ASSERT_TRUE(folder_.isValid());
    }

    QTemporaryDir folder_;
    // formats_ is built with the fixture, before SetUp changes the formats, so it keeps the
    // earlier values and puts them back at teardown.
    FormatsScope formats_; // puts the regional formats back
};

TEST_P(PrintedStatistics, TitleHeaderLineMaterialsNotesAndPageNumber)
{
    LanguageScope language(GetParam());
    std::vector<QStringList> records = SixColumnRecords(60); // 20 materials, three records each
    // Record index 7 is record number 8. Its value becomes "NAN", which the notes list as "NAN: 1
    // (№ 8)" or "(No. 8)".
    records[7][3] = QStringLiteral("NAN");
    const ArchiveStatistics statistics = ComputeArchiveStatistics(ArchiveTable(0, records));
    ASSERT_EQ(statistics.Materials.size(), 20u);
    TStatisticsReport report(statistics, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));

    const std::vector<QStringList> pages = PrintedPages(report, folder_.path());
    ASSERT_EQ(pages.size(), 1u);
    // One page: title, first table line, every body line, then "1".
    QStringList expected{Simplified({report.TitleLabel.Caption, report.TableLines[0]})};
    expected << Simplified(report.BodyLines) << QStringLiteral("1");
    EXPECT_EQ(pages[0], expected);
    EXPECT_TRUE(pages[0][0].endsWith(QStringLiteral(" 05.03.2024 14:07:09")));
    EXPECT_TRUE(pages[0].join('\n').contains(GetParam() == 0 ? QStringLiteral("NAN: 1 (№ 8)")
                                                             : QStringLiteral("NAN: 1 (No. 8)")));
}

TEST_P(PrintedStatistics, AnEmptyTableSaysSo)
{
    LanguageScope language(GetParam());
    TStatisticsReport report(ComputeArchiveStatistics(ArchiveTable(1, {})), QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    const std::vector<QStringList> pages = PrintedPages(report, folder_.path());
    ASSERT_EQ(pages.size(), 1u);
    // An empty table prints only the title, the header line, the note and the page number.
    ASSERT_EQ(pages[0].size(), 4); // title, header line, the note, page number
    EXPECT_EQ(pages[0][2], GetParam() == 0 ? QStringLiteral("Таблица пуста: в ней нет ни одного измерения.")
                                           : QStringLiteral("The table is empty: it holds no measurement."));
}

INSTANTIATE_TEST_SUITE_P(Languages, PrintedStatistics, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "russian" : "english"; });

} // namespace
