/*
 * Plots each material's measured conductivity against the moment it was taken, using points
 * gathered once from the archive and the table when the window opens. Every material gets a dashed
 * mean line and a series of markers only, with its own colour and shape. ChartNavigation turns
 * mouse input into zooms and pans and calls back here. Pointing shows the nearest point's record
 * in a tooltip and the label, a click selects that record's row in the table, and a double-click
 * zooms to the group of points under the pointer. Saving to PNG takes a screenshot of the view.
 * SVG and printing go through PaintChart, which draws each marker as a vector shape. Notes list
 * the rows left off the chart.
 */
#include "windows/ChartWindow.h"

#include "windows/ChartNavigation.h"

#include "output/report/ReportPainter.h"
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
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

// Russian then English; the %n fields are filled with arg, e.g. SeriesName takes the material
// label, the point count and the mean.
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

// The window's size on opening; the chart view takes whatever the labels and buttons leave.
const QSize kStartSize{1000, 640};
// Each marker picture is 9 pixels square, and every marker drawn here has radius 9 / 2 − 0.5 = 4.
constexpr int kMarkerSize = 9;
// A point counts as the one under the pointer within this many pixels of its centre.
constexpr double kHitRadius = 6;
// The smallest room added around one moment, and the smallest gap that separates two groups.
constexpr std::int64_t kMSecsPerHour = 3600 * 1000;
// The decimals passed to FormatFixed for each point's value and each material's mean.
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
// The count of shapes MarkerPath can draw; the index is taken modulo this.
constexpr int kMarkerShapes = 6;

// Wraps past the eighth colour: material 8 reuses colour 0 but with shape 8 % 6 = 2, a triangle,
// so it still differs from material 0's circle.
QColor SeriesColor(int index)
{
    return kSeriesColors[index % std::size(kSeriesColors)];
}

