/*
 * Renders a test report as a PDF from a ReportContent, and words each change between two revisions
 * of a report as one line. ProtocolPdf sets up a PDF/A-1b writer on an A4 page with no margins and
 * hands it to PaintProtocol. PaintProtocol runs ProtocolLayout twice: first without a painter,
 * only to count pages, then with a painter, so that every footer can say "page N of M".
 * ProtocolLayout keeps a single cursor y_ in millimetres and a page counter. Each section measures
 * what it needs, calls Need to break the page (which draws the footer and the next page's head),
 * then draws through Text, Rule or the painter. The free functions at the end format numbers, days
 * and times for either language and turn a ReportChange, with its JSON before and after values,
 * into a sentence.
 */
#include "output/protocol/TestProtocol.h"

#include "journal/JournalReports.h"
#include "output/protocol/ProtocolTexts.h"
#include "platform/FileReplacement.h"
#include "texts/Language.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace {

// The page in millimetres.
constexpr double kLeft = 20;
// kLeft plus kWidth puts the right edge of the text at 195 mm, leaving 15 mm on the right of a 210
// mm A4 page; every x below is kLeft plus an offset in millimetres.
constexpr double kWidth = 175;
// The running head sits at 8 mm and the body starts at kTop, 18 mm, on every page; Need resets y_
// to kTop after a break.
constexpr double kHeadTop = 8;
constexpr double kTop = 18;
// Need breaks the page once an item would end below this; the 4 mm gap to kFooterTop keeps the
// footer's rule, drawn at 281.5 mm, clear of the body.
constexpr double kBodyBottom = 278; // the footer below
constexpr double kFooterTop = 282;
// Default height of the box Text draws one line in; headings and sections step down by it.
constexpr double kRow = 5;
constexpr double kLine = 4.6;        // a wrapped line of the 10-point text
constexpr double kLabel = 62;        // the labels' column of the fields
constexpr double kFigureLabel = 112; // and of the figures
// Height of the chart's plotting box; Chart asks for this plus three rows on one page.
constexpr double kChartHeight = 60;
// Measured values and means print with four decimals, and ProtocolUncertainty never uses fewer.
constexpr int kValueDecimals = 4;
// Resolution set on the PDF writer, and dpi_'s fallback when a device reports none; at 600 dpi one
// millimetre is about 23.6 pixels.
constexpr int kResolution = 600;
constexpr int kFieldLines = 60; // a field longer than this many lines is cut with an ellipsis
// Most lines a table row's remark wraps to; with the 4.4 mm row height, a row is at most 26.4 mm
// tall.
constexpr int kRemarkLines = 6;

// Dark red marks drafts, warnings, failed checks and marked measurements; kRuleColour is the grey
// of the rules and of the laboratory's name in the head.
const QColor kWarningColour(0xa0, 0x10, 0x10);
const QColor kRuleColour(0x60, 0x60, 0x60);

// Language 1 takes the second text of a pair (the English one in this file's own tables); any
// other value takes the first.
const QString& In(const TextPair& pair, std::int8_t language)
{
    return pair[language == 1 ? 1 : 0];
}

// Decimal separator: a point for language 1, a comma for any other value; Entered, ProtocolNumber
// and the statements use it.
QChar Separator(std::int8_t language)
{
    return language == 1 ? QLatin1Char('.') : QLatin1Char(',');
}

// Control characters (NUL included) would end or break a line of a PDF's text.
QString Printable(QString text)
{
    // Tabs and the other control characters become spaces one for one, so the text keeps its
    // length; newlines stay so that Wrap can split on them.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

QFont ProtocolFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    // No shaping, so no ligatures: "ﬃ" would be one glyph, and a copy of
    // the PDF's text would not read "ffi". Cyrillic and Latin need none.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setBold(bold);
    return font;
}

// A number entered by a person (a density, a temperature), as short as it
// reads back.
QString Entered(double value, std::int8_t language)
{
    // std::to_chars without a format writes the shortest text that reads back as the same double,
    // e.g. 23.5 stays "23.5" rather than "23.500000", and it may choose exponent form when that is
    // shorter; 40 characters hold any such text.
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, value);
    QString shown = QString::fromLatin1(text, static_cast<int>(written.ptr - text));
    // Only the point is replaced, so 23.5 becomes "23,5" for language 0; an exponent form keeps
    // its "e".
    return shown.replace(QLatin1Char('.'), Separator(language));
}

QString Entered(const std::optional<double>& value, std::int8_t language)
{
    // An absent value gives an empty string, which Field then shows as not given.
    return value ? Entered(*value, language) : QString();
}

QString DaySpan(const QDate& first, const QDate& last, std::int8_t language)
{
    // An invalid first day gives an empty text, shown as not given; the same first and last day
    // prints once, and otherwise the two days are joined by an en dash.
    if (!first.isValid())
        return {};
    if (first == last)
        return ProtocolDay(first, language);
    return ProtocolDay(first, language) + QStringLiteral(" – ") + ProtocolDay(last, language);
}

QString LocalDay(const QDateTime& utc, std::int8_t language)
{
    // Converted to local time first, so the day shown is the one the moment falls on in the
    // machine's time zone.
    return ProtocolDay(utc.toLocalTime().date(), language);
}

// A meter's last reference check as the report says it: its day, the
// reference, E_n to two decimals and the verdict; or that there was none.
QString CheckText(const std::optional<ReportCheck>& check, std::int8_t language)
{
    // With no check there is a fixed sentence; a check without E_n gets only its day and
    // reference; otherwise Passed chooses between the passed and failed sentences.
    if (!check)
        return In(ProtocolTexts::CheckNone, language);
    const QString day = ProtocolDay(check->Day, language);
    const QString reference = Printable(check->Reference);
    if (!check->NormalisedError)
        return In(ProtocolTexts::CheckNoError, language).arg(day, reference);
    return In(check->Passed ? ProtocolTexts::CheckPassed : ProtocolTexts::CheckFailed, language)
        .arg(day, reference, ProtocolNumber(*check->NormalisedError, 2, language));
}

// Lays the report out page by page; without a painter it only counts the
// pages, so the second pass can number them "N of M".
class ProtocolLayout {
public:
    // A null painter means the counting pass: nothing is drawn and no pages are added, yet y_ and
    // page_ move exactly as they do when drawing. pages is the total from that pass, and it is 0
    // during the pass itself. dpi_ falls back to kResolution when the device reports no positive
    // DPI.
    ProtocolLayout(const ReportContent& content, QPagedPaintDevice& device, QPainter* painter, int pages)
        : c_(content), device_(device), painter_(painter), pages_(pages),
          dpi_(device.logicalDpiX() > 0 ? device.logicalDpiX() : kResolution)
    {}

    // Sections run from top to bottom on the one cursor, and the chart and table appear only when
    // there are measurements. The last page's footer is drawn here, because Need draws only the
    // footers of pages it leaves. The returned page_ is the number of pages.
    int Run()
    {
        PageStart();
        Header();
        Item();
        MethodAndConditions();
        Results();
        if (!c_.Measurements.empty()) {
            Chart();
            Table();
        }
        Changes();
        Closing();
        Footer();
        return page_;
    }

private:
    // The text of a pair in the report's language.
    const QString& T(const TextPair& pair) const { return In(pair, c_.Language); }
    // Converts millimetres to device pixels and back at dpi_; at 600 dpi, 10 mm is 236.2 px.
    double Px(double mm) const { return mm * dpi_ / 25.4; }
    double Mm(double px) const { return px * 25.4 / dpi_; }

