#pragma once
// The control chart of a meter on a reference material (Qt Charts): each
// check's mean at the moment it was done, joined in their order; the centre
// line at the certified value, the warning limits at ±2σ dashed and the action
// limits at ±3σ, and the points that break a Western Electric rule marked;
// under it where σ came from and the rules. Explored as the measurements'
// chart is (windows/ChartNavigation.h: wheel, frame, pan; a double-click
// shows the whole chart again); pointing at a point names its check. Saved as
// PNG, SVG or PDF as drawn for files (output/checks/ControlChartPicture.h),
// over the range in view, through the safe file replacement.

#include "journal/JournalChecks.h"
#include "output/checks/ControlChartPicture.h"

#include <QDialog>

#include <optional>
#include <vector>

class ChartNavigation;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QValueAxis;
class PlatformServices;
class TFileDialog;

class TControlChartWindow : public QDialog {
    Q_OBJECT
public:
    TControlChartWindow(PlatformServices& services, CheckChart chart, QWidget* parent = nullptr);
    ~TControlChartWindow() override;

    QChart* Chart;
    QChartView* ChartView;
    QLabel* LimitsLabel;
    QLabel* PointLabel;
    QPushButton* ResetViewButton;
    QPushButton* SavePngButton;
    QPushButton* SaveSvgButton;
    QPushButton* SavePdfButton;
    QPushButton* CloseButton;
    TFileDialog* SaveDialog;

    const CheckChart& Checks() const { return chart_; }
    // The chart's series: the checks' means; those breaking rules, a series
    // for each set of rules broken; the centre line, and the limits (none
    // without σ).
    QLineSeries* PointSeries = nullptr;
    std::vector<QScatterSeries*> BrokenSeries;
    QLineSeries* CentreSeries = nullptr;
    QLineSeries* UpperActionSeries = nullptr;
    QLineSeries* UpperWarningSeries = nullptr;
    QLineSeries* LowerWarningSeries = nullptr;
    QLineSeries* LowerActionSeries = nullptr;
    ChartNavigation& Navigation() { return *navigation_; }

    // Where a check's point is drawn, in the viewport's coordinates; the
    // check drawn nearest to a place of it, if one is close enough.
    QPoint PointPosition(int check) const;
    std::optional<int> PointAt(QPoint viewportPosition) const;
    // Its check, day, mean, E_n and the rules it breaks, in the label.
    void ShowPoint(int check);
    void ResetView();
    // What is in view.
    ControlChartRange ShownRange() const;

    // The chart over the range in view, in the interface's language: 0, or
    // why not (platform/FileReplacement's codes, the system's error numbers).
    int Save(const QString& fileName, ChartFileFormat format, const ReadOnlyReplacementAllowed& allowed = {});
    void SaveClick(ChartFileFormat format);

private:
    PlatformServices& services_;
    QLineSeries* AddLine(double value, const QPen& pen, const QString& name);

    CheckChart chart_;
    ChartNavigation* navigation_;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
};