// The outline of marker shape (0 circle, 1 square, 2 triangle, 3 diamond,
// 4 triangle pointing down, 5 cross) around (0, 0), radius r.
QPainterPath MarkerPath(int shape, double r)
{
    QPainterPath path;
    // Shape 0 is a circle, 1 a square, 2 a triangle, 3 a diamond, 4 a downward triangle and the
    // rest a cross.
    switch (shape % kMarkerShapes) {
    case 0:
        path.addEllipse(QPointF(0, 0), r, r);
        break;
    case 1:
        // A half-side of 0.85 r puts the corners at about 1.2 r from the centre.
        path.addRect(QRectF(-r * 0.85, -r * 0.85, r * 1.7, r * 1.7));
        break;
    case 2:
        // The first vertex is repeated at the end so the outline closes; the base sits at 0.8 r
        // below the centre.
        path.addPolygon(QPolygonF({QPointF(0, -r), QPointF(r, r * 0.8), QPointF(-r, r * 0.8), QPointF(0, -r)}));
        break;
    case 3:
        path.addPolygon(QPolygonF({QPointF(0, -r), QPointF(r, 0), QPointF(0, r), QPointF(-r, 0), QPointF(0, -r)}));
        break;
    case 4:
        path.addPolygon(QPolygonF({QPointF(0, r), QPointF(r, -r * 0.8), QPointF(-r, -r * 0.8), QPointF(0, r)}));
        break;
    default: {
        // Each arm of the cross is 2 × 0.38 r wide and reaches r from the centre.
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
    // save and restore keep the translation and pen local to this marker, so a caller's transform,
    // such as the print scaling, is untouched.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is a darker version of the fill colour, so a light marker such as the yellow one
    // keeps an edge.
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(color);
    painter.translate(centre);
    painter.drawPath(MarkerPath(shape, r));
    painter.restore();
}

QImage Dot(int shape, const QColor& color)
{
    // The picture starts fully transparent, so only the shape covers the plot.
    QImage dot(kMarkerSize, kMarkerSize, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    DrawMarker(painter, QPointF(kMarkerSize / 2.0, kMarkerSize / 2.0), shape, color, kMarkerSize / 2.0 - 0.5);
    return dot;
}

struct Span {
    // An empty span starts inverted, so its first Take sets both ends to that value.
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
        // Values from 0.2 to 0.4 with share 0.05 give room (0.2 − 0.1) × 0.1 = 0.01, so 0.19 to
        // 0.41. When From equals To, the room is the given single instead.
        const double room = To > From ? (To / 2 - From / 2) * (2 * share) : single;
        From = std::max(From - room, std::numeric_limits<double>::lowest());
        To = std::min(To + room, std::numeric_limits<double>::max());
    }
};

// The centres of the legend's shown markers, in its order, in scene
// coordinates: a line series' marker stands on a short line item.
std::vector<QPointF> LegendMarkerCentres(QGraphicsItem* item)
{
    // Walks the legend's item tree depth first, in child order, skipping hidden items and
    // everything under them.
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

// A dialog with minimise and maximise buttons; points_ is gathered once here, so later edits to
// the table do not reach it.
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
    // The callbacks can fire before any axis exists; each handler either checks timeAxis_ or is
    // reached only when navigation has axes.
    navigation_ = new ChartNavigation(ChartView);
    // Moving the pointer shows the nearest point within the hit radius, or hides the tip when
    // nothing is that close.
    navigation_->Pointed = [this](QPoint at, QPoint global) {
        if (const auto point = PointAt(at))
            ShowPoint(*point, global);
        else
            HidePointTip();
    };
    navigation_->Left = [this] { HidePointTip(); };
    navigation_->Clicked = [this](QPoint at) {
        if (const auto point = PointAt(at))
            SelectPointRow(*point);
    };
    navigation_->DoubleClicked = [this](QPoint at) { ZoomToGroup(at); };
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
    // Both save dialogs ask before replacing an existing file and suggest a fixed file name with
    // the matching extension.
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

    // Runs after the labels and Reset button exist, because BuildChart sets their texts and state.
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
    Chart->setLocale(ChartNumberLocale());
    Chart->legend()->setAlignment(Qt::AlignRight);
    // The legend shows each material's own marker shape.
    Chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);

    // Notes collect the statistics' left-out rows and then the undated ones, e.g. "Rows without a
    // date or time: 3" followed by the record-number text when numbers are known.
    QStringList notes = LeftOutNotes(Statistics());
    if (points_.UndatedRows > 0) {
        const QString listed = points_.UndatedRecords.isEmpty()
                                   ? QString()
                                   : Tr(StatisticsTexts.RecordNumbers).arg(ListedRecords(points_.UndatedRecords));
        notes << Tr(ChartWindowTexts.UndatedNote).arg(points_.UndatedRows).arg(listed);
    }
    // With no points the title says so, no axes are made and timeAxis_ stays null; every later
    // handler returns early on that null.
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
    // Ranges are set before Attach, so navigation's first label format and tick count are computed
    // from the final range.
    SetAxisRanges();
    navigation_->Attach(timeAxis_, valueAxis_);
    // A zoom, a pan or "Reset view" moves the point away from the pointer.
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, &TChartWindow::HidePointTip);
    connect(valueAxis_, &QValueAxis::rangeChanged, this, &TChartWindow::HidePointTip);
    // The mean lines run across the whole first range; a zoom keeps them spanning it.
    const double xFrom = static_cast<double>(timeAxis_->min().toMSecsSinceEpoch());
    const double xTo = static_cast<double>(timeAxis_->max().toMSecsSinceEpoch());
    // Material index m gets colour m % 8 here and shape m % 6 in AddPoints, and PaintChart relies
    // on the same pairing.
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
    // Time gets 2 % room on each side, or one hour on each side when every point shares one
    // moment.
    time.Widen(0.02, kMSecsPerHour);
    // Called before setRange, so the range-change handler keeps Qt's fixed ticks instead of
    // placing its own.
    navigation_->UseRoundRanges();
    // Checked before widening, because the room can push the low end below zero: 0.01 to 0.5
    // widens to about −0.0145, which is then clamped to 0.
    const bool noneBelowZero = value.From >= 0;
    // Values all equal to 0.05 get room max(0.01, 0.0025) = 0.01, giving 0.04 to 0.06 before the
    // rounding below.
    value.Widen(0.05, std::max(0.01, std::fabs(value.From) * 0.05));
    // A conductivity is never below zero: the axis does not go there for room.
    if (noneBelowZero)
        value.From = std::max(value.From, 0.0);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.From)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.To)));
    valueAxis_->setRange(value.From, value.To);
    // The rounding only widens the range outward, to round tick values.
    valueAxis_->applyNiceNumbers();
    // Rounding out to nice numbers can pass the largest double.
    if (!std::isfinite(valueAxis_->min()) || !std::isfinite(valueAxis_->max()))
        valueAxis_->setRange(value.From, value.To);
}