    // Draws one line in a box whose top is the cursor y_, width by height millimetres, vertically
    // centred, and never moves y_. A line wider than the box is cut with an ellipsis, so a caller
    // that needs every word wraps the text first.
    void Text(double x, double width, const QString& text, const QFont& font, Qt::Alignment align = Qt::AlignLeft,
              const QColor& colour = Qt::black, double height = kRow)
    {
        // The counting pass and empty texts draw nothing, and only the drawing pass touches the
        // painter's font and pen.
        if (!painter_ || text.isEmpty())
            return;
        painter_->setFont(font);
        painter_->setPen(colour);
        // Metrics are taken against the device, so widths come in the same pixels that Px gives.
        const QFontMetricsF metrics(font, &device_);
        const QString printable = Printable(text);
        const QString shown = metrics.horizontalAdvance(printable) <= Px(width)
                                  ? printable
                                  : metrics.elidedText(printable, Qt::ElideRight, Px(width));
        painter_->drawText(QRectF(Px(x), Px(y_), Px(width), Px(height)), static_cast<int>(align | Qt::AlignVCenter),
                           shown);
    }

    // The text in lines of the width; a text of more than `most` lines
    // keeps that many, the last cut with an ellipsis.
    QStringList Wrap(const QString& text, const QFont& font, double width, int most) const
    {
        const QFontMetricsF metrics(font, &device_);
        QStringList lines;
        // Each newline starts a paragraph; a paragraph that fits is kept whole, an empty one
        // included, so an empty text still yields one empty line.
        for (const QString& paragraph : Printable(text).split(QLatin1Char('\n'))) {
            if (metrics.horizontalAdvance(paragraph) <= Px(width)) {
                lines << paragraph;
            } else {
                // QTextLayout breaks at word boundaries, or inside a word longer than the width;
                // each line is trimmed of the spaces it broke at.
                QTextLayout layout(paragraph, font, &device_);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(Px(width));
                    lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
                    // Collecting one line past most is enough to know the text overflows, so the
                    // rest is not laid out.
                    if (lines.size() > most)
                        break;
                }
                layout.endLayout();
            }
            if (lines.size() > most)
                break;
        }
        // Example with most 4 and a text of 7 lines: 5 are collected, 4 are kept, and the fourth
        // is cut so that it ends in an ellipsis.
        if (lines.size() > most) {
            lines = lines.mid(0, most);
            // The 200 spaces make the line too wide on purpose, so elidedText cuts it and adds its
            // ellipsis even when the last kept line would fit; the check below adds one where the
            // result still lacks it.
            lines.last() = metrics.elidedText(lines.last() + QString(200, QLatin1Char(' ')), Qt::ElideRight, Px(width));
            if (!lines.last().endsWith(QChar(0x2026)))
                lines.last() += QChar(0x2026);
        }
        return lines;
    }

    void Rule(double x, double width, double at, const QColor& colour = kRuleColour)
    {
        if (!painter_)
            return;
        painter_->setPen(QPen(colour, Px(0.2)));
        painter_->drawLine(QPointF(Px(x), Px(at)), QPointF(Px(x + width), Px(at)));
    }

    // A new page where `height` millimetres do not fit any more.
    void Need(double height)
    {
        // An item fits while its bottom stays at or above kBodyBottom; e.g. y_ at 270 with a
        // height of 9.2 would end at 279.2, so the page breaks.
        if (y_ + height <= kBodyBottom)
            return;
        // The order matters: the footer belongs to the page being left and shows its number before
        // page_ grows, and the new page's head is drawn only after y_ is reset.
        Footer();
        // Only the drawing pass adds a page to the device; the counting pass only counts.
        if (painter_)
            device_.newPage();
        ++page_;
        y_ = kTop;
        PageStart();
    }

    QString RunningHead() const
    {
        // A draft carries the draft word instead of the number and revision, in both the head and
        // the footer of each page.
        if (c_.Draft())
            return T(ProtocolTexts::Draft);
        return T(ProtocolTexts::Head).arg(c_.Number).arg(c_.Revision);
    }

    // What every page carries above its body: a draft's mark behind it all
    // (a shape, not text, so it stays out of a copy of the text), the
    // laboratory and the number with the revision.
    void PageStart()
    {
        // The watermark is drawn first, so the head and body paint over it.
        if (painter_ && c_.Draft()) {
            // Letters 30 mm tall, whatever the device's resolution.
            QFont font = ProtocolFont(10, true);
            font.setPixelSize(static_cast<int>(Px(30)));
            QPainterPath mark;
            mark.addText(0, 0, font, T(ProtocolTexts::Draft));
            // The path is built around the origin, and its bounding box's centre is shifted back
            // so that the rotated word centres on the point translated to below.
            const QRectF box = mark.boundingRect();
            // save and restore keep the translation, rotation and brush from reaching later
            // drawing.
            painter_->save();
            // 105 and 148.5 mm are the middle of the A4 page ProtocolPdf sets; rotate(-55) turns
            // the word 55 degrees counter-clockwise on the page.
            painter_->translate(Px(105), Px(148.5));
            painter_->rotate(-55);
            painter_->translate(-box.center());
            painter_->setPen(Qt::NoPen);
            // Opaque: PDF/A-1b allows no transparency.
            painter_->setBrush(QColor(0xe4, 0xe4, 0xe4));
            painter_->drawPath(mark);
            painter_->restore();
        }
        // The cursor is kept and restored, so Need can draw the head in the middle of a section
        // without moving the body's position.
        const double keep = y_;
        y_ = kHeadTop;
        const QFont small = ProtocolFont(8);
        // The laboratory's name gets 60% of the width and the running head the right-hand 40%;
        // each is elided if too long.
        Text(kLeft, kWidth * 0.6, c_.Laboratory.Name, small, Qt::AlignLeft, kRuleColour);
        Text(kLeft + kWidth * 0.6, kWidth * 0.4, RunningHead(), ProtocolFont(8, c_.Draft()), Qt::AlignRight,
             c_.Draft() ? kWarningColour : Qt::black);
        // The rule lies 0.5 mm under the head's row, at 13.5 mm, above the body's start at 18 mm.
        Rule(kLeft, kWidth, kHeadTop + kRow + 0.5);
        y_ = keep;
    }

    void Footer()
    {
        // The footer is drawn at a fixed height whatever y_ is, and the cursor is kept. pages_ is
        // 0 in the counting pass, but nothing is drawn there, so the numbers only matter in the
        // second pass.
        const double keep = y_;
        y_ = kFooterTop;
        Rule(kLeft, kWidth, kFooterTop - 0.5);
        Text(kLeft, kWidth, T(ProtocolTexts::Page).arg(RunningHead()).arg(page_).arg(pages_), ProtocolFont(8),
             Qt::AlignHCenter, c_.Draft() ? kWarningColour : Qt::black);
        y_ = keep;
    }

    // Each wrapped line gets its own Need, so a long centred block can break between its lines;
    // step is the line pitch chosen for the font's size.
    void Centred(const QString& text, const QFont& font, double step, const QColor& colour = Qt::black)
    {
        for (const QString& line : Wrap(text, font, kWidth, kFieldLines)) {
            Need(step);
            Text(kLeft, kWidth, line, font, Qt::AlignHCenter, colour);
            y_ += step;
        }
    }

    void Header()
    {
        const LaboratoryDetails& lab = c_.Laboratory;
        // Line pitches grow with the font: 6 mm for 12 pt, 4.5 for 9 pt, 7 for 14 pt and 5.5 for
        // 10 pt.
        Centred(lab.Name, ProtocolFont(12, true), 6);
        Centred(lab.Address, ProtocolFont(9), 4.5);
        if (!lab.Accreditation.isEmpty())
            Centred(T(ProtocolTexts::Accreditation).arg(lab.Accreditation), ProtocolFont(9), 4.5);
        y_ += 6;
        if (c_.Draft()) {
            Centred(T(ProtocolTexts::DraftTitle), ProtocolFont(14, true), 7);
            Centred(T(ProtocolTexts::DraftNote), ProtocolFont(10, true), 5.5, kWarningColour);
        } else {
            Centred(T(ProtocolTexts::Title).arg(c_.Number), ProtocolFont(14, true), 7);
            // The revision line gives the issue day; when the report replaces an earlier revision,
            // it adds that revision's number and its local issue day.
            QString revision = T(ProtocolTexts::Revision).arg(c_.Revision).arg(ProtocolDay(c_.Day, c_.Language));
            if (c_.Replaces)
                revision += QStringLiteral(", ") + T(ProtocolTexts::Replaces)
                                                       .arg(c_.Replaces->Revision)
                                                       .arg(LocalDay(c_.Replaces->IssuedAt, c_.Language));
            Centred(revision, ProtocolFont(10), 5.5);
        }
        Centred(T(ProtocolTexts::Subject), ProtocolFont(10), 5.5);
        y_ += 4;
        // The reason field appears only from revision 2 on, and never on a draft.
        if (!c_.Draft() && c_.Revision > 1)
            Field(ProtocolTexts::Reason, c_.Reason);
    }

    void Section(const QString& title)
    {
        // Asks for room for the title and two lines beneath it, 2 mm of spacing included, so a
        // heading does not end a page with nothing under it.
        Need(kRow + 2 + 2 * kLine);
        y_ += 2;
        Text(kLeft, kWidth, title, ProtocolFont(11, true));
        y_ += kRow + 1;
    }

    // A field: its name on the left, its value on the right, each wrapped,
    // kept together on a page.
    void Field(const QString& name, const QString& value, const QColor& colour = Qt::black)
    {
        // Names wrap in bold to 4 lines in the 60 mm label column, and values to 60 lines in the
        // remaining 113 mm; an empty value reads as not given.
        const QFont bold = ProtocolFont(9.5, true);
        const QFont font = ProtocolFont(9.5);
        const QStringList names = Wrap(name, bold, kLabel - 2, 4);
        const QStringList values =
            Wrap(value.isEmpty() ? T(ProtocolTexts::NotGiven) : value, font, kWidth - kLabel, kFieldLines);
        // The rows run to the longer of the two lists; e.g. a 2-line name with a 5-line value
        // takes 5 rows, 23 mm.
        const int lines = static_cast<int>(std::max(names.size(), values.size()));
        // Up to 10 rows are kept together on one page; a longer field can continue on the next
        // page, which the per-row Need below handles.
        Need(std::min(lines, 10) * kLine);
        for (int i = 0; i < lines; ++i) {
            Need(kLine);
            if (i < names.size())
                Text(kLeft, kLabel - 2, names[i], bold, Qt::AlignLeft, Qt::black, kLine);
            if (i < values.size())
                Text(kLeft + kLabel, kWidth - kLabel, values[i], font, Qt::AlignLeft, colour, kLine);
            y_ += kLine;
        }
        // 0.8 mm of space after each field.
        y_ += 0.8;
    }

    // The same field, with its name taken from a pair in the report's language.
    void Field(const TextPair& name, const QString& value, const QColor& colour = Qt::black)
    {
        Field(T(name), value, colour);
    }

    void Item()
    {
        // Every field here is printed unconditionally; an empty value reads as not given.
        const JournalSample& s = c_.Sample;
        const std::int8_t l = c_.Language;
        Section(T(ProtocolTexts::ItemSection));
        Field(ProtocolTexts::Customer, s.Customer);
        Field(ProtocolTexts::Sample, s.Name);
        Field(ProtocolTexts::SampleId, s.SampleId);
        Field(ProtocolTexts::Material, c_.Material());
        Field(ProtocolTexts::Density, Entered(s.Density, l));
        QString moisture;
        // Moisture prints with two decimals. When the sample has no entered moisture, the wet and
        // dry masses follow it; this branch dereferences MassWet and MassDry, so it expects both
        // whenever Moisture() yields a value with no entered moisture.
        if (const std::optional<double> w = c_.Moisture()) {
            moisture = ProtocolNumber(*w, 2, l);
            if (!s.Moisture)
                moisture += QLatin1Char(' ') +
                            T(ProtocolTexts::MoistureFromMasses).arg(Entered(*s.MassWet, l), Entered(*s.MassDry, l));
        }
        Field(ProtocolTexts::Moisture, moisture);
        Field(ProtocolTexts::Conditioning, s.Conditioning);
        Field(ProtocolTexts::Received, ProtocolDay(s.Received, l));
        Field(ProtocolTexts::Tested, DaySpan(c_.FirstDay(), c_.LastDay(), l));
        // A draft has no issue day yet, so this field reads as not given.
        Field(ProtocolTexts::Issued, c_.Draft() ? QString() : ProtocolDay(c_.Day, l));
        Field(ProtocolTexts::Notes, s.Notes);
    }

    // A meter without a version text gets only the unknown-meter phrase. An unregistered meter
    // with a version adds a not-registered note. A registered meter lists whichever of serial,
    // certificate, validity and error limit are set, joined by commas.
    QString MeterText(const ReportMeter& meter) const
    {
        QStringList parts;
        parts << (meter.VersionText.isEmpty() ? T(ProtocolTexts::MeterVersionUnknown)
                                              : T(ProtocolTexts::MeterName).arg(meter.VersionText));
        if (!meter.Registered) {
            if (!meter.VersionText.isEmpty())
                parts << T(ProtocolTexts::NotRegistered);
            return parts.join(QStringLiteral(", "));
        }
        const RegisteredMeter& r = *meter.Registered;
        if (!r.Serial.isEmpty())
            parts << T(ProtocolTexts::Serial).arg(r.Serial);
        if (!r.Certificate.isEmpty())
            parts << T(ProtocolTexts::Certificate).arg(r.Certificate);
        if (r.ValidUntil.isValid())
            parts << T(ProtocolTexts::ValidUntil).arg(ProtocolDay(r.ValidUntil, c_.Language));
        if (r.ErrorLimitPercent)
            parts << T(ProtocolTexts::ErrorLimit).arg(Entered(*r.ErrorLimitPercent, c_.Language));
        return parts.join(QStringLiteral(", "));
    }

    void MethodAndConditions()
    {
        const JournalSample& s = c_.Sample;
        const std::int8_t l = c_.Language;
        Section(T(ProtocolTexts::MethodSection));
        Field(ProtocolTexts::Method, c_.Method);
        // Deviations made only of whitespace count as none, and get the explicit no-deviations
        // sentence rather than not given.
        Field(ProtocolTexts::Deviations,
              s.Deviations.trimmed().isEmpty() ? T(ProtocolTexts::NoDeviations) : s.Deviations);
        Field(ProtocolTexts::AmbientTemperature, Entered(s.AmbientTemperature, l));
        Field(ProtocolTexts::AmbientHumidity, Entered(s.AmbientHumidity, l));
        // Warnings are worked out once and matched to each meter by its version text; each
        // matching warning becomes a red field with no name under that meter.
        const std::vector<ReportWarning> warnings = WarningsFor(c_);
        for (const ReportMeter& meter : c_.Meters) {
            Field(ProtocolTexts::Meter, MeterText(meter));
            for (const ReportWarning& warning : warnings)
                if (warning.Meter == meter.VersionText)
                    Field(QString(), T(ProtocolTexts::Warning).arg(ReportWarningText(warning, l)), kWarningColour);
            CheckLine(meter);
        }
        // Without any meter, a single meter field reads as not given.
        if (c_.Meters.empty())
            Field(ProtocolTexts::Meter, QString());
        Field(ProtocolTexts::Operator, s.Operator);
    }

    // The meter's last reference check before its measurements; a failed one
    // stands out as the warnings do.
    void CheckLine(const ReportMeter& meter)
    {
        // A meter of unknown version gets a fixed sentence instead of its check.
        if (meter.VersionText.isEmpty()) {
            Field(ProtocolTexts::Check, T(ProtocolTexts::CheckMeterUnknown));
            return;
        }
        // The line turns red only when a check exists and did not pass.
        const bool passed = meter.LastCheck && meter.LastCheck->Passed;
        Field(ProtocolTexts::Check, CheckText(meter.LastCheck, c_.Language),
              passed || !meter.LastCheck ? QColor(Qt::black) : kWarningColour);
    }

    // Prints one figure: its name indented 3 mm in a 107 mm column and its value from 112 mm, each
    // up to 3 lines. A single Need keeps the whole figure on one page, with no break between its
    // lines.
    void Figure(const QString& name, const QString& value)
    {
        const QFont font = ProtocolFont(9.5);
        const QStringList names = Wrap(name, font, kFigureLabel - 5, 3);
        const QStringList values = Wrap(value, font, kWidth - kFigureLabel, 3);
        const int lines = static_cast<int>(std::max(names.size(), values.size()));
        Need(lines * kLine);
        for (int i = 0; i < lines; ++i) {
            if (i < names.size())
                Text(kLeft + 3, kFigureLabel - 5, names[i], font, Qt::AlignLeft, Qt::black, kLine);
            if (i < values.size())
                Text(kLeft + kFigureLabel, kWidth - kFigureLabel, values[i], font, Qt::AlignLeft, Qt::black, kLine);
            y_ += kLine;
        }
    }

    void Figure(const TextPair& name, const QString& value) { Figure(T(name), value); }

    // The measurement's number in the report's table.
    int RowOf(qint64 id) const
    {
        for (std::size_t i = 0; i < c_.Measurements.size(); ++i)
            if (c_.Measurements[i].Id == id)
                return static_cast<int>(i) + 1;
        return 0;
    }

    void Results()
    {
        const ReportFigures& f = c_.Figures;
        const UncertaintyBudget& b = f.Budget;
        const ValueSetFigures& v = b.Figures;
        const std::int8_t l = c_.Language;
        // The figures, Grubbs' test and the result stay on one page.
        Need(kRow + 3 + 16 * kLine + 4 * kRow);
        Section(T(ProtocolTexts::ResultsSection));
        const QString count = QString::number(v.Count);
        // With excluded measurements, the count line gives both the counted and the excluded
        // number.
        Figure(ProtocolTexts::Count,
               f.Excluded > 0 ? T(ProtocolTexts::CountExcluded).arg(count).arg(f.Excluded) : count);
        // Without counted values nothing else applies: no figures, no Grubbs line and no result
        // paragraph.
        if (v.Count == 0) {
            Paragraph(T(ProtocolTexts::NoCounted), ProtocolFont(10, true));
            return;
        }
        // A missing figure goes to ProtocolNumber as Measurement::kNone.
        const auto figure = [](const std::optional<double>& value) { return value.value_or(Measurement::kNone); };
        Figure(ProtocolTexts::Mean, ProtocolNumber(figure(v.Mean), kValueDecimals, l));
        Figure(ProtocolTexts::Deviation,
               v.StandardDeviation ? ProtocolUncertainty(*v.StandardDeviation, l) : T(ProtocolTexts::NotGiven));
        Figure(ProtocolTexts::Variation, ProtocolNumber(figure(v.VariationPercent), 2, l));
        Figure(ProtocolTexts::Minimum, ProtocolNumber(figure(v.Minimum), kValueDecimals, l));
        Figure(ProtocolTexts::Maximum, ProtocolNumber(figure(v.Maximum), kValueDecimals, l));
        // Combined uncertainty, degrees of freedom, coverage factor and expanded uncertainty are
        // listed only with an error limit and a full budget.
        const bool budget = b.State == UncertaintyState::Budget;
        Figure(ProtocolTexts::TypeA, b.TypeA ? ProtocolUncertainty(*b.TypeA, l) : T(ProtocolTexts::NotGiven));
        // Without an error limit, the type B line says there is none instead of giving a value.
        if (!f.ErrorLimitPercent) {
            Figure(ProtocolTexts::TypeBNone, T(ProtocolTexts::NoErrorLimit));
        } else {
            Figure(T(ProtocolTexts::TypeB).arg(Entered(*f.ErrorLimitPercent, l)),
                   b.TypeB ? ProtocolUncertainty(*b.TypeB, l) : T(ProtocolTexts::NotGiven));
            if (budget) {
                Figure(ProtocolTexts::Combined, ProtocolUncertainty(b.Combined, l));
                // Infinite effective degrees of freedom get a word instead of a number.
                Figure(ProtocolTexts::Degrees, std::isinf(b.EffectiveDegrees)
                                                   ? T(ProtocolTexts::Infinite)
                                                   : ProtocolNumber(b.EffectiveDegrees, 1, l));
                Figure(ProtocolTexts::Coverage, ProtocolNumber(b.CoverageFactor, 2, l));
                // With a result statement, the expanded uncertainty uses the statement's decimals
                // so that it matches the result line; otherwise ProtocolUncertainty's
                // two-significant-digit rule applies.
                Figure(ProtocolTexts::Expanded, f.Statement
                                                    ? ProtocolNumber(f.Statement->Expanded, f.Statement->Decimals, l)
                                                    : ProtocolUncertainty(b.Expanded, l));
            }
        }
        y_ += 1.5;
        GrubbsLine();
        y_ += 1.5;
        const QFont result = ProtocolFont(11, true);
        // Two rows and 2 mm for the result, so it does not start on the last line of a page.
        Need(2 * kRow + 2);
        // Three cases: a rounded statement; a budget of type A alone, given with the mean and
        // followed by a note that only type A is included; otherwise the mean alone, with a note
        // when there is no uncertainty.
        if (f.Statement) {
            Paragraph(T(ProtocolTexts::Result) + QLatin1Char(' ') + StatementText(*f.Statement, l, Separator(l)),
                      result);
        } else if (budget && !f.ErrorLimitPercent && b.TypeA) {
            Paragraph(T(ProtocolTexts::Result) + QLatin1Char(' ') +
                          T(ProtocolTexts::ResultTypeA)
                              .arg(ProtocolNumber(*v.Mean, kValueDecimals, l), ProtocolUncertainty(*b.TypeA, l)),
                      result);
            Paragraph(T(ProtocolTexts::OnlyTypeA), ProtocolFont(9.5));
        } else {
            Paragraph(T(ProtocolTexts::Result) + QLatin1Char(' ') +
                          T(ProtocolTexts::ResultMean).arg(ProtocolNumber(*v.Mean, kValueDecimals, l)),
                      result);
            if (b.State == UncertaintyState::NoUncertainty)
                Paragraph(T(ProtocolTexts::NoUncertainty), ProtocolFont(9.5));
        }
        y_ += 2;
    }

    void GrubbsLine()
    {
        // Too few values or no spread gives a fixed sentence. Otherwise the statistic and its 5 %
        // and 1 % critical values print to three decimals with the verdict, and any verdict other
        // than consistent is red. The tested measurement is named by its table row from RowOf.
        const GrubbsResult& g = c_.Figures.Grubbs;
        const std::int8_t l = c_.Language;
        const QFont font = ProtocolFont(9.5);
        switch (g.State) {
        case GrubbsState::TooFewValues:
            Paragraph(T(ProtocolTexts::GrubbsFew), font);
            return;
        case GrubbsState::NoSpread:
            Paragraph(T(ProtocolTexts::GrubbsNoSpread), font);
            return;
        default:
            break;
        }
        const TextPair& verdict = g.Verdict == GrubbsVerdict::Outlier     ? ProtocolTexts::Outlier
                                  : g.Verdict == GrubbsVerdict::Straggler ? ProtocolTexts::Straggler
                                                                          : ProtocolTexts::Consistent;
        Paragraph(T(ProtocolTexts::Grubbs)
                      .arg(RowOf(c_.Figures.GrubbsMeasurement))
                      .arg(ProtocolNumber(g.Statistic, 3, l), ProtocolNumber(g.Critical5, 3, l),
                           ProtocolNumber(g.Critical1, 3, l), T(verdict)),
                  font, g.Verdict == GrubbsVerdict::Consistent ? QColor(Qt::black) : kWarningColour);
    }

    void Paragraph(const QString& text, const QFont& font, const QColor& colour = Qt::black, double x = kLeft)
    {
        // Fonts above 10 pt, such as the 11 pt result, step 5.5 mm per line; smaller ones use
        // kLine.
        const double step = font.pointSizeF() > 10 ? kRow + 0.5 : kLine;
        // x indents the paragraph and narrows it by the same amount, so the right edge stays at
        // kLeft plus kWidth.
        for (const QString& line : Wrap(text, font, kWidth - (x - kLeft), kFieldLines)) {
            Need(step);
            Text(x, kWidth - (x - kLeft), line, font, Qt::AlignLeft, colour, step);
            y_ += step;
        }
    }

    // Draws the measurements in a 60 mm box beside a 22 mm column of value labels, with the mean
    // as a dashed line and, when there is a result statement, a band of the mean plus or minus the
    // expanded uncertainty. The counting pass skips the drawing but moves y_ by the same amount.
    void Chart()
    {
        const ReportFigures& f = c_.Figures;
        const bool band = f.Statement.has_value();
        // Title, box and legend stay on one page: 60 mm plus three rows, 75 mm.
        Need(kChartHeight + 3 * kRow);
        Text(kLeft, kWidth, T(band ? ProtocolTexts::Series : ProtocolTexts::SeriesNoBand), ProtocolFont(10, true));
        y_ += kRow + 1;
        const double top = y_;
        // y_ moves below the box at once; the labels inside the box set y_ for a moment, and the
        // legend comes back to this height.
        y_ += kChartHeight + 1;
        const double axis = 22; // millimetres for the value labels
        const std::int8_t l = c_.Language;
        // The range covers every measurement, excluded ones included, so their hollow dots also
        // fall inside the box.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const ReportMeasurement& m : c_.Measurements) {
            low = std::min(low, m.Value);
            high = std::max(high, m.Value);
        }
        const std::optional<double> mean = f.Budget.Figures.Mean;
        const double expanded = band ? f.Statement->Expanded : 0;
        // The band, or the mean alone, widens the range so that neither the stripe nor the dashed
        // line is clipped.
        if (mean) {
            low = std::min(low, *mean - expanded);
            high = std::max(high, *mean + expanded);
        }
        // Each side is padded by 8% of the range; a flat series gets 5% of its value, at least
        // 0.001, so high minus low is never zero below. E.g. values from 0.0500 to 0.0520 become
        // 0.04984 to 0.05216, and a constant 0.05 becomes 0.0475 to 0.0525.
        const double pad = high > low ? (high - low) * 0.08 : std::max(std::abs(high) * 0.05, 0.001);
        low -= pad;
        high += pad;
        const QRectF box(Px(kLeft + axis), Px(top), Px(kWidth - axis), Px(kChartHeight));
        const auto n = c_.Measurements.size();
        // Maps an index and a value to device pixels: points spread by index from 2% to 98% of the
        // box's width, a single point sits in the middle, and higher values sit higher. E.g. with
        // 5 points, index 2 lands at 50% of the width.
        const auto at = [&](std::size_t i, double value) {
            const double x =
                n > 1 ? box.left() + box.width() * (0.02 + 0.96 * static_cast<double>(i) / static_cast<double>(n - 1))
                      : box.center().x();
            return QPointF(x, box.bottom() - box.height() * (value - low) / (high - low));
        };
        if (painter_) {
            painter_->save();
            // The band is filled first, so the frame, line and dots paint over it; it spans the
            // box's full width between the two expanded limits, with thin edges.
            if (mean && band) {
                const QRectF stripe(QPointF(box.left(), at(0, *mean + expanded).y()),
                                    QPointF(box.right(), at(0, *mean - expanded).y()));
                painter_->setPen(Qt::NoPen);
                painter_->setBrush(QColor(0xdc, 0xe8, 0xf5));
                painter_->drawRect(stripe);
                painter_->setPen(QPen(QColor(0x7a, 0x9c, 0xc6), Px(0.15)));
                painter_->drawLine(stripe.topLeft(), stripe.topRight());
                painter_->drawLine(stripe.bottomLeft(), stripe.bottomRight());
            }
            painter_->setBrush(Qt::NoBrush);
            painter_->setPen(QPen(Qt::black, Px(0.2)));
            painter_->drawRect(box);
            // The line joins only the counted values, in index order, running straight across any
            // excluded ones.
            QPainterPath series;
            bool first = true;
            for (std::size_t i = 0; i < n; ++i) {
                const ReportMeasurement& m = c_.Measurements[i];
                if (m.Excluded)
                    continue;
                const QPointF point = at(i, m.Value);
                if (first)
                    series.moveTo(point);
                else
                    series.lineTo(point);
                first = false;
            }
            painter_->setPen(QPen(QColor(0x1f, 0x4e, 0x9a), Px(0.25)));
            painter_->drawPath(series);
            // Dots have a radius of 0.55 mm for up to 300 measurements and 0.3 mm beyond that.
            const double r = n <= 300 ? 0.55 : 0.3;
            // Every measurement gets a dot, filled blue when counted and hollow grey when
            // excluded; any mark adds a red ring 0.9 mm outside the dot.
            for (std::size_t i = 0; i < n; ++i) {
                const ReportMeasurement& m = c_.Measurements[i];
                const QPointF point = at(i, m.Value);
                if (m.Excluded) {
                    painter_->setPen(QPen(QColor(0x70, 0x70, 0x70), Px(0.2)));
                    painter_->setBrush(Qt::white);
                } else {
                    painter_->setPen(QPen(QColor(0x1f, 0x4e, 0x9a), Px(0.1)));
                    painter_->setBrush(QColor(0x1f, 0x4e, 0x9a));
                }
                painter_->drawEllipse(point, Px(r), Px(r));
                if (m.Mark != ReportMark::None) {
                    painter_->setPen(QPen(kWarningColour, Px(0.25)));
                    painter_->setBrush(Qt::NoBrush);
                    painter_->drawEllipse(point, Px(r + 0.9), Px(r + 0.9));
                }
            }
            if (mean) {
                const double meanY = at(0, *mean).y();
                painter_->setPen(QPen(QColor(0xc0, 0x1c, 0x28), Px(0.35), Qt::DashLine));
                painter_->drawLine(QPointF(box.left(), meanY), QPointF(box.right(), meanY));
            }
            painter_->restore();
        }
        // Value labels: first the mean and the band's limits, then the data's extremes before
        // padding, each extreme only when it is at least a twelfth of the box's height (5 mm) from
        // every label already taken.
        const double keep = y_;
        const QFont small = ProtocolFont(7);
        std::vector<double> marks;
        if (mean) {
            marks.push_back(*mean);
            if (band) {
                marks.push_back(*mean + expanded);
                marks.push_back(*mean - expanded);
            }
        }
        const double span = Mm(box.height()) / 12;
        for (const double value : {high - pad, low + pad}) {
            const bool apart = std::none_of(marks.begin(), marks.end(), [&](double m) {
                return std::abs(Mm(at(0, m).y() - at(0, value).y())) < span;
            });
            if (apart)
                marks.push_back(value);
        }
        for (const double value : marks) {
            // y_ is set so that a 3 mm label box centres on the value's height, converted back
            // from pixels.
            y_ = Mm(at(0, value).y()) - 1.5;
            // With a statement, the labels keep at least its decimals, so a band limit reads as
            // precisely as the result does.
            const int decimals = band ? std::max(kValueDecimals, f.Statement->Decimals) : kValueDecimals;
            Text(kLeft, axis - 1.5, ProtocolNumber(value, decimals, l), small, Qt::AlignRight, Qt::black, 3);
        }
        // The mean's own label goes at the top right inside the box, 1 mm under its top edge.
        y_ = top + 1;
        if (mean)
            Text(kLeft + axis + 2, kWidth - axis - 4, T(ProtocolTexts::MeanLine).arg(ProtocolNumber(*mean, 4, l)),
                 ProtocolFont(8), Qt::AlignRight);
        // Back below the box for the legend, followed by one row plus 2 mm.
        y_ = keep;
        Text(kLeft + axis, kWidth - axis, T(ProtocolTexts::ChartLegend), small);
        y_ += kRow + 2;
    }

    // A table column: its x offset from kLeft and its width in millimetres, and its alignment.
    struct Column {
        double x, width;
        Qt::Alignment align;
    };
    static constexpr double kRemarkX = 99;
    // Seven columns: number, record, day, time, value, mark and remark. The remark takes what is
    // left from 99 mm, 76 mm wide. TableHead and Table index them 0 to 6 in that order.
    static const Column* Columns()
    {
        static const Column columns[] = {{0, 9, Qt::AlignRight},
                                         {11, 16, Qt::AlignRight},
                                         {30, 20, Qt::AlignLeft},
                                         {51, 15, Qt::AlignLeft},
                                         {66, 19, Qt::AlignRight},
                                         {87, 10, Qt::AlignHCenter},
                                         {kRemarkX, kWidth - kRemarkX, Qt::AlignLeft}};
        return columns;
    }

    // Draws the column titles, a rule under them and 0.8 mm of space; Table calls it again after
    // each page break.
    void TableHead()
    {
        const QFont bold = ProtocolFont(8.5, true);
        const TextPair* names[] = {&ProtocolTexts::Number, &ProtocolTexts::Record, &ProtocolTexts::Day,
                                   &ProtocolTexts::Time,   &ProtocolTexts::Value,  &ProtocolTexts::Mark,
                                   &ProtocolTexts::Remark};
        for (int i = 0; i < 7; ++i)
            Text(kLeft + Columns()[i].x, Columns()[i].width, T(*names[i]), bold, Columns()[i].align);
        y_ += kRow;
        Rule(kLeft, kWidth, y_);
        y_ += 0.8;
    }

    // Joins with semicolons the measurement's material (only when the table mixes materials), its
    // notes and, when it is excluded, the reason; the result is empty when none of these apply.
    QString RemarkOf(const ReportMeasurement& m, bool materials) const
    {
        QStringList parts;
        if (materials)
            parts << c_.MaterialOf(m);
        if (!m.Notes.isEmpty())
            parts << m.Notes;
        if (m.Excluded)
            parts << T(ProtocolTexts::ExcludedBecause).arg(m.ExclusionReason);
        return parts.join(QStringLiteral("; "));
    }

    void Table()
    {
        // Asks for 24 mm: the title and column heads take about 14 mm of it, the rest a first row
        // or two.
        Need(4 * kRow + 4);
        y_ += 2;
        Text(kLeft, kWidth, T(ProtocolTexts::MeasurementsSection), ProtocolFont(11, true));
        y_ += kRow + 1;
        TableHead();
        const QFont font = ProtocolFont(8.5);
        const std::int8_t l = c_.Language;
        // The material goes into the remark only where the measurements are of
        // more than one.
        std::set<QString> names;
        for (const ReportMeasurement& m : c_.Measurements)
            names.insert(c_.MaterialOf(m));
        const bool materials = names.size() > 1;
        constexpr double kRowHeight = 4.4;
        for (std::size_t i = 0; i < c_.Measurements.size(); ++i) {
            const ReportMeasurement& m = c_.Measurements[i];
            const QString remark = RemarkOf(m, materials);
            const QStringList lines =
                remark.isEmpty() ? QStringList() : Wrap(remark, font, Columns()[6].width, kRemarkLines);
            // A row is as tall as its remark has lines, and at least one line; e.g. a 3-line
            // remark makes a 13.2 mm row.
            const double height = kRowHeight * std::max<qsizetype>(1, lines.size());
            // Rows are never split: a row that would pass the body's bottom moves whole to a new
            // page, which starts again with the column heads.
            if (y_ + height > kBodyBottom) {
                Need(kBodyBottom); // always a new page
                TableHead();
            }
            // Excluded rows show their own mark; otherwise an outlier gets two asterisks and a
            // straggler one.
            const QString mark = m.Excluded                        ? T(ProtocolTexts::ExcludedMark)
                                 : m.Mark == ReportMark::Outlier   ? QStringLiteral("**")
                                 : m.Mark == ReportMark::Straggler ? QStringLiteral("*")
                                                                   : QString();
            const QString cells[] = {QString::number(i + 1),
                                     QString::number(m.RecordNumber),
                                     ProtocolDay(m.Date, l),
                                     ProtocolTime(m.Time),
                                     ProtocolNumber(m.Value, kValueDecimals, l),
                                     mark};
            // Excluded rows print in grey throughout, and the mark column is red only on counted
            // rows.
            const QColor colour = m.Excluded ? QColor(0x60, 0x60, 0x60) : QColor(Qt::black);
            for (int column = 0; column < 6; ++column)
                Text(kLeft + Columns()[column].x, Columns()[column].width, cells[column], font, Columns()[column].align,
                     column == 5 && !m.Excluded ? kWarningColour : colour, kRowHeight);
            // Remark lines go down from the row's top, then y_ moves once by the row's full
            // height.
            const double keep = y_;
            for (const QString& line : lines) {
                Text(kLeft + Columns()[6].x, Columns()[6].width, line, font, Qt::AlignLeft, colour, kRowHeight);
                y_ += kRowHeight;
            }
            y_ = keep + height;
        }
        // A closing rule 0.5 mm under the last row, then the legend as an 8 pt paragraph.
        Rule(kLeft, kWidth, y_ + 0.5);
        y_ += 2;
        Paragraph(T(ProtocolTexts::Legend), ProtocolFont(8));
        y_ += 2;
    }

    void Changes()
    {
        // Changes are listed only for an issued revision that replaces an earlier one. Each is a
        // dash-led item wrapped 5 mm in, with up to 5 lines kept together; longer items continue
        // line by line.
        if (c_.Draft() || !c_.Replaces)
            return;
        Section(T(ProtocolTexts::ChangesSection).arg(c_.Replaces->Revision));
        const QFont font = ProtocolFont(9.5);
        for (const ReportChange& change : c_.Changes) {
            const QStringList lines = Wrap(ProtocolChangeText(change, c_.Language), font, kWidth - 5, kFieldLines);
            Need(std::min<qsizetype>(lines.size(), 5) * kLine);
            for (int i = 0; i < lines.size(); ++i) {
                Need(kLine);
                if (i == 0)
                    Text(kLeft, 5, QStringLiteral("—"), font, Qt::AlignLeft, Qt::black, kLine);
                Text(kLeft + 5, kWidth - 5, lines[i], font, Qt::AlignLeft, Qt::black, kLine);
                y_ += kLine;
            }
        }
        y_ += 2;
    }

    // A role label in 60 mm, a 50 mm signing line on the row's bottom from 82 mm, and the name
    // between slashes from 136 mm; an empty name leaves only the line. Each signature takes 11 mm.
    void Signature(const TextPair& role, const QString& name)
    {
        Text(kLeft, 60, T(role) + QLatin1Char(':'), ProtocolFont(10));
        Rule(kLeft + 62, 50, y_ + kRow, Qt::black);
        Text(kLeft + 116, kWidth - 116, name.isEmpty() ? QString() : QStringLiteral("/ %1 /").arg(name),
             ProtocolFont(10));
        y_ += kRow + 6;
    }

    // The statements, the signatures and the end, kept together on the last
    // page.
    void Closing()
    {
        const QFont font = ProtocolFont(9.5, true);
        // Estimates the statements' height from up to 4 lines each, then asks for them, the
        // spacing, three 11 mm signatures and the end line together, so that the signatures do not
        // fall on a page of their own.
        const double statements = (Wrap(T(ProtocolTexts::OnlyItem), font, kWidth, 4).size() +
                                   Wrap(T(ProtocolTexts::InFull), font, kWidth, 4).size()) *
                                  kLine;
        Need(statements + 4 + 3 * (kRow + 6) + 14);
        y_ += 2;
        Paragraph(T(ProtocolTexts::OnlyItem), font);
        Paragraph(T(ProtocolTexts::InFull), font);
        y_ += 6;
        Signature(ProtocolTexts::Operator, c_.Sample.Operator);
        Signature(ProtocolTexts::CheckedBy, c_.Laboratory.CheckedBy);
        Signature(ProtocolTexts::HeadOfLaboratory, c_.Laboratory.Head);
        y_ += 2;
        // The closing line, centred under the signatures.
        Text(kLeft, kWidth, T(ProtocolTexts::End), ProtocolFont(10, true), Qt::AlignHCenter);
        y_ += kRow;
    }

    // Referenced, not copied; each layout is built and run within a single PaintProtocol call.
    const ReportContent& c_;
    QPagedPaintDevice& device_;
    QPainter* painter_;
    int pages_;
    double dpi_;
    // page_ is the current page, counted from 1; y_ is the cursor in millimetres from the page's
    // top.
    int page_ = 1;
    double y_ = kTop;
};

