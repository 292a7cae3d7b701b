#pragma once
// A small banded report engine: a page measured in millimetres with margins, a
// page header, a strings band printed once per entry of its line list, and a
// page footer. Laying out walks the pages in order and calls the fields' print
// events one at a time, as a printer would meet them; the result is a list of
// placed texts per page, which ReportPainter draws. No widgets here, so the
// pagination and the order of the print events are checked without a window.

#include "output/report/ReportLineList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <vector>

struct ReportFont {
    QStringList Families; // first one installed wins
    double PointSize = 10;
    bool FixedPitch = false;
    bool operator==(const ReportFont&) const = default;
};

// Arial where it exists, else the metric-compatible or the usual sans face.
ReportFont ProportionalReportFont(double pointSize);
// Lucida Console where it exists, else a common monospaced face.
ReportFont FixedPitchReportFont(double pointSize);

struct ReportPageSettings {
    double PageWidth = 210; // A4 portrait, millimetres
    double PageHeight = 297;
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 10;
    bool PrintFirstPageHeader = true;
    bool PrintLastPageFooter = true;
    bool PrintIfEmpty = true;
};

struct PrintContext {
    int PageNumber = 1;
};

// A field of a band. Positions in millimetres from the band's top left corner.
class TQRPrintable {
public:
    virtual ~TQRPrintable() = default;
    virtual QString TextToPrint(const PrintContext& context) = 0;

    double Left = 0;
    double Top = 0;
    ReportFont Font = ProportionalReportFont(10);
};

class TQRLabel : public TQRPrintable {
public:
    QString TextToPrint(const PrintContext& context) override;
    QString Caption;
};

// A field whose text its print event supplies; the event overwrites the value.
class TQRExpr : public TQRPrintable {
public:
    using PrintEvent = std::function<void(TQRExpr& sender, QString& value)>;
    QString TextToPrint(const PrintContext& context) override;
    PrintEvent OnPrint;
};

// The page number, after an optional caption.
class TQRSysData : public TQRPrintable {
public:
    QString TextToPrint(const PrintContext& context) override;
    QString Text;
};

class TQRBand {
public:
    TQRBand(double height, double width) : Height(height), Width(width) {}
    virtual ~TQRBand() = default;
    void Add(TQRPrintable& field) { Fields.push_back(&field); }

    double Height;
    double Width;
    std::vector<TQRPrintable*> Fields; // not owned
};

class TQRStringsBand : public TQRBand {
public:
    using TQRBand::TQRBand;
    ReportLineList Items; // one print of the band per entry
};

struct PlacedText {
    double Left = 0; // millimetres from the paper's top left corner
    double Top = 0;
    int Font = 0; // index into ReportLayout::Fonts
    QString Text;
};

struct ReportPageLayout {
    std::vector<PlacedText> Texts;
};

struct ReportLayout {
    double PageWidth = 0;
    double PageHeight = 0;
    double ClipLeft = 0; // the band area; text beyond it is cut
    double ClipWidth = 0;
    std::vector<ReportFont> Fonts;
    std::vector<ReportPageLayout> Pages;
};

// Pages whose texts a layout pass keeps, by index from 0; the others are
// counted and their print events run, but their texts are dropped.
struct KeptPages {
    int First = 0;
    int Last = std::numeric_limits<int>::max();
    bool Contains(int index) const { return index >= First && index <= Last; }
};

// TQuickRep — the report engine's report: page, bands, layout passes.
class TQuickRep {
public:
    // One layout pass over the whole report on paper of the given size
    // (millimetres); the print events run once per band print.
    ReportLayout Layout(double pageWidth, double pageHeight, KeptPages kept = {});
    ReportLayout Layout() { return Layout(Page.PageWidth, Page.PageHeight); }

    ReportPageSettings Page;
    TQRBand* PageHeader = nullptr;
    TQRStringsBand* Strings = nullptr;
    TQRBand* PageFooter = nullptr;
};
