/*
 * Draws a control chart of one meter's checks on one reference with Qt Charts and lets it be
 * explored and saved. The constructor builds the chart in layers: first the centre and limit lines
 * from AddLine, then the check means as a grey line with dot markers, then one scatter series per
 * set of broken rules. ChartNavigation handles zoom and pan on the two axes and reports pointer
 * moves and clicks. PointAt turns a viewport position into the nearest check within a few pixels,
 * and ShowPoint writes that check into PointLabel, reading chart_.Checks and chart_.Chart.Points
 * by the same index. ResetView restores the whole chart, and SaveClick asks for a file and writes
 * the range now shown.
 */
#include "windows/ControlChartWindow.h"

#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"
#include "texts/MainTexts.h"
#include "windows/ChartNavigation.h"
#include "windows/CheckTexts.h"
#include "windows/HelpWindow.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
const TextPair Caption = {QStringLiteral("Контрольная карта"), QStringLiteral("Control chart")};
const TextPair TimeAxis = {QStringLiteral("Дата проверки"), QStringLiteral("Date of the check")};
const TextPair ValueAxis = {QStringLiteral("Среднее проверки, Вт/(м·К)"), QStringLiteral("Mean of the check, W/(m·K)")};
const TextPair Means = {QStringLiteral("Средние проверок"), QStringLiteral("Means of the checks")};
const TextPair BrokenName = {QStringLiteral("Нарушены правила %1"), QStringLiteral("Rules broken: %1")};
const TextPair BrokenLegend = {QStringLiteral("Нарушены правила (номера у точек)"),
                               QStringLiteral("Rules broken (their numbers by the points)")};
const TextPair CentreName = {QStringLiteral("λ_ref"), QStringLiteral("λ_ref")};
const TextPair WarningName = {QStringLiteral("±2σ (предупреждение)"), QStringLiteral("±2σ (warning)")};
const TextPair ActionName = {QStringLiteral("±3σ (действие)"), QStringLiteral("±3σ (action)")};
const TextPair Hint = {
    QStringLiteral("Наведите указатель на точку, чтобы увидеть её проверку. Колесо мыши — масштаб, рамка мышью — "
                   "увеличить, правая кнопка или Shift — сдвиг, двойной щелчок — вся карта."),
    QStringLiteral("Point at a point to see its check. Wheel: zoom; drag a frame: zoom in; right button or Shift: "
                   "pan; double-click: the whole chart.")};
// %1 the check, %2 its day, %3 its mean, %4 its verdict.
const TextPair PointText = {QStringLiteral("«%1», %2: x̄ = %3 Вт/(м·К), %4"),
                            QStringLiteral("'%1', %2: x̄ = %3 W/(m·K), %4")};
const TextPair RulesBroken = {QStringLiteral("; нарушены правила %1"), QStringLiteral("; rules broken: %1")};
const TextPair ResetText = {QStringLiteral("Вся карта"), QStringLiteral("Whole chart")};
const TextPair SavePng = {QStringLiteral("Сохранить PNG..."), QStringLiteral("Save PNG...")};
const TextPair SaveSvg = {QStringLiteral("Сохранить SVG..."), QStringLiteral("Save SVG...")};
const TextPair SavePdf = {QStringLiteral("Сохранить PDF..."), QStringLiteral("Save PDF...")};
const TextPair CloseText = {QStringLiteral("Закрыть"), QStringLiteral("Close")};
const TextPair CannotWrite = {QStringLiteral("Не удалось записать файл"), QStringLiteral("Cannot write the file")};

constexpr int kValueDecimals = 4;
// A point counts as the one under the pointer within this many pixels of its centre.
constexpr double kHitRadius = 7;

const QColor kPointColor(0x00, 0x72, 0xb2);
const QColor kBrokenColor(0xd5, 0x5e, 0x00);
const QColor kCentreColor(0x00, 0x9e, 0x73);
const QColor kWarningColor(0xe6, 0x9f, 0x00);
const QColor kActionColor(0xcc, 0x33, 0x11);

constexpr int kDotSize = 9;

// A check's point, blue over the grey line joining them.
QImage Dot()
{
    // The dot is drawn into a transparent 9 by 9 image, centred at 4.5 with radius 3.5. It spans 1
    // to 8, so its 1-pixel outline stays inside the image.
    QImage dot(kDotSize, kDotSize, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kPointColor.darker(160), 1));
    painter.setBrush(kPointColor);
    painter.drawEllipse(QPointF(kDotSize / 2.0, kDotSize / 2.0), kDotSize / 2.0 - 1, kDotSize / 2.0 - 1);
    return dot;
}