// Labels of the fields a change names, by the key the frozen content gives
// them.
struct FieldLabel {
    // key is matched against a change's field name; label is the pair of texts shown for it.
    const char* key;
    TextPair label;
};

// Keys of the sample's fields; LabelOf shows any key missing here as it stands.
const FieldLabel kSampleLabels[] = {
    {"name", ProtocolTexts::Sample},
    {"sample_id", ProtocolTexts::SampleId},
    {"material", ProtocolTexts::Material},
    {"customer", ProtocolTexts::Customer},
    {"operator", ProtocolTexts::Operator},
    {"received", ProtocolTexts::Received},
    {"notes", ProtocolTexts::Notes},
    {"density", ProtocolTexts::Density},
    {"moisture", ProtocolTexts::Moisture},
    {"mass_wet", {QStringLiteral("Масса до сушки, г"), QStringLiteral("Mass before drying, g")}},
    {"mass_dry", {QStringLiteral("Масса после сушки, г"), QStringLiteral("Mass after drying, g")}},
    {"conditioning", ProtocolTexts::Conditioning},
    {"ambient_temperature", ProtocolTexts::AmbientTemperature},
    {"ambient_humidity", ProtocolTexts::AmbientHumidity},
    {"method", ProtocolTexts::Method},
    {"deviations", ProtocolTexts::Deviations},
};

