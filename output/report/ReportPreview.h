#pragma once
// The report in Qt's print preview: page browsing, zoom, printing, and printing
// to a PDF file through the print dialog.

#include "output/report/ReportEngine.h"

#include <memory>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// A printer set up for the report and a preview dialog that lays the report out
// on it whenever it needs pages. The printer must outlive the dialog.
std::unique_ptr<QPrinter> CreateReportPrinter(const TQuickRep& report);
std::unique_ptr<QPrintPreviewDialog> CreateReportPreview(TQuickRep& report, QPrinter& printer, QWidget* parent);

// Shows the preview modally; returns when the user closes it.
void PreviewReport(TQuickRep& report, QWidget* parent = nullptr);
