// The laboratory's records in the journal (details, register of meters,
// reference materials, a sample's fields) and the history their changes
// leave, on a real SQLite file and a real PostgreSQL server.

#include "journal/JournalHistory.h"
#include "journal/JournalLaboratory.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// Fixture run once per backend. Its helpers read the history table over a connection of their own,
// outside the journal's API, so the tests compare against what the database actually stores.
class JournalRecordsTest : public JournalBackendTest {
protected:
    // GetParam() is the backend's name; any value other than "postgresql" is treated as the SQLite
    // file.
    bool Postgres() const { return GetParam() == "postgresql"; }

    // The history as the database holds it, in order.
    struct Row {
        qint64 id;
        qint64 at;
        QByteArray who, kind, subject, before, after, why, previous, hash;
    };
    // Opens a separate connection named "history", reads every history row ordered by id, and then
    // drops that connection. Because of the ordering, index i of the result is the i-th link of
    // the chain, and the journal's own connection is not touched.
    std::vector<Row> HistoryRows()
    {
        std::vector<Row> rows;
        QSqlDatabase db = QSqlDatabase::addDatabase(Postgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("history"));
        if (Postgres()) {
            db.setDatabaseName(location_.Database);
            db.setUserName(location_.User);
            db.setConnectOptions(location_.Options);
        } else {
            db.setDatabaseName(location_.Path);
        }
        // EXPECT rather than ASSERT because the helper returns a value. If the open fails, the
        // query below fails too and an empty vector comes back, with both failures recorded.
        EXPECT_TRUE(db.open());
        {
            // The query lives in its own scope so that it is destroyed before the connection is
            // closed and removed.
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT id, made_at, who, kind, subject, before_state, after_state, "
                                                  "why, previous_hash, hash FROM history ORDER BY id")));
            while (query.next()) {
                Row row;
                row.id = query.value(0).toLongLong();
                row.at = query.value(1).toLongLong();
                QByteArray* fields[] = {&row.who,   &row.kind, &row.subject,  &row.before,
                                        &row.after, &row.why,  &row.previous, &row.hash};
                // Result columns 2 to 9 map in order onto the eight byte-array fields, so this
                // array must keep the same order as the SELECT list.
                for (int i = 0; i < 8; ++i)
                    *fields[i] = query.value(2 + i).toByteArray();
                rows.push_back(row);
            }
        }
        db.close();
        // The last handle to the connection must be released before removeDatabase. Otherwise Qt
        // reports the connection as still in use and the next addDatabase under the same name
        // conflicts with it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("history"));
        return rows;
    }

    // The author recorded in each history row: on PostgreSQL the user the journal connects as; on
    // SQLite, which has no users of its own, the process's effective operating-system user.
    QString ExpectedWho() const
    {
        if (Postgres())
            return location_.User;
        return QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    }
};

