/*
 * Tests the chart window over an archive table on each of four desktops: six or five columns, with
 * a comma or a point as the decimal separator. Each test first fills the grid and its typed
 * archive through FillGrid, then builds a TChartWindow over both, so the window always sees a
 * table that was already read. Tests that aim at points through mouse positions use ShownChart,
 * because those positions exist only once the view is laid out. The tests check the window's
 * series, axes, legend, labels and notes. They also drive it with wheel, drag, click and
 * double-click events on the chart view's viewport. Saving to PNG and SVG and printing to PDF are
 * checked with the external rsvg-convert and pdftotext tools.
 */
#include "windows/ChartWindow.h"

#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "platform/StringGrid.h"
#include "tables/ArchiveSort.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/windows/AnalysisWindowSupport.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <unistd.h>

namespace {

// Adds to the shared fixture a way to get the window on screen; tests that only read series, axes
// or texts construct the window without showing it.
class ChartWindowTest : public AnalysisWindowTest {
protected:
    // The window over the grid, shown and laid out.
    std::unique_ptr<TChartWindow> ShownChart()
    {
        // Needs FillGrid to have run first, since the archive it is built over is filled there.
        auto window = std::make_unique<TChartWindow>(services, *grid, archive);
        window->show();
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Lets pending events of the newly shown window run before the caller maps points to
        // viewport positions.
        QCoreApplication::processEvents();
        return window;
    }

    // The material index follows the order of Points().Materials, and the index counts that
    // material's points in series order.
    static QPoint ViewportPosition(TChartWindow& window, int material, int index)
    {
        return window.PointPosition({material, index});
    }
};

// The ru_RU collation set in SetUp puts the materials in the order Бетон, Газобетон, Кирпич,
// whatever the records' order.
TEST_P(ChartWindowTest, OneSeriesOfPointsPerMaterialAndItsMeanAsALine)
{
    FillGrid(Records());
    const auto shown = ShownChart();
    TChartWindow& window = *shown;
    const ArchiveChartPoints& points = window.Points();

    ASSERT_EQ(points.Materials.size(), 3u);
    ASSERT_EQ(window.PointSeries().size(), 3u);
    ASSERT_EQ(window.MeanSeries().size(), 3u);
    EXPECT_EQ(points.Materials[0].Material, QStringLiteral("Бетон"));
    EXPECT_EQ(points.Materials[1].Material, QStringLiteral("Газобетон"));
    EXPECT_EQ(points.Materials[2].Material, QStringLiteral("Кирпич"));
    // Газобетон is (0.139 + 0.141 + 0.1505) / 3 = 0.1435 and Кирпич is (0.56 + 0.61) / 2 = 0.585;
    // Бетон has one record, 1.75.
    const double means[] = {1.75, (0.139 + 0.141 + 0.1505) / 3, (0.56 + 0.61) / 2};
    const int counts[] = {1, 3, 2};
    for (std::size_t m = 0; m < 3; ++m) {
        QLineSeries* series = window.PointSeries()[m];
        EXPECT_EQ(series->count(), counts[m]);
        EXPECT_TRUE(series->name().startsWith(points.Materials[m].Material + QStringLiteral(" (n = ")));
        // The legend name carries the mean rounded to four decimals, e.g. FormatFixed(0.1435, 4)
        // for Газобетон.
        EXPECT_TRUE(series->name().contains(FormatFixed(means[m], 4))) << series->name().toStdString();
        for (int i = 0; i < series->count(); ++i) {
            const ChartPoint& point = points.Materials[m].Points[static_cast<std::size_t>(i)];
            // Each series point has x as milliseconds since the epoch and y as the value, in the
            // same order as the window's Points.
            EXPECT_EQ(series->at(i), QPointF(static_cast<double>(point.MSecsSinceEpoch), point.Value));
        }
        QLineSeries* mean = window.MeanSeries()[m];
        // A mean is a two-point line whose two y values are equal, so it is horizontal.
        ASSERT_EQ(mean->count(), 2);
        EXPECT_NEAR(mean->at(0).y(), means[m], 1e-12);
        EXPECT_EQ(mean->at(1).y(), mean->at(0).y());
        EXPECT_EQ(mean->pen().style(), Qt::DashLine);
        EXPECT_EQ(series->pen().style(), Qt::NoPen) << "points, not a line through them";
        EXPECT_TRUE(window.Chart->legend()->markers(series).first()->isVisible());
        // The mean's marker is hidden, so each material shows once in the legend.
        EXPECT_FALSE(window.Chart->legend()->markers(mean).first()->isVisible()) << "the legend lists materials";
    }
    auto* values = qobject_cast<QValueAxis*>(window.Chart->axes(Qt::Vertical).first());
    auto* times = qobject_cast<QDateTimeAxis*>(window.Chart->axes(Qt::Horizontal).first());
    ASSERT_TRUE(values && times);
    EXPECT_EQ(values->titleText(), QStringLiteral("Теплопроводность, Вт/(м·К)"));
    EXPECT_LE(values->min(), 0.139);
    EXPECT_GE(values->max(), 1.75);
    EXPECT_EQ(values->min(), 0) << "no room below zero for a conductivity";
    // One tick step, e.g. an axis from 0 to 2 with five ticks gives (2 - 0) / 4 = 0.5, which must
    // show as "%.1f"; any other step expects two decimals.
    const double step = (values->max() - values->min()) / (values->tickCount() - 1);
    EXPECT_EQ(values->labelFormat(), step == 0.5 ? QStringLiteral("%.1f") : QStringLiteral("%.2f"))
        << "as many decimals as the ticks need, step " << step;
    EXPECT_LE(times->min(), QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59)));
    EXPECT_GE(times->max(), QDateTime(QDate(2017, 6, 4), QTime(12, 0)));
    // The chart's locale must write numbers with the same separator as the desktop under test.
    EXPECT_EQ(window.Chart->locale().decimalPoint(), QString(Formats().DecimalSeparator));
}

