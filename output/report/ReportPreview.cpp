/*
 * Builds a high-resolution printer set up from the report's page settings and a preview dialog
 * bound to that printer. PreviewReport holds both for the modal run.
 */
#include "output/report/ReportPreview.h"

#include "output/report/ReportPainter.h"
#include "output/report/ReportPreviewDialog.h"

#include <QPrinter>

std::unique_ptr<QPrinter> CreateReportPrinter(const TQuickRep& report)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    PrepareReportPrinter(*printer, report.Page);
    return printer;
}

std::unique_ptr<ReportPreviewDialog> CreateReportPreview(TQuickRep& report, QPrinter& printer,
                                                         PlatformServices& services, QWidget* parent)
{
    return std::make_unique<ReportPreviewDialog>(report, printer, services, parent);
}

void PreviewReport(TQuickRep& report, PlatformServices& services, QWidget* parent)
{
    // The printer is declared before the preview so it is destroyed after it, because the dialog
    // keeps a reference to the printer.
    const std::unique_ptr<QPrinter> printer = CreateReportPrinter(report);
    const std::unique_ptr<ReportPreviewDialog> preview = CreateReportPreview(report, *printer, services, parent);
    preview->exec();
}
