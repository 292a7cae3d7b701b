#pragma once
// Exploring a chart of values against the moment they were taken, shared by
// the chart of the measurements and the control chart of the checks: the
// wheel zooms around the pointer, a dragged frame is zoomed into, a drag with
// the right or middle button (or with Shift) pans; moving without a button
// points at what is under the pointer, a click picks it, a double-click is the
// window's own. The value axis's ticks stand on round values inside whatever
// range a zoom or a pan leaves, the time axis's labels follow the span in view,
// and the numbers carry the regional decimal separator.

#include <QLocale>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <functional>

class QChartView;
class QDateTimeAxis;
class QRubberBand;
class QValueAxis;

class ChartNavigation : public QObject {
    Q_OBJECT
public:
    // Watches the view's viewport from now on; the axes come with Attach once
    // the chart has them (a chart with nothing to show has none).
    explicit ChartNavigation(QChartView* view);

    // The axes the chart's series stand on; their labels follow what is in
    // view from now on.
    void Attach(QDateTimeAxis* time, QValueAxis* value);
    bool Attached() const { return time_ != nullptr; }

    // Moving without a button, at a place of the viewport and of the screen.
    std::function<void(QPoint viewport, QPoint global)> Pointed;
    // A click (a press and release without a drag) of the left button.
    std::function<void(QPoint viewport)> Clicked;
    std::function<void(QPoint viewport)> DoubleClicked;
    // The pointer has left the chart.
    std::function<void()> Left;

    // The value under the pointer stays under it.
    void ZoomAt(QPoint viewportPosition, double factor);
    void ZoomToRectangle(const QRect& viewportRect);
    void Pan(QPoint viewportDelta);
    // Before the window sets whole ranges of its own (the whole view, a group
    // of points): Qt's rounding out to nice numbers gives their ticks.
    void UseRoundRanges();

    // A point of the chart (milliseconds since the epoch, value) in the
    // viewport's coordinates, and back.
    QPoint PositionOf(double msecs, double value) const;
    QPointF ValueAt(QPoint viewportPosition) const;
    // One pixel of the plot in each axis's units.
    QPointF UnitsPerPixel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleMouse(QEvent* event);
    void FollowVisibleRanges();

    QChartView* view_;
    QWidget* viewport_;
    QDateTimeAxis* time_ = nullptr;
    QValueAxis* value_ = nullptr;
    QRubberBand* rubberBand_;
    // The value range is the whole view's or a group's, rounded out by Qt;
    // a zoom or a pan leaves one of the user's.
    bool roundValueRange_ = true;
    QPoint pressAt_;
    QPoint lastPan_;
    bool leftDown_ = false;
    bool panning_ = false;
};

// The locale of a chart's numbers: the user's, with the regional decimal
// separator as the table shows it.
QLocale ChartNumberLocale();
