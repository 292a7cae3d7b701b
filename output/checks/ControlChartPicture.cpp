/*
 * Draws a meter's control chart and saves it as a PNG, SVG or PDF file. WholeControlChart derives
 * a range that fits every point and limit. PaintControlChart hands that range to a ChartPainter,
 * which stacks the title, the limits paragraph, the plot and the notes inside the given area.
 * WriteControlChart paints the whole file into memory and only then passes the bytes to
 * ReplaceFile. Inside ChartPainter, Plot must set plot_ before TimeTicks, Limits and Points run,
 * because X and Y map values through it.
 */
#include "output/checks/ControlChartPicture.h"

#include "platform/FileReplacement.h"
#include "tables/MeasurementUncertainty.h"
#include "texts/Language.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

namespace Texts {
// %1 the meter, %2 its serial number or nothing, %3 the reference.
const TextPair Title = {QStringLiteral("Контрольная карта: прибор «%1»%2, эталон «%3»"),
                        QStringLiteral("Control chart: meter '%1'%2, reference '%3'")};
// The leading comma lets Title's %2 be empty with no stray separator; the no-break spaces keep the
// number on the same line as its sign.
const TextPair Serial = {QStringLiteral(", зав.\u00a0№\u00a0%1"), QStringLiteral(", serial No.\u00a0%1")};
// %1 λ_ref, %2 U_ref, %3 where σ came from.
const TextPair Certified = {QStringLiteral("λ_ref = %1 ± %2 Вт/(м·К) (k = 2); %3"),
                            QStringLiteral("λ_ref = %1 ± %2 W/(m·K) (k = 2); %3")};
// %1 σ, %2 the error limit, %3…%6 the limits.
const TextPair FromErrorLimit = {
    QStringLiteral("σ = %1 Вт/(м·К) по пределу погрешности прибора %2 % (Δ·λ_ref/√3); границы предупреждения "
                   "(±2σ) %3 и %4, действия (±3σ) %5 и %6."),
    QStringLiteral("σ = %1 W/(m·K) from the meter's error limit of %2 % (Δ·λ_ref/√3); warning limits (±2σ) %3 and "
                   "%4, action limits (±3σ) %5 and %6.")};
const TextPair FromFirstChecks = {
    QStringLiteral("σ = %1 Вт/(м·К) по первым 20 проверкам (их выборочное СКО); границы предупреждения (±2σ) %2 и "
                   "%3, действия (±3σ) %4 и %5."),
    QStringLiteral("σ = %1 W/(m·K) from the first 20 checks (their sample standard deviation); warning limits (±2σ) "
                   "%2 and %3, action limits (±3σ) %4 and %5.")};
const TextPair NoSigma = {
    QStringLiteral("σ неизвестна: в реестре нет предела погрешности прибора и проверок меньше 20; границ нет, "
                   "отмечается только правило 4."),
    QStringLiteral("σ not known: the register has no error limit of the meter and there are fewer than 20 checks; "
                   "no limits, only rule 4 is marked.")};
const TextPair Rules = {
    QStringLiteral("Правила Western Electric: 1 — точка за границей 3σ; 2 — две из трёх подряд за 2σ по одну "
                   "сторону; 3 — четыре из пяти подряд за 1σ по одну сторону; 4 — восемь подряд по одну сторону от "
                   "центральной линии."),
    QStringLiteral("Western Electric rules: 1 — a point beyond 3σ; 2 — two of three in a row beyond 2σ on one side; "
                   "3 — four of five in a row beyond 1σ on one side; 4 — eight in a row on one side of the centre "
                   "line.")};
// %1 the check, %2 its day, %3 its mean, %4 the rules.
const TextPair Broken = {QStringLiteral("«%1», %2: x̄ = %3 — правила %4"),
                         QStringLiteral("'%1', %2: x̄ = %3 — rules %4")};
const TextPair MoreBroken = {QStringLiteral("… и ещё %1"), QStringLiteral("… and %1 more")};
const TextPair NoneBroken = {QStringLiteral("Ни одно правило не нарушено."), QStringLiteral("No rule is broken.")};
const TextPair NoChecks = {QStringLiteral("Проверок нет"), QStringLiteral("No checks")};
const TextPair ValueAxis = {QStringLiteral("Среднее проверки, Вт/(м·К)"), QStringLiteral("Mean of the check, W/(m·K)")};
const TextPair TimeAxis = {QStringLiteral("День проверки"), QStringLiteral("Day of the check")};
const TextPair Centre = {QStringLiteral("λ_ref"), QStringLiteral("λ_ref")};
} // namespace Texts

