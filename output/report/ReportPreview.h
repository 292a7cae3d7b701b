#pragma once
// The report in its preview window: page browsing, zoom, printing, and printing
// to a PDF file through the print dialog.

#include "output/report/ReportEngine.h"
#include "output/report/ReportPreviewDialog.h"

#include <memory>

class PlatformServices;
class QPrinter;
class QWidget;

// A printer set up for the report and a preview window that lays the report out
// once on its paper and draws a page when it comes into view. The printer must
// outlive the window.
std::unique_ptr<QPrinter> CreateReportPrinter(const TQuickRep& report);
std::unique_ptr<ReportPreviewDialog> CreateReportPreview(TQuickRep& report, QPrinter& printer,
                                                         PlatformServices& services, QWidget* parent);

// Shows the preview modally; returns when the user closes it.
void PreviewReport(TQuickRep& report, PlatformServices& services, QWidget* parent = nullptr);
