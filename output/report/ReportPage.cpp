#include "output/report/ReportPage.h"

void ArchiveReportPage::PlacePageNumber(TQRSysData& number, TQRBand& footer)
{
    number.Left = 173.57;
    number.Top = 4.23;
    number.Font = ProportionalReportFont(10);
    footer.Add(number);
}
