#include "windows/ChartWindow.h"

#include "output/statistics/StatisticsText.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "texts/MainTexts.h"
#include "texts/StatisticsTexts.h"
#include "windows/HelpWindow.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

const TChartWindowTexts ChartWindowTexts{
    .Caption = {QStringLiteral("График"), QStringLiteral("Chart")},
    .Title = {QStringLiteral("Теплопроводность по дате и времени измерения"),
              QStringLiteral("Thermal conductivity by date and time of measurement")},
    .TimeAxis = {QStringLiteral("Дата и время измерения"), QStringLiteral("Date and time of measurement")},
    .ValueAxis = {QStringLiteral("Теплопроводность, Вт/(м·К)"), QStringLiteral("Thermal conductivity, W/(m·K)")},
    .SeriesName = {QStringLiteral("%1 (n = %2, среднее %3)"), QStringLiteral("%1 (n = %2, mean %3)")},
    .PointText = {QStringLiteral("№ %1, %2: %3 Вт/(м·К), %4 %5"), QStringLiteral("No. %1, %2: %3 W/(m·K), %4 %5")},
    .RowSelected = {QStringLiteral("Строка выделена в таблице."), QStringLiteral("The row is selected in the table.")},
    .RowGone = {QStringLiteral("Записи № %1 от %2 %3 больше нет в таблице."),
                QStringLiteral("The table no longer holds record No. %1 of %2 %3.")},
    .Hint = {QStringLiteral("Наведите указатель на точку, чтобы увидеть её запись; щелчок выделяет строку в таблице. "
                            "Пунктир — среднее материала. Колесо мыши — масштаб, рамка мышью — увеличить, "
                            "правая кнопка или Shift — сдвиг, двойной щелчок — эта группа точек."),
             QStringLiteral("Point at a point to see its record; a click selects its row in the table. "
                            "A dashed line is the material's mean. Wheel: zoom; drag a frame: zoom in; "
                            "right button or Shift: pan; double-click: that group of points.")},
    .NoPoints = {QStringLiteral("Нет ни одного измерения с числом, датой и временем: показывать нечего."),
                 QStringLiteral("No measurement has a value, a date and a time: there is nothing to plot.")},
    .UndatedNote = {QStringLiteral("Строк без даты или времени: %1%2. Их нет на графике."),
                    QStringLiteral("Rows without a date or time: %1%2. They are not on the chart.")},
    .SavePng = {QStringLiteral("Сохранить PNG..."), QStringLiteral("Save PNG...")},
    .SaveSvg = {QStringLiteral("Сохранить SVG..."), QStringLiteral("Save SVG...")},
    .Print = {QStringLiteral("Печать..."), QStringLiteral("Print...")},
    .Close = {QStringLiteral("Закрыть"), QStringLiteral("Close")},
    .CannotWrite = {QStringLiteral("Не удалось записать файл"), QStringLiteral("Cannot write the file")},
    .ResetView = {QStringLiteral("Исходный вид"), QStringLiteral("Reset view")},
};

