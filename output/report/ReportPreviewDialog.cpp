#include "output/report/ReportPreviewDialog.h"

#include "output/report/ReportPainter.h"
#include "platform/AccessibleNames.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"
#include "texts/MainTexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

const TextPair kCannotWrite = {QStringLiteral("Не удалось записать файл"), QStringLiteral("Cannot write the file")};

constexpr double kMillimetresPerInch = 25.4;
constexpr int kPageGap = 12; // pixels around and between the pages
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.5; // pixels per millimetre
constexpr double kMaxZoom = 40;

// Qt's own preview texts, so its Russian catalogue translates them.
// What a screen reader calls the page box (Qt's own preview names it nowhere).
const TextPair kPageNumber = {QStringLiteral("Номер страницы"), QStringLiteral("Page number")};

QString PreviewText(const char* text)
{
    return QCoreApplication::translate("QPrintPreviewDialog", text);
}

} // namespace

// The pages stacked top to bottom on a grey ground; a paint draws only the
// pages that meet the area to repaint.
class ReportPagesView : public QWidget {
public:
    // Before drawing, `keepPages` makes sure the layout holds the texts of the
    // pages from the first to the last index given.
    ReportPagesView(const ReportLayout& layout, std::function<void(int, int)> keepPages)
        : layout_(layout), keepPages_(std::move(keepPages))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

    int PageCount() const { return static_cast<int>(layout_.Pages.size()); }
    int PageHeight() const { return static_cast<int>(std::lround(layout_.PageHeight * zoom_)); }
    int PageWidth() const { return static_cast<int>(std::lround(layout_.PageWidth * zoom_)); }
    int PageStride() const { return PageHeight() + kPageGap; }
    int PageTop(int index) const { return kPageGap + index * PageStride(); }
    double Zoom() const { return zoom_; }
    int PagesDrawn() const { return pagesDrawn_; }

    void SetZoom(double pixelsPerMillimetre)
    {
        zoom_ = pixelsPerMillimetre;
        setFixedSize(PageWidth() + 2 * kPageGap, kPageGap + std::max(1, PageCount()) * PageStride());
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        const QRect area = event->rect();
        const int first = std::max(0, (area.top() - kPageGap) / PageStride());
        const int last = std::min(PageCount() - 1, area.bottom() / PageStride());
        if (first <= last)
            keepPages_(first, last);
        for (int index = first; index <= last; ++index)
            DrawPage(painter, index);
    }

private:
    void DrawPage(QPainter& painter, int index)
    {
        const QRect sheet(kPageGap, PageTop(index), PageWidth(), PageHeight());
        painter.fillRect(sheet.translated(2, 2), palette().color(QPalette::Shadow));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        // The report draws in this widget's dots; the painter scales them to the zoom.
        const double dotsPerMillimetre = logicalDpiX() / kMillimetresPerInch;
        painter.scale(zoom_ / dotsPerMillimetre, zoom_ / dotsPerMillimetre * logicalDpiX() / logicalDpiY());
        painter.setRenderHint(QPainter::TextAntialiasing);
        PaintReportPage(painter, layout_, index);
        painter.restore();
        ++pagesDrawn_;
    }

    const ReportLayout& layout_;
    std::function<void(int, int)> keepPages_;
    double zoom_ = 3;
    int pagesDrawn_ = 0;
};

