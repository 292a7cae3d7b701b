#include "output/protocol/TestProtocol.h"

#include "output/protocol/ProtocolTexts.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {

// The page in millimetres.
constexpr double kLeft = 20;
constexpr double kTop = 15;
constexpr double kWidth = 180;
constexpr double kBodyBottom = 277; // the footer below
constexpr double kFooterTop = 282;
constexpr double kRow = 5;
constexpr double kChartHeight = 60;
constexpr double kSignatures = 40;
constexpr int kValueDecimals = 4;
constexpr int kResolution = 600;

const QString& In(const TextPair& pair, std::int8_t language)
{
    return pair[language == 1 ? 1 : 0];
}

// Control characters (NUL included) would end or break a line of a PDF's text.
QString Printable(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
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

// Lays the protocol out page by page; without a painter it only counts the
// pages, so the second pass can number them "N of M".
class ProtocolLayout {
public:
    ProtocolLayout(const ProtocolContent& content, QPdfWriter& writer, QPainter* painter, int pages)
        : c_(content), writer_(writer), painter_(painter), pages_(pages)
    {}

    int Run()
    {
        Header();
        Fields();
        Results();
        if (!c_.Measurements.empty()) {
            Chart();
            Table();
        }
        Signatures();
        Footer();
        return page_;
    }

private:
    const QString& T(const TextPair& pair) const { return In(pair, c_.Language); }
    double Px(double mm) const { return mm * kResolution / 25.4; }

    void Text(double x, double width, const QString& text, const QFont& font, Qt::Alignment align = Qt::AlignLeft)
    {
        if (!painter_)
            return;
        painter_->setFont(font);
        const QFontMetricsF metrics(font, &writer_);
        const QString shown = metrics.elidedText(Printable(text), Qt::ElideRight, Px(width));
        painter_->drawText(QRectF(Px(x), Px(y_), Px(width), Px(kRow)), static_cast<int>(align | Qt::AlignVCenter),
                           shown);
    }

    void Rule(double x, double width, double at)
    {
        if (painter_)
            painter_->drawLine(QPointF(Px(x), Px(at)), QPointF(Px(x + width), Px(at)));
    }

    // A new page where `height` millimetres do not fit any more.
    void Need(double height)
    {
        if (y_ + height <= kBodyBottom)
            return;
        Footer();
        if (painter_)
            writer_.newPage();
        ++page_;
        y_ = kTop;
    }

    void Footer()
    {
        const double keep = y_;
        y_ = kFooterTop;
        Text(kLeft, kWidth, In(ProtocolTexts::Page, c_.Language).arg(c_.Header.Number).arg(page_).arg(pages_),
             ProtocolFont(8), Qt::AlignHCenter);
        y_ = keep;
    }

    void Header()
    {
        Text(kLeft, kWidth, c_.Header.Laboratory, ProtocolFont(12, true), Qt::AlignHCenter);
        y_ += 6;
        Text(kLeft, kWidth, c_.Header.Address, ProtocolFont(9), Qt::AlignHCenter);
        y_ += 12;
        Text(kLeft, kWidth, T(ProtocolTexts::Title).arg(c_.Header.Number), ProtocolFont(14, true), Qt::AlignHCenter);
        y_ += 7;
        Text(kLeft, kWidth, T(ProtocolTexts::Dated).arg(ProtocolDay(c_.Header.Date, c_.Language)), ProtocolFont(10),
             Qt::AlignHCenter);
        y_ += 6;
        Text(kLeft, kWidth, T(ProtocolTexts::Subject), ProtocolFont(10), Qt::AlignHCenter);
        y_ += 10;
    }

    void Field(const TextPair& name, const QString& value)
    {
        Text(kLeft, 50, T(name) + QLatin1Char(':'), ProtocolFont(10, true));
        Text(kLeft + 50, kWidth - 50, value.isEmpty() ? T(ProtocolTexts::NotGiven) : value, ProtocolFont(10));
        y_ += kRow + 1;
    }

    void Fields()
    {
        const JournalSample& s = c_.Sample;
        Field(ProtocolTexts::Sample, s.Name);
        Field(ProtocolTexts::Material, s.Material);
        Field(ProtocolTexts::SampleId, s.SampleId);
        Field(ProtocolTexts::Received, ProtocolDay(s.Received, c_.Language));
        Field(ProtocolTexts::Operator, s.Operator);
        const QString versions = MeterVersionsOf(c_.Measurements);
        Field(ProtocolTexts::Meter, T(ProtocolTexts::MeterName) + QStringLiteral(", ") +
                                        (versions.isEmpty() ? T(ProtocolTexts::VersionUnknown) : versions));
        Field(ProtocolTexts::Notes, s.Notes);
        y_ += 4;
    }

    void Figure(const TextPair& name, const QString& value)
    {
        Text(kLeft + 5, 110, T(name), ProtocolFont(10));
        Text(kLeft + 115, 65, value, ProtocolFont(10));
        y_ += kRow;
    }

    void Results()
    {
        Text(kLeft, kWidth, T(ProtocolTexts::Results), ProtocolFont(11, true));
        y_ += kRow + 2;
        if (c_.Measurements.empty()) {
            Text(kLeft + 5, kWidth - 5, T(ProtocolTexts::Empty), ProtocolFont(10));
            y_ += kRow + 4;
            return;
        }
        const JournalFigures& f = c_.Figures;
        const std::int8_t l = c_.Language;
        Figure(ProtocolTexts::Count, QString::number(f.Count));
        Figure(ProtocolTexts::Mean, ProtocolNumber(f.Mean, kValueDecimals, l));
        Figure(ProtocolTexts::Deviation, ProtocolNumber(f.StandardDeviation, kValueDecimals, l));
        Figure(ProtocolTexts::Variation, ProtocolNumber(f.VariationPercent, 2, l));
        Figure(ProtocolTexts::Minimum, ProtocolNumber(f.Minimum, kValueDecimals, l));
        Figure(ProtocolTexts::Maximum, ProtocolNumber(f.Maximum, kValueDecimals, l));
        Figure(ProtocolTexts::First, ProtocolDay(f.First.date(), l) + QLatin1Char(' ') + ProtocolTime(f.First.time()));
        Figure(ProtocolTexts::Last, ProtocolDay(f.Last.date(), l) + QLatin1Char(' ') + ProtocolTime(f.Last.time()));
        y_ += 4;
    }

    void Chart()
    {
        Need(kChartHeight + 2 * kRow);
        Text(kLeft, kWidth, T(ProtocolTexts::Series), ProtocolFont(11, true));
        y_ += kRow + 1;
        const double top = y_;
        y_ += kChartHeight + 3;
        if (!painter_)
            return;
        const double axis = 22; // millimetres for the value labels
        const QRectF box(Px(kLeft + axis), Px(top), Px(kWidth - axis), Px(kChartHeight));
        painter_->save();
        painter_->setPen(QPen(Qt::black, Px(0.2)));
        painter_->drawRect(box);
        double low = c_.Figures.Minimum;
        double high = c_.Figures.Maximum;
        const double pad = high > low ? (high - low) * 0.1 : std::max(std::abs(high) * 0.05, 0.001);
        low -= pad;
        high += pad;
        const auto n = c_.Measurements.size();
        auto at = [&](size_t i, double value) {
            const double x = n > 1 ? box.left() + box.width() * static_cast<double>(i) / static_cast<double>(n - 1)
                                   : box.center().x();
            return QPointF(x, box.bottom() - box.height() * (value - low) / (high - low));
        };
        QPainterPath series;
        for (size_t i = 0; i < n; ++i) {
            const QPointF point = at(i, c_.Measurements[i].Taken.Value);
            if (i == 0)
                series.moveTo(point);
            else
                series.lineTo(point);
        }
        painter_->setPen(QPen(QColor(0x1f, 0x4e, 0x9a), Px(0.3)));
        painter_->drawPath(series);
        if (n <= 200)
            for (size_t i = 0; i < n; ++i)
                painter_->drawEllipse(at(i, c_.Measurements[i].Taken.Value), Px(0.5), Px(0.5));
        const double meanY = at(0, c_.Figures.Mean).y();
        painter_->setPen(QPen(QColor(0xc0, 0x1c, 0x28), Px(0.35), Qt::DashLine));
        painter_->drawLine(QPointF(box.left(), meanY), QPointF(box.right(), meanY));
        painter_->restore();
        const double keep = y_;
        const std::int8_t l = c_.Language;
        for (const double value : {c_.Figures.Maximum, c_.Figures.Minimum}) {
            y_ = (at(0, value).y()) * 25.4 / kResolution - kRow / 2;
            Text(kLeft, axis - 1, ProtocolNumber(value, kValueDecimals, l), ProtocolFont(7), Qt::AlignRight);
        }
        y_ = top + 1;
        Text(kLeft + axis + 2, kWidth - axis - 4,
             T(ProtocolTexts::MeanLine).arg(ProtocolNumber(c_.Figures.Mean, kValueDecimals, l)), ProtocolFont(8),
             Qt::AlignRight);
        y_ = keep;
    }

    void TableHead()
    {
        const QFont bold = ProtocolFont(9, true);
        Text(kLeft, 15, T(ProtocolTexts::Number), bold, Qt::AlignRight);
        Text(kLeft + 20, 30, T(ProtocolTexts::Record), bold, Qt::AlignRight);
        Text(kLeft + 60, 30, T(ProtocolTexts::Day), bold);
        Text(kLeft + 95, 25, T(ProtocolTexts::Time), bold);
        Text(kLeft + 125, 40, T(ProtocolTexts::Value), bold, Qt::AlignRight);
        y_ += kRow;
        Rule(kLeft, kWidth, y_);
        y_ += 1;
    }

    void Table()
    {
        Need(3 * kRow + 4);
        Text(kLeft, kWidth, T(ProtocolTexts::Measurements), ProtocolFont(11, true));
        y_ += kRow + 1;
        TableHead();
        const QFont font = ProtocolFont(9);
        const std::int8_t l = c_.Language;
        for (size_t i = 0; i < c_.Measurements.size(); ++i) {
            if (y_ + kRow > kBodyBottom) {
                Need(kBodyBottom); // always a new page
                TableHead();
            }
            const Measurement& m = c_.Measurements[i].Taken;
            Text(kLeft, 15, QString::number(i + 1), font, Qt::AlignRight);
            Text(kLeft + 20, 30, QString::number(m.RecordNumber), font, Qt::AlignRight);
            Text(kLeft + 60, 30, ProtocolDay(m.Date, l), font);
            Text(kLeft + 95, 25, ProtocolTime(m.Time), font);
            Text(kLeft + 125, 40, ProtocolNumber(m.Value, kValueDecimals, l), font, Qt::AlignRight);
            y_ += kRow;
        }
        y_ += 6;
    }

    void Signature(const TextPair& role, const QString& name)
    {
        Text(kLeft, 60, T(role) + QLatin1Char(':'), ProtocolFont(10));
        Rule(kLeft + 62, 50, y_ + kRow);
        Text(kLeft + 118, 62, name.isEmpty() ? QString() : QStringLiteral("/ %1 /").arg(name), ProtocolFont(10));
        y_ += kRow + 6;
    }

    void Signatures()
    {
        Need(kSignatures);
        y_ += 4;
        Signature(ProtocolTexts::Tested, c_.Sample.Operator);
        Signature(ProtocolTexts::Checked, QString());
        Signature(ProtocolTexts::Head, QString());
    }

    const ProtocolContent& c_;
    QPdfWriter& writer_;
    QPainter* painter_;
    int pages_;
    int page_ = 1;
    double y_ = kTop;
};

// A settings object of its own for each use: Qt keeps the file's contents for
// the whole process, so each sees what another wrote, and writes when it goes.
std::unique_ptr<QSettings> Settings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm"),
                                       QStringLiteral("tlm"));
}

} // namespace

