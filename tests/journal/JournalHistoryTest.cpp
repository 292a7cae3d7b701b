// The history of every change and its verification, on a real SQLite file
// and a real PostgreSQL server: each kind of change leaves its entry (who,
// when, what before and after, why) in the change's own transaction; a
// change made behind the program's back with plain SQL is found and named;
// a change killed midway leaves the change and its entry together or
// neither; the three roles of a laboratory's server, each refused by the
// server what it may not do.

#include "journal/JournalHistory.h"
#include "journal/HistoryLog.h"
#include "journal/JournalConnection.h"
#include "journal/JournalLaboratory.h"
#include "journal/JournalRights.h"
#include "journal/JournalVerify.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"
#include "texts/Language.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// Runs each test once per backend; GetParam() is the backend's name, and Reopen, location_, text_
// and journal_ come from JournalBackendTest.
class JournalHistoryTest : public JournalBackendTest {
protected:
    // Only the exact name "postgresql" selects the server's branches; any other name takes the
    // file's branches.
    bool Postgres() const { return GetParam() == "postgresql"; }

    // The name every history entry and withdrawal of these tests is expected to carry. On a server
    // it is the login of the location, and on a file it is the account of the process's effective
    // user. Entries, withdrawals and VerifyJournal's checks are all compared against it.
    QString ExpectedWho() const
    {
        if (Postgres())
            return location_.User;
        // The account name of the effective user id, converted from the local 8-bit encoding.
        return QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    }

    // The journal's entire history as WholeHistory returns it. The first test relies on its order,
    // since it expects the entry ids to run 1, 2, 3… in the order the changes were made.
    std::vector<HistoryEntry> History() { return WholeHistory(*journal_); }
};

