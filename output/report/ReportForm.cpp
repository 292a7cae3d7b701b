#include "output/report/ReportForm.h"

#include "output/report/ReportLines.h"
#include "output/report/ReportPreview.h"

#include <memory>

int ReportLineIndex = 0;
int ReportRowCount = 0;

TForm6::TForm6(const GridData& grid, const QDateTime& now)
{
    QRExpr2.OnPrint = [this](TQRExpr& sender, QString& value) { QRExpr2Print(sender, value); };
    QRExpr1.OnPrint = [this](TQRExpr& sender, QString& value) { QRExpr1Print(sender, value); };
    QRLabel1.Caption = ReportTitle(now);
    ReportLineIndex = 0;
    ReportRowCount = grid.RowCount();
    QRStringsBand1.Items = ReportLines(grid);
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

void PrintArchiveReport(const GridData& grid, PlatformServices& services, QWidget* parent)
{
    try {
        const auto form = std::make_unique<TForm6>(grid);
        PreviewReport(form->QuickRep1, services, parent);
    } catch (...) {
        // A report that cannot be built or shown is dropped without a word.
    }
}