namespace {

const QSize kStartSize{1000, 640};
constexpr int kMarkerSize = 9;
// The wheel zooms by this much a notch; a drag shorter than this many pixels
// is a click.
constexpr double kWheelZoom = 1.25;
constexpr int kDragThreshold = 4;
// A point counts as the one under the pointer within this many pixels of its centre.
constexpr double kHitRadius = 6;
constexpr std::int64_t kMSecsPerHour = 3600 * 1000;
constexpr std::int64_t kMSecsPerDay = 24 * kMSecsPerHour;
constexpr int kValueDecimals = 4;

// Okabe and Ito's eight colours, which people with any common colour vision
// deficiency tell apart (black set aside for the frame and texts: its place
// is taken by a dark grey); each material also gets its own marker shape, so
// colour is never the only difference. Eight colours and six shapes give 24
// distinct pairs, more than a meter's 20 materials.
const QColor kSeriesColors[] = {
    QColor(0xe6, 0x9f, 0x00), QColor(0x56, 0xb4, 0xe9), QColor(0x00, 0x9e, 0x73), QColor(0xd5, 0x5e, 0x00),
    QColor(0x00, 0x72, 0xb2), QColor(0xcc, 0x79, 0xa7), QColor(0xf0, 0xe4, 0x42), QColor(0x55, 0x55, 0x55),
};
constexpr int kMarkerShapes = 6;

QColor SeriesColor(int index)
{
    return kSeriesColors[index % std::size(kSeriesColors)];
}

// The outline of marker shape (0 circle, 1 square, 2 triangle, 3 diamond,
// 4 triangle pointing down, 5 cross) around (0, 0), radius r.
QPainterPath MarkerPath(int shape, double r)
{
    QPainterPath path;
    switch (shape % kMarkerShapes) {
    case 0:
        path.addEllipse(QPointF(0, 0), r, r);
        break;
    case 1:
        path.addRect(QRectF(-r * 0.85, -r * 0.85, r * 1.7, r * 1.7));
        break;
    case 2:
        path.addPolygon(QPolygonF({QPointF(0, -r), QPointF(r, r * 0.8), QPointF(-r, r * 0.8), QPointF(0, -r)}));
        break;
    case 3:
        path.addPolygon(QPolygonF({QPointF(0, -r), QPointF(r, 0), QPointF(0, r), QPointF(-r, 0), QPointF(0, -r)}));
        break;
    case 4:
        path.addPolygon(QPolygonF({QPointF(0, r), QPointF(r, -r * 0.8), QPointF(-r, -r * 0.8), QPointF(0, r)}));
        break;
    default: {
        const double a = r * 0.38;
        path.addPolygon(QPolygonF({QPointF(-a, -r), QPointF(a, -r), QPointF(a, -a), QPointF(r, -a), QPointF(r, a),
                                   QPointF(a, a), QPointF(a, r), QPointF(-a, r), QPointF(-a, a), QPointF(-r, a),
                                   QPointF(-r, -a), QPointF(-a, -a), QPointF(-a, -r)}));
        break;
    }
    }
    return path;
}

// One marker, the same on the screen (as a picture) and in an SVG (as a shape).
void DrawMarker(QPainter& painter, QPointF centre, int shape, const QColor& color, double r)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(color);
    painter.translate(centre);
    painter.drawPath(MarkerPath(shape, r));
    painter.restore();
}

QImage Dot(int shape, const QColor& color)
{
    QImage dot(kMarkerSize, kMarkerSize, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    DrawMarker(painter, QPointF(kMarkerSize / 2.0, kMarkerSize / 2.0), shape, color, kMarkerSize / 2.0 - 0.5);
    return dot;
}

// The chart's numbers carry the regional decimal separator, as the table does.
QLocale NumberLocale()
{
    const QLocale system = QLocale::system();
    if (system.decimalPoint() == QString(Formats().DecimalSeparator))
        return system;
    return Formats().DecimalSeparator == QLatin1Char(',') ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
}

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

struct Span {
    double From = std::numeric_limits<double>::max();
    double To = std::numeric_limits<double>::lowest();
    void Take(double value)
    {
        From = std::min(From, value);
        To = std::max(To, value);
    }
    // A little room on either side, so no point sits on the frame; a span of
    // one value gets the given room.
    // The span is taken in halves and the ends stay numbers, so values near
    // the largest double still give an axis with numbers at its ends.
    void Widen(double share, double single)
    {
        const double room = To > From ? (To / 2 - From / 2) * (2 * share) : single;
        From = std::max(From - room, std::numeric_limits<double>::lowest());
        To = std::min(To + room, std::numeric_limits<double>::max());
    }
};

// The centres of the legend's shown markers, in its order, in scene
// coordinates: a line series' marker stands on a short line item.
std::vector<QPointF> LegendMarkerCentres(QGraphicsItem* item)
{
    std::vector<QPointF> centres;
    for (QGraphicsItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->type() == QGraphicsLineItem::Type)
            centres.push_back(child->sceneBoundingRect().center());
        const std::vector<QPointF> deeper = LegendMarkerCentres(child);
        centres.insert(centres.end(), deeper.begin(), deeper.end());
    }
    return centres;
}

} // namespace