// The chain worked out here from the stored fields, as an auditor's script
// would: each field as a 4-byte big-endian length and its bytes, the hash
// SHA-256 of the previous hash and those.
QByteArray ChainHash(const QByteArray& previous, const std::vector<QByteArray>& fields)
{
    // Starts from the previous entry's 32-byte hash. Each field is then length-prefixed, so ("ab",
    // "c") and ("a", "bc") give different bytes. For example, the 3-byte field "abc" is appended
    // as 00 00 00 03 'a' 'b' 'c'.
    QByteArray content = previous;
    for (const QByteArray& field : fields) {
        const quint32 n = static_cast<quint32>(field.size());
        content.append(static_cast<char>(n >> 24)).append(static_cast<char>(n >> 16));
        content.append(static_cast<char>(n >> 8)).append(static_cast<char>(n));
        content.append(field);
    }
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

// Empty or unparsable JSON gives an empty object. Its value() is then undefined: toInt() yields 0
// and isNull() is false, so the checks below that expect a real value or a JSON null fail.
QJsonObject ObjectOf(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST_P(JournalRecordsTest, TheLaboratoryAndItsRegisterAreKeptAndEachChangeIsInTheChainedHistory)
{
    // The before-state of the first history entry must carry this same default (checked at the end
    // of the test).
    EXPECT_EQ(LaboratoryOf(*journal_).CheckIntervalDays, 30) << "a new journal's interval";
    LaboratoryDetails lab;
    lab.Name = QStringLiteral("Испытательная лаборатория «Стройтест»");
    lab.Address = QStringLiteral("г. Самара, ул. Мичурина, 2");
    lab.Accreditation = QStringLiteral("RA.RU.21АБ12");
    lab.CheckedBy = QStringLiteral("Петров П. П.");
    lab.Head = QStringLiteral("Иванов И. И.");
    lab.DefaultMethod = QStringLiteral("ГОСТ 7076-99");
    lab.CheckIntervalDays = 14;
    SetLaboratory(*journal_, lab);

    RegisteredMeter meter;
    meter.VersionText = QStringLiteral("TLM-1.1 v2.05 12.12.2016");
    meter.Serial = QStringLiteral("0420");
    meter.Certificate = QStringLiteral("С-ВЯ/01-02-2026/123");
    meter.ValidUntil = QDate(2027, 2, 1);
    meter.ErrorLimitPercent = 5.0;
    // SetMeter returns the meter's row id. The second call, with an unchanged version text, must
    // update that row rather than add one.
    const qint64 meterId = SetMeter(*journal_, meter);
    meter.Certificate = QStringLiteral("С-ВЯ/01-02-2027/456");
    // Resetting the optional clears the limit. The stored meter must come back without a limit
    // rather than keep the earlier 5.0.
    meter.ErrorLimitPercent.reset();
    EXPECT_EQ(SetMeter(*journal_, meter), meterId) << "the same version text is the same meter";

    ReferenceMaterial reference;
    reference.Name = QStringLiteral("ПММА СО 3");
    reference.CertifiedValue = 0.1934;
    reference.ExpandedUncertainty = 0.0039;
    reference.Certificate = QStringLiteral("ГСО 1234-78");
    reference.ValidUntil = QDate(2028, 12, 31);
    SetReferenceMaterial(*journal_, reference);

    // Reading through a second journal shows that the values come from the database and not from
    // state cached in journal_.
    const auto other = Reopen(); // what another PC of the lab sees
    const LaboratoryDetails read = LaboratoryOf(*other);
    EXPECT_EQ(read.Name, lab.Name);
    EXPECT_EQ(read.Address, lab.Address);
    EXPECT_EQ(read.Accreditation, lab.Accreditation);
    EXPECT_EQ(read.CheckedBy, lab.CheckedBy);
    EXPECT_EQ(read.Head, lab.Head);
    EXPECT_EQ(read.DefaultMethod, lab.DefaultMethod);
    EXPECT_EQ(read.CheckIntervalDays, 14);
    const auto meters = MetersOf(*other);
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].Serial, meter.Serial);
    EXPECT_EQ(meters[0].Certificate, meter.Certificate);
    EXPECT_EQ(meters[0].ValidUntil, meter.ValidUntil);
    EXPECT_FALSE(meters[0].ErrorLimitPercent) << "a limit taken away stays away";
    // A version text that was never registered yields nothing rather than the registered meter.
    EXPECT_FALSE(MeterOfVersion(*other, QStringLiteral("TLM-1.1 v1.00")));
    const auto references = ReferenceMaterialsOf(*other);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_DOUBLE_EQ(references[0].CertifiedValue, 0.1934);
    EXPECT_DOUBLE_EQ(references[0].ExpandedUncertainty, 0.0039);
    EXPECT_EQ(ReferenceMaterialNamed(*other, reference.Name)->ValidUntil, reference.ValidUntil);

    const std::vector<Row> history = HistoryRows();
    // One entry per change, in order: laboratory set, meter added, the same meter updated,
    // reference added.
    ASSERT_EQ(history.size(), 4u);
    const char* kinds[] = {"laboratory", "meter", "meter", "reference"};
    // The chain starts from 32 zero bytes, the size of a SHA-256 digest, as the "previous" of
    // entry 1.
    QByteArray previous(32, '\0');
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (size_t i = 0; i < history.size(); ++i) {
        const Row& row = history[i];
        // Ids must run 1, 2, 3, 4 with no gap. Each id is hashed into its own entry, so the
        // numbering is part of what the chain protects.
        EXPECT_EQ(row.id, static_cast<qint64>(i) + 1);
        EXPECT_EQ(row.kind, kinds[i]);
        EXPECT_EQ(QString::fromUtf8(row.who), ExpectedWho());
        // Allows two minutes between the write and this read; a time stored in milliseconds or
        // local time would fall outside.
        EXPECT_LE(std::abs(row.at - now), 120) << "when, in UTC seconds";
        EXPECT_EQ(row.previous, previous) << "entry " << row.id << " names the one before";
        // The id and the time are hashed as decimal text, and the six byte fields exactly as
        // stored. A change to any column of the row would no longer give the stored hash.
        EXPECT_EQ(row.hash, ChainHash(previous, {QByteArray::number(row.id), QByteArray::number(row.at), row.who,
                                                 row.kind, row.subject, row.before, row.after, row.why}))
            << "entry " << row.id;
        // Each row's hash becomes the expected "previous" of the next row, so a change in entry 2
        // also breaks the checks of entries 3 and 4.
        previous = row.hash;
    }
    EXPECT_EQ(ObjectOf(history[0].before).value(QStringLiteral("check_interval_days")).toInt(), 30);
    EXPECT_EQ(ObjectOf(history[0].after).value(QStringLiteral("name")).toString(), lab.Name);
    // The first SetMeter wrote an entry with an empty before-state. The second one (history[2])
    // carries the first meter's values as its before-state.
    EXPECT_TRUE(history[1].before.isEmpty()) << "a new meter had nothing before";
    EXPECT_EQ(ObjectOf(history[2].before).value(QStringLiteral("error_limit_percent")).toDouble(), 5.0);
    // The cleared limit is kept as a JSON null under its key, not left out of the object.
    EXPECT_TRUE(ObjectOf(history[2].after).value(QStringLiteral("error_limit_percent")).isNull());
    EXPECT_EQ(QString::fromUtf8(history[3].subject), QStringLiteral("reference ПММА СО 3"));
}

