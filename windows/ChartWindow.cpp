#include "windows/ChartWindow.h"

#include "output/statistics/StatisticsText.h"
#include "platform/FileDialog.h"
#include "platform/Locale.h"
#include "platform/MessageBox.h"
#include "platform/StringGrid.h"
#include "texts/MainTexts.h"
#include "texts/StatisticsTexts.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileInfo>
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
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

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
                            "Пунктир — среднее материала."),
             QStringLiteral("Point at a point to see its record; a click selects its row in the table. "
                            "A dashed line is the material's mean.")},
    .NoPoints = {QStringLiteral("Нет ни одного измерения с числом, датой и временем: показывать нечего."),
                 QStringLiteral("No measurement has a value, a date and a time: there is nothing to plot.")},
    .UndatedNote = {QStringLiteral("Строк без даты или времени: %1%2. Их нет на графике."),
                    QStringLiteral("Rows without a date or time: %1%2. They are not on the chart.")},
    .SavePng = {QStringLiteral("Сохранить PNG..."), QStringLiteral("Save PNG...")},
    .SaveSvg = {QStringLiteral("Сохранить SVG..."), QStringLiteral("Save SVG...")},
    .Print = {QStringLiteral("Печать..."), QStringLiteral("Print...")},
    .Close = {QStringLiteral("Закрыть"), QStringLiteral("Close")},
    .CannotWrite = {QStringLiteral("Не удалось записать файл"), QStringLiteral("Cannot write the file")},
};

namespace {

const QSize kStartSize{1000, 640};
constexpr int kMarkerSize = 7;
// A point counts as the one under the pointer within this many pixels of its centre.
constexpr double kHitRadius = 6;
constexpr std::int64_t kMSecsPerHour = 3600 * 1000;
constexpr std::int64_t kMSecsPerDay = 24 * kMSecsPerHour;
constexpr int kValueDecimals = 4;

// Twenty colours told apart on screen and on paper; more materials go round again.
const QColor kSeriesColors[] = {
    QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
    QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
    QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf), QColor(0x39, 0x3b, 0x79), QColor(0x84, 0x3c, 0x39),
    QColor(0x63, 0x79, 0x39), QColor(0xe7, 0xba, 0x52), QColor(0x7b, 0x41, 0x73), QColor(0x31, 0x82, 0xbd),
    QColor(0xe6, 0x55, 0x0d), QColor(0x31, 0xa3, 0x54), QColor(0x75, 0x6b, 0xb1), QColor(0x63, 0x63, 0x63),
};

QColor SeriesColor(int index)
{
    return kSeriesColors[index % std::size(kSeriesColors)];
}

QImage Dot(const QColor& color)
{
    QImage dot(kMarkerSize, kMarkerSize, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(140));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0.5, 0.5, kMarkerSize - 1, kMarkerSize - 1));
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

// As many decimals as the ticks need: 0,5 steps show one, 0,25 steps two.
int TickDecimals(const QValueAxis* axis)
{
    constexpr int kMostDecimals = 4;
    const double step = (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
    for (int decimals = 0; decimals < kMostDecimals; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return decimals;
    }
    return kMostDecimals;
}

// Fixed decimals for a conductivity; far beyond any (a hand-edited project),
// an exponent, so a label stays a few characters wide.
QString ValueLabelFormat(const QValueAxis* axis)
{
    constexpr double kWidestFixed = 1e9;
    if (std::max(std::fabs(axis->min()), std::fabs(axis->max())) >= kWidestFixed)
        return QStringLiteral("%.3g");
    return QStringLiteral("%.%1f").arg(TickDecimals(axis));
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

} // namespace

TChartWindow::TChartWindow(TStringGrid& table, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      table_(table), points_(CollectChartPoints(table.Data()))
{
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
    PointLabel->setObjectName(QStringLiteral("PointLabel"));
    Notes = new QLabel(this);
    Notes->setObjectName(QStringLiteral("Notes"));
    Notes->setWordWrap(true);
    SavePngButton = new QPushButton(Tr(ChartWindowTexts.SavePng), this);
    SaveSvgButton = new QPushButton(Tr(ChartWindowTexts.SaveSvg), this);
    PrintButton = new QPushButton(Tr(ChartWindowTexts.Print), this);
    CloseButton = new QPushButton(Tr(ChartWindowTexts.Close), this);
    PngDialog = new TFileDialog(TFileDialog::Kind::Save, this);
    PngDialog->Filter = QStringLiteral("PNG (*.png)");
    PngDialog->DefaultExt = QStringLiteral("png");
    PngDialog->FileName = QStringLiteral("tlm-chart.png");
    PngDialog->OverwritePrompt = true;
    SvgDialog = new TFileDialog(TFileDialog::Kind::Save, this);
    SvgDialog->Filter = QStringLiteral("SVG (*.svg)");
    SvgDialog->DefaultExt = QStringLiteral("svg");
    SvgDialog->FileName = QStringLiteral("tlm-chart.svg");
    SvgDialog->OverwritePrompt = true;

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {SavePngButton, SaveSvgButton, PrintButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ChartView, 1);
    layout->addWidget(PointLabel);
    layout->addWidget(Notes);
    layout->addLayout(buttons);

    BuildChart();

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
    Chart->legend()->setMarkerShape(QLegend::MarkerShapeCircle);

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
    if (points_.Materials.empty())
        return;

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTitleText(Tr(ChartWindowTexts.TimeAxis));
    valueAxis_ = new QValueAxis;
    valueAxis_->setTitleText(Tr(ChartWindowTexts.ValueAxis));
    Chart->addAxis(timeAxis_, Qt::AlignBottom);
    Chart->addAxis(valueAxis_, Qt::AlignLeft);
    SetAxisRanges();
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
    const bool noneBelowZero = value.From >= 0;
    value.Widen(0.05, std::max(0.01, std::fabs(value.From) * 0.05));
    // A conductivity is never below zero: the axis does not go there for room.
    if (noneBelowZero)
        value.From = std::max(value.From, 0.0);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.From)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.To)));
    // Within a few days the hour tells the points apart; beyond, the date does.
    const bool fewDays = time.To - time.From <= 3.0 * kMSecsPerDay;
    timeAxis_->setFormat(Formats().ShortDateFormat + (fewDays ? QStringLiteral(" hh:mm") : QString()));
    timeAxis_->setTickCount(6);
    valueAxis_->setRange(value.From, value.To);
    valueAxis_->applyNiceNumbers();
    // Rounding out to nice numbers can pass the largest double.
    if (!std::isfinite(valueAxis_->min()) || !std::isfinite(valueAxis_->max()))
        valueAxis_->setRange(value.From, value.To);
    valueAxis_->setLabelFormat(ValueLabelFormat(valueAxis_));
}

