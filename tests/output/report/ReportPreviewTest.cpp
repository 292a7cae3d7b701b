#include "output/report/ReportPreview.h"
#include "output/report/ReportForm.h"
#include "output/report/ReportPainter.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "tests/support/ArchiveTableSamples.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QDateTime kPrinted(QDate(2024, 3, 5), QTime(14, 7, 9));

QString PdfText(const QString& pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

void PrintToPdf(QPrinter& printer, const QString& pdf)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
}

// How many pixels of the page area are neither the white sheet nor the grey
// ground around it: the drawn text.
int InkedPixels(QWidget& pages, int top, int height)
{
    const QImage image = pages.grab(QRect(0, top, pages.width(), height)).toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++inked;
    return inked;
}

// Until the preview has drawn more than `before` pages: a Wayland compositor
// lets a window draw only when it is ready for its next frame.
bool DrawsMoreThan(const ReportPreviewDialog& preview, int before)
{
    return QTest::qWaitFor([&] { return preview.PagesDrawn() > before; }, 5000);
}

class ReportPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Formats();
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().LongTimeFormat = QStringLiteral("hh:mm:ss");
        ASSERT_TRUE(folder_.isValid());
    }
    void TearDown() override { Formats() = saved_; }

    QTemporaryDir folder_;
    FormatSettings saved_;
    LanguageScope russian_{0};
    PlatformServices services_;
};

// Eleven pages known at once, one drawn; a jump draws the last and not those
// between. (Looking at a page with grab() draws it once more.)
TEST_F(ReportPreview, ShowsItsFirstPageAndDrawsOthersWhenTheyComeIntoView)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(640));
    TForm6 form(grid, kPrinted);
    const auto printer = CreateReportPrinter(form.QuickRep1);
    const auto preview = CreateReportPreview(form.QuickRep1, *printer, services_, nullptr);
    preview->resize(700, 600);
    preview->show();
    ASSERT_TRUE(DrawsMoreThan(*preview, 0));
    QApplication::processEvents();

    EXPECT_EQ(preview->PageCount(), 11);
    EXPECT_EQ(preview->CurrentPage(), 1);
    EXPECT_EQ(preview->PagesDrawn(), 1);
    EXPECT_EQ(ReportLineIndex, 0) << "every layout pass leaves the line index where it starts";

    QWidget* pages = preview->findChild<QScrollArea*>()->widget();
    const int stride = pages->height() / 11;
    EXPECT_GT(InkedPixels(*pages, 0, stride), 200);

    int drawn = preview->PagesDrawn();
    preview->ShowPage(11);
    ASSERT_TRUE(DrawsMoreThan(*preview, drawn));
    QApplication::processEvents();
    EXPECT_EQ(preview->CurrentPage(), 11);
    EXPECT_LE(preview->PagesDrawn() - drawn, 2) << "the last page and the foot of the one before it";
    EXPECT_GT(InkedPixels(*pages, 10 * stride, stride), 200);
    EXPECT_EQ(ReportLineIndex, 0);

    drawn = preview->PagesDrawn();
    preview->ShowPage(6);
    preview->ZoomIn();
    ASSERT_TRUE(DrawsMoreThan(*preview, drawn));
    QApplication::processEvents();
    EXPECT_EQ(preview->CurrentPage(), 6) << "the page in view stays there when the zoom changes";
    EXPECT_LE(preview->PagesDrawn() - drawn, 2);
}

// The keys a reader of long documents expects.
TEST_F(ReportPreview, KeysTurnThePages)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(640));
    TForm6 form(grid, kPrinted);
    const auto printer = CreateReportPrinter(form.QuickRep1);
    const auto preview = CreateReportPreview(form.QuickRep1, *printer, services_, nullptr);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    // Where the window system activates nothing (a compositor without a seat).
    QApplication::setActiveWindow(preview.get());
    QWidget* focused = preview->focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(preview->CurrentPage(), 11);
    QTest::keyClick(focused, Qt::Key_PageUp);
    EXPECT_EQ(preview->CurrentPage(), 10);
    QTest::keyClick(focused, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(preview->CurrentPage(), 1);
    QTest::keyClick(focused, Qt::Key_PageDown);
    EXPECT_EQ(preview->CurrentPage(), 2);
}

// Whatever the preview has laid out and drawn, printing from it sends every
// page with the texts of a print straight from the report.
TEST_F(ReportPreview, PrintsEveryPageAsTheReportPrintsThem)
{
    const GridData grid = ArchiveTable(0, SixColumnRecords(250));
    TForm6 direct(grid, kPrinted);
    QPrinter straight(QPrinter::HighResolution);
    PrepareReportPrinter(straight, direct.QuickRep1.Page);
    const QString straightPdf = folder_.filePath(QStringLiteral("straight.pdf"));
    PrintToPdf(straight, straightPdf);
    PrintReport(direct.QuickRep1, straight, services_);

    TForm6 previewed(grid, kPrinted);
    const auto printer = CreateReportPrinter(previewed.QuickRep1);
    const auto preview = CreateReportPreview(previewed.QuickRep1, *printer, services_, nullptr);
    preview->show();
    QApplication::processEvents();
    preview->ShowPage(3);
    QApplication::processEvents();
    const QString previewedPdf = folder_.filePath(QStringLiteral("previewed.pdf"));
    PrintToPdf(*printer, previewedPdf);
    preview->PrintAllPages();

    const QString expected = PdfText(straightPdf);
    EXPECT_EQ(expected.count(QLatin1Char('\f')), 5);
    EXPECT_TRUE(expected.contains(QStringLiteral("Архив измерений 05.03.2024 14:07:09")));
    EXPECT_EQ(PdfText(previewedPdf), expected);
}

} // namespace