int TChartWindow::MarkerShapeOf(int material)
{
    // The same rule as AddPoints uses for its series, so the drawn shapes match the legend.
    return material % kMarkerShapes;
}

void TChartWindow::ZoomAt(QPoint viewportPosition, double factor)
{
    navigation_->ZoomAt(viewportPosition, factor);
}

void TChartWindow::ZoomToRectangle(const QRect& viewportRect)
{
    navigation_->ZoomToRectangle(viewportRect);
}

// Measurements come in sessions that may lie months apart: a gap of more
// than a tenth of the whole span separates one group from the next.
void TChartWindow::ZoomToGroup(QPoint viewportPosition)
{
    if (!timeAxis_)
        return;
    // Not empty here: timeAxis_ exists only when some material has points.
    std::vector<double> times;
    for (const MaterialPoints& material : points_.Materials)
        for (const ChartPoint& point : material.Points)
            times.push_back(static_cast<double>(point.MSecsSinceEpoch));
    std::sort(times.begin(), times.end());
    // Points on day 0, at day 0 plus 2 h and on day 100 give a gap of 10 days. That makes two
    // groups, and a pointer at day 60 is 40 days from the second and nearer to it.
    const double gap = std::max((times.back() - times.front()) / 10, double(kMSecsPerHour));
    const double pointer = navigation_->ValueAt(viewportPosition).x();
    // The group nearest the pointer.
    Span best;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t first = 0; first < times.size();) {
        std::size_t last = first;
        while (last + 1 < times.size() && times[last + 1] - times[last] <= gap)
            ++last;
        // The distance is zero when the pointer lies inside a group; on a tie the strict < keeps
        // the earlier group.
        const double distance = pointer < times[first]  ? times[first] - pointer
                                : pointer > times[last] ? pointer - times[last]
                                                        : 0;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = Span{times[first], times[last]};
        }
        first = last + 1;
    }
    // The value range covers only the points that fall inside the chosen group's time span, across
    // all materials.
    Span value;
    for (const MaterialPoints& material : points_.Materials)
        for (const ChartPoint& point : material.Points)
            if (static_cast<double>(point.MSecsSinceEpoch) >= best.From &&
                static_cast<double>(point.MSecsSinceEpoch) <= best.To)
                value.Take(point.Value);
    // 5 % room or one hour on each side, and then round ranges, as in SetAxisRanges.
    best.Widen(0.05, kMSecsPerHour);
    navigation_->UseRoundRanges();
    value.Widen(0.1, std::max(0.01, std::fabs(value.From) * 0.05));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(best.From)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(best.To)));
    // Here the low end is always clamped at 0, whatever the signs of the values.
    valueAxis_->setRange(std::max(0.0, value.From), value.To);
    valueAxis_->applyNiceNumbers();
    // As in SetAxisRanges, the unrounded range is used if rounding left an end that is not finite.
    if (!std::isfinite(valueAxis_->min()) || !std::isfinite(valueAxis_->max()))
        valueAxis_->setRange(std::max(0.0, value.From), value.To);
}