void TChartWindow::AddMaterial(int index, const QColor& color, double xFrom, double xTo)
{
    const MaterialPoints& material = points_.Materials[static_cast<std::size_t>(index)];
    const auto& materials = Statistics().Materials;
    const auto statistics = std::find_if(materials.begin(), materials.end(),
                                         [&](const MaterialStatistics& m) { return m.Material == material.Material; });
    const ValueFigures values = statistics != materials.end() ? statistics->Values : ValueFigures();
    // The mean first, so the points are drawn over it.
    AddMeanLine(material.Material, values.Mean, color, xFrom, xTo);
    AddPoints(material, values, color);
}

void TChartWindow::AddMeanLine(const QString& material, double mean, const QColor& color, double xFrom, double xTo)
{
    auto* line = new QLineSeries;
    line->setName(material);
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
                        .arg(material.Material, QString::number(values.Count), FormatFixed(values.Mean, kValueDecimals)));
    QPen noLine(color);
    noLine.setStyle(Qt::NoPen);
    series->setPen(noLine);
    series->setLightMarker(Dot(color));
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
    const double y = plot.bottom() - (p.Value - valueAxis_->min()) / (valueAxis_->max() - valueAxis_->min()) * plot.height();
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
            const double dx = (static_cast<double>(points[static_cast<std::size_t>(i)].MSecsSinceEpoch) - pointerX) / xPerPixel;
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
    return Tr(ChartWindowTexts.PointText)
        .arg(p.Number, points_.Materials[static_cast<std::size_t>(point.Material)].Material,
             FormatFixed(p.Value, kValueDecimals), p.Date, p.Time);
}

void TChartWindow::ShowPoint(const ChartPointRef& point, QPoint globalPosition)
{
    const QString text = PointRecordText(point);
    PointLabel->setText(text);
    QToolTip::showText(globalPosition, text, ChartView);
}

void TChartWindow::SelectPointRow(const ChartPointRef& point)
{
    const ChartPoint& p = PointOf(point);
    const int row = FindPointRow(table_.Data(), p);
    if (row < 0) {
        PointLabel->setText(Tr(ChartWindowTexts.RowGone).arg(p.Number, p.Date, p.Time));
        return;
    }
    table_.SelectCells({table_.Data().FixedCols(), row, table_.Data().ColCount() - 1, row});
    PointLabel->setText(PointRecordText(point) + QStringLiteral(". ") + Tr(ChartWindowTexts.RowSelected));
}

bool TChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ChartView->viewport())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (const auto point = PointAt(mouse->position().toPoint()))
            ShowPoint(*point, mouse->globalPosition().toPoint());
        else
            QToolTip::hideText();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            if (const auto point = PointAt(mouse->position().toPoint()))
                SelectPointRow(*point);
    }
    return false;
}

bool TChartWindow::SavePng(const QString& fileName)
{
    return ChartView->grab().save(fileName, "PNG");
}

bool TChartWindow::SaveSvg(const QString& fileName)
{
    QFile::remove(fileName);
    QSvgGenerator svg;
    svg.setFileName(fileName);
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
        ChartView->render(&painter);
    }
    return QFileInfo(fileName).size() > 0;
}

void TChartWindow::PrintChart(QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize size = ChartView->size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    ChartView->render(&painter, QRect(page.topLeft(), size));
}

QString TChartWindow::SaveFailed(const QString& fileName) const
{
    return Tr(ChartWindowTexts.CannotWrite) + QLatin1Char('\n') + fileName;
}

void TChartWindow::SavePngClick()
{
    if (PngDialog->Execute(this) && !SavePng(PngDialog->FileName))
        MessageBox(SaveFailed(PngDialog->FileName), Tr(MainTexts.Error), MessageIcon::Error);
}

void TChartWindow::SaveSvgClick()
{
    if (SvgDialog->Execute(this) && !SaveSvg(SvgDialog->FileName))
        MessageBox(SaveFailed(SvgDialog->FileName), Tr(MainTexts.Error), MessageIcon::Error);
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