TChartWindow::TChartWindow(PlatformServices& services, TStringGrid& table, const Archive& archive, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      services_(services), table_(table), points_(CollectChartPoints(archive.Taken, table.Data()))
{
    GiveHelpPage(this, services_, QStringLiteral("chart.html"));
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(Tr(ChartWindowTexts.Caption));
    Chart = new QChart;
    ChartView = new QChartView(Chart, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMouseTracking(true);
    ChartView->viewport()->setMouseTracking(true);
    ChartView->viewport()->installEventFilter(this);
    PointLabel = new QLabel(Tr(ChartWindowTexts.Hint), this);
    PointLabel->setWordWrap(true);
    PointLabel->setObjectName(QStringLiteral("PointLabel"));
    Notes = new QLabel(this);
    Notes->setObjectName(QStringLiteral("Notes"));
    Notes->setWordWrap(true);
    SavePngButton = new QPushButton(Tr(ChartWindowTexts.SavePng), this);
    SaveSvgButton = new QPushButton(Tr(ChartWindowTexts.SaveSvg), this);
    PrintButton = new QPushButton(Tr(ChartWindowTexts.Print), this);
    CloseButton = new QPushButton(Tr(ChartWindowTexts.Close), this);
    ResetViewButton = new QPushButton(Tr(ChartWindowTexts.ResetView), this);
    rubberBand_ = new QRubberBand(QRubberBand::Rectangle, ChartView->viewport());
    PngDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    PngDialog->Filter = QStringLiteral("PNG (*.png)");
    PngDialog->DefaultExt = QStringLiteral("png");
    PngDialog->FileName = QStringLiteral("tlm-chart.png");
    PngDialog->OverwritePrompt = true;
    SvgDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    SvgDialog->Filter = QStringLiteral("SVG (*.svg)");
    SvgDialog->DefaultExt = QStringLiteral("svg");
    SvgDialog->FileName = QStringLiteral("tlm-chart.svg");
    SvgDialog->OverwritePrompt = true;

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {ResetViewButton, SavePngButton, SaveSvgButton, PrintButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ChartView, 1);
    layout->addWidget(PointLabel);
    layout->addWidget(Notes);
    layout->addLayout(buttons);

    BuildChart();

    connect(ResetViewButton, &QPushButton::clicked, this, [this] { ResetView(); });
    connect(SavePngButton, &QPushButton::clicked, this, [this] { SavePngClick(); });
    connect(SaveSvgButton, &QPushButton::clicked, this, [this] { SaveSvgClick(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    resize(kStartSize);
}

TChartWindow::~TChartWindow() = default;

void TChartWindow::BuildChart()
{
    Chart->setTitle(Tr(ChartWindowTexts.Title));
    Chart->setLocalizeNumbers(true);
    Chart->setLocale(NumberLocale());
    Chart->legend()->setAlignment(Qt::AlignRight);
    // The legend shows each material's own marker shape.
    Chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);

    QStringList notes = LeftOutNotes(Statistics());
    if (points_.UndatedRows > 0) {
        const QString listed = points_.UndatedRecords.isEmpty()
                                   ? QString()
                                   : Tr(StatisticsTexts.RecordNumbers).arg(ListedRecords(points_.UndatedRecords));
        notes << Tr(ChartWindowTexts.UndatedNote).arg(points_.UndatedRows).arg(listed);
    }
    if (points_.Materials.empty()) {
        Chart->setTitle(Tr(ChartWindowTexts.NoPoints));
        PointLabel->clear();
    }
    Notes->setText(notes.join(QLatin1Char('\n')));
    Notes->setVisible(!notes.isEmpty());
    ResetViewButton->setEnabled(!points_.Materials.empty());
    if (points_.Materials.empty())
        return;

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTitleText(Tr(ChartWindowTexts.TimeAxis));
    valueAxis_ = new QValueAxis;
    valueAxis_->setTitleText(Tr(ChartWindowTexts.ValueAxis));
    Chart->addAxis(timeAxis_, Qt::AlignBottom);
    Chart->addAxis(valueAxis_, Qt::AlignLeft);
    SetAxisRanges();
    FollowVisibleRanges();
    const double xFrom = static_cast<double>(timeAxis_->min().toMSecsSinceEpoch());
    const double xTo = static_cast<double>(timeAxis_->max().toMSecsSinceEpoch());
    for (int index = 0; index < static_cast<int>(points_.Materials.size()); ++index)
        AddMaterial(index, SeriesColor(index), xFrom, xTo);
}

void TChartWindow::SetAxisRanges()
{
    Span time;
    Span value;
    for (const MaterialPoints& material : points_.Materials)
        for (const ChartPoint& point : material.Points) {
            time.Take(static_cast<double>(point.MSecsSinceEpoch));
            value.Take(point.Value);
        }
    time.Widen(0.02, kMSecsPerHour);
    roundValueRange_ = true;
    const bool noneBelowZero = value.From >= 0;
    value.Widen(0.05, std::max(0.01, std::fabs(value.From) * 0.05));
    // A conductivity is never below zero: the axis does not go there for room.
    if (noneBelowZero)
        value.From = std::max(value.From, 0.0);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.From)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.To)));
    valueAxis_->setRange(value.From, value.To);
    valueAxis_->applyNiceNumbers();
    // Rounding out to nice numbers can pass the largest double.
    if (!std::isfinite(valueAxis_->min()) || !std::isfinite(valueAxis_->max()))
        valueAxis_->setRange(value.From, value.To);
}

