// The laboratory's details, register of meters and reference materials,
// each change with its history entry.

#include "journal/JournalLaboratory.h"

#include "journal/HistoryLog.h"
#include "journal/Journal.h"
#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"

#include <QJsonObject>
#include <QSqlQuery>

namespace {

// An invalid day, such as an unset one, becomes JSON null; a valid one becomes ISO yyyy-MM-dd
// text.
QJsonValue DayJson(const QDate& day)
{
    return day.isValid() ? QJsonValue(day.toString(Qt::ISODate)) : QJsonValue();
}

// An absent number becomes JSON null rather than 0.
QJsonValue NumberJson(const std::optional<double>& number)
{
    return number ? QJsonValue(*number) : QJsonValue();
}

// These are snapshots for the history's before and after, keyed by column names. None of them
// carries the row id.
QJsonObject JsonOf(const LaboratoryDetails& d)
{
    return {{QStringLiteral("name"), d.Name},
            {QStringLiteral("address"), d.Address},
            {QStringLiteral("accreditation"), d.Accreditation},
            {QStringLiteral("checked_by"), d.CheckedBy},
            {QStringLiteral("head"), d.Head},
            {QStringLiteral("default_method"), d.DefaultMethod},
            {QStringLiteral("check_interval_days"), d.CheckIntervalDays}};
}

QJsonObject JsonOf(const RegisteredMeter& m)
{
    return {{QStringLiteral("version_text"), m.VersionText},
            {QStringLiteral("serial"), m.Serial},
            {QStringLiteral("certificate"), m.Certificate},
            {QStringLiteral("valid_until"), DayJson(m.ValidUntil)},
            {QStringLiteral("error_limit_percent"), NumberJson(m.ErrorLimitPercent)}};
}

QJsonObject JsonOf(const ReferenceMaterial& r)
{
    // certified_value and expanded_uncertainty go in as plain numbers and are never null.
    return {{QStringLiteral("name"), r.Name},
            {QStringLiteral("certified_value"), r.CertifiedValue},
            {QStringLiteral("expanded_uncertainty"), r.ExpandedUncertainty},
            {QStringLiteral("certificate"), r.Certificate},
            {QStringLiteral("valid_until"), DayJson(r.ValidUntil)}};
}

// Only row 1 is read; without it the details come back default-constructed.
LaboratoryDetails ReadLaboratory(const JournalConnection& c)
{
    QSqlQuery query = c.Exec(QStringLiteral("SELECT name, address, accreditation, checked_by, head, default_method, "
                                            "check_interval_days FROM laboratory WHERE id = 1"));
    LaboratoryDetails d;
    if (!query.next())
        return d;
    d.Name = TextOfBytes(query.value(0));
    d.Address = TextOfBytes(query.value(1));
    d.Accreditation = TextOfBytes(query.value(2));
    d.CheckedBy = TextOfBytes(query.value(3));
    d.Head = TextOfBytes(query.value(4));
    d.DefaultMethod = TextOfBytes(query.value(5));
    // A NULL interval reads as 0.
    d.CheckIntervalDays = query.value(6).toInt();
    return d;
}

// The column order here fixes the indexes MeterOfRow reads.
const QString kMeterColumns = QStringLiteral("id, version_text, serial, certificate, valid_until, error_limit");

RegisteredMeter MeterOfRow(const QSqlQuery& query)
{
    RegisteredMeter m;
    m.Id = query.value(0).toLongLong();
    m.VersionText = TextOfBytes(query.value(1));
    m.Serial = TextOfBytes(query.value(2));
    m.Certificate = TextOfBytes(query.value(3));
    m.ValidUntil = DayOf(query.value(4));
    m.ErrorLimitPercent = NumberOf(query.value(5));
    return m;
}

// Meters are found by the digest of their version text, and the first row found is taken.
std::optional<RegisteredMeter> FindMeter(const JournalConnection& c, const QString& versionText)
{
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT %1 FROM meters WHERE digest = ?").arg(kMeterColumns));
    query.addBindValue(DigestOf(versionText));
    c.Run(query);
    if (!query.next())
        return std::nullopt;
    return MeterOfRow(query);
}

// The column order here fixes ReferenceOfRow's indexes.
const QString kReferenceColumns =
    QStringLiteral("id, name, certified_value, expanded_uncertainty, certificate, valid_until");

ReferenceMaterial ReferenceOfRow(const QSqlQuery& query)
{
    ReferenceMaterial r;
    r.Id = query.value(0).toLongLong();
    r.Name = TextOfBytes(query.value(1));
    r.CertifiedValue = query.value(2).toDouble();
    r.ExpandedUncertainty = query.value(3).toDouble();
    r.Certificate = TextOfBytes(query.value(4));
    r.ValidUntil = DayOf(query.value(5));
    return r;
}

// References are found by the digest of their name.
std::optional<ReferenceMaterial> FindReference(const JournalConnection& c, const QString& name)
{
    QSqlQuery query =
        c.Prepare(QStringLiteral("SELECT %1 FROM reference_materials WHERE digest = ?").arg(kReferenceColumns));
    query.addBindValue(DigestOf(name));
    c.Run(query);
    if (!query.next())
        return std::nullopt;
    return ReferenceOfRow(query);
}

// Reads the id that an INSERT or UPDATE with RETURNING id gave; a missing row is a
// DatabaseFailure.
qint64 InsertedId(QSqlQuery& insert)
{
    if (!insert.next())
        throw DatabaseFailure{QStringLiteral("no id of the new row")};
    return insert.value(0).toLongLong();
}

} // namespace