// Decimals for check means and for the certified value and its uncertainty. kLimitDecimals is the
// default in ControlChartLimitsText for σ and the limits.
constexpr int kValueDecimals = 4;
constexpr int kLimitDecimals = 5;
// Broken points listed under the chart at most; the rest are counted.
constexpr int kListedBroken = 6;
// Pixel size of the PNG and SVG, and also the area painted on them.
const QSize kPictureSize(1200, 800);
// Dots per inch of the PDF. ChartPainter scales by logicalDpiY/96, so one chart pixel there is
// 300/96 ≈ 3.125 device units.
constexpr int kPdfResolution = 300;
// Seconds in a day; TimeTicks counts in seconds.
constexpr qint64 kDay = 24 * 3600;

const QColor kPointColor(0x00, 0x72, 0xb2);
const QColor kBrokenColor(0xd5, 0x5e, 0x00);
const QColor kCentreColor(0x00, 0x9e, 0x73);
const QColor kWarningColor(0xe6, 0x9f, 0x00);
const QColor kActionColor(0xcc, 0x33, 0x11);

// Language 1 picks a pair's second (English) text; every other value, including unexpected ones,
// picks the first (Russian).
const QString& In(const TextPair& pair, std::int8_t language)
{
    return pair[language == 1 ? 1 : 0];
}

// Only the decimal separator follows the language: '.' for 1, ',' for any other.
QString Number(double value, int decimals, std::int8_t language)
{
    return DecimalText(value, decimals, language == 1 ? QLatin1Char('.') : QLatin1Char(','));
}

// Control characters would break a line of the PDF's text.
QString Printable(QString text)
{
    // Works on its own copy and replaces each control character one for one, so the length stays
    // the same.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QFont ChartFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    // No ligatures: a copy of the PDF's text reads as written.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setBold(bold);
    return font;
}

// A round distance (1, 2 or 5 times a power of ten) giving four to eight
// steps over the span, and the decimals it needs.
double RoundStep(double span)
{
    // Example: span 0.0056 gives rough 0.0007 and power 0.0001. Factors 1, 2 and 5 all stay below
    // rough, so 0.001 is returned. A span of zero would make log10 infinite, so Plot passes 1.0
    // instead.
    const double rough = span / 8;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough)
            return factor * power;
    return 10 * power;
}

int StepDecimals(double step)
{
    // Step 0.002: −log10 is 2.699, ceil gives 3 decimals. Step 0.01 may come out as 2.0000001, and
    // the 1e-9 keeps it at 2 rather than 3. Steps of 10 or more would go negative and are clamped
    // to 0.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 8);
}

// Only the date and time are kept and read as UTC, so the moment's own zone or offset never shifts
// a point. MomentOfMsecs undoes this.
qint64 Msecs(const QDateTime& moment)
{
    // The meter's clock has no zone: its moments are kept as UTC.
    return QDateTime(moment.date(), moment.time(), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Turns a UTC millisecond count back into a date and time without a zone, the form Msecs read it
// from. Tick labels then show the same clock times as the points.
QDateTime MomentOfMsecs(double msecs)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), QTimeZone::utc());
    return QDateTime(utc.date(), utc.time());
}

QString DayOrMoment(const QDateTime& moment, bool withTime, std::int8_t language)
{
    const QString day = CheckDayText(moment.date(), language);
    return withTime ? day + moment.time().toString(QStringLiteral(" HH:mm")) : day;
}

// Draws within the area, its units the device's, a pixel being 1/96 inch.
class ChartPainter {
public:
    // px_ turns 96-dpi pixel lengths into device units: 1 on the PNG, about 3.125 on the PDF.
    // chart_ and range_ are references, so they must outlive the object; PaintControlChart uses it
    // only as a temporary inside the call.
    ChartPainter(QPainter& painter, const QRectF& area, const CheckChart& chart, const ControlChartRange& range,
                 std::int8_t language)
        : p_(painter), area_(area), chart_(chart), range_(range), language_(language),
          px_(painter.device()->logicalDpiY() / 96.0)
    {}

