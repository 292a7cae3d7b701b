#pragma once
// Draws laid-out report pages with QPainter, and prints a report on a QPrinter
// (a real printer, a PDF file or the print preview's page recorder).

#include "output/report/ReportEngine.h"

#include <functional>

class PlatformServices;
class QPainter;
class QPrinter;

// Paper, orientation, copies and paper source from the report's page settings.
// The whole sheet is the painter's area: the report applies its own margins.
void PrepareReportPrinter(QPrinter& printer, const ReportPageSettings& page);

// Draws one page; the painter's origin is the paper's top left corner.
void PaintReportPage(QPainter& painter, const ReportLayout& layout, int pageIndex);

// Paints on the printer through paint: on paper, or, where the print dialog
// chose a file (Qt's PDF writer with a file name), into that file as every
// file is saved (platform/FileReplacement): whole or not at all, a read-only
// one only after the user agreed (asked through services). The print preview's page recorder is
// painted on as it is. 0, or why nothing was written: FileReplacement's
// codes (kReadOnlyFile: the user kept the file) and the system's error
// numbers (EIO: paint could not draw).
int PaintOnPrinter(QPrinter& printer, PlatformServices& services, const std::function<bool(QPrinter&)>& paint);

// Lays the report out again on the printer's paper (so the print events run
// once more) and prints every page, through PaintOnPrinter: 0, or why not.
int PrintReport(TQuickRep& report, QPrinter& printer, PlatformServices& services);
