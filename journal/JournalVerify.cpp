// The journal against its history: the chain recomputed, then the state the
// entries build up, kind by kind, against what the tables hold, all in one
// snapshot.

#include "journal/JournalVerify.h"

#include "journal/HistoryLog.h"
#include "journal/ImportDigest.h"
#include "journal/Journal.h"
#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"
#include "journal/SampleRows.h"
#include "texts/Language.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSqlQuery>

#include <map>
#include <memory>
#include <set>

namespace {

namespace Texts {
// %1 the entry's number, %2 what it is about.
const TextPair EntryChanged = {
    QStringLiteral("запись истории %1 (%2) изменена: её хеш не сходится с содержимым"),
    QStringLiteral("history entry %1 (%2) was changed: its hash does not match its content")};
const TextPair ChainBroken = {
    QStringLiteral("запись истории %1 (%2) не продолжает цепочку: хеш предыдущей записи не тот"),
    QStringLiteral("history entry %1 (%2) breaks the chain: it does not carry the previous entry's hash")};
// %1 the first entry missing, %2 the last.
const TextPair EntriesMissing = {QStringLiteral("записи истории %1–%2 удалены"),
                                 QStringLiteral("history entries %1–%2 were deleted")};
// %1 the measurement's number.
const TextPair MeasurementChanged = {QStringLiteral("измерение %1 не такое, каким его добавили"),
                                     QStringLiteral("measurement %1 is not as it was added")};
const TextPair MeasurementMissing = {QStringLiteral("измерение %1 удалено"),
                                     QStringLiteral("measurement %1 was deleted")};
const TextPair MeasurementUnrecorded = {QStringLiteral("измерения %1 нет ни в одной записи о добавлении"),
                                        QStringLiteral("measurement %1 is in no import's history entry")};
// %1 the import's number.
const TextPair ImportChanged = {QStringLiteral("добавление %1 не такое, как в истории"),
                                QStringLiteral("import %1 is not as its history entry says")};
const TextPair ImportMissing = {QStringLiteral("добавление %1 удалено"), QStringLiteral("import %1 was deleted")};
const TextPair ImportUnrecorded = {QStringLiteral("добавления %1 нет в истории"),
                                   QStringLiteral("import %1 is not in the history")};
// %1 the measurement's number.
const TextPair NotesChanged = {QStringLiteral("примечание к измерению %1 не такое, как в истории"),
                               QStringLiteral("the notes of measurement %1 are not as the history says")};
const TextPair WithdrawalChanged = {QStringLiteral("изъятие измерения %1 не такое, как в истории"),
                                    QStringLiteral("the withdrawal of measurement %1 is not as the history says")};
// %1 the sample's name.
const TextPair SampleChanged = {QStringLiteral("образец «%1» не такой, как в истории"),
                                QStringLiteral("sample '%1' is not as the history says")};
const TextPair SampleMissing = {QStringLiteral("образец «%1» удалён"), QStringLiteral("sample '%1' was deleted")};
const TextPair SampleUnrecorded = {QStringLiteral("образца «%1» нет в истории"),
                                   QStringLiteral("sample '%1' is not in the history")};
// %1 the report's number and revision.
const TextPair ReportPdfChanged = {QStringLiteral("PDF протокола %1 не тот, чей SHA-256 записан при выпуске"),
                                   QStringLiteral("the PDF of report %1 is not the one whose SHA-256 was kept")};
const TextPair ReportChanged = {QStringLiteral("протокол %1 не такой, как в истории"),
                                QStringLiteral("report %1 is not as the history says")};
const TextPair ReportMissing = {QStringLiteral("протокол %1 удалён"), QStringLiteral("report %1 was deleted")};
const TextPair ReportUnrecorded = {QStringLiteral("протокола %1 нет в истории"),
                                   QStringLiteral("report %1 is not in the history")};
// %1 entries, %2 measurements, %3 reports.
const TextPair AllGood = {
    QStringLiteral("Журнал сходится со своей историей: проверено записей истории %1, измерений %2, протоколов %3."),
    QStringLiteral("The journal matches its history: %1 history entries, %2 measurements, %3 reports checked.")};
// %1 how many things do not match.
const TextPair NotGood = {QStringLiteral("Журнал не сходится со своей историей (расхождений: %1):"),
                          QStringLiteral("The journal does not match its history (%1 mismatches):")};
// %1 is how many mismatches were counted but not listed.
const TextPair AndMore = {QStringLiteral("… и ещё %1"), QStringLiteral("… and %1 more")};
} // namespace Texts

// The subjects the history writes for samples and reports begin with these prefixes. Replay strips
// them to get the keys, and the checks add them back to name what they found.
const QString kSamplePrefix = QStringLiteral("sample ");
const QString kReportPrefix = QStringLiteral("report ");

// Rebuilds from the history the state the journal should be in, then compares each table against
// it. ReadHistory fills the maps, each Check reads one table against them, and every finding goes
// through Found.
class Verifier {
public:
    explicit Verifier(const JournalConnection& c) : c_(c) {}

