#pragma once
// The printed archive: the report form TForm6 declares the page, its bands and
// fields, builds the title and the line list from the archive table, and
// supplies the header line and the record lines through two print events.

#include "output/report/ReportEngine.h"
#include "output/report/ReportPage.h"
#include "platform/GridData.h"

#include <QDateTime>

class QWidget;

// Shared by every report form: the next line the body field prints, and the
// table's row count when the last report was built.
extern int ReportLineIndex;
extern int ReportRowCount;

class TForm6 {
public:
    explicit TForm6(const GridData& grid, const QDateTime& now = QDateTime::currentDateTime());
    TForm6(const TForm6&) = delete;
    TForm6& operator=(const TForm6&) = delete;

    void QRExpr1Print(TQRExpr& sender, QString& value);
    void QRExpr2Print(TQRExpr& sender, QString& value);

    TQuickRep QuickRep1;
    TQRBand PageHeaderBand1{ArchiveReportPage::HeaderHeight, ArchiveReportPage::BandWidth};
    TQRLabel QRLabel1;
    TQRExpr QRExpr2;
    TQRStringsBand QRStringsBand1{ArchiveReportPage::LineHeight, ArchiveReportPage::BandWidth};
    TQRExpr QRExpr1;
    TQRBand PageFooterBand1{ArchiveReportPage::FooterHeight, ArchiveReportPage::BandWidth};
    TQRSysData QRSysData1;

private:
    void DeclareReport();
};

// The main window's Print command: a new report of the table as it is now, in
// the modal preview. The report form is released when the preview closes;
// nothing refers to it afterwards.
void PrintArchiveReport(const GridData& grid, QWidget* parent = nullptr);