// The labels follow what is in view: a zoom into one cluster of an archive
// whose measurements lie years apart shows its hours, the whole shows dates.
void TChartWindow::FollowVisibleRanges()
{
    const auto timeFormat = [this] {
        const double span =
            static_cast<double>(timeAxis_->max().toMSecsSinceEpoch() - timeAxis_->min().toMSecsSinceEpoch());
        // Within a day the time alone tells the points apart; within a few
        // days (a week) the date and hour; beyond, the date.
        if (span <= 1.0 * kMSecsPerDay && timeAxis_->min().date() == timeAxis_->max().date())
            timeAxis_->setFormat(Formats().ShortDateFormat + QStringLiteral(" hh:mm:ss"));
        else
            timeAxis_->setFormat(Formats().ShortDateFormat +
                                 (span <= 7.0 * kMSecsPerDay ? QStringLiteral(" hh:mm") : QString()));
        // As many ticks as whole labels fit side by side.
        const int label =
            QFontMetrics(timeAxis_->labelsFont()).horizontalAdvance(timeAxis_->min().toString(timeAxis_->format()));
        const int fit = static_cast<int>(Chart->plotArea().width()) / (label + 24) + 1;
        timeAxis_->setTickCount(std::clamp(fit, 2, 6));
    };
    const auto valueFormat = [this] {
        PlaceTicks(valueAxis_, roundValueRange_);
        valueAxis_->setLabelFormat(ValueLabelFormat(valueAxis_));
    };
    timeFormat();
    valueFormat();
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, timeFormat);
    connect(Chart, &QChart::plotAreaChanged, this, timeFormat);
    connect(valueAxis_, &QValueAxis::rangeChanged, this, valueFormat);
    // A zoom, a pan or "Reset view" moves the point away from the pointer.
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, &TChartWindow::HidePointTip);
    connect(valueAxis_, &QValueAxis::rangeChanged, this, &TChartWindow::HidePointTip);
}

int TChartWindow::MarkerShapeOf(int material)
{
    return material % kMarkerShapes;
}