    JournalVerification Run()
    {
        // Must run before any check. The maps are filled only while replaying entries, so checking
        // first would make every row look unrecorded.
        ReadHistory();
        CheckMeasurements();
        CheckImports();
        CheckNotes();
        CheckWithdrawals();
        CheckSamples();
        CheckReports();
        return std::move(result_);
    }

private:
    // What one import's entry promises. The walk with next assumes record.Ids and the measurement
    // rows both arrive in ascending id order.
    struct ExpectedImport {
        qint64 entry;
        ImportRecord record;
        QJsonObject provenance;
        size_t next = 0; // the next of record.Ids to meet in the table
        // Every row of this import is fed into the digest, including rows its Ids do not list.
        std::unique_ptr<ImportDigest> digest = std::make_unique<ImportDigest>();
        // Set once any row-level mismatch is reported for this import. The whole-import digest
        // comparison is then skipped, so the same damage is not named twice.
        bool rowFound = false; // a single row named already
    };
    // The entry number and the after state of the latest entry for a note or a report.
    struct Expected {
        qint64 entry;
        QJsonObject state;
    };
    // The latest Withdraw entry's reason and who, kept as raw bytes so they compare byte for byte
    // with the table's columns.
    struct ExpectedWithdrawal {
        qint64 entry;
        QByteArray reason, who;
        qint64 at;
    };
    // Fields build up across entries, while members are replaced only by an entry that lists them.
    struct ExpectedSample {
        qint64 entry;
        QJsonObject fields;
        std::set<qint64> members;
    };

    // Counts every mismatch but keeps only the first kMaxListed. VerificationSummary reports the
    // rest as a number.
    void Found(MismatchKind kind, qint64 entry, const QString& subject)
    {
        ++result_.MismatchCount;
        if (result_.Mismatches.size() < JournalVerification::kMaxListed)
            result_.Mismatches.push_back({kind, entry, subject});
    }

    void ReadHistory()
    {
        QSqlQuery query = c_.Exec(QStringLiteral("SELECT %1 FROM history ORDER BY id").arg(kHistoryColumns));
        qint64 lastId = 0;
        // The first entry is checked against FirstPreviousHash(), so it is linked the same way as
        // every later one.
        QByteArray lastHash = FirstPreviousHash();
        while (NextRow(query)) {
            const StoredHistoryRow row = StoredHistoryOf(query);
            ++result_.Entries;
            const QString subject = QString::fromUtf8(row.Subject);
            // lastId starts at 0, so the first entry must be 1. Example: ids 4 then 7 report
            // EntriesMissing "5-6". The link check is skipped for that row because its predecessor
            // is gone, so one gap is not also reported as a broken chain.
            if (row.Id != lastId + 1)
                Found(MismatchKind::EntriesMissing, row.Id, QStringLiteral("%1-%2").arg(lastId + 1).arg(row.Id - 1));
            else if (row.PreviousHash != lastHash)
                Found(MismatchKind::ChainBroken, row.Id, subject);
            // Checked whatever the link check found, so an entry can be named both for its link
            // and for its content.
            if (row.HashOfContent() != row.Hash)
                Found(MismatchKind::EntryChanged, row.Id, subject);
            lastId = row.Id;
            // Carries forward the hash stored in the row, not a recomputed one. An edited entry is
            // then named once, and the next entry's link still checks against what it carries.
            lastHash = row.Hash;
            // Damaged entries are still replayed, so the tables are compared with the history as
            // it is stored.
            Replay(row, subject);
        }
    }