// The ranges of the time axis (milliseconds) and the value axis.
struct ViewRanges {
    // TimeFrom and TimeTo are milliseconds since the epoch, taken from the date axis, so they
    // compare directly with ChartPoint times.
    double TimeFrom, TimeTo, ValueFrom, ValueTo;
};

// Reads the first horizontal and first vertical axis, as the tests above find them to be a date
// axis and a value axis.
ViewRanges RangesOf(const TChartWindow& window)
{
    auto* times = qobject_cast<QDateTimeAxis*>(window.Chart->axes(Qt::Horizontal).first());
    auto* values = qobject_cast<QValueAxis*>(window.Chart->axes(Qt::Vertical).first());
    return {double(times->min().toMSecsSinceEpoch()), double(times->max().toMSecsSinceEpoch()), values->min(),
            values->max()};
}

// The wheel zooms about the pointer, a dragged frame is zoomed into, a
// right drag pans, and "Reset view" brings back the whole chart; points are
// still hit where they are drawn.
TEST_P(ChartWindowTest, ZoomsPansAndResets)
{
    FillGrid(Records());
    auto window = ShownChart();
    QWidget* viewport = window->ChartView->viewport();
    const ViewRanges whole = RangesOf(*window);
    const QPoint kirpich = window->PointPosition({2, 0});

    // An angle delta of 240 is two wheel notches of 120 each, sent at the first Кирпич point.
    QWheelEvent wheel(kirpich, viewport->mapToGlobal(kirpich), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    const ViewRanges zoomed = RangesOf(*window);
    // The span shrinks by 1.25 for each notch, so after two notches it is the whole span divided
    // by 1.25 × 1.25 = 1.5625, within 2 s.
    EXPECT_NEAR((zoomed.TimeTo - zoomed.TimeFrom) * 1.5625, whole.TimeTo - whole.TimeFrom, 2000) << "two notches";
    EXPECT_LE((window->PointPosition({2, 0}) - kirpich).manhattanLength(), 2) << "the point under the pointer stays";
    EXPECT_EQ(window->PointAt(kirpich), (ChartPointRef{2, 0}));
    // The zoomed range is the user's; its ticks stand on round values inside it.
    auto* values = qobject_cast<QValueAxis*>(window->Chart->axes(Qt::Vertical).first());
    // Once zoomed, the ticks are dynamic, anchored to round values inside the user's range.
    ASSERT_EQ(values->tickType(), QValueAxis::TicksDynamic);
    const double step = values->tickInterval();
    // The step's mantissa must be 1, 2 or 5: a step of 0.02 has power 0.01 and ratio 2.
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::fabs(step / power - 1) < 1e-9 || std::fabs(step / power - 2) < 1e-9 ||
                std::fabs(step / power - 5) < 1e-9)
        << step;
    // The anchor is the first multiple of the step at or above the axis minimum.
    EXPECT_GE(values->tickAnchor(), values->min());
    EXPECT_LT(values->tickAnchor(), values->min() + step);
    EXPECT_NEAR(values->tickAnchor() / step, std::round(values->tickAnchor() / step), 1e-6);
    const int steps = static_cast<int>((values->max() - values->min()) / step);
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 10);
    // With step 0.02, log10 is about -1.7, its floor is -2, and the format gets 2 decimals; a step
    // of 5 gives 0. The 1e-9 keeps a step of exactly 0.1 from flooring to -2 when its log10 comes
    // out just under -1.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    EXPECT_EQ(values->labelFormat(), QStringLiteral("%.%1f").arg(decimals)) << step;

    // Reset must give back exactly the ranges of the first view, with fixed ticks again.
    window->ResetViewButton->click();
    EXPECT_EQ(values->tickType(), QValueAxis::TicksFixed) << "the whole view's own round range";
    const ViewRanges reset = RangesOf(*window);
    EXPECT_EQ(reset.TimeFrom, whole.TimeFrom);
    EXPECT_EQ(reset.TimeTo, whole.TimeTo);
    EXPECT_EQ(reset.ValueFrom, whole.ValueFrom);
    EXPECT_EQ(reset.ValueTo, whole.ValueTo);

    // A frame around the two Кирпич points of early June 2017.
    const QPoint a = window->PointPosition({2, 0});
    const QPoint b = window->PointPosition({2, 1});
    // Normalized because either point may be the left or the upper one; 15 px of margin on each
    // side keeps both points inside the frame.
    const QRect frame = QRect(a, b).normalized().adjusted(-15, -15, 15, 15);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, frame.topLeft());
    // Press, moves and release, in the order a real drag delivers them.
    QTest::mouseMove(viewport, frame.center());
    QTest::mouseMove(viewport, frame.bottomRight());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, frame.bottomRight());
    const ViewRanges framed = RangesOf(*window);
    // Framing the two points narrows the time span to under a tenth of the whole chart.
    EXPECT_LT(framed.TimeTo - framed.TimeFrom, (whole.TimeTo - whole.TimeFrom) / 10);
    for (int i : {0, 1}) {
        const ChartPoint& point = window->Points().Materials[2].Points[static_cast<std::size_t>(i)];
        EXPECT_GE(double(point.MSecsSinceEpoch), framed.TimeFrom);
        EXPECT_LE(double(point.MSecsSinceEpoch), framed.TimeTo);
        EXPECT_EQ(window->PointAt(window->PointPosition({2, i})), (ChartPointRef{2, i}));
    }
    auto* times = qobject_cast<QDateTimeAxis*>(window->Chart->axes(Qt::Horizontal).first());
    // Zooming by 0.1 narrows the view to hours; the zoom by 10 that follows is relied on to bring
    // back the framed span, which the pan check below compares against.
    window->ZoomAt(window->PointPosition({2, 1}), 0.1);
    EXPECT_TRUE(times->format().contains(QStringLiteral("hh:mm"))) << "a day in view shows its hours";
    window->ZoomAt(window->PointPosition({2, 1}), 10);

    const QPoint from = window->ChartView->rect().center();
    // A right drag of 60 px to the right keeps the span within 1 s but moves the view to earlier
    // times.
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(60, 0));
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, from + QPoint(60, 0));
    const ViewRanges panned = RangesOf(*window);
    EXPECT_LT(panned.TimeFrom, framed.TimeFrom) << "dragged right: earlier times come into view";
    EXPECT_NEAR(panned.TimeTo - panned.TimeFrom, framed.TimeTo - framed.TimeFrom, 1000);
}