// Rows of a statement beside the journal, on a connection of its own.
std::vector<std::vector<QVariant>> Rows(const JournalLocation& location, const QString& statement)
{
    // Reads beside the journal, never through it, so the tests see exactly what is stored. Each
    // row holds every column of the statement in order, and a NULL stays a null QVariant.
    std::vector<std::vector<QVariant>> rows;
    {
        // The connection name "rows" is fixed and released at the end of each call, so calls must
        // never overlap. Runs in this file share it with nothing else.
        QSqlDatabase db = QSqlDatabase::addDatabase(location.Kind == JournalKind::Postgres ? QStringLiteral("QPSQL")
                                                                                           : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("rows"));
        // A server location needs the database, the user and the connect options, while a file
        // location needs only its path.
        if (location.Kind == JournalKind::Postgres) {
            db.setDatabaseName(location.Database);
            db.setUserName(location.User);
            db.setConnectOptions(location.Options);
        } else {
            db.setDatabaseName(location.Path);
        }
        // EXPECT rather than ASSERT, because the helper returns a value. A failed open is
        // recorded, the query then fails too, and an empty list comes back.
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        // Copies field by field, so a row's width follows the statement: nine fields for the
        // digest's select, one for a count.
        while (query.next()) {
            std::vector<QVariant> row;
            for (int i = 0; i < query.record().count(); ++i)
                row.push_back(query.value(i));
            rows.push_back(std::move(row));
        }
        // The query is finished and the database closed inside the inner scope, so both handles
        // are gone before removeDatabase. Otherwise Qt reports that the connection is still in
        // use.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

// The digest of an import's rows as an auditor's script works it out from
// the documented form: each row's fields (number, moment, record number,
// value, range's ends, generation, material number or -1, import) as zigzag
// LEB128 integers, the rows in the order of their numbers, SHA-256 in hex.
QByteArray AuditorsDigest(const JournalLocation& location, qint64 import)
{
    // The digest is built independently of the journal's code, only from the stored columns, so a
    // match shows that the import's recorded digest follows the documented form.
    QByteArray bytes;
    // Nine columns in the documented order, only the rows of the given import, and ordered by id
    // so that the byte stream is fixed.
    for (const auto& row : Rows(location, QStringLiteral("SELECT id, moment, record_number, value_key, range_low, "
                                                         "range_high, generation, material_number, import_id FROM "
                                                         "measurements WHERE import_id = %1 ORDER BY id")
                                              .arg(import))) {
        for (const QVariant& field : row) {
            // An absent field, such as a missing material number, enters the stream as -1, the
            // same as a stored -1.
            const qint64 value = field.isNull() ? -1 : field.toLongLong();
            // Zigzag folds signs into small unsigned numbers: 0→0, -1→1, 1→2, -2→3. Negating
            // value+1 rather than value keeps the most negative 64-bit number from overflowing.
            quint64 zigzag = value >= 0 ? quint64(value) * 2 : quint64(-(value + 1)) * 2 + 1;
            // LEB128 writes seven bits per byte, lowest first, with the high bit set while more
            // bytes follow. A field of 150 zigzags to 300 and is written as 0xAC 0x02; a value
            // under 64 takes one byte.
            do {
                const quint8 low = zigzag & 0x7f;
                zigzag >>= 7;
                bytes.append(char(zigzag ? low | 0x80 : low));
            } while (zigzag);
        }
    }
    // Hex of the raw SHA-256, compared with the entry's "digest" string after toLatin1.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// One journal receives each kind of change once, plus changes that must leave no entry. The test
// then checks the history's order, authors, times and contents, where people look it up, and that
// the whole passes verification.
TEST_P(JournalHistoryTest, EveryKindOfChangeLeavesItsEntryWithWhoWhenWhatAndWhy)
{
    // The third field of the options is the source file. The entry records it, leaves "read_at"
    // null and lists the ten new rows as one range, 1–10.
    journal_->Import(SampleArchive(1, 10), {{}, {}, QStringLiteral("/lab/Архив 1.tl")});
    // Records 1–12 read again: 1–10 are already known and 11–12 are new. The repeated first record
    // and the blank one give the expected counts: added 2, known 11, left out 1.
    Measurements again = SampleArchive(1, 12);
    again.push_back(again.front()); // repeated in the read
    again.push_back(Measurement{}); // no record number: left out
    // A UTC moment, so the entry's "read_at" is written with a trailing Z.
    const QDateTime readAt(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    journal_->Import(again, {readAt, QStringLiteral("TLM-1.1 v2.05"), {}});
    // Four note calls, but only the first two change anything. Unchanged text and an unknown
    // measurement each leave no entry, which keeps the total at eight.
    journal_->SetNotes(3, QStringLiteral("трещина"));
    journal_->SetNotes(3, QStringLiteral("скол; 'x' --"));
    journal_->SetNotes(3, QStringLiteral("скол; 'x' --")); // the same again: no change
    journal_->SetNotes(999, QStringLiteral("nobody's"));   // no such measurement: no change
    const QString why = QStringLiteral("датчик не прогрет");
    // Each withdrawal returns the number of measurements it changed and leaves one entry per
    // measurement. That gives entries 5 and 6, and the putting back gives entry 7.
    EXPECT_EQ(journal_->Withdraw({3, 4}, why), 2);
    EXPECT_EQ(journal_->PutBack({4}, QStringLiteral("прогрет, перепроверено")), 1);
    JournalSample sample;
    sample.Name = QStringLiteral("Б-12");
    sample.SampleId = QStringLiteral("Б-12");
    sample.Material = QStringLiteral("Бетон");
    sample.Received = QDate(2000, 1, 1);
    sample.Operator = QStringLiteral("Иванова");
    // Measurement 3 is still withdrawn, so only 2 and 5 become members. Entry 8 records exactly
    // those.
    EXPECT_EQ(journal_->AddSample(sample, std::vector<qint64>{2, 3, 5}), 2) << "the withdrawn one is left out";

    const std::vector<HistoryEntry> history = History();
    struct Expected {
        const char* kind;
        const char* subject;
    };
    // The full order the history must keep. Each entry's id is its position plus one.
    const Expected expected[] = {
        {"import", "import 1"},        {"import", "import 2"},        {"note", "measurement 3"},
        {"note", "measurement 3"},     {"withdraw", "measurement 3"}, {"withdraw", "measurement 4"},
        {"put-back", "measurement 4"}, {"sample-add", "sample Б-12"},
    };
    ASSERT_EQ(history.size(), std::size(expected));
    // Taken after every change, so each entry's moment must fall within two minutes of it. This
    // tolerates slow runs while still catching a local or shifted clock.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (size_t i = 0; i < history.size(); ++i) {
        const HistoryEntry& entry = history[i];
        EXPECT_EQ(entry.Id, static_cast<qint64>(i) + 1);
        EXPECT_EQ(entry.Kind.toStdString(), expected[i].kind) << i;
        EXPECT_EQ(entry.Subject, QString::fromUtf8(expected[i].subject)) << i;
        EXPECT_EQ(entry.Who, ExpectedWho()) << i;
        // Moments come back as UTC, never as local time.
        EXPECT_EQ(entry.At.timeSpec(), Qt::UTC) << i;
        EXPECT_LE(std::abs(entry.At.secsTo(now)), 120) << i;
    }
    // An import: where it came from, its counts and the rows it added.
    const QJsonObject first = history[0].After;
    EXPECT_EQ(first.value(QStringLiteral("file")).toString(), QStringLiteral("/lab/Архив 1.tl"));
    EXPECT_TRUE(first.value(QStringLiteral("read_at")).isNull());
    EXPECT_EQ(first.value(QStringLiteral("added")).toInt(), 10);
    // Row ids are kept as ranges of consecutive numbers: [[1,10]] for the first import.
    EXPECT_EQ(first.value(QStringLiteral("ids")).toArray(), (QJsonArray{QJsonArray{1, 10}}));
    EXPECT_EQ(first.value(QStringLiteral("digest")).toString().toLatin1(), AuditorsDigest(location_, 1));
    const QJsonObject second = history[1].After;
    EXPECT_EQ(second.value(QStringLiteral("read_at")).toString(), QStringLiteral("2026-03-04T05:06:07Z"));
    EXPECT_EQ(second.value(QStringLiteral("meter_version")).toString(), QStringLiteral("TLM-1.1 v2.05"));
    EXPECT_EQ(second.value(QStringLiteral("added")).toInt(), 2);
    EXPECT_EQ(second.value(QStringLiteral("known")).toInt(), 11);
    EXPECT_EQ(second.value(QStringLiteral("left_out")).toInt(), 1);
    // Rows 11 and 12 are consecutive, so the second import's ids form a single range.
    EXPECT_EQ(second.value(QStringLiteral("ids")).toArray().size(), 1) << "the two new ones, numbered in a row";
    EXPECT_EQ(second.value(QStringLiteral("digest")).toString().toLatin1(), AuditorsDigest(location_, 2));
    // A note: before and after.
    EXPECT_EQ(history[2].Before.value(QStringLiteral("notes")).toString(), QString());
    // The note's before and after are both recorded, and the second note's before is the first
    // note's after.
    EXPECT_EQ(history[2].After.value(QStringLiteral("notes")).toString(), QStringLiteral("трещина"));
    EXPECT_EQ(history[3].Before.value(QStringLiteral("notes")).toString(), QStringLiteral("трещина"));
    EXPECT_EQ(history[3].After.value(QStringLiteral("notes")).toString(), QStringLiteral("скол; 'x' --"));
    // A withdrawal and its putting back: why.
    EXPECT_EQ(history[4].Why, why);
    // A withdrawal flips "withdrawn" from false to true and carries its reason in Why.
    EXPECT_FALSE(history[4].Before.value(QStringLiteral("withdrawn")).toBool());
    EXPECT_TRUE(history[4].After.value(QStringLiteral("withdrawn")).toBool());
    EXPECT_EQ(history[6].Why, QStringLiteral("прогрет, перепроверено"));
    EXPECT_TRUE(history[6].Before.value(QStringLiteral("withdrawn")).toBool());
    // The withdrawal's row says what its entry says.
    JournalFilter three;
    // The filter asks for measurement 3 among withdrawn rows, so the still-withdrawn measurement
    // is listed together with its withdrawal record.
    three.Ids = {3};
    three.Withdrawn = true;
    const auto withdrawn = journal_->List(three);
    ASSERT_EQ(withdrawn.size(), 1u);
    ASSERT_TRUE(withdrawn[0].Withdrawal);
    EXPECT_EQ(withdrawn[0].Withdrawal->Reason, why);
    EXPECT_EQ(withdrawn[0].Withdrawal->Who, ExpectedWho());
    // The row's moment equals the entry's exactly, since both are written by the same change.
    EXPECT_EQ(withdrawn[0].Withdrawal->At, history[4].At);
    // The sample's members, without the withdrawn 3.
    EXPECT_EQ(history[7].After.value(QStringLiteral("members")).toArray(), (QJsonArray{2, 5}));

    // Where people look: a measurement's history and a sample's.
    std::vector<QString> kinds;
    // Measurement 3's history holds the import that added it, its two notes and its withdrawal.
    // The sample's entry is absent because 3 never became a member.
    for (const HistoryEntry& entry : MeasurementHistory(*journal_, {3}))
        kinds.push_back(entry.Kind + QLatin1Char(' ') + entry.Subject);
    EXPECT_EQ(kinds,
              (std::vector<QString>{QStringLiteral("import import 1"), QStringLiteral("note measurement 3"),
                                    QStringLiteral("note measurement 3"), QStringLiteral("withdraw measurement 3")}));
    // Measurement 5 appears in import 1 and in the sample, in that order.
    const auto five = MeasurementHistory(*journal_, {5});
    ASSERT_EQ(five.size(), 2u);
    EXPECT_EQ(five[1].Kind, HistoryKind::SampleAdd) << "a sample made with it";
    // The sample's own history is looked up by name and holds only entry 8.
    const auto ofSample = SampleHistory(*journal_, sample.Name);
    ASSERT_EQ(ofSample.size(), 1u);
    EXPECT_EQ(ofSample[0].Id, 8);

    // Eight entries and twelve measurements, all consistent with each other.
    const JournalVerification verified = VerifyJournal(*journal_);
    EXPECT_TRUE(verified.Good()) << VerificationSummary(verified).toStdString();
    EXPECT_EQ(verified.Entries, 8);
    EXPECT_EQ(verified.Measurements, 12);
}

// A report as its issue leaves it: the row with its PDF and hash, and its
// history entry in the same transaction (through the journal's own append).
void IssueReport(const Journal& journal, const QByteArray& pdf)
{
    // Issues a report the way the program would, so the later tampering cases have a report row
    // and its entry. The insert and AppendHistory run inside the same Change, so they commit or
    // fail together.
    const JournalConnection& c = ConnectionOf(journal);
    c.Change([&] {
        // The raw hash goes into pdf_sha256, and its hex form goes into the entry, where
        // verification can compare it with the stored PDF.
        const QByteArray sha = QCryptographicHash::hash(pdf, QCryptographicHash::Sha256);
        QSqlQuery insert = c.Prepare(
            QStringLiteral("INSERT INTO reports (number, revision, sample_id, language, issued_at, content, pdf, "
                           "pdf_sha256) VALUES (?, 1, 1, 0, 0, ?, ?, ?)"));
        insert.addBindValue(QByteArray("2026-0001"));
        insert.addBindValue(QByteArray("{}"));
        insert.addBindValue(pdf);
        insert.addBindValue(sha);
        c.Run(insert);
        // The subject must match the number and revision written above, because the mismatch cases
        // name the report this way.
        AppendHistory(c, {HistoryKind::ReportIssue,
                          QStringLiteral("report 2026-0001/1"),
                          {},
                          {{QStringLiteral("pdf_sha256"), QString::fromLatin1(sha.toHex())},
                           {QStringLiteral("sample"), QStringLiteral("Б-12")}},
                          {}});
    });
}

// The bytes as an SQL literal of the backend.
QString Literal(const QByteArray& bytes, bool postgres)
{
    // Bytes as a literal each backend stores as binary: a hex bytea on the server, a blob on a
    // file. For example, "x" becomes '\x78'::bytea or X'78'.
    return postgres ? QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(bytes.toHex()))
                    : QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

// Each case builds the same journal anew, changes it with one plain statement or a few, and
// expects verification to fail. It must name the given kind and subject, and a chain's fault must
// come first.
TEST_P(JournalHistoryTest, WhatPlainSqlChangesBehindTheProgramsBackIsFoundAndNamed)
{
    const bool postgres = Postgres();
    // The triggers guarding the history differ between the backends. They are dropped ahead of
    // every statement that edits or deletes entries, so the edit reaches the table and only
    // verification can notice it.
    const QStringList dropTriggers = postgres ? QStringList{QStringLiteral("DROP TRIGGER history_no_change ON history"),
                                                            QStringLiteral("DROP TRIGGER history_own_entry ON history")}
                                              : QStringList{QStringLiteral("DROP TRIGGER history_no_update"),
                                                            QStringLiteral("DROP TRIGGER history_no_delete")};
    const QByteArray otherPdf("%PDF-1.4 another");
    // What, statements, the expected mismatch kind and subject, and whether that mismatch must be
    // the first one.
    struct Case {
        const char* what;
        QStringList statements;
        MismatchKind kind;
        const char* subject;
        bool history; // a fault of the chain: it comes first
    };
    // Entry 1 recomputed after its "who" changed: itself consistent, the link
    // to it broken.
    const auto relinked = [&](const JournalLocation& location) {
        // Reads entry 1 as stored and hashes its previous hash followed by its content with a new
        // author. The update therefore leaves entry 1 consistent by itself, and only entry 2's
        // link to it breaks, which is named "import 2".
        const auto row = Rows(location, QStringLiteral("SELECT id, made_at, who, kind, subject, before_state, "
                                                       "after_state, why, previous_hash FROM history WHERE id = 1"))
                             .front();
        const QByteArray hash = QCryptographicHash::hash(
            row[8].toByteArray() + HistoryContent(1, row[1].toLongLong(), "mallory", row[3].toByteArray(),
                                                  row[4].toByteArray(), row[5].toByteArray(), row[6].toByteArray(),
                                                  row[7].toByteArray()),
            QCryptographicHash::Sha256);
        return QStringLiteral("UPDATE history SET who = %1, hash = %2 WHERE id = 1")
            .arg(Literal("mallory", postgres), Literal(hash, postgres));
    };
    // The entries of each journal are: 1 and 2 the imports, 3 and 4 the notes on 5 and 6, 5 and 6
    // the withdrawals of 7 and 8, 7 the putting back of 8, 8 the sample, and 9 the report.
    // Deleting entries from 9 on leaves an intact chain, so only the report stays unrecorded.
    const Case cases[] = {
        {"a value changed",
         {QStringLiteral("UPDATE measurements SET value_key = value_key + 1 WHERE id = 12")},
         MismatchKind::MeasurementChanged,
         "measurement 12",
         false},
        {"a moment changed",
         {QStringLiteral("UPDATE measurements SET moment = moment + 60 WHERE id = 22")},
         MismatchKind::MeasurementChanged,
         "measurement 22",
         false},
        {"a measurement deleted",
         {QStringLiteral("DELETE FROM measurements WHERE id = 9")},
         MismatchKind::MeasurementMissing,
         "measurement 9",
         false},
        {"a measurement slipped in",
         {QStringLiteral("INSERT INTO measurements (id, moment, record_number, value_key, range_low, range_high, "
                         "generation, material_number, material_id, import_id) VALUES (100, 1, 1, 1, -1, -1, 1, 0, "
                         "1, 1)")},
         MismatchKind::MeasurementUnrecorded,
         "measurement 100",
         false},
        {"a measurement moved to another import",
         {QStringLiteral("UPDATE measurements SET import_id = 2 WHERE id = 3")},
         MismatchKind::MeasurementMissing,
         "measurement 3",
         false},
        {"an import's file changed",
         {QStringLiteral("UPDATE imports SET file = %1 WHERE id = 2").arg(Literal("x", postgres))},
         MismatchKind::ImportChanged,
         "import 2",
         false},
        {"a note changed",
         {QStringLiteral("UPDATE measurement_notes SET notes = %1 WHERE measurement_id = 5")
              .arg(Literal("x", postgres))},
         MismatchKind::NotesChanged,
         "measurement 5",
         false},
        {"a note deleted",
         {QStringLiteral("DELETE FROM measurement_notes WHERE measurement_id = 6")},
         MismatchKind::NotesChanged,
         "measurement 6",
         false},
        {"a note added",
         {QStringLiteral("INSERT INTO measurement_notes (measurement_id, notes) VALUES (10, %1)")
              .arg(Literal("x", postgres))},
         MismatchKind::NotesChanged,
         "measurement 10",
         false},
        {"a withdrawal deleted",
         {QStringLiteral("DELETE FROM withdrawals WHERE measurement_id = 7")},
         MismatchKind::WithdrawalChanged,
         "measurement 7",
         false},
        {"a withdrawal's reason changed",
         {QStringLiteral("UPDATE withdrawals SET reason = %1").arg(Literal("typo", postgres))},
         MismatchKind::WithdrawalChanged,
         "measurement 7",
         false},
        {"a measurement withdrawn by hand",
         {QStringLiteral("INSERT INTO withdrawals (measurement_id, reason, withdrawn_at, who) VALUES (11, %1, 0, %1)")
              .arg(Literal("x", postgres))},
         MismatchKind::WithdrawalChanged,
         "measurement 11",
         false},
        {"a sample's field changed",
         {QStringLiteral("UPDATE samples SET operator = %1").arg(Literal("x", postgres))},
         MismatchKind::SampleChanged,
         "sample Б-12",
         false},
        {"a sample's member taken away",
         {QStringLiteral("DELETE FROM sample_members WHERE measurement_id = 2")},
         MismatchKind::SampleChanged,
         "sample Б-12",
         false},
        {"a sample deleted",
         {QStringLiteral("DELETE FROM samples")},
         MismatchKind::SampleMissing,
         "sample Б-12",
         false},
        {"a report's PDF changed",
         {QStringLiteral("UPDATE reports SET pdf = %1").arg(Literal(otherPdf, postgres))},
         MismatchKind::ReportPdfChanged,
         "report 2026-0001/1",
         false},
        {"a report's PDF changed with its hash",
         {QStringLiteral("UPDATE reports SET pdf = %1, pdf_sha256 = %2")
              .arg(Literal(otherPdf, postgres),
                   Literal(QCryptographicHash::hash(otherPdf, QCryptographicHash::Sha256), postgres))},
         MismatchKind::ReportChanged,
         "report 2026-0001/1",
         false},
        {"a report deleted",
         {QStringLiteral("DELETE FROM reports")},
         MismatchKind::ReportMissing,
         "report 2026-0001/1",
         false},
        {"an entry edited",
         dropTriggers +
             QStringList{QStringLiteral("UPDATE history SET why = %1 WHERE id = 5").arg(Literal("x", postgres))},
         MismatchKind::EntryChanged, "measurement 7", true},
        {"an entry deleted", dropTriggers + QStringList{QStringLiteral("DELETE FROM history WHERE id = 4")},
         MismatchKind::EntriesMissing, "4-4", true},
        {"the last entries deleted", dropTriggers + QStringList{QStringLiteral("DELETE FROM history WHERE id >= 9")},
         MismatchKind::ReportUnrecorded, "report 2026-0001/1", false},
        {"an entry rewritten with a hash made anew", {}, MismatchKind::ChainBroken, "import 2", true},
    };
    // Each case gets a new journal, so one case's changes never mask another's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        location_ = LocationOf(NewJournalText(GetParam()));
        journal_ = Reopen();
        // Builds the nine entries listed above, then 25 measurements, one sample of 1–3 and one
        // report.
        journal_->Import(SampleArchive(1, 20), {});
        journal_->Import(SampleArchive(21, 5), {});
        journal_->SetNotes(5, QStringLiteral("трещина"));
        journal_->SetNotes(6, QStringLiteral("скол"));
        journal_->Withdraw({7, 8}, QStringLiteral("не прогрет"));
        journal_->PutBack({8}, QStringLiteral("прогрет"));
        JournalSample sample;
        sample.Name = QStringLiteral("Б-12");
        sample.SampleId = QStringLiteral("Б-12");
        sample.Material = QStringLiteral("Бетон");
        sample.Received = QDate(2000, 1, 1);
        sample.Operator = QStringLiteral("Иванова");
        journal_->AddSample(sample, std::vector<qint64>{1, 2, 3});
        IssueReport(*journal_, "%PDF-1.4 issued");
        // The untouched journal must verify cleanly first, so that any mismatch afterwards comes
        // only from the case's statements.
        const JournalVerification clean = VerifyJournal(*journal_);
        ASSERT_TRUE(clean.Good()) << VerificationSummary(clean).toStdString();
        EXPECT_EQ(clean.Entries, 9);
        EXPECT_EQ(clean.Measurements, 25);
        EXPECT_EQ(clean.Reports, 1);

        // An empty list marks the relinked case. Its update depends on this journal's own entry 1,
        // so it is built here, after the journal exists.
        QStringList statements = c.statements;
        if (statements.isEmpty())
            statements = dropTriggers + QStringList{relinked(location_)};
        // Runs outside the journal's code and connection, as plain SQL would.
        RawSql(location_, statements);
        const JournalVerification verified = VerifyJournal(*journal_);
        ASSERT_FALSE(verified.Good());
        // Other mismatches may follow from the same change, so the expected one is searched for
        // among all of them.
        const auto named =
            std::find_if(verified.Mismatches.begin(), verified.Mismatches.end(), [&](const JournalMismatch& m) {
                return m.Kind == c.kind && m.Subject == QString::fromUtf8(c.subject);
            });
        EXPECT_NE(named, verified.Mismatches.end()) << VerificationSummary(verified).toStdString();
        if (c.history) {
            EXPECT_EQ(verified.Mismatches.front().Kind, c.kind) << "the chain's fault comes first";
        }
        // The summary must include the text of the very mismatch that was found.
        EXPECT_TRUE(VerificationSummary(verified).contains(MismatchText(*named)));
    }
}

// The child changes the journal over and over (a withdrawal of 2 000
// measurements, then their putting back, each one transaction with 2 000
// history entries) and is killed at a random moment: every time, the journal
// matches its history.
TEST_P(JournalHistoryTest, AChangeKilledMidwayLeavesTheChangeAndItsEntriesTogetherOrNeither)
{
    // A child process repeatedly withdraws all 2000 measurements and puts them back, and is killed
    // at a random moment. After each kill, the reopened journal must verify and must have either
    // none or all of them withdrawn.
    constexpr int kMeasurements = 2000;
    constexpr int kRuns = 20;
    // The parent's journal is closed so that the child is the only writer while it runs.
    journal_->Import(SampleArchive(1, kMeasurements), {});
    journal_.reset();
    // A fixed seed, so every run of the test draws the same sequence of kill delays.
    QRandomGenerator random(17);
    // Counts the runs in which the kill landed after a withdrawal and before its putting back.
    long long withdrawnSeen = 0;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        QElapsedTimer started;
        started.start();
        // The child gets the journal text, the action, the first id and the count.
        child.start(QStringLiteral(TLM_IMPORT_CHILD),
                    {text_, QStringLiteral("withdraw"), QStringLiteral("1"), QString::number(kMeasurements)});
        ASSERT_TRUE(child.waitForStarted());
        // Killed at a random moment within the next two changes' time, measured by the first one, so a
        // slow machine (a sanitizer's build, a loaded CI) kills as often mid-way as a fast one.
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
        // The first line from the child marks one finished change, and the time until then stands
        // for a change's length, at least 10 ms. A change of 400 ms, for example, gives a delay
        // from 0 to 799 ms, because bounded(n) stays below n.
        const qint64 change = std::max<qint64>(started.elapsed(), 10);
        QThread::msleep(static_cast<unsigned long>(random.bounded(static_cast<quint32>(2 * change))));
        // The child must still be running; otherwise the kill would interrupt nothing.
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // The wait's result is not checked; a killed child always ends.
        child.waitForFinished(10000);
        // Polls every 5 ms, for at most 30 s, until no backend but this query's own remains in the
        // database. Verification then sees the killed transaction already rolled back.
        if (Postgres()) {
            // A killed client's server process may still be ending its transaction.
            QElapsedTimer clock;
            clock.start();
            while (Rows(location_, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                  "current_database() AND pid <> pg_backend_pid()"))
                       .front()
                       .front()
                       .toInt() > 0) {
                ASSERT_LT(clock.elapsed(), 30000);
                QThread::msleep(5);
            }
        }
        // A fresh connection, as after a crash.
        journal_ = Reopen();
        const JournalVerification verified = VerifyJournal(*journal_);
        EXPECT_TRUE(verified.Good()) << "run " << run << "\n" << VerificationSummary(verified).toStdString();
        // Withdrawn measurements drop out of Count, so 2000 minus the count is the number
        // withdrawn. A partial number would mean a change was split.
        const long long withdrawn = kMeasurements - journal_->Count();
        EXPECT_TRUE(withdrawn == 0 || withdrawn == kMeasurements) << "run " << run << ": " << withdrawn;
        // Adds one for each run where everything was withdrawn.
        withdrawnSeen += withdrawn > 0;
        std::vector<qint64> all;
        for (qint64 id = 1; id <= kMeasurements; ++id)
            all.push_back(id);
        // Putting everything back makes each run start from the same state whatever the kill left.
        journal_->PutBack(all, QStringLiteral("the next run starts afresh"));
        journal_.reset();
    }
    // At least one of the twenty kills must have fallen inside the withdrawn interval; otherwise
    // half the claim went untested.
    EXPECT_GT(withdrawnSeen, 0) << "no kill came between a withdrawal and its putting back";
}