    // A later entry for the same subject overwrites an earlier one, so each map ends with the
    // latest state.
    void Replay(const StoredHistoryRow& row, const QString& subject)
    {
        const QString kind = QString::fromUtf8(row.Kind);
        if (kind == HistoryKind::Import) {
            const qint64 import = ImportOfSubject(subject);
            const QJsonObject after = HistoryObject(row.After);
            auto& expected = imports_[import];
            // A second Import entry for the same import replaces the first completely, including
            // its digest and progress.
            expected = std::make_unique<ExpectedImport>();
            expected->entry = row.Id;
            expected->record = ImportRecordOf(after);
            expected->provenance = after;
        } else if (kind == HistoryKind::Note) {
            notes_[MeasurementOfSubject(subject)] = {row.Id, HistoryObject(row.After)};
        } else if (kind == HistoryKind::Withdraw) {
            withdrawals_[MeasurementOfSubject(subject)] = {row.Id, row.Why, row.Who, row.At};
        } else if (kind == HistoryKind::PutBack) {
            // A measurement that is withdrawn and then put back expects no withdrawals row.
            withdrawals_.erase(MeasurementOfSubject(subject));
        } else if (kind == HistoryKind::SampleAdd || kind == HistoryKind::SampleSet) {
            ReplaySample(row, kind == HistoryKind::SampleAdd);
        } else if (kind.startsWith(QStringLiteral("report")) && subject.startsWith(kReportPrefix)) {
            reports_[subject.mid(kReportPrefix.size())] = {row.Id, HistoryObject(row.After)};
        }
    }

    // A sample is known by its name; a change of its fields may rename it.
    void ReplaySample(const StoredHistoryRow& row, bool added)
    {
        const QJsonObject before = HistoryObject(row.Before);
        QJsonObject after = HistoryObject(row.After);
        const QString subjectName = QString::fromUtf8(row.Subject).mid(kSamplePrefix.size());
        // The name before the change comes from the entry's before state, or from the subject when
        // that state has none.
        const QString was = before.value(QStringLiteral("name")).toString(subjectName);
        ExpectedSample sample{row.Id, {}, {}};
        // A change carries over the fields and members kept under the old name and drops that key,
        // so a renamed sample is expected only under its new name. An add, or a change to an
        // unknown name, starts empty.
        if (!added) {
            auto old = samples_.find(was);
            if (old != samples_.end()) {
                sample.members = old->second.members;
                sample.fields = old->second.fields;
                samples_.erase(old);
            }
        }
        // Members are replaced only when the after state lists them; otherwise the carried-over
        // set stays.
        if (after.contains(QStringLiteral("members"))) {
            sample.members.clear();
            for (const QJsonValue& id : after.value(QStringLiteral("members")).toArray())
                sample.members.insert(id.toInteger());
        }
        after.remove(QStringLiteral("members"));
        // Members are compared as a set and id is not compared at all, so neither may remain among
        // the fields.
        after.remove(QStringLiteral("id"));
        // Merges key by key, so an entry naming only the changed fields updates those and keeps
        // the rest.
        for (auto it = after.begin(); it != after.end(); ++it)
            sample.fields.insert(it.key(), it.value());
        samples_[after.value(QStringLiteral("name")).toString(subjectName)] = std::move(sample);
    }