// Sessions months apart: a double-click shows the group under the pointer,
// its hours on the axis, the others out of view.
TEST_P(ChartWindowTest, ADoubleClickShowsTheGroupOfPointsUnderIt)
{
    FillGrid(Records());
    auto window = ShownChart();
    // The first Кирпич point, 3 June 11:00, lies inside the June session that runs from Газобетон
    // on 1 June to Бетон on 4 June.
    QTest::mouseDClick(window->ChartView->viewport(), Qt::LeftButton, Qt::NoModifier, window->PointPosition({2, 0}));
    const ViewRanges group = RangesOf(*window);
    const QDateTime june1(QDate(2017, 6, 1), QTime(10, 0));
    const QDateTime june4(QDate(2017, 6, 4), QTime(12, 0));
    EXPECT_LE(group.TimeFrom, double(june1.toMSecsSinceEpoch()));
    EXPECT_GE(group.TimeTo, double(june4.toMSecsSinceEpoch()));
    EXPECT_GT(group.TimeFrom, double(QDateTime(QDate(2017, 1, 15), QTime(0, 0)).toMSecsSinceEpoch()))
        << "the January session is out of view";
    // The whole group fits in under five days, so the January records stay out of view.
    EXPECT_LT(group.TimeTo - group.TimeFrom, 5.0 * 24 * 3600 * 1000);
    auto* times = qobject_cast<QDateTimeAxis*>(window->Chart->axes(Qt::Horizontal).first());
    EXPECT_TRUE(times->format().contains(QStringLiteral("hh:mm")));
    for (int i : {0, 1})
        EXPECT_EQ(window->PointAt(window->PointPosition({2, i})), (ChartPointRef{2, i}));
}