void TChartWindow::ZoomAt(QPoint viewportPosition, double factor)
{
    if (!timeAxis_)
        return;
    const QRectF plot = Chart->plotArea();
    const QPointF at = Chart->mapFromScene(ChartView->mapToScene(viewportPosition));
    // The value under the pointer stays under it.
    const QRectF view(at.x() - (at.x() - plot.left()) * factor, at.y() - (at.y() - plot.top()) * factor,
                      plot.width() * factor, plot.height() * factor);
    roundValueRange_ = false;
    Chart->zoomIn(view);
}

void TChartWindow::ZoomToRectangle(const QRect& viewportRect)
{
    if (!timeAxis_)
        return;
    const QRectF rect(Chart->mapFromScene(ChartView->mapToScene(viewportRect.topLeft())),
                      Chart->mapFromScene(ChartView->mapToScene(viewportRect.bottomRight())));
    const QRectF inPlot = rect.normalized().intersected(Chart->plotArea());
    if (inPlot.width() >= 1 && inPlot.height() >= 1) {
        roundValueRange_ = false;
        Chart->zoomIn(inPlot);
    }
}

// Measurements come in sessions that may lie months apart: a gap of more
// than a tenth of the whole span separates one group from the next.
void TChartWindow::ZoomToGroup(QPoint viewportPosition)
{
    if (!timeAxis_)
        return;
    std::vector<double> times;
    for (const MaterialPoints& material : points_.Materials)
        for (const ChartPoint& point : material.Points)
            times.push_back(static_cast<double>(point.MSecsSinceEpoch));
    std::sort(times.begin(), times.end());
    const double gap = std::max((times.back() - times.front()) / 10, double(kMSecsPerHour));
    const QRectF plot = Chart->plotArea();
    const QPointF at = Chart->mapFromScene(ChartView->mapToScene(viewportPosition));
    const double xFrom = static_cast<double>(timeAxis_->min().toMSecsSinceEpoch());
    const double pointer = xFrom + (at.x() - plot.left()) / plot.width() *
                                       (static_cast<double>(timeAxis_->max().toMSecsSinceEpoch()) - xFrom);
    // The group nearest the pointer.
    Span best;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t first = 0; first < times.size();) {
        std::size_t last = first;
        while (last + 1 < times.size() && times[last + 1] - times[last] <= gap)
            ++last;
        const double distance = pointer < times[first]  ? times[first] - pointer
                                : pointer > times[last] ? pointer - times[last]
                                                        : 0;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = Span{times[first], times[last]};
        }
        first = last + 1;
    }
    Span value;
    for (const MaterialPoints& material : points_.Materials)
        for (const ChartPoint& point : material.Points)
            if (static_cast<double>(point.MSecsSinceEpoch) >= best.From &&
                static_cast<double>(point.MSecsSinceEpoch) <= best.To)
                value.Take(point.Value);
    best.Widen(0.05, kMSecsPerHour);
    roundValueRange_ = true;
    value.Widen(0.1, std::max(0.01, std::fabs(value.From) * 0.05));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(best.From)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(best.To)));
    valueAxis_->setRange(std::max(0.0, value.From), value.To);
    valueAxis_->applyNiceNumbers();
    if (!std::isfinite(valueAxis_->min()) || !std::isfinite(valueAxis_->max()))
        valueAxis_->setRange(std::max(0.0, value.From), value.To);
}

void TChartWindow::Pan(QPoint viewportDelta)
{
    if (timeAxis_) {
        roundValueRange_ = false;
        Chart->scroll(-viewportDelta.x(), viewportDelta.y());
    }
}

void TChartWindow::ResetView()
{
    HidePointTip();
    if (!timeAxis_)
        return;
    Chart->zoomReset();
    SetAxisRanges();
}