    void CheckMeasurements()
    {
        // The merge with each import's Ids depends on these rows coming in ascending id order.
        c_.Dialect.ReadStoredMeasurements(c_, [&](const StoredMeasurement& row) {
            ++result_.Measurements;
            const auto found = imports_.find(row.Import);
            if (found == imports_.end()) {
                // No import entry covers this row, so no entry can be named; -1 stands for none.
                Found(MismatchKind::MeasurementUnrecorded, -1, MeasurementSubject(row.Id));
                return;
            }
            ExpectedImport& expected = *found->second;
            expected.digest->Add(row);
            const std::vector<qint64>& ids = expected.record.Ids;
            // Listed ids below this row were never met, so they are gone. Example: Ids {10, 11,
            // 12} and rows 10, 12. At row 12, 11 is reported missing and next moves to 12.
            while (expected.next < ids.size() && ids[expected.next] < row.Id) {
                Found(MismatchKind::MeasurementMissing, expected.entry, MeasurementSubject(ids[expected.next++]));
                expected.rowFound = true;
            }
            if (expected.next < ids.size() && ids[expected.next] == row.Id) {
                // Checks holds four big-endian bytes per id, at the same position as in Ids.
                // Example: next 2 reads bytes 8 to 11.
                const char* check = expected.record.Checks.constData() + 4 * expected.next;
                const quint32 kept = (quint32(quint8(check[0])) << 24) | (quint32(quint8(check[1])) << 16) |
                                     (quint32(quint8(check[2])) << 8) | quint32(quint8(check[3]));
                if (kept != RowCheck(row)) {
                    Found(MismatchKind::MeasurementChanged, expected.entry, MeasurementSubject(row.Id));
                    expected.rowFound = true;
                }
                ++expected.next;
                return;
            }
            // The row is not the next listed id, for example an id beyond the end of Ids, so the
            // import's entry does not account for it.
            Found(MismatchKind::MeasurementUnrecorded, expected.entry, MeasurementSubject(row.Id));
            expected.rowFound = true;
        });
        for (auto& [import, expected] : imports_) {
            const std::vector<qint64>& ids = expected->record.Ids;
            // Ids left after all rows were read have no row.
            while (expected->next < ids.size()) {
                Found(MismatchKind::MeasurementMissing, expected->entry, MeasurementSubject(ids[expected->next++]));
                expected->rowFound = true;
            }
            // The rows' checks are only finders: the digest is the proof.
            const QString digest = expected->digest->Json().value(QStringLiteral("digest")).toString();
            // With no row-level finding, an invalid record or a digest that differs still marks
            // the import as changed. This catches changes the four-byte row checks can miss.
            if (!expected->rowFound && (!expected->record.Valid || digest.toLatin1() != expected->record.Digest))
                Found(MismatchKind::ImportChanged, expected->entry, ImportSubject(import));
        }
    }

    void CheckImports()
    {
        QSqlQuery query =
            c_.Exec(QStringLiteral("SELECT id, read_at, meter_version, file, entered_at FROM imports ORDER BY id"));
        std::set<qint64> seen;
        while (NextRow(query)) {
            const qint64 id = query.value(0).toLongLong();
            seen.insert(id);
            const auto found = imports_.find(id);
            if (found == imports_.end()) {
                Found(MismatchKind::ImportUnrecorded, -1, ImportSubject(id));
                continue;
            }
            // Only the keys the current row yields are compared, so keys found only in the entry
            // are ignored. At most one ImportChanged is reported per row, because of the break.
            const QJsonObject now = ProvenanceJson(query.value(1), query.value(2), query.value(3), query.value(4));
            for (auto it = now.begin(); it != now.end(); ++it) {
                if (found->second->provenance.value(it.key()) != it.value()) {
                    Found(MismatchKind::ImportChanged, found->second->entry, ImportSubject(id));
                    break;
                }
            }
        }
        // An import whose entry exists but whose row was not met in the table.
        for (const auto& [id, expected] : imports_)
            if (!seen.count(id))
                Found(MismatchKind::ImportMissing, expected->entry, ImportSubject(id));
    }

    void CheckNotes()
    {
        QSqlQuery query = c_.Exec(QStringLiteral("SELECT measurement_id, notes FROM measurement_notes"));
        std::set<qint64> seen;
        while (NextRow(query)) {
            const qint64 id = query.value(0).toLongLong();
            seen.insert(id);
            const auto found = notes_.find(id);
            // With no note entry the expected text is empty. A null or empty notes row therefore
            // matches, while a non-empty one is reported with entry -1.
            const QString kept =
                found == notes_.end() ? QString() : found->second.state.value(QStringLiteral("notes")).toString();
            if (kept != TextOfBytes(query.value(1)))
                Found(MismatchKind::NotesChanged, found == notes_.end() ? -1 : found->second.entry,
                      MeasurementSubject(id));
        }
        // An entry with empty notes needs no row; one with text whose row is gone is reported.
        for (const auto& [id, expected] : notes_)
            if (!seen.count(id) && !expected.state.value(QStringLiteral("notes")).toString().isEmpty())
                Found(MismatchKind::NotesChanged, expected.entry, MeasurementSubject(id));
    }

    void CheckWithdrawals()
    {
        QSqlQuery query = c_.Exec(QStringLiteral("SELECT measurement_id, reason, withdrawn_at, who FROM withdrawals"));
        std::set<qint64> seen;
        while (NextRow(query)) {
            const qint64 id = query.value(0).toLongLong();
            seen.insert(id);
            const auto found = withdrawals_.find(id);
            // A row with no expected withdrawal, or whose reason, time or who differs, is
            // WithdrawalChanged.
            if (found == withdrawals_.end() || found->second.reason != query.value(1).toByteArray() ||
                found->second.at != query.value(2).toLongLong() || found->second.who != query.value(3).toByteArray())
                Found(MismatchKind::WithdrawalChanged, found == withdrawals_.end() ? -1 : found->second.entry,
                      MeasurementSubject(id));
        }
        // Withdrawn by the history but with no row in the table.
        for (const auto& [id, expected] : withdrawals_)
            if (!seen.count(id))
                Found(MismatchKind::WithdrawalChanged, expected.entry, MeasurementSubject(id));
    }

