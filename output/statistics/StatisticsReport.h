#pragma once
// The per-material statistics printed with the report engine: a title with
// the date and time, the table's header line on every page, one fixed-pitch
// line per material (and the whole table), the notes, the page number.

#include "output/report/ReportEngine.h"
#include "output/report/ReportPage.h"
#include "tables/ArchiveStatistics.h"

#include <QDateTime>
#include <QStringList>

// The table as fixed-pitch lines, line 0 the header: each column as wide as
// its longest text and one blank; a material name is cut to a width that
// keeps the lines on an A4 page.
QStringList StatisticsReportLines(const ArchiveStatistics& statistics);

class TStatisticsReport {
    // The archive report's band layout, title and lines from the left edge.
    ArchiveReportPage::Bands bands_{0, 0};

public:
    explicit TStatisticsReport(const ArchiveStatistics& statistics,
                               const QDateTime& now = QDateTime::currentDateTime());
    TStatisticsReport(const TStatisticsReport&) = delete;
    TStatisticsReport& operator=(const TStatisticsReport&) = delete;

    TQuickRep& QuickRep = bands_.Report;
    TQRBand& PageHeaderBand = bands_.PageHeader;
    TQRLabel& TitleLabel = bands_.Title;
    TQRExpr& HeaderLineExpr = bands_.HeaderLine;
    TQRStringsBand& LinesBand = bands_.Lines;
    TQRExpr& LineExpr = bands_.Line;
    TQRBand& PageFooterBand = bands_.PageFooter;
    TQRSysData& PageNumber = bands_.PageNumber;

    // The header line, then the body lines in print order: the table's lines
    // after the header, a blank line and the notes.
    QStringList TableLines;
    QStringList BodyLines;

private:
    int nextLine_ = 0;
};
