/*
 * Keeps one column order for a sample row in both directions. kFieldColumns lists the fields after
 * id and name. FieldList turns that list into kSampleColumns for a SELECT, and
 * SampleFieldAssignments turns it into an UPDATE's SET part. SampleOfRow reads values in that same
 * order and BindSampleFields binds them in it. SampleJson gives the sample's JSON form. An absent
 * number or a negative id becomes SQL NULL on the way in and JSON null in the JSON, and NULL ids
 * come back as −1.
 */
#include "journal/SampleRows.h"

#include "journal/JournalValues.h"

#include <QJsonValue>

namespace {

// The fields after the name, as the table names them.
const char* const kFieldColumns[] = {"material",
                                     "sample_code",
                                     "operator",
                                     "received",
                                     "notes",
                                     "kind",
                                     "customer",
                                     "density",
                                     "moisture",
                                     "mass_wet",
                                     "mass_dry",
                                     "conditioning",
                                     "ambient_temperature",
                                     "ambient_humidity",
                                     "method",
                                     "deviations",
                                     "reference_id",
                                     "meter_id"};

// An absent number becomes JSON null rather than 0, so an unset density and a density of 0 stay
// apart.
QJsonValue NumberJson(const std::optional<double>& number)
{
    return number ? QJsonValue(*number) : QJsonValue();
}

// Negative ids mean none, so −1 gives null.
QJsonValue IdJson(qint64 id)
{
    return id >= 0 ? QJsonValue(id) : QJsonValue();
}

// A negative id is stored as NULL rather than −1, and IdOf turns NULL back into −1, so "none"
// survives the round trip.
QVariant IdOrNull(qint64 id)
{
    return id >= 0 ? QVariant(id) : NullInteger();
}

qint64 IdOf(const QVariant& value)
{
    return value.isNull() ? -1 : value.toLongLong();
}

// Gives "id, name, material, sample_code, …, meter_id": 20 columns, the 2 fixed ones followed by
// the 18 of kFieldColumns.
QString FieldList()
{
    QStringList columns = {QStringLiteral("id"), QStringLiteral("name")};
    for (const char* column : kFieldColumns)
        columns << QLatin1String(column);
    return columns.join(QStringLiteral(", "));
}

} // namespace

const QString kSampleColumns = FieldList();

// Reads 20 values from column `first` on, so a SELECT with other columns ahead of kSampleColumns
// passes their count. The next() calls must follow kFieldColumns' order, with sample_code filling
// SampleId.
JournalSample SampleOfRow(const QSqlQuery& query, int first)
{
    int i = first;
    const auto next = [&] { return query.value(i++); };
    JournalSample s;
    s.Id = next().toLongLong();
    s.Name = TextOfBytes(next());
    s.Material = TextOfBytes(next());
    s.SampleId = TextOfBytes(next());
    s.Operator = TextOfBytes(next());
    s.Received = DayOf(next());
    s.Notes = TextOfBytes(next());
    // Only 1 is Check; any other value, NULL included (toInt gives 0), is Test.
    s.Kind = next().toInt() == 1 ? SampleKind::Check : SampleKind::Test;
    s.Customer = TextOfBytes(next());
    s.Density = NumberOf(next());
    s.Moisture = NumberOf(next());
    s.MassWet = NumberOf(next());
    s.MassDry = NumberOf(next());
    s.Conditioning = TextOfBytes(next());
    s.AmbientTemperature = NumberOf(next());
    s.AmbientHumidity = NumberOf(next());
    s.Method = TextOfBytes(next());
    s.Deviations = TextOfBytes(next());
    s.ReferenceId = IdOf(next());
    s.MeterId = IdOf(next());
    return s;
}

// Appends 18 positional values after any already bound, matching the placeholders of
// SampleFieldAssignments, so the values of a WHERE that follows are bound after these.
void BindSampleFields(QSqlQuery& query, const JournalSample& s)
{
    query.addBindValue(BytesOrNull(s.Material));
    query.addBindValue(BytesOrNull(s.SampleId));
    query.addBindValue(BytesOrNull(s.Operator));
    query.addBindValue(DayOrNull(s.Received));
    query.addBindValue(BytesOrNull(s.Notes));
    // The kind goes in as the enum's integer, which SampleOfRow reads back as Check only when it
    // is 1.
    query.addBindValue(static_cast<int>(s.Kind));
    query.addBindValue(BytesOrNull(s.Customer));
    query.addBindValue(NumberOrNull(s.Density));
    query.addBindValue(NumberOrNull(s.Moisture));
    query.addBindValue(NumberOrNull(s.MassWet));
    query.addBindValue(NumberOrNull(s.MassDry));
    query.addBindValue(BytesOrNull(s.Conditioning));
    query.addBindValue(NumberOrNull(s.AmbientTemperature));
    query.addBindValue(NumberOrNull(s.AmbientHumidity));
    query.addBindValue(BytesOrNull(s.Method));
    query.addBindValue(BytesOrNull(s.Deviations));
    query.addBindValue(IdOrNull(s.ReferenceId));
    query.addBindValue(IdOrNull(s.MeterId));
}

QString SampleFieldAssignments()
{
    QStringList assignments;
    for (const char* column : kFieldColumns)
        assignments << QLatin1String(column) + QStringLiteral(" = ?");
    return assignments.join(QStringLiteral(", "));
}

// The row id is left out. The sample ID goes under "sample_id" though its column is sample_code,
// and the day received is an ISO date (yyyy-MM-dd) or null.
QJsonObject SampleJson(const JournalSample& s)
{
    return {{QStringLiteral("name"), s.Name},
            {QStringLiteral("material"), s.Material},
            {QStringLiteral("sample_id"), s.SampleId},
            {QStringLiteral("operator"), s.Operator},
            {QStringLiteral("received"),
             s.Received.isValid() ? QJsonValue(s.Received.toString(Qt::ISODate)) : QJsonValue()},
            {QStringLiteral("notes"), s.Notes},
            {QStringLiteral("kind"), s.Kind == SampleKind::Check ? QStringLiteral("check") : QStringLiteral("test")},
            {QStringLiteral("customer"), s.Customer},
            {QStringLiteral("density"), NumberJson(s.Density)},
            {QStringLiteral("moisture"), NumberJson(s.Moisture)},
            {QStringLiteral("mass_wet"), NumberJson(s.MassWet)},
            {QStringLiteral("mass_dry"), NumberJson(s.MassDry)},
            {QStringLiteral("conditioning"), s.Conditioning},
            {QStringLiteral("ambient_temperature"), NumberJson(s.AmbientTemperature)},
            {QStringLiteral("ambient_humidity"), NumberJson(s.AmbientHumidity)},
            {QStringLiteral("method"), s.Method},
            {QStringLiteral("deviations"), s.Deviations},
            {QStringLiteral("reference_id"), IdJson(s.ReferenceId)},
            {QStringLiteral("meter_id"), IdJson(s.MeterId)}};
}