double Msecs(const QDateTime& moment)
{
    // QDateTimeAxis reads x values as milliseconds since the epoch, so every point and limit goes
    // through this conversion.
    return static_cast<double>(moment.toMSecsSinceEpoch());
}
} // namespace

// The window flags make the dialog a top-level window with minimise, maximise and close buttons.
TControlChartWindow::TControlChartWindow(PlatformServices& services, CheckChart chart, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      services_(services), chart_(std::move(chart))
{
    GiveHelpPage(this, services_, QStringLiteral("checks.html"));
    setObjectName(QStringLiteral("ControlChartWindow"));
    setWindowTitle(Tr(Caption));
    Chart = new QChart;
    ChartView = new QChartView(Chart, this);
    ChartView->setObjectName(QStringLiteral("ControlChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    navigation_ = new ChartNavigation(ChartView);
    // ShowPoint runs before the tooltip, since the tooltip repeats the text it has just put in
    // PointLabel. Away from any point the tooltip is hidden and the label keeps its last text.
    navigation_->Pointed = [this](QPoint at, QPoint global) {
        if (const auto check = PointAt(at)) {
            ShowPoint(*check);
            QToolTip::showText(global, PointLabel->text(), ChartView);
        } else {
            QToolTip::hideText();
        }
    };
    // A click only updates the label, without a tooltip.
    navigation_->Clicked = [this](QPoint at) {
        if (const auto check = PointAt(at))
            ShowPoint(*check);
    };
    navigation_->DoubleClicked = [this](QPoint) { ResetView(); };
    navigation_->Left = [] { QToolTip::hideText(); };
    LimitsLabel = new QLabel(this);
    LimitsLabel->setObjectName(QStringLiteral("LimitsLabel"));
    LimitsLabel->setWordWrap(true);
    LimitsLabel->setTextFormat(Qt::PlainText);
    PointLabel = new QLabel(Tr(Hint), this);
    PointLabel->setObjectName(QStringLiteral("PointLabel"));
    PointLabel->setWordWrap(true);
    PointLabel->setTextFormat(Qt::PlainText);
    ResetViewButton = new QPushButton(Tr(ResetText), this);
    SavePngButton = new QPushButton(Tr(SavePng), this);
    SaveSvgButton = new QPushButton(Tr(SaveSvg), this);
    SavePdfButton = new QPushButton(Tr(SavePdf), this);
    CloseButton = new QPushButton(Tr(CloseText), this);
    SaveDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    SaveDialog->OverwritePrompt = true;

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {ResetViewButton, SavePngButton, SaveSvgButton, SavePdfButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ChartView, 1);
    layout->addWidget(LimitsLabel);
    layout->addWidget(PointLabel);
    layout->addLayout(buttons);

    // Lang is read once, so the title and the limits text share one language.
    const std::int8_t language = Lang;
    Chart->setTitle(ControlChartTitle(chart_, language));
    Chart->setLocalizeNumbers(true);
    Chart->setLocale(ChartNumberLocale());
    Chart->legend()->setAlignment(Qt::AlignBottom);
    LimitsLabel->setText(ControlChartLimitsText(chart_, language) + QLatin1Char('\n') +
                         WesternElectricRulesText(language));

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTitleText(Tr(TimeAxis));
    valueAxis_ = new QValueAxis;
    valueAxis_->setTitleText(Tr(ValueAxis));
    Chart->addAxis(timeAxis_, Qt::AlignBottom);
    Chart->addAxis(valueAxis_, Qt::AlignLeft);
    // The axes get their range before Attach and before any limit line, since AddLine takes the
    // time axis's current min and max as the line's two ends.
    ResetView();
    navigation_->Attach(timeAxis_, valueAxis_);

    const ControlChart& c = chart_.Chart;
    // The limits first, so the points are drawn over them.
    if (c.UpperAction) {
        // Limit lines are drawn only when the chart has an upper action limit. The lower lines get
        // empty names, so AddLine hides their legend entries and each kind is listed once.
        const QPen action(kActionColor, 1.5);
        const QPen warning(kWarningColor, 1.5, Qt::DashLine);
        UpperActionSeries = AddLine(*c.UpperAction, action, Tr(ActionName));
        UpperWarningSeries = AddLine(*c.UpperWarning, warning, Tr(WarningName));
        LowerWarningSeries = AddLine(*c.LowerWarning, warning, {});
        LowerActionSeries = AddLine(*c.LowerAction, action, {});
    }
    CentreSeries = AddLine(c.Centre, QPen(kCentreColor, 2), Tr(CentreName));

    // The means form one line series joined in the order of c.Points, each point marked by the Dot
    // image.
    PointSeries = new QLineSeries;
    PointSeries->setName(Tr(Means));
    PointSeries->setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
    PointSeries->setLightMarker(Dot());
    PointSeries->setMarkerSize(kDotSize);
    PointSeries->setPointsVisible(true);
    for (const ControlPoint& point : c.Points)
        PointSeries->append(Msecs(point.Moment), point.Mean);
    Chart->addSeries(PointSeries);
    PointSeries->attachAxis(timeAxis_);
    PointSeries->attachAxis(valueAxis_);
    // The points that break rules, a series for each set of rules, labelled
    // with their numbers.
    for (const ControlPoint& point : c.Points) {
        // Only points with a non-zero Rules value get an extra marker.
        if (point.Rules == 0)
            continue;
        const QString rules = BrokenRulesText(point.Rules);
        // The label format doubles as the key of a group. Holding no @ tags, it prints the rules
        // text itself beside each point, and points whose rules give the same text join one
        // series.
        auto group = std::find_if(BrokenSeries.begin(), BrokenSeries.end(),
                                  [&](const QScatterSeries* series) { return series->pointLabelsFormat() == rules; });
        if (group == BrokenSeries.end()) {
            auto* series = new QScatterSeries;
            series->setName(Tr(BrokenName).arg(rules));
            series->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
            series->setMarkerSize(14);
            series->setColor(kBrokenColor);
            series->setBorderColor(kBrokenColor.darker(150));
            series->setPointLabelsFormat(rules);
            series->setPointLabelsVisible(true);
            series->setPointLabelsColor(kBrokenColor.darker(130));
            series->setPointLabelsClipping(false);
            BrokenSeries.push_back(series);
            group = BrokenSeries.end() - 1;
        }
        (*group)->append(Msecs(point.Moment), point.Mean);
    }
    // Added after PointSeries, these series lie over the means.
    for (QScatterSeries* series : BrokenSeries) {
        Chart->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
        // The sets of rules look alike and their numbers are by the points:
        // one entry says so, where one per set would be cut short.
        for (QLegendMarker* marker : Chart->legend()->markers(series)) {
            marker->setVisible(series == BrokenSeries.front());
            marker->setLabel(Tr(BrokenLegend));
        }
    }

    // Each save button passes its format to SaveClick.
    connect(ResetViewButton, &QPushButton::clicked, this, &TControlChartWindow::ResetView);
    connect(SavePngButton, &QPushButton::clicked, this, [this] { SaveClick(ChartFileFormat::Png); });
    connect(SaveSvgButton, &QPushButton::clicked, this, [this] { SaveClick(ChartFileFormat::Svg); });
    connect(SavePdfButton, &QPushButton::clicked, this, [this] { SaveClick(ChartFileFormat::Pdf); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    resize(1000, 680);
}

TControlChartWindow::~TControlChartWindow() = default;

// A limit across the time in view: a line reaching far beyond would be drawn
// solid, the painter giving up dashes past so many of them.
QLineSeries* TControlChartWindow::AddLine(double value, const QPen& pen, const QString& name)
{
    auto* line = new QLineSeries;
    line->setName(name);
    line->setPen(pen);
    // The line starts at the time axis's current ends and stays there: each rangeChanged replaces
    // both points with the new ends, so zoom and pan never show its end. The connection's context
    // is the line, so it ends with the series.
    line->append(Msecs(timeAxis_->min()), value);
    line->append(Msecs(timeAxis_->max()), value);
    Chart->addSeries(line);
    line->attachAxis(timeAxis_);
    line->attachAxis(valueAxis_);
    // A nameless line keeps no legend marker.
    if (name.isEmpty())
        for (QLegendMarker* marker : Chart->legend()->markers(line))
            marker->setVisible(false);
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, line, [line, value](const QDateTime& from, const QDateTime& to) {
        line->replace({QPointF(Msecs(from), value), QPointF(Msecs(to), value)});
    });
    return line;
}

void TControlChartWindow::ResetView()
{
    // zoomReset drops any zoom of the chart itself before the axes are set to the whole range.
    // applyNiceNumbers then adjusts the value axis to round tick values, so its ends can differ
    // from Low and High.
    const ControlChartRange whole = WholeControlChart(chart_);
    navigation_->UseRoundRanges();
    Chart->zoomReset();
    timeAxis_->setRange(whole.From, whole.To);
    valueAxis_->setRange(whole.Low, whole.High);
    valueAxis_->applyNiceNumbers();
}

ControlChartRange TControlChartWindow::ShownRange() const
{
    // The axes' current ranges, i.e. what is in view after zoom or pan; Save exports this rather
    // than the whole chart.
    return {timeAxis_->min(), timeAxis_->max(), valueAxis_->min(), valueAxis_->max()};
}

QPoint TControlChartWindow::PointPosition(int check) const
{
    const ControlPoint& point = chart_.Chart.Points[static_cast<std::size_t>(check)];
    // The viewport position of the check at that index of the chart's points.
    return navigation_->PositionOf(Msecs(point.Moment), point.Mean);
}

std::optional<int> TControlChartWindow::PointAt(QPoint viewportPosition) const
{
    // Each point's offset from the pointer is turned back into pixels by dividing by the units per
    // pixel, so the test holds at any zoom. With a day (86 400 000 ms) and 0.0005 W/(m·K) per
    // pixel, a point 3 days later and 0.002 higher is 3 and 4 pixels away: 25, within the 49
    // allowed. The limit shrinks to each hit, so the nearest wins, and on a tie the later point
    // does, through <=.
    const QPointF pointer = navigation_->ValueAt(viewportPosition);
    const QPointF perPixel = navigation_->UnitsPerPixel();
    std::optional<int> nearest;
    double nearestDistance = kHitRadius * kHitRadius;
    for (int i = 0; i < static_cast<int>(chart_.Chart.Points.size()); ++i) {
        const ControlPoint& point = chart_.Chart.Points[static_cast<std::size_t>(i)];
        const double dx = (Msecs(point.Moment) - pointer.x()) / perPixel.x();
        const double dy = (point.Mean - pointer.y()) / perPixel.y();
        if (dx * dx + dy * dy <= nearestDistance) {
            nearestDistance = dx * dx + dy * dy;
            nearest = i;
        }
    }
    return nearest;
}

void TControlChartWindow::ShowPoint(int check)
{
    // The check and its point share the index; the day shown is the point's moment and the verdict
    // is the check's.
    const CheckRun& run = chart_.Checks[static_cast<std::size_t>(check)];
    const ControlPoint& point = chart_.Chart.Points[static_cast<std::size_t>(check)];
    QString text = Tr(PointText).arg(run.Sample.Name, DateTimeToStr(point.Moment),
                                     FormatFixed(point.Mean, kValueDecimals), CheckVerdictText(run));
    if (point.Rules != 0)
        text += Tr(RulesBroken).arg(BrokenRulesText(point.Rules));
    PointLabel->setText(text);
}

int TControlChartWindow::Save(const QString& fileName, ChartFileFormat format,
                              const ReadOnlyReplacementAllowed& allowed)
{
    // Returns what WriteControlChart gives; SaveClick reads zero as success and anything else as
    // an error number for SystemErrorText.
    return WriteControlChart(fileName, format, chart_, ShownRange(), Lang, allowed);
}

void TControlChartWindow::SaveClick(ChartFileFormat format)
{
    // The extension follows the format, e.g. Svg gives the filter "SVG (*.svg)" and the default
    // name "tlm-control-chart.svg".
    const QString extension = format == ChartFileFormat::Png   ? QStringLiteral("png")
                              : format == ChartFileFormat::Svg ? QStringLiteral("svg")
                                                               : QStringLiteral("pdf");
    SaveDialog->Filter = extension.toUpper() + QStringLiteral(" (*.") + extension + QLatin1Char(')');
    SaveDialog->DefaultExt = extension;
    SaveDialog->FileName = QStringLiteral("tlm-control-chart.") + extension;
    // A cancelled file dialog ends the save quietly.
    if (!SaveDialog->Execute(this))
        return;
    const QString fileName = SaveDialog->FileName;
    // A refused replacement of an existing file stops the save before anything is written;
    // otherwise the consent's allowance goes on to the writer.
    const ReplacementConsent consent(services_, fileName);
    if (consent.Refused())
        return;
    // On failure the message names the file and gives the system's text for the error.
    if (const int error = Save(fileName, format, consent.Allowed()))
        services_.MessageBox(Tr(CannotWrite) + QLatin1Char('\n') + fileName + QLatin1Char('\n') +
                                 SystemErrorText(error, Lang == 0),
                             Tr(MainTexts.Error), MessageIcon::Error);
}