const FieldLabel kLaboratoryLabels[] = {
    {"name", {QStringLiteral("название"), QStringLiteral("name")}},
    {"address", {QStringLiteral("адрес"), QStringLiteral("address")}},
    {"accreditation", {QStringLiteral("аттестат аккредитации"), QStringLiteral("accreditation")}},
    {"checked_by", ProtocolTexts::CheckedBy},
    {"head", ProtocolTexts::HeadOfLaboratory},
};

const FieldLabel kMeterLabels[] = {
    {"serial", {QStringLiteral("заводской номер"), QStringLiteral("serial number")}},
    {"certificate", {QStringLiteral("свидетельство о поверке"), QStringLiteral("verification certificate")}},
    {"valid_until", {QStringLiteral("поверка действительна до"), QStringLiteral("verification valid until")}},
    {"error_limit_percent", {QStringLiteral("предел погрешности, %"), QStringLiteral("error limit, %")}},
    {"registered", {QStringLiteral("в реестре"), QStringLiteral("in the register")}},
};

const FieldLabel kMeasurementLabels[] = {
    {"value", ProtocolTexts::Value},
    {"notes", ProtocolTexts::Notes},
    {"material_ru", {QStringLiteral("материал (рус.)"), QStringLiteral("material (Russian)")}},
    {"material_en", {QStringLiteral("материал (англ.)"), QStringLiteral("material (English)")}},
    {"meter", ProtocolTexts::Meter},
    {"record_number", ProtocolTexts::Record},
    {"moment", {QStringLiteral("дата и время"), QStringLiteral("date and time")}},
    {"exclusion_reason", {QStringLiteral("причина исключения"), QStringLiteral("reason for the exclusion")}},
};