// Colour is never the only difference: each of a meter's twenty materials
// has its own pair of colour and shape.
TEST_P(ChartWindowTest, EveryMaterialHasItsOwnColourAndShape)
{
    // Twenty materials named Материал 00 to Материал 19, with values 0.100 to 0.119 and times
    // 10:00 to 10:19 on one day; the zero padding keeps the collated order equal to m.
    std::vector<Record> records;
    for (int m = 0; m < 20; ++m)
        records.push_back({QString::number(m + 1), QStringLiteral("Материал %1").arg(m, 2, 10, QLatin1Char('0')),
                           QStringLiteral("0.%1").arg(100 + m), QStringLiteral("01.06.2017"),
                           QStringLiteral("10:%1:00").arg(m, 2, 10, QLatin1Char('0'))});
    FillGrid(records);
    auto window = ShownChart();
    ASSERT_EQ(window->PointSeries().size(), 20u);
    // Twenty distinct pairs of colour and shape mean no two materials share both, though colours
    // alone may repeat.
    std::set<std::pair<QRgb, int>> pairs;
    for (int m = 0; m < 20; ++m) {
        QLineSeries* series = window->PointSeries()[static_cast<std::size_t>(m)];
        pairs.insert(
            {window->Chart->legend()->markers(series).first()->brush().color().rgb(), TChartWindow::MarkerShapeOf(m)});
    }
    EXPECT_EQ(pairs.size(), 20u);
    // The legend draws each marker in its series' own shape, so the shapes are visible there too.
    EXPECT_EQ(window->Chart->legend()->markerShape(), QLegend::MarkerShapeFromSeries);
}

