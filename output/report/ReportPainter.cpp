/*
 * Turns a laid-out report into QPainter drawing. Layout fonts become device fonts with their
 * ascents, and each placed text is drawn at its millimetre position scaled by the device's logical
 * DPI. PaintOnPrinter wraps a paint callback, sending PDF output through ReplaceFile so the file
 * is written under a temporary name. PrintReport lays the report out on the printer's paper and
 * paints every page through PaintOnPrinter.
 */
#include "output/report/ReportPainter.h"

#include "platform/FileReplacement.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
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

// Position i matches layout.Fonts[i], the index a PlacedText's Font names. The ascent is measured
// on the device because a text's Top is its upper edge, while drawText wants the baseline.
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
    // Converts millimetres to device dots: a 600-dpi printer gives 600 / 25.4 ≈ 23.62 dots per mm,
    // so a text 10 mm from the left lands at about 236 dots.
    const double dotsPerMmX = device->logicalDpiX() / kMillimetresPerInch;
    const double dotsPerMmY = device->logicalDpiY() / kMillimetresPerInch;
    const std::vector<DeviceFont> fonts = DeviceFonts(layout, device);

    // Pen, clip and font go back to the caller's after the page.
    painter.save();
    painter.setPen(Qt::black);
    painter.setClipRect(
        QRectF(layout.ClipLeft * dotsPerMmX, 0, layout.ClipWidth * dotsPerMmX, layout.PageHeight * dotsPerMmY));
    // -1 matches no font index, so the first text sets the font; later texts switch only when the
    // index changes.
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

int PaintOnPrinter(QPrinter& printer, PlatformServices& services, const std::function<bool(QPrinter&)>& paint)
{
    // The preview records pages on an engine of its own, whatever file name
    // the printer keeps from an earlier print.
    const QString target = printer.outputFileName();
    // Only Qt's PDF engine with a file name counts as a file; otherwise paint runs directly and a
    // false result becomes EIO.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty() && printer.paintEngine() &&
                        printer.paintEngine()->type() == QPaintEngine::Pdf;
    if (!toFile)
        return paint(printer) ? 0 : EIO;
    // Qt's dialog gives a name that is no UTF-8 as another text; the file's own bytes where it is there.
    const QString file = ExistingFileNameOf(target).value_or(target);
    const ReplacementConsent consent(services, file);
    // A refusal returns before anything is painted.
    if (consent.Refused())
        return kReadOnlyFile;
    const int error = ReplaceFile(
        file,
        [&](const QString& temporary) {
            // Paint goes to the temporary file; afterwards the printer gets back the name the user
            // chose, not the one the file's bytes gave.
            printer.setOutputFileName(temporary);
            const bool painted = paint(printer);
            printer.setOutputFileName(target);
            return painted ? 0 : EIO;
        },
        consent.Allowed());
    return error;
}

int PrintReport(TQuickRep& report, QPrinter& printer, PlatformServices& services)
{
    return PaintOnPrinter(printer, services, [&report](QPrinter& target) {
        const QSizeF paper = target.pageLayout().fullRect(QPageLayout::Millimeter).size();
        const ReportLayout layout = report.Layout(paper.width(), paper.height());
        QPainter painter;
        // A painter that cannot start makes the paint fail, reported as EIO.
        if (!painter.begin(&target))
            return false;
        for (int page = 0; page < static_cast<int>(layout.Pages.size()); ++page) {
            // A new sheet is started only between pages, so no blank one comes first.
            if (page > 0)
                target.newPage();
            PaintReportPage(painter, layout, page);
        }
        return painter.end();
    });
}