// A linear lookup by key; an unknown key is returned unchanged, untranslated.
template <std::size_t N>
QString LabelOf(const FieldLabel (&labels)[N], const QString& key, std::int8_t language)
{
    for (const FieldLabel& label : labels)
        if (key == QLatin1String(label.key))
            return In(label.label, language);
    return key;
}

// Change sentences read by position through ChangeText, so the order of this list and of the enum
// must stay the same.
const TextPair kChange[] = {
    {QStringLiteral("Язык протокола: %1 → %2"), QStringLiteral("Language of the report: %1 → %2")},
    {QStringLiteral("Образец, %1: %2 → %3"), QStringLiteral("Sample, %1: %2 → %3")},
    {QStringLiteral("Лаборатория, %1: %2 → %3"), QStringLiteral("Laboratory, %1: %2 → %3")},
    {QStringLiteral("Прибор «%1», %2: %3 → %4"), QStringLiteral("Meter '%1', %2: %3 → %4")},
    {QStringLiteral("Прибор «%1» добавлен"), QStringLiteral("Meter '%1' added")},
    {QStringLiteral("Прибор «%1» больше не указан"), QStringLiteral("Meter '%1' no longer listed")},
    {QStringLiteral("Добавлено измерение %1"), QStringLiteral("Measurement %1 added")},
    {QStringLiteral("Измерение %1 больше не входит в образец"), QStringLiteral("Measurement %1 left the sample")},
    {QStringLiteral("Измерение %1 изъято из журнала (причина: %2)"),
     QStringLiteral("Measurement %1 withdrawn from the journal (reason: %2)")},
    {QStringLiteral("Измерение %1 исключено из расчёта (причина: %2)"),
     QStringLiteral("Measurement %1 excluded from the figures (reason: %2)")},
    {QStringLiteral("Измерение %1 снова в расчёте (было исключено: %2)"),
     QStringLiteral("Measurement %1 counted again (excluded before: %2)")},
    {QStringLiteral("Измерение %1, %2: %3 → %4"), QStringLiteral("Measurement %1, %2: %3 → %4")},
    {QStringLiteral("Результат: %1 → %2"), QStringLiteral("Result: %1 → %2")},
    {QStringLiteral("Прибор «%1», проверка по эталону: %2 → %3"),
     QStringLiteral("Meter '%1', reference check: %2 → %3")},
};
// Positions into kChange; a new sentence goes at the same place in both.
enum ChangeText {
    kLanguage,
    kSample,
    kLaboratory,
    kMeterField,
    kMeterAdded,
    kMeterGone,
    kAdded,
    kLeftSample,
    kWithdrawn,
    kExcluded,
    kIncluded,
    kMeasurementField,
    kResult,
    kCheck
};

