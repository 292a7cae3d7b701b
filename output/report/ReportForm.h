#pragma once
// The printed archive: the report form TForm6 declares the page, its bands and
// fields, builds the title and the line list from the archive table, and
// supplies the header line and the record lines through two print events.

#include "output/report/ReportEngine.h"
#include "output/report/ReportPage.h"
#include "platform/GridData.h"

#include <QDateTime>

class QWidget;

// Shared by every report form, as the meter's first program kept them.
extern int ReportLineIndex; // the next line the body field prints
extern int ReportRowCount;  // the table's row count when the last report was built

// TForm6 — the report form of the printed archive: never shown itself, it
// holds the report the preview shows.
class TForm6 {
    // The shared band layout, the title at 57.15 mm, the lines at 0.635 mm.
    ArchiveReportPage::Bands bands_{57.15, 0.635};

public:
    explicit TForm6(const GridData& grid, const QDateTime& now = QDateTime::currentDateTime());
    TForm6(const TForm6&) = delete;
    TForm6& operator=(const TForm6&) = delete;

    void QRExpr1Print(TQRExpr& sender, QString& value);
    void QRExpr2Print(TQRExpr& sender, QString& value);

    // The form's components by their names.
    TQuickRep& QuickRep1 = bands_.Report;
    TQRBand& PageHeaderBand1 = bands_.PageHeader;
    TQRLabel& QRLabel1 = bands_.Title;
    TQRExpr& QRExpr2 = bands_.HeaderLine;
    TQRStringsBand& QRStringsBand1 = bands_.Lines;
    TQRExpr& QRExpr1 = bands_.Line;
    TQRBand& PageFooterBand1 = bands_.PageFooter;
    TQRSysData& QRSysData1 = bands_.PageNumber;
};

// The main window's Print command: a new report of the table as it is now, in
// the modal preview. The report form is released when the preview closes;
// nothing refers to it afterwards.
void PrintArchiveReport(const GridData& grid, QWidget* parent = nullptr);
