/*
 * Turns measurements and archive statistics into machine-readable bytes: indented JSON for both,
 * and a tab-separated table of statistics. Each measurement becomes one JSON object, and optional
 * parts appear only when the measurement has them. Statistics pass through InCodePointOrder, so
 * the output order of materials does not depend on the desktop's locale. The text table reuses the
 * statistics window's headers and cells, then rewrites the figure cells to point decimals and the
 * day cells to ISO dates.
 */
#include "cli/MeasurementOutput.h"

#include "output/statistics/StatisticsText.h"
#include "platform/Locale.h"
#include "tables/MeasurementReading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// JSON cannot hold NaN or infinity, so such figures are written as null.
QJsonValue Number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonValue Moment(const QDateTime& moment)
{
    return moment.isValid() ? QJsonValue(IsoMoment(moment.date(), moment.time())) : QJsonValue(QJsonValue::Null);
}

// Unknown gives an empty name, and MeasurementObject then omits the "generation" key.
QString GenerationName(Generation generation)
{
    switch (generation) {
    case Generation::Old:
        return QStringLiteral("old");
    case Generation::New:
        return QStringLiteral("new");
    case Generation::Unknown:
        break;
    }
    return {};
}

QJsonObject MeasurementObject(const Measurement& m)
{
    QJsonObject object;
    // A negative record number means there is none and becomes null. The number is converted to
    // double because JSON numbers are doubles.
    object[QStringLiteral("number")] =
        m.RecordNumber >= 0 ? QJsonValue(static_cast<double>(m.RecordNumber)) : QJsonValue(QJsonValue::Null);
    object[QStringLiteral("material")] = m.Material;
    if (m.MaterialIndex >= 0)
        object[QStringLiteral("materialIndex")] = m.MaterialIndex;
    // The two names are written together whenever either one is present, so a reader always finds
    // both keys or neither.
    if (!m.MaterialRu.isEmpty() || !m.MaterialEn.isEmpty()) {
        object[QStringLiteral("materialRu")] = m.MaterialRu;
        object[QStringLiteral("materialEn")] = m.MaterialEn;
    }
    if (m.HasRange()) {
        object[QStringLiteral("rangeLow")] = m.RangeLow;
        object[QStringLiteral("rangeHigh")] = m.RangeHigh;
    }
    object[QStringLiteral("value")] = Number(m.Value);
    // With a full moment only "moment" is written; otherwise it is null and any valid half follows
    // below.
    object[QStringLiteral("moment")] =
        m.HasMoment() ? QJsonValue(IsoMoment(m.Date, m.Time)) : QJsonValue(QJsonValue::Null);
    // One of the two alone still says something.
    if (!m.HasMoment() && m.Date.isValid())
        object[QStringLiteral("date")] = IsoDate(m.Date);
    if (!m.HasMoment() && m.Time.isValid())
        object[QStringLiteral("time")] = IsoTime(m.Time);
    const QString generation = GenerationName(m.Source);
    if (!generation.isEmpty())
        object[QStringLiteral("generation")] = generation;
    return object;
}

// named is false for the overall figures, which belong to no one material.
QJsonObject StatisticsObject(const MaterialStatistics& statistics, bool named)
{
    const ValueFigures& values = statistics.Values;
    QJsonObject object;
    if (named)
        object[QStringLiteral("material")] = statistics.Material;
    object[QStringLiteral("count")] = values.Count;
    object[QStringLiteral("mean")] = Number(values.Mean);
    object[QStringLiteral("standardDeviation")] = Number(statistics.StandardDeviation);
    object[QStringLiteral("variationPercent")] = Number(statistics.VariationPercent);
    object[QStringLiteral("minimum")] = Number(values.Minimum);
    object[QStringLiteral("maximum")] = Number(values.Maximum);
    object[QStringLiteral("first")] = Moment(statistics.First);
    object[QStringLiteral("last")] = Moment(statistics.Last);
    object[QStringLiteral("notANumber")] = values.NotANumberRows;
    object[QStringLiteral("unreadable")] = values.UnreadableRows;
    object[QStringLiteral("notANumberRecords")] = QJsonArray::fromStringList(statistics.NotANumberRecords);
    object[QStringLiteral("unreadableRecords")] = QJsonArray::fromStringList(statistics.UnreadableRecords);
    return object;
}

// The materials in the code point order of their names: the same on every
// desktop, where the statistics window lists them in the desktop's text order.
std::vector<const MaterialStatistics*> InCodePointOrder(const ArchiveStatistics& statistics)
{
    std::vector<const MaterialStatistics*> materials;
    for (const MaterialStatistics& material : statistics.Materials)
        materials.push_back(&material);
    // Ordered by QString's operator<, not by locale collation. The sort is stable, so materials
    // with equal names keep the archive's order.
    std::stable_sort(materials.begin(), materials.end(),
                     [](const auto* a, const auto* b) { return a->Material < b->Material; });
    return materials;
}

// Puts '.' in place of the locale's decimal separator. For example, with ',' the text "12,5"
// becomes "12.5"; with '.' it is left unchanged.
QString PointDecimals(QString text)
{
    return text.replace(Formats().DecimalSeparator, QLatin1Char('.'));
}

QString IsoDay(const QDateTime& moment)
{
    // An invalid moment gives the same no-figure text the cells use.
    return moment.isValid() ? IsoDate(moment.date()) : kNoFigureText;
}

} // namespace

QByteArray MeasurementsJson(const Measurements& measurements)
{
    QJsonArray array;
    for (const Measurement& measurement : measurements)
        array.append(MeasurementObject(measurement));
    return QJsonDocument(QJsonObject{{QStringLiteral("measurements"), array}}).toJson(QJsonDocument::Indented);
}

QByteArray StatisticsJson(const ArchiveStatistics& statistics)
{
    QJsonArray array;
    for (const MaterialStatistics* material : InCodePointOrder(statistics))
        array.append(StatisticsObject(*material, true));
    const QJsonObject root{{QStringLiteral("materials"), array},
                           {QStringLiteral("overall"), StatisticsObject(statistics.Overall, false)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray IsoStatisticsText(const ArchiveStatistics& statistics)
{
    // Column positions in MaterialStatisticsCells: cells 2 through 6 are the five figures, and
    // cells 7 and 8 are the first and last days. These must follow any change to that layout.
    constexpr int kFirstFigure = 2; // mean .. maximum
    constexpr int kLastFigure = 6;
    constexpr int kFirstDay = 7;
    constexpr int kLastDay = 8;
    QStringList lines{MaterialStatisticsHeaders().join(QLatin1Char('\t'))};
    for (const MaterialStatistics* material : InCodePointOrder(statistics)) {
        QStringList cells = MaterialStatisticsCells(*material);
        for (int k = kFirstFigure; k <= kLastFigure; ++k)
            cells[k] = PointDecimals(cells[k]);
        cells[kFirstDay] = IsoDay(material->First);
        cells[kLastDay] = IsoDay(material->Last);
        lines << cells.join(QLatin1Char('\t'));
    }
    // Every line, including the last, ends in a newline, and the whole table is encoded as UTF-8.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}