void TChartWindow::Pan(QPoint viewportDelta)
{
    navigation_->Pan(viewportDelta);
}

void TChartWindow::ResetView()
{
    // The tip is hidden even when there are no axes to reset.
    HidePointTip();
    if (!timeAxis_)
        return;
    // zoomReset clears the chart's own zoom state; SetAxisRanges then sets the whole-view ranges
    // again.
    Chart->zoomReset();
    SetAxisRanges();
}

void TChartWindow::AddMaterial(int index, const QColor& color, double xFrom, double xTo)
{
    const MaterialPoints& material = points_.Materials[static_cast<std::size_t>(index)];
    const auto& materials = Statistics().Materials;
    // Statistics are matched on both the material and its index; a material without statistics
    // gets default figures.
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
    // The mean lines' legend entries are hidden, so the legend shows exactly one marker per point
    // series, which PaintChart's count check relies on.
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
    // NoPen removes the connecting line, so only the marker pictures show.
    QPen noLine(color);
    noLine.setStyle(Qt::NoPen);
    series->setPen(noLine);
    // pointSeries_.size() equals the material index, because AddMaterial runs in index order.
    series->setLightMarker(Dot(MarkerShapeOf(static_cast<int>(pointSeries_.size())), color));
    series->setMarkerSize(kMarkerSize);
    series->setPointsVisible(true);
    // All of the material's points are handed to the series in one call.
    series->replace(points);
    Chart->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(valueAxis_);
    // The legend entry takes the series colour for its fill and a darker shade for its outline.
    for (QLegendMarker* marker : Chart->legend()->markers(series)) {
        marker->setBrush(color);
        marker->setPen(QPen(color.darker(140)));
    }
    pointSeries_.push_back(series);
}

const ChartPoint& TChartWindow::PointOf(const ChartPointRef& point) const
{
    // The reference is not range-checked; every reference comes from PointAt over the same
    // points_.
    return points_.Materials[static_cast<std::size_t>(point.Material)].Points[static_cast<std::size_t>(point.Index)];
}

QPoint TChartWindow::PointPosition(const ChartPointRef& point) const
{
    const ChartPoint& p = PointOf(point);
    return navigation_->PositionOf(static_cast<double>(p.MSecsSinceEpoch), p.Value);
}