void TChartWindow::AddMaterial(int index, const QColor& color, double xFrom, double xTo)
{
    const MaterialPoints& material = points_.Materials[static_cast<std::size_t>(index)];
    const auto& materials = Statistics().Materials;
    const auto statistics = std::find_if(materials.begin(), materials.end(), [&](const MaterialStatistics& m) {
        return m.Material == material.Material && m.MaterialIndex == material.MaterialIndex;
    });
    const ValueFigures values = statistics != materials.end() ? statistics->Values : ValueFigures();
    // The mean first, so the points are drawn over it.
    AddMeanLine(MaterialLabel(material.Material, material.MaterialIndex), values.Mean, color, xFrom, xTo);
    AddPoints(material, values, color);
}

void TChartWindow::AddMeanLine(const QString& name, double mean, const QColor& color, double xFrom, double xTo)
{
    auto* line = new QLineSeries;
    line->setName(name);
    line->setPen(QPen(color, 1.5, Qt::DashLine));
    line->append(xFrom, mean);
    line->append(xTo, mean);
    Chart->addSeries(line);
    line->attachAxis(timeAxis_);
    line->attachAxis(valueAxis_);
    for (QLegendMarker* marker : Chart->legend()->markers(line))
        marker->setVisible(false);
    meanSeries_.push_back(line);
}

// Points without lines between them: a line series draws its point markers
// in one item, where a scatter series would make an item of every point of a
// full archive.
void TChartWindow::AddPoints(const MaterialPoints& material, const ValueFigures& values, const QColor& color)
{
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(material.Points.size()));
    for (const ChartPoint& point : material.Points)
        points.append(QPointF(static_cast<double>(point.MSecsSinceEpoch), point.Value));
    auto* series = new QLineSeries;
    series->setName(Tr(ChartWindowTexts.SeriesName)
                        .arg(MaterialLabel(material.Material, material.MaterialIndex), QString::number(values.Count),
                             FormatFixed(values.Mean, kValueDecimals)));
    QPen noLine(color);
    noLine.setStyle(Qt::NoPen);
    series->setPen(noLine);
    series->setLightMarker(Dot(MarkerShapeOf(static_cast<int>(pointSeries_.size())), color));
    series->setMarkerSize(kMarkerSize);
    series->setPointsVisible(true);
    series->replace(points);
    Chart->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(valueAxis_);
    for (QLegendMarker* marker : Chart->legend()->markers(series)) {
        marker->setBrush(color);
        marker->setPen(QPen(color.darker(140)));
    }
    pointSeries_.push_back(series);
}

const ChartPoint& TChartWindow::PointOf(const ChartPointRef& point) const
{
    return points_.Materials[static_cast<std::size_t>(point.Material)].Points[static_cast<std::size_t>(point.Index)];
}

QPoint TChartWindow::PointPosition(const ChartPointRef& point) const
{
    const ChartPoint& p = PointOf(point);
    const QRectF plot = Chart->plotArea();
    const double xFrom = static_cast<double>(timeAxis_->min().toMSecsSinceEpoch());
    const double xTo = static_cast<double>(timeAxis_->max().toMSecsSinceEpoch());
    const double x = plot.left() + (static_cast<double>(p.MSecsSinceEpoch) - xFrom) / (xTo - xFrom) * plot.width();
    const double y =
        plot.bottom() - (p.Value - valueAxis_->min()) / (valueAxis_->max() - valueAxis_->min()) * plot.height();
    return ChartView->mapFromScene(Chart->mapToScene(QPointF(x, y)));
}

