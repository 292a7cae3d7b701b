#pragma once
// The archive report's page, which the program's other reports share: band
// heights and width in millimetres, and the page number's place in the footer.

#include "output/report/ReportEngine.h"

namespace ArchiveReportPage {
inline constexpr double HeaderHeight = 11.43;
inline constexpr double LineHeight = 4.23;
inline constexpr double FooterHeight = 10.58;
inline constexpr double BandWidth = 190.08;
void PlacePageNumber(TQRSysData& number, TQRBand& footer);
} // namespace ArchiveReportPage