    // The notes are measured before the plot so the frame gets exactly the height left between the
    // limits paragraph and the notes. save and restore return the caller's painter unchanged.
    void Paint()
    {
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        const double margin = 16 * px_;
        QRectF inner = area_.adjusted(margin, margin, -margin, -margin);
        double y = inner.top();
        y += Paragraph(QRectF(inner.left(), y, inner.width(), inner.height()),
                       Printable(ControlChartTitle(chart_, language_)), ChartFont(13, true));
        y += 4 * px_;
        y += Paragraph(QRectF(inner.left(), y, inner.width(), inner.height()),
                       Printable(ControlChartLimitsText(chart_, language_)), ChartFont(9));
        y += 8 * px_;
        const QStringList notes = Notes();
        double notesHeight = 0;
        for (const QString& note : notes)
            notesHeight += Measure(inner.width(), note, ChartFont(8)) + 2 * px_;
        const QRectF frame(inner.left(), y, inner.width(), inner.bottom() - y - notesHeight - 8 * px_);
        Plot(frame);
        double noteTop = frame.bottom() + 8 * px_;
        for (const QString& note : notes)
            noteTop +=
                Paragraph(QRectF(inner.left(), noteTop, inner.width(), inner.height()), note, ChartFont(8)) + 2 * px_;
        p_.restore();
    }

private:
    // The bounding box is 1e6 high so only the width wraps the text. The metrics come from the
    // device, so heights are in its units.
    double Measure(double width, const QString& text, const QFont& font) const
    {
        const QFontMetricsF metrics(font, p_.device());
        return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    }

    // The text wrapped within the rectangle's width; its height.
    double Paragraph(const QRectF& rect, const QString& text, const QFont& font)
    {
        p_.setFont(font);
        p_.setPen(Qt::black);
        const double height = Measure(rect.width(), text, font);
        p_.drawText(QRectF(rect.left(), rect.top(), rect.width(), height), Qt::TextWordWrap | Qt::AlignLeft, text);
        return height;
    }

    // Yields two notes: the rules line, then the broken points joined by "; ". Checks is indexed
    // with the same i as Points, so it must hold at least as many entries in the same order. With
    // no points the second note is empty, since the plot shows NoChecks instead.
    QStringList Notes() const
    {
        QStringList notes{In(Texts::Rules, language_)};
        QStringList broken;
        int count = 0;
        for (std::size_t i = 0; i < chart_.Chart.Points.size(); ++i) {
            const ControlPoint& point = chart_.Chart.Points[i];
            if (point.Rules == 0)
                continue;
            // Counting goes on past the limit: 9 broken points list 6 and end with "… and 3 more".
            if (++count > kListedBroken)
                continue;
            broken << In(Texts::Broken, language_)
                          .arg(Printable(chart_.Checks[i].Sample.Name), CheckDayText(point.Moment.date(), language_),
                               Number(point.Mean, kValueDecimals, language_), BrokenRulesText(point.Rules));
        }
        if (count > kListedBroken)
            broken << In(Texts::MoreBroken, language_).arg(count - kListedBroken);
        if (broken.isEmpty() && !chart_.Chart.Points.empty())
            broken << In(Texts::NoneBroken, language_);
        notes << broken.join(QStringLiteral("; "));
        return notes;
    }

    // Maps range_.From to the plot's left edge and range_.To to its right edge, linearly. The max
    // with 1 guards a zero span.
    double X(double msecs) const
    {
        const double from = static_cast<double>(Msecs(range_.From));
        const double to = static_cast<double>(Msecs(range_.To));
        return plot_.left() + (msecs - from) / std::max(to - from, 1.0) * plot_.width();
    }

    // Low sits at the bottom and High at the top, since device y grows downward. A span of zero or
    // less divides by 1 instead.
    double Y(double value) const
    {
        const double span = range_.High - range_.Low;
        return plot_.bottom() - (value - range_.Low) / (span > 0 ? span : 1.0) * plot_.height();
    }

