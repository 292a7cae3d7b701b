#include "output/report/ReportPreview.h"

#include "output/report/ReportPainter.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

std::unique_ptr<QPrinter> CreateReportPrinter(const TQuickRep& report)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    PrepareReportPrinter(*printer, report.Page);
    return printer;
}

std::unique_ptr<QPrintPreviewDialog> CreateReportPreview(TQuickRep& report, QPrinter& printer, QWidget* parent)
{
    auto preview = std::make_unique<QPrintPreviewDialog>(&printer, parent);
    QObject::connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(),
                     [&report](QPrinter* target) { PrintReport(report, *target); });
    return preview;
}

void PreviewReport(TQuickRep& report, QWidget* parent)
{
    const std::unique_ptr<QPrinter> printer = CreateReportPrinter(report);
    const std::unique_ptr<QPrintPreviewDialog> preview = CreateReportPreview(report, *printer, parent);
    preview->exec();
}