LaboratoryDetails LaboratoryOf(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] { return ReadLaboratory(c); });
}

// Each change and its history entry are written inside one c.Change call.
void SetLaboratory(const Journal& journal, const LaboratoryDetails& details)
{
    const JournalConnection& c = ConnectionOf(journal);
    c.Change([&] {
        // Before is read inside the same change, so the history records exactly what the update
        // replaces.
        const LaboratoryDetails before = ReadLaboratory(c);
        QSqlQuery update = c.Prepare(
            QStringLiteral("UPDATE laboratory SET name = ?, address = ?, accreditation = ?, checked_by = ?, head = ?, "
                           "default_method = ?, check_interval_days = ? WHERE id = 1"));
        update.addBindValue(BytesOrNull(details.Name));
        update.addBindValue(BytesOrNull(details.Address));
        update.addBindValue(BytesOrNull(details.Accreditation));
        update.addBindValue(BytesOrNull(details.CheckedBy));
        update.addBindValue(BytesOrNull(details.Head));
        update.addBindValue(BytesOrNull(details.DefaultMethod));
        update.addBindValue(details.CheckIntervalDays);
        c.Run(update);
        // No reason is asked for, so Why stays empty.
        AppendHistory(c, {HistoryKind::Laboratory, QStringLiteral("laboratory"), JsonOf(before), JsonOf(details), {}});
    });
}

std::vector<RegisteredMeter> MetersOf(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        std::vector<RegisteredMeter> meters;
        QSqlQuery query = c.Exec(QStringLiteral("SELECT %1 FROM meters").arg(kMeterColumns));
        while (query.next())
            meters.push_back(MeterOfRow(query));
        // Sorted in the program by version text with QString's ordering, which compares UTF-16
        // code units and ignores the locale.
        std::sort(meters.begin(), meters.end(),
                  [](const RegisteredMeter& a, const RegisteredMeter& b) { return a.VersionText < b.VersionText; });
        return meters;
    });
}

// A version that is not registered gives nullopt.
std::optional<RegisteredMeter> MeterOfVersion(const Journal& journal, const QString& versionText)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] { return FindMeter(c, versionText); });
}

