#pragma once
// The report's preview window: page browsing, zoom and printing. A layout pass
// gives the page count at once; a page's texts are kept and drawn only when it
// comes into view. Drawing every page before showing one cost a full archive a
// second and a hundred megabytes.

#include "output/report/ReportEngine.h"

#include <QDialog>

class PlatformServices;
class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class ReportPagesView;

class ReportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    // The printer must outlive the dialog; its paper sizes the preview's pages.
    // Services ask about a read-only file and show a failed save's box.
    ReportPreviewDialog(TQuickRep& report, QPrinter& printer, PlatformServices& services, QWidget* parent = nullptr);

    int PageCount() const;
    // The page at the top of the view, from 1.
    int CurrentPage() const;
    void ShowPage(int page);
    // Pages drawn since the window was made (each time one is drawn), and the
    // layout passes run for them.
    int PagesDrawn() const;
    int LayoutPasses() const;

    void ZoomIn();
    void ZoomOut();
    void FitWidth();
    void FitPage();

    // Lays the report out again on the printer and sends it every page, as a
    // print from the preview does after its print dialog; a file chosen there
    // is saved as every file is, and a box says why one could not be.
    void PrintAllPages();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { None, Width, Page };
    void KeepPages(int first, int last);
    void BuildToolBar();
    QAction* AddAction(const char* text, const QString& iconName, const QKeySequence& shortcut);
    void SetZoom(double pixelsPerMillimetre, Fit fit);
    void ApplyFit();
    void OnScrolled();
    void Print();

    TQuickRep& report_;
    QPrinter& printer_;
    PlatformServices& services_;
    QSizeF paper_;
    KeptPages kept_;
    ReportLayout layout_;
    int layoutPasses_ = 0;
    ReportPagesView* pages_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    Fit fit_ = Fit::Width;
};