TEST_P(JournalRecordsTest, ASamplesFieldsComeBackAsTheyWereGivenAndItsAdditionIsInTheHistory)
{
    // The member ids 1, 3 and 5 used below must refer to stored measurements, so measurements are
    // imported first.
    journal_->Import(SampleArchive(1, 5), {});
    JournalSample sample;
    sample.Name = QStringLiteral("Б-12");
    sample.Material = QStringLiteral("Газобетон D500");
    sample.SampleId = QStringLiteral("2026-117");
    sample.Operator = QStringLiteral("Сидорова А. В.");
    sample.Received = QDate(2026, 12, 1);
    sample.Customer = QStringLiteral("ООО «Дом»");
    sample.Density = 512.5;
    sample.MassWet = 250.4;
    sample.MassDry = 240.1;
    sample.Conditioning = QStringLiteral("48 ч при 23 °C");
    sample.AmbientTemperature = 22.8;
    sample.AmbientHumidity = 48.0;
    sample.Method = QStringLiteral("ГОСТ 7076-99");
    sample.Deviations = QStringLiteral("нет");
    // Three member ids are given, and 3 is what AddSample must return for them.
    EXPECT_EQ(journal_->AddSample(sample, std::vector<qint64>{1, 3, 5}), 3);
    const auto found = Reopen()->SampleNamed(sample.Name);
    ASSERT_TRUE(found);
    const JournalSample& s = found->Sample;
    EXPECT_GT(s.Id, 0);
    EXPECT_EQ(s.Kind, SampleKind::Test);
    EXPECT_EQ(s.Customer, sample.Customer);
    EXPECT_EQ(s.Density, 512.5);
    // Only the masses were given; the journal stores no moisture of its own for them.
    EXPECT_FALSE(s.Moisture) << "not given: computed from the masses where asked";
    EXPECT_EQ(s.MassWet, 250.4);
    EXPECT_EQ(s.MassDry, 240.1);
    EXPECT_EQ(s.Conditioning, sample.Conditioning);
    EXPECT_EQ(s.AmbientTemperature, 22.8);
    EXPECT_EQ(s.AmbientHumidity, 48.0);
    EXPECT_EQ(s.Method, sample.Method);
    EXPECT_EQ(s.Deviations, sample.Deviations);
    // No reference material was linked to this sample, and the journal reports that as -1.
    EXPECT_EQ(s.ReferenceId, -1);
    EXPECT_EQ(found->Figures.Count, 3);

    const std::vector<Row> history = HistoryRows();
    ASSERT_FALSE(history.empty());
    // Adding the sample is the last change made, so its entry is the last row of the history.
    const Row& added = history.back();
    EXPECT_EQ(added.kind, "sample-add");
    const QJsonObject after = ObjectOf(added.after);
    EXPECT_EQ(after.value(QStringLiteral("density")).toDouble(), 512.5);
    // Dates are stored in the history's JSON as ISO text (year-month-day).
    EXPECT_EQ(after.value(QStringLiteral("received")).toString(), QStringLiteral("2026-12-01"));
    const QJsonArray members = after.value(QStringLiteral("members")).toArray();
    ASSERT_EQ(members.size(), 3);
    // Members keep the order they were given in, so the third is id 5.
    EXPECT_EQ(members[2].toInteger(), 5);
}

TEST_P(JournalRecordsTest, TheHistoryTakesInsertsOnlyEvenFromItsOwner)
{
    // One write, so that the history has a row for the statements below to try to change or
    // remove.
    SetLaboratory(*journal_, LaboratoryDetails{});
    ASSERT_EQ(HistoryRows().size(), 1u);
    for (const QString& statement :
         {QStringLiteral("UPDATE history SET why = NULL"), QStringLiteral("DELETE FROM history")}) {
        // A fresh connection for each statement, with the same database and user the journal uses.
        // Any refusal therefore comes from the database itself, not from the journal's code.
        QSqlDatabase db = QSqlDatabase::addDatabase(Postgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("owner"));
        if (Postgres()) {
            db.setDatabaseName(location_.Database);
            db.setUserName(location_.User);
            db.setConnectOptions(location_.Options);
        } else {
            db.setDatabaseName(location_.Path);
        }
        ASSERT_TRUE(db.open());
        {
            QSqlQuery query(db);
            // Both the UPDATE and the DELETE must fail for this user.
            EXPECT_FALSE(query.exec(statement)) << statement.toStdString();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    }
    // Still exactly one row: neither statement changed or removed anything, even partly.
    EXPECT_EQ(HistoryRows().size(), 1u);
}

TLM_ON_BOTH_BACKENDS(JournalRecordsTest);

} // namespace