    // Example: Low 0.0312 and High 0.0368 give step 0.001. Ticks then run from ceil(31.2)·0.001 =
    // 0.032 to 0.036, each with 3 decimals.
    void Plot(const QRectF& frame)
    {
        const QFont labels = ChartFont(8);
        const QFontMetricsF metrics(labels, p_.device());
        const double span = range_.High - range_.Low;
        const double step = RoundStep(span > 0 ? span : 1.0);
        const int decimals = std::max(StepDecimals(step), 0);
        double widest = 0;
        std::vector<double> ticks;
        // The small tolerance keeps the top tick when repeated additions land just above High.
        for (double tick = std::ceil(range_.Low / step) * step; tick <= range_.High + step * 1e-9; tick += step) {
            ticks.push_back(tick);
            widest = std::max(widest, metrics.horizontalAdvance(Number(tick, decimals, language_)));
        }
        const double lineHeight = metrics.height();
        // The left margin leaves room for the rotated axis title (1.5 lines), the widest tick
        // label and a gap. The right keeps 40 px for the limits' names; the bottom keeps 2.5 lines
        // for day labels and the axis title.
        plot_ = QRectF(frame.left() + lineHeight * 1.5 + widest + 6 * px_, frame.top(),
                       frame.width() - lineHeight * 1.5 - widest - 6 * px_ - 40 * px_,
                       frame.height() - 2.5 * lineHeight - 6 * px_);
        p_.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), px_));
        p_.setFont(labels);
        for (const double tick : ticks) {
            const double y = Y(tick);
            p_.setPen(QPen(QColor(0xe4, 0xe4, 0xe4), px_));
            p_.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
            p_.setPen(Qt::black);
            p_.drawText(QRectF(plot_.left() - widest - 6 * px_, y - lineHeight / 2, widest + 2 * px_, lineHeight),
                        Qt::AlignRight | Qt::AlignVCenter, Number(tick, decimals, language_));
        }
        TimeTicks(metrics);
        p_.setPen(QPen(Qt::black, px_));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(plot_);
        // The axes' titles.
        p_.drawText(QRectF(plot_.left(), plot_.bottom() + lineHeight * 1.4, plot_.width(), lineHeight),
                    Qt::AlignHCenter, In(Texts::TimeAxis, language_));
        // Rotating −90° about a point on the frame's left edge, level with the plot's centre,
        // makes the title run bottom to top. The rectangle is centred on that point along the
        // rotated axis.
        p_.save();
        p_.translate(frame.left(), plot_.center().y());
        p_.rotate(-90);
        p_.drawText(QRectF(-plot_.height() / 2, 0, plot_.height(), lineHeight), Qt::AlignHCenter,
                    In(Texts::ValueAxis, language_));
        p_.restore();

        // The limits' names stand right of the plot.
        p_.save();
        // Lines for limits outside Low..High are cut at the plot, while the label column to the
        // right stays visible.
        p_.setClipRect(plot_.adjusted(-px_, -px_, 40 * px_, px_));
        Limits(metrics);
        p_.restore();
        Points();
        if (chart_.Chart.Points.empty()) {
            p_.setFont(ChartFont(12));
            p_.setPen(Qt::darkGray);
            p_.drawText(plot_, Qt::AlignCenter, In(Texts::NoChecks, language_));
        }
    }

    // Ticks on whole hours or days, as many as their labels fit side by side.
    void TimeTicks(const QFontMetricsF& metrics)
    {
        // Spans of three days or less get hour:minute labels. One label's width is estimated from
        // From's label.
        const qint64 from = Msecs(range_.From) / 1000;
        const qint64 to = Msecs(range_.To) / 1000;
        const bool withTime = to - from <= 3 * kDay;
        const double label = metrics.horizontalAdvance(DayOrMoment(range_.From, withTime, language_));
        // How many labels fit with 30 px between them, never fewer than 2.
        const qint64 fit = std::max<qint64>(2, static_cast<qint64>(plot_.width() / (label + 30 * px_)));
        const qint64 steps[] = {3600,     2 * 3600,  3 * 3600,  6 * 3600,  12 * 3600, kDay,       2 * kDay,
                                7 * kDay, 14 * kDay, 30 * kDay, 61 * kDay, 91 * kDay, 182 * kDay, 365 * kDay};
        // If no step fits, the longest one is used.
        qint64 step = steps[std::size(steps) - 1];
        // Picks the shortest step whose tick count fits. Example: 10 days over a 1000 px plot with
        // 80 px labels gives fit 9. One day needs 11 ticks, two days needs 6, so ticks fall every
        // two days.
        for (const qint64 candidate : steps)
            if ((to - from) / candidate + 1 <= fit) {
                step = candidate;
                break;
            }
        // Weeks and longer steps stand on whole days too.
        const qint64 grain = std::min(step, kDay);
        // The first tick rounds up to a whole multiple of the grain, counted in UTC seconds; later
        // ticks follow every step from there.
        for (qint64 tick = (from + grain - 1) / grain * grain; tick <= to; tick += step) {
            const double x = X(static_cast<double>(tick) * 1000);
            p_.setPen(QPen(QColor(0xe4, 0xe4, 0xe4), px_));
            p_.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
            p_.setPen(Qt::black);
            const QString text = DayOrMoment(MomentOfMsecs(static_cast<double>(tick) * 1000), withTime, language_);
            const double width = metrics.horizontalAdvance(text);
            // Centres the label on its tick line just below the plot.
            p_.drawText(QRectF(x - width / 2, plot_.bottom() + 3 * px_, width + 2 * px_, metrics.height()),
                        Qt::AlignLeft, text);
        }
    }

    // The line spans the plot; its label goes in the 40 px column to the right, in a darker shade
    // of the line's colour.
    void Line(double value, const QPen& pen, const QString& label, const QFontMetricsF& metrics)
    {
        const double y = Y(value);
        p_.setPen(pen);
        p_.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
        p_.setPen(pen.color().darker(130));
        p_.drawText(QRectF(plot_.right() + 3 * px_, y - metrics.height() / 2, 40 * px_, metrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, label);
    }

    void Limits(const QFontMetricsF& metrics)
    {
        const ControlChart& c = chart_.Chart;
        p_.setFont(ChartFont(8));
        QPen warning(kWarningColor, 1.5 * px_, Qt::DashLine);
        QPen action(kActionColor, 1.5 * px_);
        // All four limits are dereferenced once UpperAction holds a value, so the chart must set
        // all four together.
        if (c.UpperAction) {
            Line(*c.UpperAction, action, QStringLiteral("+3σ"), metrics);
            Line(*c.UpperWarning, warning, QStringLiteral("+2σ"), metrics);
            Line(*c.LowerWarning, warning, QStringLiteral("−2σ"), metrics);
            Line(*c.LowerAction, action, QStringLiteral("−3σ"), metrics);
        }
        // The centre line is always drawn, after the limits, so it lies over them.
        Line(c.Centre, QPen(kCentreColor, 2 * px_), In(Texts::Centre, language_), metrics);
    }

    // The grey polyline passes through every point, clipped to the plot. Markers are drawn only
    // for points in view. Broken points get a larger diamond (6 px against 4) with their rule
    // numbers above it.
    void Points()
    {
        const ControlChart& c = chart_.Chart;
        QPolygonF series;
        for (const ControlPoint& point : c.Points)
            series << QPointF(X(static_cast<double>(Msecs(point.Moment))), Y(point.Mean));
        p_.save();
        p_.setClipRect(plot_);
        p_.setPen(QPen(QColor(0x88, 0x88, 0x88), px_));
        p_.setBrush(Qt::NoBrush);
        p_.drawPolyline(series);
        p_.restore();
        p_.setFont(ChartFont(8, true));
        const QFontMetricsF metrics(p_.font(), p_.device());
        // A point is drawn whole where its centre is in view.
        const QRectF inView = plot_.adjusted(-0.5 * px_, -0.5 * px_, 0.5 * px_, 0.5 * px_);
        for (std::size_t i = 0; i < c.Points.size(); ++i) {
            const QPointF at = series[static_cast<qsizetype>(i)];
            if (!inView.contains(at))
                continue;
            if (c.Points[i].Rules == 0) {
                p_.setPen(QPen(kPointColor.darker(150), px_));
                p_.setBrush(kPointColor);
                p_.drawEllipse(at, 4 * px_, 4 * px_);
                continue;
            }
            const double r = 6 * px_;
            QPainterPath diamond;
            diamond.addPolygon(QPolygonF({at + QPointF(0, -r), at + QPointF(r, 0), at + QPointF(0, r),
                                          at + QPointF(-r, 0), at + QPointF(0, -r)}));
            p_.setPen(QPen(kBrokenColor.darker(150), px_));
            p_.setBrush(kBrokenColor);
            p_.drawPath(diamond);
            p_.setPen(kBrokenColor.darker(130));
            p_.drawText(QRectF(at.x() - 40 * px_, at.y() - r - metrics.height() - px_, 80 * px_, metrics.height()),
                        Qt::AlignHCenter | Qt::AlignBottom, BrokenRulesText(c.Points[i].Rules));
        }
    }

    QPainter& p_;
    QRectF area_;
    const CheckChart& chart_;
    const ControlChartRange& range_;
    std::int8_t language_;
    double px_;
    QRectF plot_;
};

} // namespace

