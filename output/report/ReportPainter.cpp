#include "output/report/ReportPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <vector>

namespace {

constexpr double kMillimetresPerInch = 25.4;

QFont ToQFont(const ReportFont& font)
{
    QFont result;
    result.setFamilies(font.Families);
    result.setPointSizeF(font.PointSize);
    result.setFixedPitch(font.FixedPitch);
    // Report texts are Latin and Cyrillic, which need no shaping; skipping it
    // halves the cost of a text draw, and a full archive draws 140 000 of them.
    result.setStyleHint(font.FixedPitch ? QFont::TypeWriter : QFont::SansSerif, QFont::PreferNoShaping);
    result.setKerning(false);
    return result;
}

struct DeviceFont {
    QFont Font;
    double Ascent = 0;
};

std::vector<DeviceFont> DeviceFonts(const ReportLayout& layout, QPaintDevice* device)
{
    std::vector<DeviceFont> fonts;
    fonts.reserve(layout.Fonts.size());
    for (const ReportFont& font : layout.Fonts) {
        QFont deviceFont(ToQFont(font), device);
        fonts.push_back({deviceFont, QFontMetricsF(deviceFont, device).ascent()});
    }
    return fonts;
}

} // namespace

void PrepareReportPrinter(QPrinter& printer, const ReportPageSettings& page)
{
    // A size that matches a standard sheet (A4) is taken as that sheet.
    const QPageSize paper(QSizeF(page.PageWidth, page.PageHeight), QPageSize::Millimeter);
    printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPaperSource(QPrinter::Auto);
}

void PaintReportPage(QPainter& painter, const ReportLayout& layout, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= static_cast<int>(layout.Pages.size()))
        return;
    QPaintDevice* device = painter.device();
    const double dotsPerMmX = device->logicalDpiX() / kMillimetresPerInch;
    const double dotsPerMmY = device->logicalDpiY() / kMillimetresPerInch;
    const std::vector<DeviceFont> fonts = DeviceFonts(layout, device);

    painter.save();
    painter.setPen(Qt::black);
    painter.setClipRect(
        QRectF(layout.ClipLeft * dotsPerMmX, 0, layout.ClipWidth * dotsPerMmX, layout.PageHeight * dotsPerMmY));
    int currentFont = -1;
    for (const PlacedText& text : layout.Pages[static_cast<std::size_t>(pageIndex)].Texts) {
        const DeviceFont& font = fonts[static_cast<std::size_t>(text.Font)];
        if (text.Font != currentFont) {
            painter.setFont(font.Font);
            currentFont = text.Font;
        }
        painter.drawText(QPointF(text.Left * dotsPerMmX, text.Top * dotsPerMmY + font.Ascent), text.Text);
    }
    painter.restore();
}

void PrintReport(TQuickRep& report, QPrinter& printer)
{
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const ReportLayout layout = report.Layout(paper.width(), paper.height());
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    for (int page = 0; page < static_cast<int>(layout.Pages.size()); ++page) {
        if (page > 0)
            printer.newPage();
        PaintReportPage(painter, layout, page);
    }
    painter.end();
}