std::optional<ChartPointRef> TChartWindow::PointAt(QPoint viewportPosition) const
{
    if (!timeAxis_)
        return std::nullopt;
    // The pointer in value units, and a pixel of each axis in value units:
    // the nearest point is found without mapping every point to the screen.
    const QPointF pointer = navigation_->ValueAt(viewportPosition);
    const QPointF perPixel = navigation_->UnitsPerPixel();
    std::optional<ChartPointRef> nearest;
    // The distance is compared in squared pixels, so the radius of 6 becomes 36. A point 3 pixels
    // across and 4 up gives 9 + 16 = 25, which is a hit.
    double nearestDistance = kHitRadius * kHitRadius;
    for (int m = 0; m < static_cast<int>(points_.Materials.size()); ++m) {
        const std::vector<ChartPoint>& points = points_.Materials[static_cast<std::size_t>(m)].Points;
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            const double dx =
                (static_cast<double>(points[static_cast<std::size_t>(i)].MSecsSinceEpoch) - pointer.x()) / perPixel.x();
            const double dy = (points[static_cast<std::size_t>(i)].Value - pointer.y()) / perPixel.y();
            const double distance = dx * dx + dy * dy;
            // With <=, a later point at the same distance replaces an earlier one.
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
    // The same text goes into the label below the chart and into the tooltip at the pointer.
    QToolTip::showText(globalPosition, text, ChartView);
    pointTipShown_ = true;
}

void TChartWindow::HidePointTip()
{
    // Hides only a tip this window showed, and only once; tips shown by other widgets are left
    // alone.
    if (std::exchange(pointTipShown_, false))
        QToolTip::hideText();
}

void TChartWindow::SelectPointRow(const ChartPointRef& point)
{
    const ChartPoint& p = PointOf(point);
    // The row is looked up in the table's current data; a negative result means the record is no
    // longer there, for example because rows were deleted after the window opened.
    const int row = FindPointRow(table_.Data(), p);
    if (row < 0) {
        PointLabel->setText(Tr(ChartWindowTexts.RowGone)
                                .arg(p.Number, FormatShortDate(p.MeasuredDate), FormatLongTime(p.MeasuredTime)));
        return;
    }
    // The selection covers the whole row, from the first non-fixed column to the last column.
    table_.SelectCells({table_.Data().FixedCols(), row, table_.Data().ColCount() - 1, row});
    PointLabel->setText(PointRecordText(point) + QStringLiteral(". ") + Tr(ChartWindowTexts.RowSelected));
}

namespace {

// Saved as every file is, under the name's own bytes: Qt's own file access
// would write a name that is no UTF-8 as another. A picture that could not
// be made is an input/output error.
int SaveMade(const QString& fileName, const QByteArray& contents, const ReadOnlyReplacementAllowed& allowed)
{
    // An empty picture is reported as EIO and no file is touched.
    if (contents.isEmpty())
        return EIO;
    // ReplaceFile hands the lambda a temporary name to write the whole contents to, and passes on
    // whether a read-only file may be replaced.
    return ReplaceFile(
        fileName, [&contents](const QString& temporary) { return WriteWholeFile(temporary, contents); }, allowed);
}

} // namespace

int TChartWindow::SavePng(const QString& fileName, const ReadOnlyReplacementAllowed& allowed)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The view is grabbed and encoded in memory first, so a failed encoding returns before any
    // file is written.
    if (!ChartView->grab().save(&buffer, "PNG"))
        return EIO;
    return SaveMade(fileName, png, allowed);
}

int TChartWindow::SaveSvg(const QString& fileName, const ReadOnlyReplacementAllowed& allowed)
{
    QByteArray contents;
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    // The generator writes into the memory buffer, and SaveMade writes the buffer to disk
    // afterwards.
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Viewers take 96 pixels to the inch, as CSS does; at the generator's own
    // 72 the picture would open a third larger than the window shows it.
    svg.setResolution(96);
    // The size and the view box both match the view in pixels, so one SVG unit is one screen
    // pixel.
    svg.setSize(ChartView->size());
    svg.setViewBox(QRect(QPoint(0, 0), ChartView->size()));
    svg.setTitle(Tr(ChartWindowTexts.Title));
    {
        // The painter's scope ends before SaveMade: the destructor ends painting, which completes
        // the SVG in the buffer.
        QPainter painter;
        if (!painter.begin(&svg))
            return EIO;
        PaintChart(painter);
    }
    return SaveMade(fileName, contents, allowed);
}