// Values cover the centre, the action limits when set, and every mean; the moments span the
// earliest to the latest check.
ControlChartRange WholeControlChart(const CheckChart& chart)
{
    const ControlChart& c = chart.Chart;
    double low = c.Centre;
    double high = c.Centre;
    for (const std::optional<double>& limit : {c.LowerAction, c.UpperAction})
        if (limit) {
            low = std::min(low, *limit);
            high = std::max(high, *limit);
        }
    ControlChartRange range;
    for (const ControlPoint& point : c.Points) {
        low = std::min(low, point.Mean);
        high = std::max(high, point.Mean);
        if (!range.From.isValid() || point.Moment < range.From)
            range.From = point.Moment;
        if (!range.To.isValid() || point.Moment > range.To)
            range.To = point.Moment;
    }
    // A little room, so no point sits on the frame; one value gets 5 % of itself.
    const double room = high > low ? (high - low) * 0.08 : std::max(std::fabs(high) * 0.05, 1e-4);
    range.Low = low - room;
    range.High = high + room;
    // With no points, the day shown runs from today's midnight to the next.
    if (!range.From.isValid()) {
        range.From = QDateTime(QDate::currentDate(), QTime(0, 0));
        range.To = range.From.addDays(1);
    }
    // Example: ten days of checks get 12 hours added on each side. A single check counts as one
    // day and gets 72 minutes on each side.
    const qint64 spanSeconds = std::max<qint64>(range.From.secsTo(range.To), 24 * 3600);
    range.From = range.From.addSecs(-spanSeconds / 20);
    range.To = range.To.addSecs(spanSeconds / 20);
    return range;
}