// Returns the meter's row id, whether it was updated or inserted.
qint64 SetMeter(const Journal& journal, const RegisteredMeter& meter)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Change([&] {
        // An existing meter with this version text is updated, otherwise one is inserted. Its
        // version text and digest are written only on insert.
        const std::optional<RegisteredMeter> before = FindMeter(c, meter.VersionText);
        QSqlQuery write = c.Prepare(
            before ? QStringLiteral("UPDATE meters SET serial = ?, certificate = ?, valid_until = ?, error_limit = ? "
                                    "WHERE id = ? RETURNING id")
                   : QStringLiteral("INSERT INTO meters (serial, certificate, valid_until, error_limit, version_text, "
                                    "digest) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"));
        // The four shared values are bound first, then either the id or the version text and its
        // digest, matching each statement's marks.
        write.addBindValue(BytesOrNull(meter.Serial));
        write.addBindValue(BytesOrNull(meter.Certificate));
        write.addBindValue(DayOrNull(meter.ValidUntil));
        write.addBindValue(NumberOrNull(meter.ErrorLimitPercent));
        if (before) {
            write.addBindValue(before->Id);
        } else {
            // The version text is stored as UTF-8 bytes beside its digest, and lookups use the
            // digest.
            write.addBindValue(meter.VersionText.toUtf8());
            write.addBindValue(DigestOf(meter.VersionText));
        }
        c.Run(write);
        const qint64 id = InsertedId(write);
        // The write's result is released before AppendHistory runs its own statements.
        write.finish();
        // The subject names the meter by its version text. A new meter has an empty before, and
        // after is the meter as passed, not read back.
        AppendHistory(c, {HistoryKind::Meter,
                          QStringLiteral("meter %1").arg(meter.VersionText),
                          before ? JsonOf(*before) : QJsonObject(),
                          JsonOf(meter),
                          {}});
        return id;
    });
}

std::vector<ReferenceMaterial> ReferenceMaterialsOf(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        std::vector<ReferenceMaterial> materials;
        QSqlQuery query = c.Exec(QStringLiteral("SELECT %1 FROM reference_materials").arg(kReferenceColumns));
        while (query.next())
            materials.push_back(ReferenceOfRow(query));
        // Sorted by name, as meters are by version text.
        std::sort(materials.begin(), materials.end(),
                  [](const ReferenceMaterial& a, const ReferenceMaterial& b) { return a.Name < b.Name; });
        return materials;
    });
}

// Gives nullopt where no reference has this name's digest.
std::optional<ReferenceMaterial> ReferenceMaterialNamed(const Journal& journal, const QString& name)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] { return FindReference(c, name); });
}

// Returns the reference's row id, whether it was updated or inserted.
qint64 SetReferenceMaterial(const Journal& journal, const ReferenceMaterial& material)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Change([&] {
        // The same upsert as SetMeter, keyed by the reference's name; name and digest are written
        // only on insert.
        const std::optional<ReferenceMaterial> before = FindReference(c, material.Name);
        QSqlQuery write = c.Prepare(
            before ? QStringLiteral("UPDATE reference_materials SET certified_value = ?, expanded_uncertainty = ?, "
                                    "certificate = ?, valid_until = ? WHERE id = ? RETURNING id")
                   : QStringLiteral("INSERT INTO reference_materials (certified_value, expanded_uncertainty, "
                                    "certificate, valid_until, name, digest) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"));
        // The bind order mirrors SetMeter: the four shared values, then the id or the name and its
        // digest.
        write.addBindValue(material.CertifiedValue);
        write.addBindValue(material.ExpandedUncertainty);
        write.addBindValue(BytesOrNull(material.Certificate));
        write.addBindValue(DayOrNull(material.ValidUntil));
        if (before) {
            write.addBindValue(before->Id);
        } else {
            write.addBindValue(material.Name.toUtf8());
            write.addBindValue(DigestOf(material.Name));
        }
        c.Run(write);
        const qint64 id = InsertedId(write);
        write.finish();
        // The subject is "reference" followed by the name. Before holds the replaced record and is
        // empty for a new one.
        AppendHistory(c, {HistoryKind::Reference,
                          QStringLiteral("reference %1").arg(material.Name),
                          before ? JsonOf(*before) : QJsonObject(),
                          JsonOf(material),
                          {}});
        return id;
    });
}