// The series' markers are pictures; a vector file and paper get every point
// drawn as its shape instead, within the plot area as the view shows it.
void TChartWindow::PaintChart(QPainter& painter)
{
    // Where the legend shows each material's marker, found before the
    // pictures go: the legend draws a picture marker over a line of its own.
    const std::vector<QPointF> legendMarkers = LegendMarkerCentres(Chart->legend());
    // The marker pictures are taken off for the render and put back afterwards, in the same series
    // order.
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
    // The legend markers are drawn only when their count equals the point series count; otherwise
    // they are skipped rather than paired wrongly.
    if (legendMarkers.size() == pointSeries_.size())
        for (int m = 0; m < static_cast<int>(legendMarkers.size()); ++m)
            DrawMarker(painter, viewport + ChartView->mapFromScene(legendMarkers[static_cast<std::size_t>(m)]),
                       MarkerShapeOf(m), SeriesColor(m), kMarkerSize / 2.0 - 0.5);
    const QRectF plot = Chart->plotArea();
    const QRect plotInView(viewport + ChartView->mapFromScene(Chart->mapToScene(plot.topLeft())),
                           viewport + ChartView->mapFromScene(Chart->mapToScene(plot.bottomRight())));
    painter.save();
    // The clip is one marker size wider than the plot, so markers whose centres lie on the plot's
    // edge are drawn whole.
    painter.setClipRect(plotInView.adjusted(-kMarkerSize, -kMarkerSize, kMarkerSize, kMarkerSize));
    for (int m = 0; m < static_cast<int>(points_.Materials.size()); ++m) {
        const auto count = static_cast<int>(points_.Materials[static_cast<std::size_t>(m)].Points.size());
        for (int i = 0; i < count; ++i) {
            const QPoint at = viewport + PointPosition({m, i});
            // Only points whose centres lie inside the visible plot are drawn, so zoomed-out
            // points are left out.
            if (plotInView.contains(at))
                DrawMarker(painter, at, MarkerShapeOf(m), SeriesColor(m), kMarkerSize / 2.0 - 0.5);
        }
    }
    painter.restore();
}

int TChartWindow::PrintChart(QPrinter& printer)
{
    // Landscape is set here as well, so a printer coming only through this call is landscape too.
    printer.setPageOrientation(QPageLayout::Landscape);
    return PaintOnPrinter(printer, services_, [this](QPrinter& target) {
        QPainter painter;
        if (!painter.begin(&target))
            return false;
        const QRect page = painter.viewport();
        QSize size = ChartView->size();
        // A 1000 × 600 view on a 9000 × 6000 page scales to 9000 × 5400, a factor of 9 on both
        // axes, with the aspect kept.
        size.scale(page.size(), Qt::KeepAspectRatio);
        painter.translate(page.topLeft());
        painter.scale(double(size.width()) / ChartView->width(), double(size.height()) / ChartView->height());
        PaintChart(painter);
        // The result of end tells PaintOnPrinter whether the printout was completed.
        return painter.end();
    });
}

void TChartWindow::PrintRequested(QPrinter& printer)
{
    // A read-only file the user kept needs no box.
    const int error = PrintChart(printer);
    // The error box appears only when printing to a file, whose name it shows.
    if (error != 0 && error != kReadOnlyFile && !printer.outputFileName().isEmpty())
        ShowSaveFailed(printer.outputFileName(), error);
}

void TChartWindow::SaveChosen(const QString& fileName,
                              int (TChartWindow::*save)(const QString&, const ReadOnlyReplacementAllowed&))
{
    // If the user refuses to replace the file, nothing is written and no box appears.
    const ReplacementConsent consent(services_, fileName);
    if (consent.Refused())
        return;
    // save is SavePng or SaveSvg; any nonzero error code is reported with the file name.
    if (const int error = (this->*save)(fileName, consent.Allowed()))
        ShowSaveFailed(fileName, error);
}

void TChartWindow::ShowSaveFailed(const QString& fileName, int error) const
{
    // The box gives the file name and the system's error text on separate lines.
    services_.MessageBox(Tr(ChartWindowTexts.CannotWrite) + QLatin1Char('\n') + fileName + QLatin1Char('\n') +
                             SystemErrorText(error, Lang == 0),
                         Tr(MainTexts.Error), MessageIcon::Error);
}

void TChartWindow::SavePngClick()
{
    if (PngDialog->Execute(this))
        SaveChosen(PngDialog->FileName, &TChartWindow::SavePng);
}

void TChartWindow::SaveSvgClick()
{
    if (SvgDialog->Execute(this))
        SaveChosen(SvgDialog->FileName, &TChartWindow::SaveSvg);
}

void TChartWindow::PrintClick()
{
    // A high-resolution, A4 landscape printer; the preview calls PrintRequested whenever it needs
    // its pages painted.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintRequested(*target); });
    preview.exec();
}
