// Whole-table clipboard text, the report's line list and layout, the time
// until the print preview shows its first page and its last after a jump, and
// what the preview adds to the process's peak memory, on the largest archive
// the instrument can hold (131 070 records, six columns).
#include "bench/support/ProcessStatus.h"
#include "output/clipboard/ClipboardText.h"
#include "output/report/ReportForm.h"
#include "output/report/ReportLines.h"
#include "output/report/ReportPainter.h"
#include "output/report/ReportPreview.h"
#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 131070;

GridData LargestArchive()
{
    const QStringList headers = ArchiveHeaders(0);
    GridData grid(6, kRecords + 1);
    for (int col = 0; col < 6; ++col)
        grid.SetCell(col, 0, headers[col]);
    for (int row = 1; row <= kRecords; ++row) {
        grid.SetCell(0, row, QString::number(row));
        grid.SetCell(1, row, QStringLiteral("Объект %1").arg(row % 20 + 1));
        grid.SetCell(2, row, QStringLiteral("0.03 - 2.00"));
        grid.SetCell(3, row, QStringLiteral("0.%1").arg(row % 10000, 4, 10, QLatin1Char('0')));
        grid.SetCell(4, row, QStringLiteral("17.05.2016"));
        grid.SetCell(5, row, QStringLiteral("12:%1:00").arg(row % 60, 2, 10, QLatin1Char('0')));
    }
    return grid;
}

const GridData& Archive()
{
    static const GridData grid = LargestArchive();
    return grid;
}

void BM_WholeTableClipboardText(benchmark::State& state)
{
    const GridData& grid = Archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(WholeTableText(grid));
}
BENCHMARK(BM_WholeTableClipboardText)->Unit(benchmark::kMillisecond);

void BM_SelectionClipboardText(benchmark::State& state)
{
    const GridData& grid = Archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(SelectionText(grid, {1, 1, 5, kRecords}));
}
BENCHMARK(BM_SelectionClipboardText)->Unit(benchmark::kMillisecond);

void BM_ReportLineList(benchmark::State& state)
{
    const GridData& grid = Archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportLines(grid));
}
BENCHMARK(BM_ReportLineList)->Unit(benchmark::kMillisecond);

// One layout pass: every print event of every page, no painting.
void BM_ReportLayoutPass(benchmark::State& state)
{
    TForm6 form(Archive());
    for (auto _ : state) {
        const ReportLayout layout = form.QuickRep1.Layout();
        state.counters["pages"] = static_cast<double>(layout.Pages.size());
    }
}
BENCHMARK(BM_ReportLayoutPass)->Unit(benchmark::kMillisecond);

// From the Print click (building the report form) until the preview window
// has painted its first page; peak memory over the open table alone.
void BM_PreviewFirstPage(benchmark::State& state)
{
    const GridData& grid = Archive();
    QApplication::processEvents();
    const long tableKiB = StatusKilobytes("VmRSS:");
    ResetPeakMemory();
    PlatformServices services;
    for (auto _ : state) {
        TForm6 form(grid);
        const auto printer = CreateReportPrinter(form.QuickRep1);
        const auto preview = CreateReportPreview(form.QuickRep1, *printer, services, nullptr);
        preview->show();
        QApplication::processEvents();
        state.counters["pages"] = preview->PageCount();
        state.counters["pages_drawn"] = preview->PagesDrawn();
        preview->hide();
        QApplication::processEvents();
    }
    state.counters["peak_over_table_MB"] = static_cast<double>(StatusKilobytes("VmHWM:") - tableKiB) / 1024.0;
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The preview open at its first page; the user jumps to the last one: until
// that page is painted.
void BM_PreviewLastPageAfterJump(benchmark::State& state)
{
    TForm6 form(Archive());
    const auto printer = CreateReportPrinter(form.QuickRep1);
    PlatformServices services;
    const auto preview = CreateReportPreview(form.QuickRep1, *printer, services, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        preview->ShowPage(1);
        preview->show();
        QApplication::processEvents();
        state.ResumeTiming();
        preview->ShowPage(preview->PageCount());
        QApplication::processEvents();
        state.PauseTiming();
        state.counters["page_shown"] = preview->CurrentPage();
        preview->hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewLastPageAfterJump)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole archive printed to a PDF file, as "Print" in the preview sends it:
// every page. REPORT_PDF names where the file is left (for pdftotext, to set
// one program's print beside another's); the title's date is fixed for that.
void BM_PrintWholeArchiveToPdf(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString pdf = qEnvironmentVariableIsSet("REPORT_PDF") ? qEnvironmentVariable("REPORT_PDF")
                                                                : folder.filePath(QStringLiteral("archive.pdf"));
    PlatformServices services;
    for (auto _ : state) {
        TForm6 form(Archive(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        const auto printer = CreateReportPrinter(form.QuickRep1);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        PrintReport(form.QuickRep1, *printer, services);
    }
    state.counters["pdf_MB"] = static_cast<double>(QFileInfo(pdf).size()) / 1e6;
}
BENCHMARK(BM_PrintWholeArchiveToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