    // Missing and null, an empty text and null, are the same field.
    static bool Same(const QJsonValue& a, const QJsonValue& b)
    {
        const auto none = [](const QJsonValue& v) {
            return v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty());
        };
        // Example: the kept fields lack "comment" while the row has "" for it, and the two count
        // as the same.
        return (none(a) && none(b)) || a == b;
    }

    void CheckSamples()
    {
        // Read first and keyed by sample id. At the comparison, operator[] gives a sample with no
        // members an empty set, which equals an empty expected set.
        std::map<qint64, std::set<qint64>> members;
        QSqlQuery member = c_.Exec(QStringLiteral("SELECT sample_id, measurement_id FROM sample_members"));
        while (NextRow(member))
            members[member.value(0).toLongLong()].insert(member.value(1).toLongLong());
        QSqlQuery query = c_.Exec(QStringLiteral("SELECT %1 FROM samples").arg(kSampleColumns));
        std::set<QString> seen;
        while (NextRow(query)) {
            const JournalSample sample = SampleOfRow(query);
            seen.insert(sample.Name);
            const QString subject = kSamplePrefix + sample.Name;
            // Samples are matched by name, not by row id, as replay keys them.
            const auto found = samples_.find(sample.Name);
            if (found == samples_.end()) {
                Found(MismatchKind::SampleUnrecorded, -1, subject);
                continue;
            }
            const QJsonObject now = SampleJson(sample);
            const QJsonObject& kept = found->second.fields;
            bool same = members[sample.Id] == found->second.members;
            // Compared in both directions, so a field present on only one side counts unless Same
            // treats it as none.
            for (auto it = now.begin(); same && it != now.end(); ++it)
                same = Same(it.value(), kept.value(it.key()));
            for (auto it = kept.begin(); same && it != kept.end(); ++it)
                same = Same(it.value(), now.value(it.key()));
            if (!same)
                Found(MismatchKind::SampleChanged, found->second.entry, subject);
        }
        // Expected by the history under a name no row has.
        for (const auto& [name, expected] : samples_)
            if (!seen.count(name))
                Found(MismatchKind::SampleMissing, expected.entry, kSamplePrefix + name);
    }

    // The SHA-256 kept as its 32 bytes or as hex.
    static QByteArray HexOf(const QByteArray& kept) { return kept.size() == 32 ? kept.toHex() : kept.toLower(); }

    void CheckReports()
    {
        QSqlQuery query = c_.Exec(QStringLiteral("SELECT number, revision, pdf, pdf_sha256 FROM reports"));
        std::set<QString> seen;
        while (NextRow(query)) {
            ++result_.Reports;
            // The name is number and revision. Example: number "42" and revision 1 give "42/1",
            // matching the keys Replay builds.
            const QString name = QStringLiteral("%1/%2").arg(TextOfBytes(query.value(0))).arg(query.value(1).toInt());
            seen.insert(name);
            const QByteArray kept = HexOf(query.value(3).toByteArray());
            // Recomputed from the stored PDF whatever the history says, so a replaced PDF is found
            // even for a report with no entry.
            if (QCryptographicHash::hash(query.value(2).toByteArray(), QCryptographicHash::Sha256).toHex() != kept)
                Found(MismatchKind::ReportPdfChanged, -1, kReportPrefix + name);
            const auto found = reports_.find(name);
            if (found == reports_.end()) {
                Found(MismatchKind::ReportUnrecorded, -1, kReportPrefix + name);
                continue;
            }
            const QJsonValue recorded = found->second.state.value(QStringLiteral("pdf_sha256"));
            // Compared only when the entry's state holds pdf_sha256 as a string; otherwise the
            // report passes on being present.
            if (recorded.isString() && recorded.toString().toLatin1().toLower() != kept)
                Found(MismatchKind::ReportChanged, found->second.entry, kReportPrefix + name);
        }
        for (const auto& [name, expected] : reports_)
            if (!seen.count(name))
                Found(MismatchKind::ReportMissing, expected.entry, kReportPrefix + name);
    }

