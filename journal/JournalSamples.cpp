// Samples: named groups of measurements of one specimen, made from a filter
// or from the measurements' own numbers; a sample is itself a filter, so its
// figures are the statistics' own.

#include "journal/Journal.h"

#include "journal/JournalConnection.h"
#include "journal/JournalFilters.h"
#include "journal/JournalTexts.h"
#include "journal/JournalValues.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// The sample's row, its id; a name already taken throws.
qint64 InsertSample(const JournalConnection& c, const JournalSample& sample)
{
    QSqlQuery taken = c.Prepare(QStringLiteral("SELECT count(*) FROM samples WHERE digest = ?"));
    taken.addBindValue(DigestOf(sample.Name));
    c.Run(taken);
    if (taken.next() && taken.value(0).toLongLong() > 0)
        throw JournalError(Tr(JournalTexts::SampleExists).arg(c.Location.Describe(), sample.Name));
    taken.finish();
    QSqlQuery insert = c.Prepare(QStringLiteral(
        "INSERT INTO samples (name, digest, material, sample_code, operator, received, notes, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
    insert.addBindValue(sample.Name.toUtf8());
    insert.addBindValue(DigestOf(sample.Name));
    insert.addBindValue(BytesOrNull(sample.Material));
    insert.addBindValue(BytesOrNull(sample.SampleId));
    insert.addBindValue(BytesOrNull(sample.Operator));
    insert.addBindValue(sample.Received.isValid() ? QVariant(sample.Received.toJulianDay()) : NullInteger());
    insert.addBindValue(BytesOrNull(sample.Notes));
    insert.addBindValue(QDateTime::currentSecsSinceEpoch());
    c.Run(insert);
    if (!insert.next())
        throw DatabaseFailure{QStringLiteral("no sample id")};
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();
    return id;
}

} // namespace

int Journal::AddSample(const JournalSample& sample, const JournalFilter& members)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        const qint64 id = InsertSample(c, sample);
        const Condition condition = ConditionOf(c, members);
        if (condition.none)
            return 0;
        QString sql = QStringLiteral(
                          "INSERT INTO sample_members (sample_id, measurement_id) SELECT ?, m.id FROM measurements m") +
                      condition.sql;
        if (members.Limit >= 0)
            sql += QStringLiteral(" ORDER BY m.moment, m.record_number LIMIT ?");
        QSqlQuery insert = c.Prepare(sql);
        insert.addBindValue(id);
        for (const QVariant& value : condition.values)
            insert.addBindValue(value);
        if (members.Limit >= 0)
            insert.addBindValue(members.Limit);
        c.Run(insert);
        return insert.numRowsAffected();
    });
}

int Journal::AddSample(const JournalSample& sample, const std::vector<qint64>& ids)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        const qint64 id = InsertSample(c, sample);
        QSqlQuery insert =
            c.Prepare(QStringLiteral("INSERT INTO sample_members (sample_id, measurement_id) "
                                     "SELECT ?, id FROM measurements WHERE id = ? ON CONFLICT DO NOTHING"));
        int added = 0;
        for (const qint64 member : ids) {
            insert.bindValue(0, id);
            insert.bindValue(1, member);
            c.Run(insert);
            added += std::max(insert.numRowsAffected(), 0);
        }
        return added;
    });
}

std::vector<JournalSampleFigures> Journal::Samples() const
{
    const JournalConnection& c = Open();
    std::vector<JournalSampleFigures> samples = c.Read([&] {
        std::vector<JournalSampleFigures> read;
        QSqlQuery query =
            c.Prepare(QStringLiteral("SELECT name, material, sample_code, operator, received, notes FROM samples"));
        c.Run(query);
        while (query.next()) {
            JournalSampleFigures item;
            JournalSample& sample = item.Sample;
            sample.Name = TextOfBytes(query.value(0));
            sample.Material = TextOfBytes(query.value(1));
            sample.SampleId = TextOfBytes(query.value(2));
            sample.Operator = TextOfBytes(query.value(3));
            if (!query.value(4).isNull())
                sample.Received = QDate::fromJulianDay(query.value(4).toLongLong());
            sample.Notes = TextOfBytes(query.value(5));
            read.push_back(std::move(item));
        }
        return read;
    });
    for (JournalSampleFigures& item : samples) {
        JournalFilter members;
        members.Sample = item.Sample.Name;
        item.Figures = Statistics(members).Overall;
    }
    std::sort(samples.begin(), samples.end(), [](const JournalSampleFigures& a, const JournalSampleFigures& b) {
        return QString::localeAwareCompare(a.Sample.Name, b.Sample.Name) < 0;
    });
    return samples;
}

std::optional<JournalSampleFigures> Journal::SampleNamed(const QString& name) const
{
    for (JournalSampleFigures& item : Samples())
        if (item.Sample.Name == name)
            return std::move(item);
    return std::nullopt;
}