// Instantiates the parameterized tests above on both backends.
TLM_ON_BOTH_BACKENDS(JournalHistoryTest);

// ---- PostgreSQL only: a laboratory's roles.

// Whether the statement runs for the location's role.
bool Runs(const JournalLocation& location, const QString& statement, QString* error = nullptr)
{
    // Runs a statement directly as the location's role, bypassing the journal's own permission
    // checks, so any refusal comes from the server alone.
    bool ran = false;
    {
        // A fixed name released at the end, so calls must not overlap.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("as-role"));
        db.setDatabaseName(location.Database);
        db.setUserName(location.User);
        db.setConnectOptions(location.Options);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        // The server's own error text is taken, not Qt's wrapper, so callers can look for the
        // server's wording.
        ran = query.exec(statement);
        if (error)
            *error = query.lastError().databaseText();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("as-role"));
    return ran;
}

// True only when the change throws a JournalError that carries the server's "permission denied". A
// change that succeeds, or fails for another reason, yields false; other exception types
// propagate.
template <typename Change>
bool Refused(Change change)
{
    try {
        change();
        return false;
    } catch (const JournalError& error) {
        return error.Message().contains(QStringLiteral("permission denied"));
    }
}

TEST(PostgresJournalRights, EachOfTheThreeRolesIsRefusedByTheServerWhatItMayNotDo)
{
    // The owner creates the database's journal, and the entries it makes are expected under the
    // name "tlm" in the author list further down.
    const QString database = Server().NewDatabase();
    auto owner = std::make_unique<Journal>(LocationOf(Server().Uri(database)));
    // Each material under one name only, in entries of their own, for the
    // technician's import to join.
    Measurements named = SampleArchive(1, 10, 2);
    // The first five rows keep only their Russian material name and the rest only their English
    // one. The technician's import must later join both into one material each.
    for (size_t i = 0; i < named.size(); ++i)
        (i < 5 ? named[i].MaterialEn : named[i].MaterialRu).clear();
    owner->Import(named, {});
    // Plain logins on the server with no rights yet; the grants below give them their roles.
    for (const char* person : {"lab_reader", "lab_technician", "lab_head"})
        Server().AddLogin(QLatin1String(person));
    // The head is granted technician first and head afterwards. The second grant must replace the
    // first and grant more, which the head's full rights below confirm.
    GrantJournalRole(*owner, QStringLiteral("lab_reader"), JournalRole::Reader);
    GrantJournalRole(*owner, QStringLiteral("lab_technician"), JournalRole::Technician);
    GrantJournalRole(*owner, QStringLiteral("lab_head"), JournalRole::Technician);
    GrantJournalRole(*owner, QStringLiteral("lab_head"), JournalRole::Head); // given again: head, not both
    // A role cannot be granted to a login the server does not have.
    EXPECT_THROW(GrantJournalRole(*owner, QStringLiteral("nobody"), JournalRole::Reader), JournalError);
    // The same database, logged in as the given role.
    const auto as = [&](const char* role) { return LocationOf(Server().UriAs(database, QLatin1String(role))); };

    // The reader reads, and may do nothing else.
    {
        Journal reader(as("lab_reader"));
        const JournalRights rights = RightsOf(reader);
        EXPECT_EQ(rights.Who, QStringLiteral("lab_reader"));
        // RightsOf reports no right at all for a reader.
        EXPECT_FALSE(rights.Import || rights.Notes || rights.Withdraw || rights.Samples || rights.Exclusions ||
                     rights.Reports || rights.Laboratory);
        // Reading and verifying are allowed; every change below must be refused by the server.
        EXPECT_EQ(reader.List({}).size(), 10u);
        EXPECT_TRUE(VerifyJournal(reader).Good()) << "a reader may verify";
        EXPECT_TRUE(Refused([&] { reader.Import(SampleArchive(11, 2), {}); }));
        EXPECT_TRUE(Refused([&] { reader.SetNotes(1, QStringLiteral("x")); }));
        EXPECT_TRUE(Refused([&] { reader.Withdraw({1}, QStringLiteral("x")); }));
        JournalSample sample;
        sample.Name = QStringLiteral("r");
        sample.SampleId = QStringLiteral("r");
        sample.Material = QStringLiteral("Бетон");
        sample.Received = QDate(2000, 1, 1);
        sample.Operator = QStringLiteral("Иванова");
        EXPECT_TRUE(Refused([&] { reader.AddSample(sample, std::vector<qint64>{1}); }));
        EXPECT_TRUE(Refused([&] { SetLaboratory(reader, LaboratoryDetails{}); }));
        // The refused import added nothing.
        EXPECT_EQ(reader.Count(), 10);
    }
    // The technician adds, notes, withdraws and makes samples; not the laboratory's records nor reports.
    {
        Journal technician(as("lab_technician"));
        const JournalRights rights = RightsOf(technician);
        EXPECT_TRUE(rights.Import && rights.Notes && rights.Withdraw && rights.Samples && rights.Exclusions);
        EXPECT_FALSE(rights.Reports || rights.Laboratory);
        // Records 1–20000 with the first ten already present: 19990 are added.
        EXPECT_EQ(technician.Import(SampleArchive(1, 20000, 2), {}).Added, 19990);
        // Both names of each material end up in a single row, leaving two materials.
        EXPECT_EQ(RawSql(as("lab_technician"), {QStringLiteral("SELECT count(*) FROM materials")}).toInt(), 2)
            << "the entries of each material's two names joined";
        technician.SetNotes(1, QStringLiteral("трещина"));
        EXPECT_EQ(technician.Withdraw({2}, QStringLiteral("x")), 1);
        EXPECT_EQ(technician.PutBack({2}, QStringLiteral("y")), 1);
        JournalSample sample;
        sample.Name = QStringLiteral("t");
        sample.SampleId = QStringLiteral("t");
        sample.Material = QStringLiteral("Бетон");
        sample.Received = QDate(2000, 1, 1);
        sample.Operator = QStringLiteral("Петров");
        EXPECT_EQ(technician.AddSample(sample, std::vector<qint64>{1, 2}), 2);
        EXPECT_TRUE(Refused([&] { SetLaboratory(technician, LaboratoryDetails{}); }));
        RegisteredMeter meter;
        meter.VersionText = QStringLiteral("TLM-1.1");
        EXPECT_TRUE(Refused([&] { SetMeter(technician, meter); }));
        // Plain SQL as the technician: report numbers, deleting and rewriting measurements are all
        // refused.
        EXPECT_FALSE(Runs(as("lab_technician"), QStringLiteral("INSERT INTO report_numbers VALUES (2026, 1)")));
        EXPECT_FALSE(Runs(as("lab_technician"), QStringLiteral("DELETE FROM measurements WHERE id = 3")));
        EXPECT_FALSE(Runs(as("lab_technician"), QStringLiteral("UPDATE measurements SET value_key = 0")));
        QString error;
        // An entry claiming another author is refused, and the server's message names its own-role
        // rule.
        EXPECT_FALSE(Runs(as("lab_technician"),
                          QStringLiteral("INSERT INTO history (id, made_at, who, kind, previous_hash, hash) VALUES "
                                         "(1000, 0, convert_to('tlm', 'UTF8'), 'x', 'x', 'x')"),
                          &error));
        EXPECT_TRUE(error.contains(QStringLiteral("own role")))
            << error.toStdString() << ": no entry in another's name";
    }
    // The head: the laboratory's records and reports too.
    {
        // The head may also set the laboratory's details and meters and take report numbers.
        Journal head(as("lab_head"));
        const JournalRights rights = RightsOf(head);
        EXPECT_TRUE(rights.Import && rights.Notes && rights.Withdraw && rights.Samples && rights.Exclusions &&
                    rights.Reports && rights.Laboratory);
        LaboratoryDetails lab;
        lab.Name = QStringLiteral("ИЛ «Теплотест»");
        SetLaboratory(head, lab);
        RegisteredMeter meter;
        meter.VersionText = QStringLiteral("TLM-1.1");
        SetMeter(head, meter);
        EXPECT_TRUE(Runs(as("lab_head"), QStringLiteral("INSERT INTO report_numbers VALUES (2026, 1)")));
    }
    // Nobody changes or deletes the history, nor deletes a measurement.
    for (const char* role : {"lab_reader", "lab_technician", "lab_head"}) {
        // No role may rewrite, delete or truncate the history, nor delete measurements, so the
        // chain cannot be shortened from any of these logins.
        for (const QString& statement :
             {QStringLiteral("UPDATE history SET why = NULL"), QStringLiteral("DELETE FROM history"),
              QStringLiteral("TRUNCATE history"), QStringLiteral("DELETE FROM measurements")})
            EXPECT_FALSE(Runs(as(role), statement)) << role << ": " << statement.toStdString();
    }
    // Collapses runs of the same author. The expected three names show that each role's changes
    // were recorded under its own login, and that the reader made none.
    std::vector<QString> who;
    for (const HistoryEntry& entry : WholeHistory(*owner))
        if (who.empty() || who.back() != entry.Who)
            who.push_back(entry.Who);
    EXPECT_EQ(who, (std::vector<QString>{QStringLiteral("tlm"), QStringLiteral("lab_technician"),
                                         QStringLiteral("lab_head")}))
        << "each entry in its own role's name";
    // Changes made under three roles still form one verifiable chain.
    const JournalVerification verified = VerifyJournal(*owner);
    EXPECT_TRUE(verified.Good()) << VerificationSummary(verified).toStdString();

    // Made a reader again, the head may no longer change the laboratory.
    GrantJournalRole(*owner, QStringLiteral("lab_head"), JournalRole::Reader);
    // A new connection after the head is granted reader again: the rights are re-read and the
    // laboratory is refused.
    Journal demoted(as("lab_head"));
    EXPECT_FALSE(RightsOf(demoted).Laboratory);
    EXPECT_TRUE(Refused([&] { SetLaboratory(demoted, LaboratoryDetails{}); }));
}

