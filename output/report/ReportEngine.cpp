/*
 * Turns the report's bands into a list of placed texts for each page. LayoutPass prints the page
 * header at the top of each page, then one strings band per line-list entry. When the next band
 * would cross the footer's top, it prints the footer and starts a new page. Every field's
 * TextToPrint runs once per band print, and equal fonts share one table entry that placed texts
 * index. Pages outside the kept range run their print events but keep no texts.
 */
#include "output/report/ReportEngine.h"

#include <algorithm>

ReportFont ProportionalReportFont(double pointSize)
{
    return {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, pointSize, false};
}

ReportFont FixedPitchReportFont(double pointSize)
{
    return {{QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")},
            pointSize,
            true};
}

QString TQRLabel::TextToPrint(const PrintContext&)
{
    return Caption;
}

QString TQRExpr::TextToPrint(const PrintContext&)
{
    QString value;
    // Without an event the field prints empty; otherwise the event overwrites the empty value.
    if (OnPrint)
        OnPrint(*this, value);
    return value;
}

QString TQRSysData::TextToPrint(const PrintContext& context)
{
    // Caption then page number: "Page " on page 3 gives "Page 3".
    return Text + QString::number(context.PageNumber);
}

namespace {

// Rounding of millimetre sums must not push a band that fits exactly onto the
// next page.
constexpr double kFitTolerance = 1e-6;

class LayoutPass {
public:
    LayoutPass(TQuickRep& report, double pageWidth, double pageHeight, KeptPages kept) : report_(report), kept_(kept)
    {
        layout_.PageWidth = pageWidth;
        layout_.PageHeight = pageHeight;
        layout_.ClipLeft = report.Page.LeftMargin;
        // The band area lies between the side margins: 210 mm paper with 10 mm margins leaves 190
        // mm.
        layout_.ClipWidth = pageWidth - report.Page.LeftMargin - report.Page.RightMargin;
    }

    ReportLayout Run()
    {
        const qsizetype prints = report_.Strings ? report_.Strings->Items.size() : 0;
        // An empty report still gets one page with header and footer, unless PrintIfEmpty is off,
        // which yields no pages.
        if (prints == 0 && !report_.Page.PrintIfEmpty)
            return std::move(layout_);
        StartPage();
        for (qsizetype i = 0; i < prints; ++i) {
            // Checked before printing, so a break writes this page's footer and the next page's
            // header ahead of the band.
            if (!Fits(*report_.Strings)) {
                PrintFooter();
                StartPage();
            }
            PrintBand(*report_.Strings, cursor_);
            cursor_ += report_.Strings->Height;
        }
        // Earlier pages always get their footer; only the last depends on this setting.
        if (report_.Page.PrintLastPageFooter)
            PrintFooter();
        return std::move(layout_);
    }

private:
    double FooterTop() const
    {
        const double footerHeight = report_.PageFooter ? report_.PageFooter->Height : 0;
        // Example: 297 mm page, 10 mm bottom margin, 5 mm footer puts the footer top at 282 mm.
        return layout_.PageHeight - report_.Page.BottomMargin - footerHeight;
    }

    // With the cursor at 30 mm after the header and the footer top at 282 mm, 6 mm bands fit 42 to
    // a page; after the 42nd, 282 + 6 no longer fits.
    bool Fits(const TQRBand& band) const { return cursor_ + band.Height <= FooterTop() + kFitTolerance; }

    void StartPage()
    {
        layout_.Pages.emplace_back();
        context_.PageNumber = static_cast<int>(layout_.Pages.size());
        cursor_ = report_.Page.TopMargin;
        // The first page's header is optional; later pages always get one if it exists.
        const bool header = report_.PageHeader && (context_.PageNumber > 1 || report_.Page.PrintFirstPageHeader);
        if (header) {
            PrintBand(*report_.PageHeader, cursor_);
            cursor_ += report_.PageHeader->Height;
        }
    }

    void PrintFooter()
    {
        if (report_.PageFooter)
            PrintBand(*report_.PageFooter, FooterTop());
    }

    void PrintBand(TQRBand& band, double top)
    {
        auto& texts = layout_.Pages.back().Texts;
        const bool keep = kept_.Contains(static_cast<int>(layout_.Pages.size()) - 1);
        for (TQRPrintable* field : band.Fields) {
            PlacedText placed;
            placed.Left = report_.Page.LeftMargin + field->Left;
            placed.Top = top + field->Top;
            placed.Font = FontIndex(field->Font);
            // Computed even on dropped pages, so print events run in the same order and number
            // whatever range is kept.
            placed.Text = field->TextToPrint(context_);
            if (keep)
                texts.push_back(std::move(placed));
        }
    }

    // A linear search reuses an equal font, or appends a new one, so indices stay stable; fonts of
    // dropped pages are registered too.
    int FontIndex(const ReportFont& font)
    {
        auto& fonts = layout_.Fonts;
        const auto found = std::find(fonts.begin(), fonts.end(), font);
        if (found != fonts.end())
            return static_cast<int>(found - fonts.begin());
        fonts.push_back(font);
        return static_cast<int>(fonts.size() - 1);
    }

    TQuickRep& report_;
    KeptPages kept_;
    ReportLayout layout_;
    PrintContext context_;
    double cursor_ = 0;
};

} // namespace

ReportLayout TQuickRep::Layout(double pageWidth, double pageHeight, KeptPages kept)
{
    // A fresh pass each call, so page numbers, cursor and font table start over.
    return LayoutPass(*this, pageWidth, pageHeight, kept).Run();
}
