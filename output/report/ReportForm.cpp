#include "output/report/ReportForm.h"

#include "output/report/ReportLines.h"
#include "output/report/ReportPreview.h"

#include <memory>

int ReportLineIndex = 0;
int ReportRowCount = 0;

TForm6::TForm6(const GridData& grid, const QDateTime& now)
{
    DeclareReport();
    QRLabel1.Caption = ReportTitle(now);
    ReportLineIndex = 0;
    ReportRowCount = grid.RowCount();
    QRStringsBand1.Items = ReportLines(grid);
}

void TForm6::DeclareReport()
{
    QRLabel1.Left = 57.15;
    QRLabel1.Top = 0;
    QRLabel1.Font = ProportionalReportFont(10);
    QRExpr2.Left = 0;
    QRExpr2.Top = 6.35;
    QRExpr2.Font = FixedPitchReportFont(8);
    QRExpr2.OnPrint = [this](TQRExpr& sender, QString& value) { QRExpr2Print(sender, value); };
    PageHeaderBand1.Add(QRLabel1);
    PageHeaderBand1.Add(QRExpr2);

    QRExpr1.Left = 0.635;
    QRExpr1.Top = 0;
    QRExpr1.Font = FixedPitchReportFont(8);
    QRExpr1.OnPrint = [this](TQRExpr& sender, QString& value) { QRExpr1Print(sender, value); };
    QRStringsBand1.Add(QRExpr1);

    ArchiveReportPage::PlacePageNumber(QRSysData1, PageFooterBand1);

    QuickRep1.PageHeader = &PageHeaderBand1;
    QuickRep1.Strings = &QRStringsBand1;
    QuickRep1.PageFooter = &PageFooterBand1;
}

// The page header already carries line 0, so the body prints a blank line in
// its place, then the records; after the last one the index starts over, so a
// second layout pass (printing from the preview) begins with the blank again.
void TForm6::QRExpr1Print(TQRExpr&, QString& value)
{
    value = ReportLineIndex == 0 ? QString() : QRStringsBand1.Items.value(ReportLineIndex);
    if (ReportLineIndex < ReportRowCount - 1)
        ++ReportLineIndex;
    else
        ReportLineIndex = 0;
}

void TForm6::QRExpr2Print(TQRExpr&, QString& value)
{
    value = QRStringsBand1.Items.value(0);
}

void PrintArchiveReport(const GridData& grid, QWidget* parent)
{
    try {
        const auto form = std::make_unique<TForm6>(grid);
        PreviewReport(form->QuickRep1, parent);
    } catch (...) {
        // A report that cannot be built or shown is dropped without a word.
    }
}
