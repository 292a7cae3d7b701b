/*
 * Builds the shared report page: a title and header line in the page header, one fixed-pitch line
 * in the strings band and the page number in the footer, all hung on the report object.
 */
#include "output/report/ReportPage.h"

ArchiveReportPage::Bands::Bands(double titleLeft, double lineLeft)
{
    Title.Left = titleLeft;
    Title.Top = 0;
    Title.Font = ProportionalReportFont(TitlePoints);
    HeaderLine.Left = 0;
    HeaderLine.Top = HeaderLineTop;
    HeaderLine.Font = FixedPitchReportFont(LinePoints);
    PageHeader.Add(Title);
    PageHeader.Add(HeaderLine);

    Line.Left = lineLeft;
    Line.Top = 0;
    Line.Font = FixedPitchReportFont(LinePoints);
    Lines.Add(Line);

    PageNumber.Left = PageNumberLeft;
    PageNumber.Top = PageNumberTop;
    PageNumber.Font = ProportionalReportFont(TitlePoints);
    PageFooter.Add(PageNumber);

    // Report holds addresses of sibling members, so a copy would point at the original's bands.
    Report.PageHeader = &PageHeader;
    Report.Strings = &Lines;
    Report.PageFooter = &PageFooter;
}