// Maps each series point through the chart into scene and view coordinates, and checks both
// directions against the window's own mapping.
TEST_P(ChartWindowTest, PointsAreHitWhereTheChartDrawsThem)
{
    FillGrid(Records());
    auto window = ShownChart();
    const ArchiveChartPoints& points = window->Points();
    for (int m = 0; m < static_cast<int>(points.Materials.size()); ++m)
        for (int i = 0; i < static_cast<int>(points.Materials[static_cast<std::size_t>(m)].Points.size()); ++i) {
            const QPointF drawn =
                window->Chart->mapToPosition(window->PointSeries()[static_cast<std::size_t>(m)]->at(i),
                                             window->PointSeries()[static_cast<std::size_t>(m)]);
            const QPoint expected = window->ChartView->mapFromScene(window->Chart->mapToScene(drawn));
            // PointPosition may differ from the chart's drawing by at most 1 px in total.
            EXPECT_LE((window->PointPosition({m, i}) - expected).manhattanLength(), 1) << m << "/" << i;
            EXPECT_EQ(window->PointAt(expected), (ChartPointRef{m, i}));
            EXPECT_EQ(window->PointAt(expected + QPoint(3, 2)), (ChartPointRef{m, i})) << "a near miss still hits";
        }
    // PointAt gives a result that tests as false when no point is near.
    EXPECT_FALSE(window->PointAt(QPoint(2, 2))) << "the corner of the view holds no point";
}

// The pointer moved over the view as the window system reports it. (QTest
// moves the system's pointer for that, which a Wayland client may not.)
void MovePointer(QWidget* viewport, QPoint at)
{
    // Carries both the viewport position and its global position, with no button held.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

TEST_P(ChartWindowTest, PointingAtAPointShowsItsRecord)
{
    FillGrid(Records());
    auto window = ShownChart();
    // Газобетон's first point: record 2 of 01.06.2017 10:00:00.
    const QPoint at = ViewportPosition(*window, 1, 0);
    // A first move to another position, so that the move to the point is a change even if the
    // pointer already stood on it; away from any point the label shows the hint.
    MovePointer(window->ChartView->viewport(), QPoint(1, 1)); // the pointer may already stand there
    EXPECT_EQ(window->PointLabel->text(), Tr(ChartWindowTexts.Hint));
    MovePointer(window->ChartView->viewport(), at);
    // The record is named by its number and material, its value with four decimals, and its date
    // and time.
    EXPECT_EQ(window->PointLabel->text(),
              QStringLiteral("№ 2, Газобетон: %1 Вт/(м·К), 01.06.2017 10:00:00").arg(FormatFixed(0.141, 4)));
}

// A file written on an English desktop ("3/5/17" is 5 March: "3/25/17" tells
// the order): the record shows its date in the interface's form, not as the
// file wrote it. The tooltip goes when the pointer leaves the chart and when
// the view changes under it.
TEST_P(ChartWindowTest, ThePointsTooltipShowsTheInterfacesDateAndGoesWithThePointer)
{
    // Dates in month/day/year form; SetUp's dd.MM.yyyy format turns 3/5/17 into 05.03.2017 in the
    // label.
    FillGrid({{"1", "Кирпич", "0.5600", "3/5/17", "09:07:03"}, {"2", "Кирпич", "0.6100", "3/25/17", "10:00:00"}});
    auto window = ShownChart();
    QWidget* viewport = window->ChartView->viewport();
    const QString first = QStringLiteral("№ 1, Кирпич: %1 Вт/(м·К), 05.03.2017 09:07:03").arg(FormatFixed(0.56, 4));
    // Waits up to 5 s for the tooltip to hide, and returns whether it did.
    const auto tipGone = [] { return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000); };

    MovePointer(viewport, ViewportPosition(*window, 0, 0));
    EXPECT_EQ(window->PointLabel->text(), first);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), first);
    // A Leave event sent straight to the viewport, as when the pointer leaves the chart.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_TRUE(tipGone()) << "the pointer left the chart";

    // A click on the point adds the sentence saying its row was selected in the table.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, ViewportPosition(*window, 0, 0));
    EXPECT_EQ(window->PointLabel->text(), first + QStringLiteral(". Строка выделена в таблице."));
    // The record's number in row 1 becomes 99, so the next click cannot find the record and names
    // it by number, date and time.
    grid->Data().SetCell(0, 1, QStringLiteral("99"));
    grid->FlushChanges();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, ViewportPosition(*window, 0, 0));
    EXPECT_EQ(window->PointLabel->text(), QStringLiteral("Записи № 1 от 05.03.2017 09:07:03 больше нет в таблице."));

    // Halving the view about the second point and then hovering it brings back a tooltip; both a
    // reset and a zoom must then hide it.
    window->ZoomAt(ViewportPosition(*window, 0, 1), 0.5);
    MovePointer(viewport, ViewportPosition(*window, 0, 1));
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("25.03.2017 10:00:00"))) << QToolTip::text().toStdString();
    window->ResetViewButton->click();
    EXPECT_TRUE(tipGone()) << "the point moved away from the pointer";
    MovePointer(viewport, ViewportPosition(*window, 0, 1));
    ASSERT_TRUE(QToolTip::isVisible());
    window->ZoomAt(ViewportPosition(*window, 0, 0), 0.5);
    EXPECT_TRUE(tipGone()) << "a zoom moves the points";
}