ProtocolContent ProtocolOf(const Journal& journal, const JournalSampleFigures& sample, const ProtocolHeader& header,
                           std::int8_t language)
{
    JournalFilter members;
    members.Sample = sample.Sample.Name;
    return {header, sample.Sample, journal.List(members), sample.Figures, language};
}

QString ProtocolNumber(double value, int decimals, std::int8_t language)
{
    if (std::isnan(value))
        return In(ProtocolTexts::NotGiven, language);
    // Half away from zero, as on paper: a mean of exactly x.xxxx5 held as
    // a binary fraction a hair below it still rounds up.
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::abs(value) * scale;
    const double rounded = std::copysign(std::floor(scaled + 0.5 + scaled * 1e-12), value) / scale;
    QString text = QString::number(rounded, 'f', decimals);
    if (language != 1)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString ProtocolDay(const QDate& day, std::int8_t language)
{
    if (!day.isValid())
        return {};
    return day.toString(language == 1 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd.MM.yyyy"));
}

QString ProtocolTime(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString MeterVersionsOf(const std::vector<JournalEntry>& measurements)
{
    QStringList versions;
    std::set<QString> seen;
    for (const JournalEntry& entry : measurements) {
        const QString version = entry.Source.MeterVersion.trimmed();
        if (!version.isEmpty() && seen.insert(version).second)
            versions << version;
    }
    return versions.join(QStringLiteral("; "));
}

bool WriteProtocolPdf(const ProtocolContent& content, const QString& path, QString& error)
{
    // Written beside and renamed over: a failed protocol leaves an existing
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setTitle(In(ProtocolTexts::Title, content.Language).arg(content.Header.Number));
        writer.setCreator(QStringLiteral("tlm"));
        const int pages = ProtocolLayout(content, writer, nullptr, 0).Run();
        QPainter painter;
        if (!painter.begin(&writer) || (ProtocolLayout(content, writer, &painter, pages).Run(), !painter.end())) {
            error = QStringLiteral("PDF");
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

namespace ProtocolSettings {
QString Laboratory()
{
    return Settings()->value(QStringLiteral("protocol/laboratory")).toString();
}
QString Address()
{
    return Settings()->value(QStringLiteral("protocol/address")).toString();
}
void SetLaboratory(const QString& text)
{
    Settings()->setValue(QStringLiteral("protocol/laboratory"), text);
}
void SetAddress(const QString& text)
{
    Settings()->setValue(QStringLiteral("protocol/address"), text);
}
} // namespace ProtocolSettings