// Each window's actions as the roles' rights allow them: a reader none, a
// technician the measurements' and samples' changes, a head also reports and
// the laboratory's records; what is refused names the role, the right and
// the group role that has it, and a file nobody may write says that instead.
TEST(JournalPermissions, EachRoleIsAllowedItsActionsAndToldWhyNotTheOthers)
{
    // Only Who is given, and every action is expected to be refused for it.
    const JournalRights none{QStringLiteral("lab_reader")};
    // Every right except reports and the laboratory.
    const JournalRights technician = [] {
        JournalRights rights = AllRights(QStringLiteral("lab_technician"));
        rights.Reports = rights.Laboratory = false;
        return rights;
    }();
    const JournalRights head = AllRights(QStringLiteral("lab_head"));
    // The group role is the least role that holds the right, and the right is quoted as the
    // English reason names it.
    const struct {
        JournalAction action;
        const char* group; // the least role that may
        const char* right; // as the English reason names it
    } cases[] = {
        {JournalAction::Import, "tlm_technician", "add measurements"},
        {JournalAction::Notes, "tlm_technician", "change notes"},
        {JournalAction::Withdraw, "tlm_technician", "withdraw or put back"},
        {JournalAction::Samples, "tlm_technician", "make or change samples"},
        {JournalAction::Exclusions, "tlm_technician", "exclude measurements"},
        {JournalAction::IssueReport, "tlm_head", "issue or revise reports"},
        {JournalAction::Laboratory, "tlm_head", "register of meters"},
    };
    // The reasons are checked in English, and the language is restored at the end.
    const std::int8_t language = Lang;
    Lang = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        // A right held only by the head is refused to the technician as well.
        const bool headOnly = QLatin1String(c.group) == QLatin1String("tlm_head");
        for (const JournalRights* rights : {&none, &technician, &head}) {
            // The head may do everything, the technician only what is not head-only, and the
            // reader nothing.
            const bool may = rights == &head || (rights == &technician && !headOnly);
            const JournalPermission permission = PermissionOf(*rights, c.action);
            EXPECT_EQ(permission.Allowed, may) << rights->Who.toStdString();
            if (may) {
                EXPECT_TRUE(permission.Why.isEmpty());
                continue;
            }
            // A refusal must name the role, the group role that holds the right, and the right
            // itself.
            for (const QString& named : {rights->Who, QString::fromLatin1(c.group), QString::fromLatin1(c.right)})
                EXPECT_TRUE(permission.Why.contains(named)) << permission.Why.toStdString();
        }
        // A journal open read-only gives one fixed reason for every action, whatever the roles.
        JournalRights readOnly;
        readOnly.ReadOnly = true;
        EXPECT_EQ(PermissionOf(readOnly, c.action).Why, QStringLiteral("The journal is open read-only"));
    }
    // The same refusal in Russian, checked word for word.
    Lang = 0;
    EXPECT_EQ(PermissionOf(none, JournalAction::IssueReport).Why,
              QStringLiteral("Роли lab_reader не разрешено выпускать протоколы и их редакции: это право роли "
                             "tlm_head (руководитель лаборатории)."));
    // Restores the language that was in force before the test.
    Lang = language;
}

TEST(SqliteJournalRights, AFileHasNoRolesWhoeverMayWriteItMayDoAll)
{
    QTemporaryDir folder;
    // A file journal in a fresh temporary folder, writable by the test.
    Journal journal(LocationOf(folder.filePath(QStringLiteral("journal.sqlite"))));
    const JournalRights rights = RightsOf(journal);
    EXPECT_TRUE(rights.Import && rights.Notes && rights.Withdraw && rights.Samples && rights.Exclusions &&
                rights.Reports && rights.Laboratory);
    // Even without roles, the rights carry a name for whoever writes.
    EXPECT_FALSE(rights.Who.isEmpty());
    // Roles do not exist for a file, so granting one throws.
    EXPECT_THROW(GrantJournalRole(journal, QStringLiteral("someone"), JournalRole::Reader), JournalError);
}

} // namespace
