#pragma once
// Draws laid-out report pages with QPainter, and prints a report on a QPrinter
// (a real printer, a PDF file or the print preview's page recorder).

#include "output/report/ReportEngine.h"

class QPainter;
class QPrinter;

// Paper, orientation, copies and paper source from the report's page settings.
// The whole sheet is the painter's area: the report applies its own margins.
void PrepareReportPrinter(QPrinter& printer, const ReportPageSettings& page);

// Draws one page; the painter's origin is the paper's top left corner.
void PaintReportPage(QPainter& painter, const ReportLayout& layout, int pageIndex);

// Lays the report out again on the printer's paper (so the print events run
// once more) and prints every page.
void PrintReport(TQuickRep& report, QPrinter& printer);