TEST_P(ChartWindowTest, AClickSelectsThePointsRowAfterTheTableWasSorted)
{
    FillGrid(Records());
    auto window = ShownChart();
    // Without the range column of the six-column layout, the value sits one column further left.
    const int valueColumn = GetParam().Columns == 5 ? 2 : 3;
    // Reorders the rows by value, so table rows no longer follow the records' order and a click
    // has to find each record's row.
    SortByColumn(grid->Data(), valueColumn, -1);
    grid->FlushChanges();

    const GridData& table = grid->Data();
    for (int m = 0; m < 3; ++m) {
        const std::vector<ChartPoint>& points = window->Points().Materials[static_cast<std::size_t>(m)].Points;
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            QTest::mouseClick(window->ChartView->viewport(), Qt::LeftButton, Qt::NoModifier,
                              ViewportPosition(*window, m, i));
            const GridRect selection = table.Selection();
            // A single row from column 1 to the last column is selected.
            EXPECT_EQ(selection.Top, selection.Bottom);
            EXPECT_EQ(selection.Left, 1);
            EXPECT_EQ(selection.Right, table.ColCount() - 1) << "the whole row";
            const int row = selection.Top;
            EXPECT_EQ(table.Cell(0, row), points[static_cast<std::size_t>(i)].Number);
            EXPECT_EQ(table.Cell(1, row), window->Points().Materials[static_cast<std::size_t>(m)].Material);
            EXPECT_EQ(StrToFloat(table.Cell(valueColumn, row)), points[static_cast<std::size_t>(i)].Value);
            // The grid view's own selection holds the same cells, one per column from 1 on.
            EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), table.ColCount() - 1) << "the view shows it";
            EXPECT_TRUE(window->PointLabel->text().endsWith(QStringLiteral("Строка выделена в таблице.")));
        }
    }

    // Another archive in the table: the point's record is gone.
    grid->Data().SetRowCount(2);
    grid->Data().SetCell(0, 1, QStringLiteral("99"));
    grid->FlushChanges();
    QTest::mouseClick(window->ChartView->viewport(), Qt::LeftButton, Qt::NoModifier, ViewportPosition(*window, 0, 0));
    EXPECT_EQ(window->PointLabel->text(), QStringLiteral("Записи № 9 от 04.06.2017 12:00:00 больше нет в таблице."));
}