// Straight single quotes for language 1, guillemets for any other value.
QString Quoted(const QString& text, std::int8_t language)
{
    return language == 1 ? QStringLiteral("'%1'").arg(text) : QStringLiteral("«%1»").arg(text);
}

// A value of the frozen content as the report shows it.
QString ValueText(const QJsonValue& value, const QString& key, std::int8_t language)
{
    // Null, absent values and empty strings read as not given; booleans read as yes or no in the
    // report's language.
    if (value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty()))
        return In(ProtocolTexts::NotGiven, language);
    if (value.isBool())
        return value.toBool() ? (language == 1 ? QStringLiteral("yes") : QStringLiteral("да"))
                              : (language == 1 ? QStringLiteral("no") : QStringLiteral("нет"));
    // Numbers: the measured value gets four decimals, as in the table, and any other number the
    // shortest form it reads back as.
    if (value.isDouble())
        return key == QLatin1String("value") ? ProtocolNumber(value.toDouble(), kValueDecimals, language)
                                             : Entered(value.toDouble(), language);
    // Objects are result snapshots: one with expanded is a full statement, and one with mean is a
    // mean with or without type A; any other object reads as not given.
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        if (o.contains(QStringLiteral("expanded"))) {
            ResultStatement s;
            s.Decimals = o.value(QStringLiteral("decimals")).toInt();
            s.Value = o.value(QStringLiteral("value")).toDouble();
            s.Expanded = o.value(QStringLiteral("expanded")).toDouble();
            s.CoverageFactor = o.value(QStringLiteral("coverage_factor")).toDouble();
            return StatementText(s, language, Separator(language));
        }
        if (o.contains(QStringLiteral("mean"))) {
            const QJsonValue typeA = o.value(QStringLiteral("type_a"));
            const QString mean =
                ProtocolNumber(o.value(QStringLiteral("mean")).toDouble(Measurement::kNone), kValueDecimals, language);
            return typeA.isDouble() ? In(ProtocolTexts::ResultTypeA, language)
                                          .arg(mean, ProtocolUncertainty(typeA.toDouble(), language))
                                    : In(ProtocolTexts::ResultMean, language).arg(mean);
        }
        return In(ProtocolTexts::NotGiven, language);
    }
    // The rest is read as strings: the two day fields are reformatted when they parse as ISO
    // dates, the moment is shown as day and time, and anything else is quoted.
    const QString text = value.toString();
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (key == QLatin1String("received") || key == QLatin1String("valid_until"))
        return day.isValid() ? ProtocolDay(day, language) : text;
    if (key == QLatin1String("moment")) {
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
        return ProtocolDay(moment.date(), language) + QLatin1Char(' ') + ProtocolTime(moment.time());
    }
    return Quoted(text, language);
}

