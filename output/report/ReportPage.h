#pragma once
// The band layout of the program's reports, declared once: the archive
// report's page (the report form TForm6), which the statistics report shares.
// A page header with a title and a fixed-pitch header line, a strings band of
// fixed-pitch lines, a page footer with the page number alone; heights, width
// and places in millimetres.

#include "output/report/ReportEngine.h"

namespace ArchiveReportPage {
inline constexpr double HeaderHeight = 11.43;
inline constexpr double LineHeight = 4.23;
inline constexpr double FooterHeight = 10.58;
inline constexpr double BandWidth = 190.08;
inline constexpr double HeaderLineTop = 6.35;
inline constexpr double PageNumberLeft = 173.57;
inline constexpr double PageNumberTop = 4.23;
inline constexpr int TitlePoints = 10;
inline constexpr int LinePoints = 8;

// The bands and fields of a report, wired to its report object; what a
// report adds is where its title and lines start and the texts its fields
// print.
struct Bands {
    Bands(double titleLeft, double lineLeft);
    Bands(const Bands&) = delete;
    Bands& operator=(const Bands&) = delete;

    TQuickRep Report;
    TQRBand PageHeader{HeaderHeight, BandWidth};
    TQRLabel Title;
    TQRExpr HeaderLine;
    TQRStringsBand Lines{LineHeight, BandWidth};
    TQRExpr Line;
    TQRBand PageFooter{FooterHeight, BandWidth};
    TQRSysData PageNumber;
};
} // namespace ArchiveReportPage