TEST_P(ChartWindowTest, NanRowsAndRowsWithoutADateAreNamedUnderTheChart)
{
    // Record № 2 loses its value and record № 9 loses its date, and a row of NAN only is added.
    std::vector<Record> records = Records();
    records[1].Value = "NAN";
    records[4].Date = "NAN";
    records.push_back({"NAN", "NAN", "NAN", "NAN", "NAN"});
    FillGrid(records);
    TChartWindow window(services, *grid, archive);
    // The all-NAN row counts among the two NAN rows, but only № 2 is named.
    EXPECT_EQ(window.Notes->text(), QStringLiteral("Строк со значением NAN: 2 (№ 2). Они не вошли в расчёт.\n"
                                                   "Строк без даты или времени: 1 (№ 9). Их нет на графике."));
    EXPECT_FALSE(window.Notes->isHidden());
    int points = 0;
    for (QLineSeries* series : window.PointSeries())
        points += series->count();
    // Six records less № 2 and № 9 leave four points.
    EXPECT_EQ(points, 4);
}

TEST_P(ChartWindowTest, ValuesNearTheLargestDoubleGiveAnAxisWithNumbers)
{
    // In the first case the data range, 2e308, is larger than the largest double; in the second
    // the largest double itself sits next to 1.5e308.
    const std::vector<std::vector<Record>> cases = {
        {{"1", "Бетон", "1e308", "01.06.2017", "10:00:00"}, {"2", "Бетон", "-1e308", "01.06.2017", "11:00:00"}},
        {{"1", "Бетон", "1.7976931348623157e308", "01.06.2017", "10:00:00"},
         {"2", "Кирпич", "1.5e308", "02.06.2017", "10:00:00"}},
    };
    for (const std::vector<Record>& records : cases) {
        FillGrid(records);
        TChartWindow window(services, *grid, archive);
        auto* values = qobject_cast<QValueAxis*>(window.Chart->axes(Qt::Vertical).first());
        ASSERT_TRUE(values);
        EXPECT_TRUE(std::isfinite(values->min()) && std::isfinite(values->max()))
            << values->min() << " to " << values->max();
        EXPECT_LT(values->min(), values->max());
        for (const double end : {values->min(), values->max()}) {
            // Each axis end is formatted with the axis's own printf format, as the axis labels
            // are.
            const QString label = QString::asprintf(values->labelFormat().toLatin1().constData(), end);
            EXPECT_FALSE(label.contains(QLatin1String("inf"), Qt::CaseInsensitive)) << label.toStdString();
            EXPECT_LE(label.size(), 12) << label.toStdString();
        }
        for (QLineSeries* mean : window.MeanSeries())
            EXPECT_TRUE(std::isfinite(mean->at(0).y()));
    }
}

TEST_P(ChartWindowTest, AnEmptyTableSaysThereIsNothingToPlot)
{
    // No records leaves the header and one blank row.
    FillGrid({});
    TChartWindow window(services, *grid, archive);
    EXPECT_TRUE(window.PointSeries().empty());
    EXPECT_TRUE(window.Chart->series().isEmpty());
    EXPECT_EQ(window.Chart->title(),
              QStringLiteral("Нет ни одного измерения с числом, датой и временем: показывать нечего."));
    EXPECT_EQ(window.Notes->text(), QStringLiteral("Таблица пуста: в ней нет ни одного измерения."));
    // An empty chart reports no point anywhere.
    EXPECT_FALSE(window.PointAt(QPoint(100, 100)));
}

TEST_P(ChartWindowTest, ATableOpenedFromAProjectFileGivesTheSameChart)
{
    FillGrid(Records());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Arhive.tl"));
    // The grid saved to a project file, then read back into a new grid and archive.
    SaveProject(grid->Data(), path);
    TStringGrid opened;
    const Archive openedArchive = LoadProjectArchive(opened.Data(), path);
    TChartWindow fromFile(services, opened, openedArchive);
    TChartWindow fromTable(services, *grid, archive);
    // Both windows must give exactly the same point and mean series, material by material.
    ASSERT_EQ(fromFile.PointSeries().size(), fromTable.PointSeries().size());
    for (std::size_t m = 0; m < fromFile.PointSeries().size(); ++m) {
        EXPECT_EQ(fromFile.PointSeries()[m]->points(), fromTable.PointSeries()[m]->points());
        EXPECT_EQ(fromFile.MeanSeries()[m]->points(), fromTable.MeanSeries()[m]->points());
    }
}