// A meter's last check as the frozen content keeps it (null: none).
std::optional<ReportCheck> CheckOf(const QJsonValue& value)
{
    // Anything but an object means there was no check; a normalised error is taken only when it is
    // a number.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ReportCheck check;
    check.Day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
    check.Reference = o.value(QStringLiteral("reference")).toString();
    const QJsonValue error = o.value(QStringLiteral("normalised_error"));
    if (error.isDouble())
        check.NormalisedError = error.toDouble();
    check.Passed = o.value(QStringLiteral("passed")).toBool();
    return check;
}

// "запись 345 от 01.03.2024 08:05:00, λ = 0,0512"
QString MeasurementText(const QJsonObject& m, std::int8_t language)
{
    // The moment is read as ISO text, and a missing value falls back to Measurement::kNone.
    const QDateTime moment = QDateTime::fromString(m.value(QStringLiteral("moment")).toString(), Qt::ISODate);
    return (language == 1 ? QStringLiteral("(record %1 of %2 %3, λ = %4)")
                          : QStringLiteral("(запись %1 от %2 %3, λ = %4)"))
        .arg(m.value(QStringLiteral("record_number")).toInteger())
        .arg(ProtocolDay(moment.date(), language), ProtocolTime(moment.time()),
             ProtocolNumber(m.value(QStringLiteral("value")).toDouble(Measurement::kNone), kValueDecimals, language));
}

