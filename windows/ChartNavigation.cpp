#include "windows/ChartNavigation.h"

#include "platform/Locale.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QRubberBand>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The wheel zooms by this much a notch; a drag shorter than this many pixels
// is a click.
constexpr double kWheelZoom = 1.25;
constexpr int kDragThreshold = 4;
constexpr std::int64_t kMSecsPerDay = 24 * 3600 * 1000;

// The distance between ticks: the axis's own interval once a zoom or a pan
// has left it with a range of its own, else its range in tickCount parts.
double TickStep(const QValueAxis* axis)
{
    if (axis->tickType() == QValueAxis::TicksDynamic)
        return axis->tickInterval();
    return (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
}

// As many decimals as the ticks need: 0,5 steps show one, 0,25 steps two.
int TickDecimals(const QValueAxis* axis)
{
    constexpr int kMostDecimals = 4;
    const double step = TickStep(axis);
    for (int decimals = 0; decimals < kMostDecimals; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return decimals;
    }
    return kMostDecimals;
}

// Fixed decimals for a conductivity; far beyond any (a hand-edited project),
// an exponent, so a label stays a few characters wide.
constexpr double kWidestFixed = 1e9;

QString ValueLabelFormat(const QValueAxis* axis)
{
    if (std::max(std::fabs(axis->min()), std::fabs(axis->max())) >= kWidestFixed)
        return QStringLiteral("%.3g");
    return QStringLiteral("%.%1f").arg(TickDecimals(axis));
}

// A round distance (1, 2 or 5 times a power of ten) giving three to seven
// steps over the span.
double RoundTickStep(double span)
{
    const double rough = span / 7;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough)
            return factor * power;
    return 10 * power;
}

// A zoom or a pan leaves any range (0,6783 to 1,2026): the ticks then stand
// on round values inside it, as the whole view's do. The whole view and a
// group keep the round range and ticks Qt's own rounding gave them.
void PlaceTicks(QValueAxis* axis, bool roundRange)
{
    const double span = axis->max() - axis->min();
    const bool roundable = std::isfinite(span) && span > 0 &&
                           std::max(std::fabs(axis->min()), std::fabs(axis->max())) < kWidestFixed && span >= 1e-9;
    if (roundRange || !roundable) {
        axis->setTickType(QValueAxis::TicksFixed);
        return;
    }
    const double step = RoundTickStep(span);
    axis->setTickAnchor(std::ceil(axis->min() / step) * step);
    axis->setTickInterval(step);
    axis->setTickType(QValueAxis::TicksDynamic);
}

} // namespace

ChartNavigation::ChartNavigation(QChartView* view)
    : QObject(view), view_(view), viewport_(view->viewport()),
      rubberBand_(new QRubberBand(QRubberBand::Rectangle, view->viewport()))
{
    view_->setMouseTracking(true);
    viewport_->setMouseTracking(true);
    viewport_->installEventFilter(this);
}

void ChartNavigation::Attach(QDateTimeAxis* time, QValueAxis* value)
{
    time_ = time;
    value_ = value;
    FollowVisibleRanges();
}

void ChartNavigation::UseRoundRanges()
{
    roundValueRange_ = true;
}

// The labels follow what is in view: a zoom into one cluster of an archive
// whose measurements lie years apart shows its hours, the whole shows dates.
void ChartNavigation::FollowVisibleRanges()
{
    QChart* chart = view_->chart();
    const auto timeFormat = [this, chart] {
        const double span = static_cast<double>(time_->max().toMSecsSinceEpoch() - time_->min().toMSecsSinceEpoch());
        // Within a day the time alone tells the points apart; within a few
        // days (a week) the date and hour; beyond, the date.
        if (span <= 1.0 * kMSecsPerDay && time_->min().date() == time_->max().date())
            time_->setFormat(Formats().ShortDateFormat + QStringLiteral(" hh:mm:ss"));
        else
            time_->setFormat(Formats().ShortDateFormat +
                             (span <= 7.0 * kMSecsPerDay ? QStringLiteral(" hh:mm") : QString()));
        // As many ticks as whole labels fit side by side.
        const int label = QFontMetrics(time_->labelsFont()).horizontalAdvance(time_->min().toString(time_->format()));
        const int fit = static_cast<int>(chart->plotArea().width()) / (label + 24) + 1;
        time_->setTickCount(std::clamp(fit, 2, 6));
    };
    const auto valueFormat = [this] {
        PlaceTicks(value_, roundValueRange_);
        value_->setLabelFormat(ValueLabelFormat(value_));
    };
    timeFormat();
    valueFormat();
    connect(time_, &QDateTimeAxis::rangeChanged, this, timeFormat);
    connect(chart, &QChart::plotAreaChanged, this, timeFormat);
    connect(value_, &QValueAxis::rangeChanged, this, valueFormat);
}