    // A reference, so the connection must outlive the Verifier. Run moves result_ out, so one
    // Verifier runs once.
    const JournalConnection& c_;
    JournalVerification result_;
    // Ordered maps, so the closing loops of each check report in ascending id or name order.
    std::map<qint64, std::unique_ptr<ExpectedImport>> imports_;
    std::map<qint64, Expected> notes_;
    std::map<qint64, ExpectedWithdrawal> withdrawals_;
    std::map<QString, ExpectedSample> samples_;
    std::map<QString, Expected> reports_;
};

} // namespace

JournalVerification VerifyJournal(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        // Every check reads the same snapshot, so writes made during the run cannot produce
        // mismatches.
        c.Dialect.BeginSnapshot(c);
        try {
            JournalVerification result = Verifier(c).Run();
            // The snapshot is rolled back both after success and on any exception, which is then
            // rethrown, so it is always ended.
            c.Rollback();
            return result;
        } catch (...) {
            c.Rollback();
            throw;
        }
    });
}

QString MismatchText(const JournalMismatch& m)
{
    // The part of Subject after the first space. Example: "measurement 17" gives "17", and a
    // sample name that contains spaces is kept whole.
    const QString number = m.Subject.section(QLatin1Char(' '), 1);
    switch (m.Kind) {
    case MismatchKind::EntryChanged:
        return Tr(Texts::EntryChanged).arg(m.Entry).arg(m.Subject);
    case MismatchKind::ChainBroken:
        return Tr(Texts::ChainBroken).arg(m.Entry).arg(m.Subject);
    case MismatchKind::EntriesMissing:
        // The subject "5-6" is split on '-' into the first and the last missing entry.
        return Tr(Texts::EntriesMissing)
            .arg(m.Subject.section(QLatin1Char('-'), 0, 0), m.Subject.section(QLatin1Char('-'), 1));
    case MismatchKind::MeasurementChanged:
        return Tr(Texts::MeasurementChanged).arg(number);
    case MismatchKind::MeasurementMissing:
        return Tr(Texts::MeasurementMissing).arg(number);
    case MismatchKind::MeasurementUnrecorded:
        return Tr(Texts::MeasurementUnrecorded).arg(number);
    case MismatchKind::ImportChanged:
        return Tr(Texts::ImportChanged).arg(number);
    case MismatchKind::ImportMissing:
        return Tr(Texts::ImportMissing).arg(number);
    case MismatchKind::ImportUnrecorded:
        return Tr(Texts::ImportUnrecorded).arg(number);
    case MismatchKind::NotesChanged:
        return Tr(Texts::NotesChanged).arg(number);
    case MismatchKind::WithdrawalChanged:
        return Tr(Texts::WithdrawalChanged).arg(number);
    case MismatchKind::SampleChanged:
        return Tr(Texts::SampleChanged).arg(number);
    case MismatchKind::SampleMissing:
        return Tr(Texts::SampleMissing).arg(number);
    case MismatchKind::SampleUnrecorded:
        return Tr(Texts::SampleUnrecorded).arg(number);
    case MismatchKind::ReportPdfChanged:
        return Tr(Texts::ReportPdfChanged).arg(number);
    case MismatchKind::ReportChanged:
        return Tr(Texts::ReportChanged).arg(number);
    case MismatchKind::ReportMissing:
        return Tr(Texts::ReportMissing).arg(number);
    case MismatchKind::ReportUnrecorded:
        return Tr(Texts::ReportUnrecorded).arg(number);
    }
    // Reached only when Kind holds a value outside the enum; the raw subject is shown instead.
    return m.Subject;
}

QString VerificationSummary(const JournalVerification& v)
{
    if (v.Good())
        return Tr(Texts::AllGood).arg(v.Entries).arg(v.Measurements).arg(v.Reports);
    QStringList lines{Tr(Texts::NotGood).arg(v.MismatchCount)};
    for (const JournalMismatch& m : v.Mismatches)
        lines << MismatchText(m);
    // Example: 1200 counted with 1000 listed adds the line "… and 200 more".
    if (v.MismatchCount > static_cast<long long>(v.Mismatches.size()))
        lines << Tr(Texts::AndMore).arg(v.MismatchCount - static_cast<long long>(v.Mismatches.size()));
    return lines.join(QLatin1Char('\n'));
}