QString LanguageName(const QJsonValue& value, std::int8_t language)
{
    // Only "en" names English; any other value, a missing one included, is named Russian.
    const bool english = value.toString() == QLatin1String("en");
    if (language == 1)
        return english ? QStringLiteral("English") : QStringLiteral("Russian");
    return english ? QStringLiteral("английский") : QStringLiteral("русский");
}

} // namespace

QByteArray ProtocolPdf(const ReportContent& content)
{
    // The PDF is written into this array through a QBuffer.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer is scoped to this block, so it and all painting on it are done before pdf is
        // returned.
        QPdfWriter writer(&buffer);
        // PDF/A-1b: fonts embedded, no transparency, the document's metadata
        // as XMP and an sRGB output intent, so archives take it.
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        // At 600 dpi with zero margins, Px maps page millimetres to device pixels, with the origin
        // at the page's corner.
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        const std::int8_t l = content.Language;
        // The document's title follows the running head: the draft title and mark, or the number
        // and the revision.
        const QString title =
            content.Draft()
                ? In(ProtocolTexts::DraftTitle, l) + QStringLiteral(" — ") + In(ProtocolTexts::Draft, l)
                : In(ProtocolTexts::Title, l).arg(content.Number) + QStringLiteral(", ") +
                      (l == 1 ? QStringLiteral("revision %1") : QStringLiteral("редакция %1")).arg(content.Revision);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("tlm"));
        // A painting failure yields an empty array rather than a partial PDF.
        if (!PaintProtocol(content, writer))
            return {};
    }
    return pdf;
}

bool PaintProtocol(const ReportContent& content, QPagedPaintDevice& device)
{
    // The first pass has no painter and only counts pages; its total goes into every footer of the
    // second pass. Both passes measure text on the same device, so they break pages at the same
    // places.
    const int pages = ProtocolLayout(content, device, nullptr, 0).Run();
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    ProtocolLayout(content, device, &painter, pages).Run();
    // Success needs both begin and end to succeed.
    return painter.end();
}

int SaveProtocolPdf(const QByteArray& pdf, const QString& path, const ReadOnlyReplacementAllowed& allowed)
{
    // ReplaceFile gets the path, a writer that puts the whole PDF into the temporary file it
    // names, and the permission; its result is passed through.
    return ReplaceFile(
        path, [&pdf](const QString& temporary) { return WriteWholeFile(temporary, pdf); }, allowed);
}

QString ProtocolNumber(double value, int decimals, std::int8_t language)
{
    // Infinite or NaN values read as not given; finite ones are rounded by DecimalText with the
    // language's separator.
    if (!std::isfinite(value))
        return In(ProtocolTexts::NotGiven, language);
    return DecimalText(value, decimals, Separator(language));
}

QString ProtocolUncertainty(double value, std::int8_t language)
{
    if (!std::isfinite(value))
        return In(ProtocolTexts::NotGiven, language);
    // Four decimals at least, more for small values so that two significant digits remain:
    // 0.000123 gives 1 - floor(-3.91) = 5 decimals, "0,00012"; 0.0123 gives 3, raised to 4. Zero
    // keeps four.
    int decimals = kValueDecimals;
    if (value != 0)
        decimals = std::max(decimals, 1 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    return ProtocolNumber(value, decimals, language);
}

QString ProtocolDay(const QDate& day, std::int8_t language)
{
    return ReportDayText(day, language);
}

QString ProtocolTime(const QTime& time)
{
    // Hours on a 24-hour clock, minutes and seconds, the same for both languages.
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString ProtocolChangeText(const ReportChange& change, std::int8_t l)
{
    using K = ReportChange::Kind;
    // A change sentence in the report's language.
    const auto text = [l](ChangeText which) { return In(kChange[which], l); };
    // Before, after and the measurement text are worked out for every kind, though each kind uses
    // only some of them.
    const QString before = ValueText(change.Before, change.Field, l);
    const QString after = ValueText(change.After, change.Field, l);
    const QString item = MeasurementText(change.Item, l);
    switch (change.What) {
    case K::Language:
        return text(kLanguage).arg(LanguageName(change.Before, l), LanguageName(change.After, l));
    case K::SampleField:
        return text(kSample).arg(LabelOf(kSampleLabels, change.Field, l), before, after);
    case K::LaboratoryField:
        return text(kLaboratory).arg(LabelOf(kLaboratoryLabels, change.Field, l), before, after);
    case K::Meter:
        // A meter change without a field is the meter appearing or going; a null After means it is
        // gone.
        if (change.Field.isEmpty())
            return text(change.After.isNull() ? kMeterGone : kMeterAdded).arg(change.Subject);
        return text(kMeterField).arg(change.Subject, LabelOf(kMeterLabels, change.Field, l), before, after);
    case K::MeasurementAdded:
        // An added measurement that came in already excluded carries its reason as a string in
        // After.
        return text(kAdded).arg(item) +
               (change.After.isString()
                    ? QStringLiteral("; ") + In(ProtocolTexts::ExcludedBecause, l).arg(change.After.toString())
                    : QString());
    case K::MeasurementLeft:
        return text(kLeftSample).arg(item);
    case K::MeasurementWithdrawn:
        return text(kWithdrawn).arg(item, change.After.toString());
    case K::MeasurementExcluded:
        return text(kExcluded).arg(item, change.After.toString());
    case K::MeasurementIncluded:
        return text(kIncluded).arg(item, change.Before.toString());
    case K::MeasurementField:
        return text(kMeasurementField).arg(item, LabelOf(kMeasurementLabels, change.Field, l), before, after);
    case K::Result:
        return text(kResult).arg(before, after);
    // Every remaining kind is worded as a change to a meter's reference check, with before and
    // after read through CheckOf.
    default:
        return text(kCheck).arg(change.Subject, CheckText(CheckOf(change.Before), l),
                                CheckText(CheckOf(change.After), l));
    }
}