ReportPreviewDialog::ReportPreviewDialog(TQuickRep& report, QPrinter& printer, PlatformServices& services,
                                         QWidget* parent)
    : QDialog(parent), report_(report), printer_(printer), services_(services)
{
    // One layout pass on the printer's paper gives the page count; the texts of
    // the first pages come with it.
    paper_ = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    KeepPages(0, 0);

    setWindowTitle(PreviewText("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    pages_ = new ReportPagesView(layout_, [this](int first, int last) { KeepPages(first, last); });
    scroll_ = new QScrollArea;
    scroll_->setWidget(pages_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->verticalScrollBar()->setSingleStep(20);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    BuildToolBar();
    box->addWidget(scroll_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnScrolled(); });

    // As large as a page wants, but never beyond the screen it opens on.
    QSize size(900, 800);
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
    SetZoom(pages_->Zoom(), Fit::Width);
    scroll_->setFocus();
}

// The desktop theme's picture where it has one, else the one Qt's own preview
// shows (in Qt's resources, 24 and 32 pixels).
QAction* ReportPreviewDialog::AddAction(const char* text, const QString& iconName, const QKeySequence& shortcut)
{
    auto* action = new QAction(PreviewText(text), this);
    const QString images = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/");
    const QString qtName = iconName == QLatin1String("document-print") ? QStringLiteral("printer") : iconName;
    QIcon fallback;
    for (const char* size : {"-24.png", "-32.png"})
        fallback.addFile(images + qtName + QLatin1String(size));
    action->setIcon(QIcon::fromTheme(iconName, fallback));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

void ReportPreviewDialog::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setFloatable(false);
    bar->setMovable(false);
    layout()->addWidget(bar);

    QAction* first = AddAction("First page", QStringLiteral("go-first"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* previous = AddAction("Previous page", QStringLiteral("go-previous"), QKeySequence(Qt::Key_PageUp));
    QAction* next = AddAction("Next page", QStringLiteral("go-next"), QKeySequence(Qt::Key_PageDown));
    QAction* last = AddAction("Last page", QStringLiteral("go-last"), QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(first, &QAction::triggered, this, [this] { ShowPage(1); });
    connect(previous, &QAction::triggered, this, [this] { ShowPage(CurrentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { ShowPage(CurrentPage() + 1); });
    connect(last, &QAction::triggered, this, [this] { ShowPage(PageCount()); });

    pageBox_ = new QSpinBox;
    pageBox_->setRange(1, std::max(1, PageCount()));
    pageBox_->setAlignment(Qt::AlignRight);
    pageBox_->setKeyboardTracking(false);
    pageBox_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    pageBox_->setAccessibleName(Tr(kPageNumber));
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != CurrentPage())
            ShowPage(page);
    });
    pageCountLabel_ = new QLabel(QStringLiteral(" / %1 ").arg(PageCount()));

    bar->addAction(first);
    bar->addAction(previous);
    bar->addWidget(pageBox_);
    bar->addWidget(pageCountLabel_);
    bar->addAction(next);
    bar->addAction(last);
    bar->addSeparator();

    QAction* fitWidth = AddAction("Fit width", QStringLiteral("zoom-fit-width"), {});
    QAction* fitPage = AddAction("Fit page", QStringLiteral("zoom-fit-page"), {});
    QAction* zoomIn = AddAction("Zoom in", QStringLiteral("zoom-in"), QKeySequence::ZoomIn);
    QAction* zoomOut = AddAction("Zoom out", QStringLiteral("zoom-out"), QKeySequence::ZoomOut);
    connect(fitWidth, &QAction::triggered, this, &ReportPreviewDialog::FitWidth);
    connect(fitPage, &QAction::triggered, this, &ReportPreviewDialog::FitPage);
    connect(zoomIn, &QAction::triggered, this, &ReportPreviewDialog::ZoomIn);
    connect(zoomOut, &QAction::triggered, this, &ReportPreviewDialog::ZoomOut);
    bar->addAction(fitWidth);
    bar->addAction(fitPage);
    bar->addAction(zoomOut);
    bar->addAction(zoomIn);
    bar->addSeparator();

    QAction* print = AddAction("Print", QStringLiteral("document-print"), QKeySequence::Print);
    connect(print, &QAction::triggered, this, &ReportPreviewDialog::Print);
    bar->addAction(print);
    NameQtControls(this);
}

int ReportPreviewDialog::PageCount() const
{
    return pages_ ? pages_->PageCount() : static_cast<int>(layout_.Pages.size());
}

int ReportPreviewDialog::CurrentPage() const
{
    const int top = scroll_->verticalScrollBar()->value();
    // The page that fills most of the view's top half counts as the current one.
    const int index = (top + scroll_->viewport()->height() / 4) / pages_->PageStride();
    return std::clamp(index + 1, 1, std::max(1, PageCount()));
}

void ReportPreviewDialog::ShowPage(int page)
{
    page = std::clamp(page, 1, std::max(1, PageCount()));
    scroll_->verticalScrollBar()->setValue(pages_->PageTop(page - 1) - kPageGap);
    OnScrolled();
}

// A layout pass runs every print event of the report (a few milliseconds for a
// full archive) and keeps the texts of the pages in view and a few beyond, so
// the preview holds a handful of pages whatever the report's length.
void ReportPreviewDialog::KeepPages(int first, int last)
{
    if (!layout_.Pages.empty() && kept_.Contains(first) && kept_.Contains(last))
        return;
    constexpr int kPagesBefore = 2;
    constexpr int kPagesAfter = 4;
    kept_ = {std::max(0, first - kPagesBefore), last + kPagesAfter};
    layout_ = report_.Layout(paper_.width(), paper_.height(), kept_);
    ++layoutPasses_;
}

int ReportPreviewDialog::LayoutPasses() const
{
    return layoutPasses_;
}

int ReportPreviewDialog::PagesDrawn() const
{
    return pages_->PagesDrawn();
}

void ReportPreviewDialog::ZoomIn()
{
    SetZoom(pages_->Zoom() * kZoomStep, Fit::None);
}

void ReportPreviewDialog::ZoomOut()
{
    SetZoom(pages_->Zoom() / kZoomStep, Fit::None);
}

void ReportPreviewDialog::FitWidth()
{
    fit_ = Fit::Width;
    ApplyFit();
}

void ReportPreviewDialog::FitPage()
{
    fit_ = Fit::Page;
    ApplyFit();
}

void ReportPreviewDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ApplyFit();
}

void ReportPreviewDialog::ApplyFit()
{
    if (fit_ == Fit::None || layout_.PageWidth <= 0 || layout_.PageHeight <= 0)
        return;
    const QSize view = scroll_->maximumViewportSize() - QSize(scroll_->verticalScrollBar()->sizeHint().width(), 0);
    const double byWidth = (view.width() - 2 * kPageGap) / layout_.PageWidth;
    const double byHeight = (view.height() - 2 * kPageGap) / layout_.PageHeight;
    SetZoom(fit_ == Fit::Width ? byWidth : std::min(byWidth, byHeight), fit_);
}

// The page at the top stays at the top whatever the zoom.
void ReportPreviewDialog::SetZoom(double pixelsPerMillimetre, Fit fit)
{
    const int page = CurrentPage();
    fit_ = fit;
    pages_->SetZoom(std::clamp(pixelsPerMillimetre, kMinZoom, kMaxZoom));
    ShowPage(page);
}

void ReportPreviewDialog::OnScrolled()
{
    const QSignalBlocker quiet(pageBox_);
    pageBox_->setValue(CurrentPage());
}

void ReportPreviewDialog::Print()
{
    QPrintDialog dialog(&printer_, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintAllPages();
}

void ReportPreviewDialog::PrintAllPages()
{
    // A file the user chose in the print dialog that could not be written:
    // the box says why (a read-only one the user kept needs no box).
    const int error = PrintReport(report_, printer_, services_);
    if (error != 0 && error != kReadOnlyFile && !printer_.outputFileName().isEmpty())
        services_.MessageBox(Tr(kCannotWrite) + QLatin1Char('\n') + printer_.outputFileName() + QLatin1Char('\n') +
                                 SystemErrorText(error, Lang == 0),
                             Tr(MainTexts.Error), MessageIcon::Error);
}