QString ControlChartTitle(const CheckChart& chart, std::int8_t language)
{
    // An empty serial leaves %2 empty.
    const QString serial =
        chart.Meter.Serial.isEmpty() ? QString() : In(Texts::Serial, language).arg(chart.Meter.Serial);
    return In(Texts::Title, language).arg(chart.Meter.VersionText, serial, chart.Reference.Name);
}

QString ControlChartLimitsText(const CheckChart& chart, std::int8_t language)
{
    const ControlChart& c = chart.Chart;
    const auto n = [language](double value, int decimals = kLimitDecimals) {
        return Number(value, decimals, language);
    };
    QString sigma;
    switch (c.Source) {
    case SigmaSource::ErrorLimit:
        // The ErrorLimit case reads Sigma, all four limits and the meter's ErrorLimitPercent, so
        // each must be set for this source. The percent uses QString::number's shortest form, so
        // 2.5 becomes "2,5" in Russian. The second arg call fills the lowest markers still left,
        // %3 to %6.
        sigma =
            In(Texts::FromErrorLimit, language)
                .arg(n(*c.Sigma), QString::number(*chart.Meter.ErrorLimitPercent)
                                      .replace(QLatin1Char('.'), language == 1 ? QLatin1Char('.') : QLatin1Char(',')))
                .arg(n(*c.LowerWarning), n(*c.UpperWarning), n(*c.LowerAction), n(*c.UpperAction));
        break;
    case SigmaSource::FirstChecks:
        sigma = In(Texts::FromFirstChecks, language)
                    .arg(n(*c.Sigma), n(*c.LowerWarning), n(*c.UpperWarning), n(*c.LowerAction), n(*c.UpperAction));
        break;
    case SigmaSource::None:
        sigma = In(Texts::NoSigma, language);
        break;
    }
    return In(Texts::Certified, language)
        .arg(n(chart.Reference.CertifiedValue, kValueDecimals), n(chart.Reference.ExpandedUncertainty, kValueDecimals),
             sigma);
}