std::optional<ChartPointRef> TChartWindow::PointAt(QPoint viewportPosition) const
{
    if (!timeAxis_)
        return std::nullopt;
    // The pointer in value units, and a pixel of each axis in value units:
    // the nearest point is found without mapping every point to the screen.
    const QRectF plot = Chart->plotArea();
    const QPointF at = Chart->mapFromScene(ChartView->mapToScene(viewportPosition));
    const double xFrom = static_cast<double>(timeAxis_->min().toMSecsSinceEpoch());
    const double xPerPixel = (static_cast<double>(timeAxis_->max().toMSecsSinceEpoch()) - xFrom) / plot.width();
    const double yPerPixel = (valueAxis_->max() - valueAxis_->min()) / plot.height();
    const double pointerX = xFrom + (at.x() - plot.left()) * xPerPixel;
    const double pointerY = valueAxis_->min() + (plot.bottom() - at.y()) * yPerPixel;
    std::optional<ChartPointRef> nearest;
    double nearestDistance = kHitRadius * kHitRadius;
    for (int m = 0; m < static_cast<int>(points_.Materials.size()); ++m) {
        const std::vector<ChartPoint>& points = points_.Materials[static_cast<std::size_t>(m)].Points;
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            const double dx =
                (static_cast<double>(points[static_cast<std::size_t>(i)].MSecsSinceEpoch) - pointerX) / xPerPixel;
            const double dy = (points[static_cast<std::size_t>(i)].Value - pointerY) / yPerPixel;
            const double distance = dx * dx + dy * dy;
            if (distance <= nearestDistance) {
                nearestDistance = distance;
                nearest = ChartPointRef{m, i};
            }
        }
    }
    return nearest;
}

QString TChartWindow::PointRecordText(const ChartPointRef& point) const
{
    const ChartPoint& p = PointOf(point);
    const MaterialPoints& material = points_.Materials[static_cast<std::size_t>(point.Material)];
    return Tr(ChartWindowTexts.PointText)
        .arg(p.Number, MaterialLabel(material.Material, material.MaterialIndex), FormatFixed(p.Value, kValueDecimals),
             FormatShortDate(p.MeasuredDate), FormatLongTime(p.MeasuredTime));
}

void TChartWindow::ShowPoint(const ChartPointRef& point, QPoint globalPosition)
{
    const QString text = PointRecordText(point);
    PointLabel->setText(text);
    QToolTip::showText(globalPosition, text, ChartView);
    pointTipShown_ = true;
}

void TChartWindow::HidePointTip()
{
    if (std::exchange(pointTipShown_, false))
        QToolTip::hideText();
}

void TChartWindow::SelectPointRow(const ChartPointRef& point)
{
    const ChartPoint& p = PointOf(point);
    const int row = FindPointRow(table_.Data(), p);
    if (row < 0) {
        PointLabel->setText(Tr(ChartWindowTexts.RowGone)
                                .arg(p.Number, FormatShortDate(p.MeasuredDate), FormatLongTime(p.MeasuredTime)));
        return;
    }
    table_.SelectCells({table_.Data().FixedCols(), row, table_.Data().ColCount() - 1, row});
    PointLabel->setText(PointRecordText(point) + QStringLiteral(". ") + Tr(ChartWindowTexts.RowSelected));
}

bool TChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ChartView->viewport())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::Leave) {
        HidePointTip();
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        ZoomToGroup(static_cast<QMouseEvent*>(event)->position().toPoint());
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

// A click selects a point's row; a left drag frames what to zoom into; a
// right, middle or Shift drag pans; moving without a button shows a point.
bool TChartWindow::HandleMouse(QEvent* event)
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
        } else if (const auto point = PointAt(at)) {
            ShowPoint(*point, mouse->globalPosition().toPoint());
        } else {
            HidePointTip();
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
        } else if (const auto point = PointAt(at)) {
            SelectPointRow(*point);
        }
    }
    return true;
}

namespace {

// Saved as every file is, under the name's own bytes: Qt's own file access
// would write a name that is no UTF-8 as another.
bool SaveMade(const QString& fileName, const QByteArray& contents)
{
    return !contents.isEmpty() && ReplaceFile(fileName, [&contents](const QString& temporary) {
                                      return WriteWholeFile(temporary, contents);
                                  }) == 0;
}

} // namespace

bool TChartWindow::SavePng(const QString& fileName)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return ChartView->grab().save(&buffer, "PNG") && SaveMade(fileName, png);
}

