#pragma once
// The chart window: thermal conductivity against the date and time of
// measurement, one series of points per material with its mean as a dashed
// line, the legend beside them. Pointing at a point shows its record; a click
// selects the record's row in the archive table, the row that carries its
// measurement's tag wherever a sort has put it. The chart is that of the
// archive when the window was opened, from its typed measurements
// (tables/Archive.h); it is saved as PNG or SVG and printed.

#include "tables/ArchiveChartPoints.h"
#include "texts/Language.h"

#include <QDialog>

#include <optional>
#include <vector>

struct Archive;
class PlatformServices;
class QChart;
class QPainter;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPrinter;
class QPushButton;
class QRubberBand;
class QValueAxis;
class TFileDialog;
class TStringGrid;

struct TChartWindowTexts {
    TextPair Caption;
    TextPair Title;
    TextPair TimeAxis;
    TextPair ValueAxis;
    TextPair SeriesName; // %1 material, %2 n, %3 mean
    TextPair PointText;  // %1 number, %2 material, %3 value, %4 date, %5 time
    TextPair RowSelected;
    TextPair RowGone; // %1 number, %2 date, %3 time
    TextPair Hint;
    TextPair NoPoints;
    TextPair UndatedNote; // %1 rows, %2 RecordNumbers or nothing
    TextPair SavePng;
    TextPair SaveSvg;
    TextPair Print;
    TextPair Close;
    TextPair CannotWrite;
    TextPair ResetView;
};
extern const TChartWindowTexts ChartWindowTexts;

// Where a point of the chart comes from: material (series) and its place
// in that series.
struct ChartPointRef {
    int Material = -1;
    int Index = -1;
    bool operator==(const ChartPointRef&) const = default;
};

class TChartWindow : public QDialog {
    Q_OBJECT

public:
    // The archive and the table that shows it, whose rows a click selects;
    // the save dialogs and boxes are services'.
    TChartWindow(PlatformServices& services, TStringGrid& table, const Archive& archive, QWidget* parent = nullptr);
    ~TChartWindow() override;

    QChart* Chart;
    QChartView* ChartView;
    QLabel* PointLabel;
    QLabel* Notes;
    QPushButton* SavePngButton;
    QPushButton* SaveSvgButton;
    QPushButton* PrintButton;
    QPushButton* CloseButton;
    QPushButton* ResetViewButton;
    TFileDialog* PngDialog;
    TFileDialog* SvgDialog;

    const ArchiveChartPoints& Points() const { return points_; }
    const ArchiveStatistics& Statistics() const { return points_.Statistics; }
    // The series of the points of each material and of its mean, in the order of Points().
    const std::vector<QLineSeries*>& PointSeries() const { return pointSeries_; }
    const std::vector<QLineSeries*>& MeanSeries() const { return meanSeries_; }

    // Where a point is drawn, in the coordinates of the chart view's viewport.
    QPoint PointPosition(const ChartPointRef& point) const;
    // The point drawn nearest to a place of the viewport, if one is close
    // enough to be the one meant.
    std::optional<ChartPointRef> PointAt(QPoint viewportPosition) const;

    // The record of the point under the pointer, in the label and a tooltip,
    // its date and time in the interface's form; the tooltip goes when the
    // pointer leaves the point or the chart, or the view changes.
    void ShowPoint(const ChartPointRef& point, QPoint globalPosition);
    void HidePointTip();
    // Selects the point's row in the archive table, or says it is gone.
    void SelectPointRow(const ChartPointRef& point);

    // Exploring: the wheel zooms around the pointer, a dragged rectangle is
    // zoomed into, a drag with the right or middle button (or with Shift)
    // pans; a double-click shows the group of points under it; "Reset view"
    // shows every point again.
    void ZoomAt(QPoint viewportPosition, double factor);
    void ZoomToRectangle(const QRect& viewportRect);
    void Pan(QPoint viewportDelta);
    // A double-click: the group of points (measured apart from the others by
    // a long pause) nearest the pointer fills the view.
    void ZoomToGroup(QPoint viewportPosition);
    void ResetView();
    // The marker shape of a material's points (0..5), beside its colour.
    static int MarkerShapeOf(int material);

    // The chart as the window shows it; false when the file cannot be written.
    bool SavePng(const QString& fileName);
    bool SaveSvg(const QString& fileName);
    // The chart on one landscape page of the printer.
    void PrintChart(QPrinter& printer);

    void SavePngClick();
    void SaveSvgClick();
    void PrintClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildChart();
    void AddMaterial(int index, const QColor& color, double xFrom, double xTo);
    void AddMeanLine(const QString& name, double mean, const QColor& color, double xFrom, double xTo);
    void AddPoints(const MaterialPoints& material, const ValueFigures& values, const QColor& color);
    void SetAxisRanges();
    QString PointRecordText(const ChartPointRef& point) const;
    const ChartPoint& PointOf(const ChartPointRef& point) const;
    QString SaveFailed(const QString& fileName) const;
    void FollowVisibleRanges();
    // The view painted at its own size, its points as vector shapes.
    void PaintChart(QPainter& painter);
    bool HandleMouse(QEvent* event);

    PlatformServices& services_;
    TStringGrid& table_;
    ArchiveChartPoints points_;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    // The value range is the whole view's or a group's, rounded out by Qt;
    // a zoom or a pan leaves one of the user's.
    bool roundValueRange_ = true;
    std::vector<QLineSeries*> pointSeries_;
    std::vector<QLineSeries*> meanSeries_;
    QRubberBand* rubberBand_ = nullptr;
    QPoint pressAt_;
    QPoint lastPan_;
    bool leftDown_ = false;
    bool panning_ = false;
    bool pointTipShown_ = false;
};