void ChartNavigation::ZoomAt(QPoint viewportPosition, double factor)
{
    if (!time_)
        return;
    QChart* chart = view_->chart();
    const QRectF plot = chart->plotArea();
    const QPointF at = chart->mapFromScene(view_->mapToScene(viewportPosition));
    const QRectF view(at.x() - (at.x() - plot.left()) * factor, at.y() - (at.y() - plot.top()) * factor,
                      plot.width() * factor, plot.height() * factor);
    roundValueRange_ = false;
    chart->zoomIn(view);
}

void ChartNavigation::ZoomToRectangle(const QRect& viewportRect)
{
    if (!time_)
        return;
    QChart* chart = view_->chart();
    const QRectF rect(chart->mapFromScene(view_->mapToScene(viewportRect.topLeft())),
                      chart->mapFromScene(view_->mapToScene(viewportRect.bottomRight())));
    const QRectF inPlot = rect.normalized().intersected(chart->plotArea());
    if (inPlot.width() >= 1 && inPlot.height() >= 1) {
        roundValueRange_ = false;
        chart->zoomIn(inPlot);
    }
}

void ChartNavigation::Pan(QPoint viewportDelta)
{
    if (time_) {
        roundValueRange_ = false;
        view_->chart()->scroll(-viewportDelta.x(), viewportDelta.y());
    }
}

QPoint ChartNavigation::PositionOf(double msecs, double value) const
{
    QChart* chart = view_->chart();
    const QRectF plot = chart->plotArea();
    const double xFrom = static_cast<double>(time_->min().toMSecsSinceEpoch());
    const double xTo = static_cast<double>(time_->max().toMSecsSinceEpoch());
    const double x = plot.left() + (msecs - xFrom) / (xTo - xFrom) * plot.width();
    const double y = plot.bottom() - (value - value_->min()) / (value_->max() - value_->min()) * plot.height();
    return view_->mapFromScene(chart->mapToScene(QPointF(x, y)));
}

QPointF ChartNavigation::ValueAt(QPoint viewportPosition) const
{
    QChart* chart = view_->chart();
    const QRectF plot = chart->plotArea();
    const QPointF at = chart->mapFromScene(view_->mapToScene(viewportPosition));
    const QPointF perPixel = UnitsPerPixel();
    return {static_cast<double>(time_->min().toMSecsSinceEpoch()) + (at.x() - plot.left()) * perPixel.x(),
            value_->min() + (plot.bottom() - at.y()) * perPixel.y()};
}

QPointF ChartNavigation::UnitsPerPixel() const
{
    const QRectF plot = view_->chart()->plotArea();
    return {static_cast<double>(time_->max().toMSecsSinceEpoch() - time_->min().toMSecsSinceEpoch()) / plot.width(),
            (value_->max() - value_->min()) / plot.height()};
}

bool ChartNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != viewport_)
        return QObject::eventFilter(watched, event);
    // The viewport goes first when the view is destroyed, and says so while
    // the view is no longer a view: nothing of it may be asked from then on.
    if (event->type() == QEvent::Destroy) {
        viewport_ = nullptr;
        return false;
    }
    if (event->type() == QEvent::Leave) {
        if (Left)
            Left();
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (DoubleClicked)
            DoubleClicked(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const double notches = wheel->angleDelta().y() / 120.0;
        if (notches != 0)
            ZoomAt(wheel->position().toPoint(), std::pow(kWheelZoom, -notches));
        return true;
    }
    return HandleMouse(event);
}

// A click picks; a left drag frames what to zoom into; a right, middle or
// Shift drag pans; moving without a button points.
bool ChartNavigation::HandleMouse(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress) {
        const bool pan = mouse->button() == Qt::RightButton || mouse->button() == Qt::MiddleButton ||
                         (mouse->button() == Qt::LeftButton && mouse->modifiers().testFlag(Qt::ShiftModifier));
        panning_ = pan;
        leftDown_ = !pan && mouse->button() == Qt::LeftButton;
        pressAt_ = lastPan_ = at;
        return true;
    }
    if (type == QEvent::MouseMove) {
        if (panning_) {
            Pan(at - lastPan_);
            lastPan_ = at;
        } else if (leftDown_ && (at - pressAt_).manhattanLength() > kDragThreshold) {
            rubberBand_->setGeometry(QRect(pressAt_, at).normalized());
            rubberBand_->show();
        } else if (Pointed && time_) {
            Pointed(at, mouse->globalPosition().toPoint());
        }
        return true;
    }
    if (panning_) {
        panning_ = false;
    } else if (leftDown_ && mouse->button() == Qt::LeftButton) {
        leftDown_ = false;
        if (rubberBand_->isVisible()) {
            rubberBand_->hide();
            ZoomToRectangle(QRect(pressAt_, at).normalized());
        } else if (Clicked && time_) {
            Clicked(at);
        }
    }
    return true;
}

QLocale ChartNumberLocale()
{
    const QLocale system = QLocale::system();
    if (system.decimalPoint() == QString(Formats().DecimalSeparator))
        return system;
    return Formats().DecimalSeparator == QLatin1Char(',') ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
}