TEST_P(ChartWindowTest, SavedAsPngAndSvgAndPrinted)
{
    FillGrid(Records());
    auto window = ShownChart();
    TemporaryFolder folder;
    ASSERT_TRUE(folder.isValid());

    // Every point in its material's colour where the chart puts it, in the
    // widget's picture and in the SVG as librsvg (a desktop's viewer) draws it.
    auto expectPointsIn = [&](const QImage& picture) {
        // PointPosition is in viewport coordinates, while the picture covers the whole chart view,
        // so the viewport's offset is added.
        const QPoint viewport = window->ChartView->viewport()->pos();
        for (int m = 0; m < static_cast<int>(window->PointSeries().size()); ++m) {
            QLineSeries* series = window->PointSeries()[static_cast<std::size_t>(m)];
            const QColor colour = window->Chart->legend()->markers(series).first()->brush().color();
            for (int i = 0; i < series->count(); ++i)
                EXPECT_TRUE(ShowsColourAt(picture, viewport + window->PointPosition({m, i}), colour))
                    << "material " << m << " point " << i;
        }
    };
    const QString png = folder.filePath(QStringLiteral("chart.png"));
    ASSERT_TRUE(window->SavePng(png));
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    // The PNG has the chart view's size, one picture pixel per widget pixel.
    EXPECT_EQ(picture.size(), window->ChartView->size());
    expectPointsIn(picture);

    // A name that is no UTF-8 is written under its own bytes.
    for (const char* name : {"/\xe3\xf0\xe0\xf4.png", "/\xe3\xf0\xe0\xf4.svg"}) {
        // The name's bytes are appended to the encoded folder path, and access checks that a file
        // exists under exactly those bytes.
        const QByteArray odd = QFile::encodeName(folder.path()) + name;
        ASSERT_TRUE(odd.endsWith(".png") ? window->SavePng(FileNameText(odd)) : window->SaveSvg(FileNameText(odd)));
        EXPECT_EQ(::access(odd.constData(), F_OK), 0) << name;
    }

    const QString svg = folder.filePath(QStringLiteral("chart.svg"));
    ASSERT_TRUE(window->SaveSvg(svg));
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QString svgText = QString::fromUtf8(svgFile.readAll());
    EXPECT_TRUE(svgText.contains(QStringLiteral("Газобетон"))) << "texts stay texts";
    EXPECT_FALSE(svgText.contains(QStringLiteral("<image"))) << "points are shapes, not embedded pictures";
    // At least six points and three legend markers, each a path.
    EXPECT_GE(svgText.count(QStringLiteral("<path")), 6 + 3) << "every point and legend marker a shape";
    const QString rendered = folder.filePath(QStringLiteral("svg.png"));
    // Renders the SVG with rsvg-convert and needs it to exit with 0.
    ASSERT_EQ(QProcess::execute(QStringLiteral("rsvg-convert"), {svg, QStringLiteral("-o"), rendered}), 0);
    const QImage fromSvg(rendered);
    ASSERT_FALSE(fromSvg.isNull());
    // The file gives its size in millimetres, which may round to a pixel more.
    EXPECT_LE(std::abs(fromSvg.width() - window->ChartView->width()), 1);
    EXPECT_LE(std::abs(fromSvg.height() - window->ChartView->height()), 1);
    expectPointsIn(fromSvg);

    const QString pdf = folder.filePath(QStringLiteral("chart.pdf"));
    // PrintChart is expected to turn the page to landscape and to write the chart title and
    // material names as text that pdftotext can extract.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    window->PrintChart(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // pdftotext writes to standard output through "-"; the test waits up to 60 s for it.
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Теплопроводность по дате и времени измерения")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Кирпич")));
}

// Runs every test on the four desktops, named e.g. 6col_comma or 5col_point.
INSTANTIATE_TEST_SUITE_P(Desktops, ChartWindowTest, AnalysisDesktops(), AnalysisDesktopName);

} // namespace