// Numbers come from each flag's place in this list, not from its value: BeyondActionLimit with
// FourOfFiveBeyond1Sigma gives "1, 3". Other bits are ignored.
QString BrokenRulesText(unsigned rules)
{
    QStringList numbers;
    int number = 1;
    for (const WesternElectricRule rule :
         {BeyondActionLimit, TwoOfThreeBeyond2Sigma, FourOfFiveBeyond1Sigma, EightOnOneSide}) {
        if (rules & rule)
            numbers << QString::number(number);
        ++number;
    }
    return numbers.join(QStringLiteral(", "));
}

QString WesternElectricRulesText(std::int8_t language)
{
    return In(Texts::Rules, language);
}

// The painter must already be active on its device.
void PaintControlChart(QPainter& painter, const QRectF& area, const CheckChart& chart, const ControlChartRange& range,
                       std::int8_t language)
{
    ChartPainter(painter, area, chart, range, language).Paint();
}

// Only the last extension counts, in any letter case: "chart.PDF" is Pdf, and a name with no
// extension gives none.
std::optional<ChartFileFormat> ChartFileFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return ChartFileFormat::Png;
    if (suffix == QLatin1String("svg"))
        return ChartFileFormat::Svg;
    if (suffix == QLatin1String("pdf"))
        return ChartFileFormat::Pdf;
    return std::nullopt;
}

int WriteControlChart(const QString& fileName, ChartFileFormat format, const CheckChart& chart,
                      const ControlChartRange& range, std::int8_t language, const ReadOnlyReplacementAllowed& allowed)
{
    // The whole picture is built in memory first, so any failure returns EIO before the file on
    // disk is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString title = Printable(ControlChartTitle(chart, language));
    switch (format) {
    case ChartFileFormat::Png: {
        QImage image(kPictureSize, QImage::Format_RGB32);
        // 96 dots to the inch, as the chart's pixels count.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        {
            // The painter ends when this block closes, before the image is saved.
            QPainter painter(&image);
            PaintControlChart(painter, QRectF(QPointF(0, 0), QSizeF(kPictureSize)), chart, range, language);
        }
        if (!image.save(&buffer, "PNG"))
            return EIO;
        break;
    }
    case ChartFileFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setResolution(96);
        svg.setSize(kPictureSize);
        svg.setViewBox(QRect(QPoint(0, 0), kPictureSize));
        svg.setTitle(title);
        QPainter painter;
        if (!painter.begin(&svg))
            return EIO;
        // The background is painted white, matching the PNG's fill.
        painter.fillRect(QRect(QPoint(0, 0), kPictureSize), Qt::white);
        PaintControlChart(painter, QRectF(QPointF(0, 0), QSizeF(kPictureSize)), chart, range, language);
        if (!painter.end())
            return EIO;
        break;
    }
    case ChartFileFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kPdfResolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("tlm"));
        QPainter painter;
        if (!painter.begin(&pdf))
            return EIO;
        // The page's paint area at 300 dpi, inside the 10 mm margins, becomes the chart's area.
        PaintControlChart(painter, QRectF(0, 0, pdf.width(), pdf.height()), chart, range, language);
        if (!painter.end())
            return EIO;
        break;
    }
    }
    buffer.close();
    // An empty buffer also counts as a picture that could not be made.
    if (bytes.isEmpty())
        return EIO;
    // ReplaceFile calls the lambda to write the bytes to a temporary file, and its code is
    // returned unchanged.
    return ReplaceFile(
        fileName, [&bytes](const QString& temporary) { return WriteWholeFile(temporary, bytes); }, allowed);
}