bool TChartWindow::SaveSvg(const QString& fileName)
{
    QByteArray contents;
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Viewers take 96 pixels to the inch, as CSS does; at the generator's own
    // 72 the picture would open a third larger than the window shows it.
    svg.setResolution(96);
    svg.setSize(ChartView->size());
    svg.setViewBox(QRect(QPoint(0, 0), ChartView->size()));
    svg.setTitle(Tr(ChartWindowTexts.Title));
    {
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        PaintChart(painter);
    }
    return SaveMade(fileName, contents);
}

// The series' markers are pictures; a vector file and paper get every point
// drawn as its shape instead, within the plot area as the view shows it.
void TChartWindow::PaintChart(QPainter& painter)
{
    // Where the legend shows each material's marker, found before the
    // pictures go: the legend draws a picture marker over a line of its own.
    const std::vector<QPointF> legendMarkers = LegendMarkerCentres(Chart->legend());
    std::vector<QImage> pictures;
    for (QLineSeries* series : pointSeries_) {
        pictures.push_back(series->lightMarker());
        series->setLightMarker(QImage());
        series->setPointsVisible(false);
    }
    // QGraphicsView's render: the view's picture into the given rectangle of
    // the painter, whose transform a caller may have set.
    ChartView->render(&painter, QRectF(QPointF(0, 0), QSizeF(ChartView->size())));
    for (std::size_t m = 0; m < pointSeries_.size(); ++m) {
        pointSeries_[m]->setLightMarker(pictures[m]);
        pointSeries_[m]->setPointsVisible(true);
    }
    if (!timeAxis_)
        return;
    const QPoint viewport = ChartView->viewport()->pos();
    if (legendMarkers.size() == pointSeries_.size())
        for (int m = 0; m < static_cast<int>(legendMarkers.size()); ++m)
            DrawMarker(painter, viewport + ChartView->mapFromScene(legendMarkers[static_cast<std::size_t>(m)]),
                       MarkerShapeOf(m), SeriesColor(m), kMarkerSize / 2.0 - 0.5);
    const QRectF plot = Chart->plotArea();
    const QRect plotInView(viewport + ChartView->mapFromScene(Chart->mapToScene(plot.topLeft())),
                           viewport + ChartView->mapFromScene(Chart->mapToScene(plot.bottomRight())));
    painter.save();
    painter.setClipRect(plotInView.adjusted(-kMarkerSize, -kMarkerSize, kMarkerSize, kMarkerSize));
    for (int m = 0; m < static_cast<int>(points_.Materials.size()); ++m) {
        const auto count = static_cast<int>(points_.Materials[static_cast<std::size_t>(m)].Points.size());
        for (int i = 0; i < count; ++i) {
            const QPoint at = viewport + PointPosition({m, i});
            if (plotInView.contains(at))
                DrawMarker(painter, at, MarkerShapeOf(m), SeriesColor(m), kMarkerSize / 2.0 - 0.5);
        }
    }
    painter.restore();
}

void TChartWindow::PrintChart(QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize size = ChartView->size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.translate(page.topLeft());
    painter.scale(double(size.width()) / ChartView->width(), double(size.height()) / ChartView->height());
    PaintChart(painter);
}

QString TChartWindow::SaveFailed(const QString& fileName) const
{
    return Tr(ChartWindowTexts.CannotWrite) + QLatin1Char('\n') + fileName;
}

void TChartWindow::SavePngClick()
{
    if (PngDialog->Execute(this) && !SavePng(PngDialog->FileName))
        services_.MessageBox(SaveFailed(PngDialog->FileName), Tr(MainTexts.Error), MessageIcon::Error);
}

void TChartWindow::SaveSvgClick()
{
    if (SvgDialog->Execute(this) && !SaveSvg(SvgDialog->FileName))
        services_.MessageBox(SaveFailed(SvgDialog->FileName), Tr(MainTexts.Error), MessageIcon::Error);
}

void TChartWindow::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { PrintChart(*target); });
    preview.exec();
}
