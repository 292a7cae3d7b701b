// tlm-cli and the journal's record of changes, the real program on a real
// SQLite file and a real PostgreSQL server: withdraw (and its old name
// remove) and put-back with their reason, history as text and JSON, verify's
// exit status against changes made with plain SQL behind the program's back,
// and the chain of hashes worked out again by Python's hashlib.

#include "cli/CliExitCodes.h"
#include "journal/JournalHistory.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/CliProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// For each backend, SetUp imports 20 sample measurements into the journal the base class opened.
// It keeps their ids in list order, so ids_[4] is the fifth measurement.
class CliHistory : public JournalBackendTest {
protected:
    void SetUp() override
    {
        JournalBackendTest::SetUp();
        // This single import gives each measurement its first history entry, of kind "import". The
        // later tests count entries starting from it.
        journal_->Import(SampleArchive(1, 20), {{}, {}, QStringLiteral("/lab/a.tl")});
        ids_.clear();
        for (const JournalEntry& entry : journal_->List({}))
            ids_.push_back(entry.Id);
    }

    bool Postgres() const { return GetParam() == "postgresql"; }

    // Every command goes to text_, the same journal the fixture writes through journal_. Checks
    // such as journal_->Count() therefore see what tlm-cli changed.
    CliRun Cli(const QStringList& arguments) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments(QStringList{QStringLiteral("--journal"), text_, QStringLiteral("journal")} + arguments);
        return FinishCliRun(process);
    }

    // On PostgreSQL the history names the database user from the location. On SQLite it names the
    // login of the effective OS user, read with getpwuid(geteuid()).
    QString ExpectedWho() const
    {
        return Postgres() ? location_.User : QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    }

    // Statements that change the history behind the program's back have to
    // get past the triggers that refuse it first.
    QStringList DropHistoryTriggers() const
    {
        // The trigger names and the DROP syntax differ by backend. PostgreSQL needs "ON history";
        // SQLite drops its update and delete triggers by name alone.
        if (Postgres())
            return {QStringLiteral("DROP TRIGGER history_no_change ON history"),
                    QStringLiteral("DROP TRIGGER history_own_entry ON history")};
        return {QStringLiteral("DROP TRIGGER history_no_update"), QStringLiteral("DROP TRIGGER history_no_delete")};
    }

    std::vector<qint64> ids_;
};

TEST_P(CliHistory, WithdrawAndPutBackWithTheirReasonsAndTheHistoryNamesWhoWhenWhatAndWhy)
{
    // One id is used, so every count message below reads 1.
    const QString id = QString::number(ids_[4]);
    const CliRun withdrawn = Cli({QStringLiteral("withdraw"), QStringLiteral("--ids"), id, QStringLiteral("--reason"),
                                  QStringLiteral("датчик не прогрет")});
    ASSERT_EQ(withdrawn.exitCode, ceOk) << withdrawn.err.toStdString();
    // With no --lang the messages come in Russian. Withdrawing leaves 20 minus 1 in the count
    // below.
    EXPECT_EQ(withdrawn.err, QStringLiteral("Изъято измерений: 1\n"));
    EXPECT_EQ(journal_->Count(), 19);
    // put-back without --reason is refused with ceUsage. The count reaches 20 only after the next,
    // reasoned put-back.
    const CliRun noReason = Cli({QStringLiteral("put-back"), QStringLiteral("--ids"), id});
    EXPECT_EQ(noReason.exitCode, ceUsage);
    const CliRun back = Cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("put-back"),
                             QStringLiteral("--ids"), id, QStringLiteral("--reason"), QStringLiteral("warm now")});
    ASSERT_EQ(back.exitCode, ceOk) << back.err.toStdString();
    EXPECT_EQ(back.err, QStringLiteral("Measurements put back: 1\n"));
    EXPECT_EQ(journal_->Count(), 20);

    const CliRun json = Cli({QStringLiteral("history"), QStringLiteral("--ids"), id, QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, ceOk) << json.err.toStdString();
    // The JSON on stdout lists this id's history entries oldest first: import, then withdraw, then
    // put-back.
    const QJsonArray entries = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(entries.size(), 3) << json.out.toStdString();
    const struct {
        const char* kind;
        const char* why;
    } expected[] = {{"import", ""}, {"withdraw", "датчик не прогрет"}, {"put-back", "warm now"}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject entry = entries[i].toObject();
        EXPECT_EQ(entry.value(QStringLiteral("kind")).toString(), QLatin1String(expected[i].kind)) << i;
        EXPECT_EQ(entry.value(QStringLiteral("why")).toString(), QString::fromUtf8(expected[i].why)) << i;
        EXPECT_EQ(entry.value(QStringLiteral("who")).toString(), ExpectedWho()) << i;
        // timeSpec is UTC only if the text carries a UTC designator. The 300-second window allows
        // for the time the runs take.
        const QDateTime at = QDateTime::fromString(entry.value(QStringLiteral("at")).toString(), Qt::ISODate);
        EXPECT_EQ(at.timeSpec(), Qt::UTC) << "moments in UTC";
        EXPECT_LE(std::abs(at.secsTo(QDateTime::currentDateTimeUtc())), 300) << i;
    }
    EXPECT_EQ(entries[1].toObject().value(QStringLiteral("subject")).toString(), QStringLiteral("measurement ") + id);

    // The same as text: a line an entry, the kind and the change in the language asked for.
    const CliRun text = Cli({QStringLiteral("history"), QStringLiteral("--ids"), id});
    ASSERT_EQ(text.exitCode, ceOk);
    // Empty parts are skipped so that the final newline adds no line. lines[1] is the withdraw
    // entry, with tab-separated columns and the reason in the last one.
    const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\tИзъятие\t"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("в журнале → изъято"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tдатчик не прогрет"))) << lines[1].toStdString();

    // After only legitimate changes, verify succeeds and reports on stderr.
    const CliRun verified = Cli({QStringLiteral("verify")});
    EXPECT_EQ(verified.exitCode, ceOk) << verified.out.toStdString() << verified.err.toStdString();
    EXPECT_TRUE(verified.err.startsWith(QStringLiteral("Журнал сходится со своей историей")))
        << verified.err.toStdString();
}

// Verify's status and message for each change made with plain SQL, on a
// journal of its own.
TEST_P(CliHistory, VerifyNamesWhatPlainSqlChangedAndEndsWithEight)
{
    // Each case pairs raw SQL with the text that verify's failure output must name.
    struct Case {
        const char* what;
        QStringList statements;
        bool history;  // the triggers go first
        QString named; // in the message
    };
    // Each fresh journal below sets the same note on ids_[2], and the statements use numbers taken
    // from ids_. The cases therefore rely on a fresh import numbering its measurements as the
    // fixture's did.
    journal_->SetNotes(ids_[2], QStringLiteral("скол"));
    const QString value = QString::number(ids_[6]);
    const QString noted = QString::number(ids_[2]);
    const QString gone = QString::number(ids_[9]);
    // History entry 1 is the import and entry 2 is the note. Deleting entry 2 leaves the stored
    // note without a matching history entry, so verify names the note rather than the deleted
    // entry. Editing entry 1 makes verify name that entry.
    const Case cases[] = {
        {"a value changed",
         {QStringLiteral("UPDATE measurements SET value_key = value_key + 1 WHERE id = %1").arg(value)},
         false,
         QStringLiteral("измерение %1 не такое, каким его добавили").arg(value)},
        {"a note changed",
         {Postgres()
              ? QStringLiteral("UPDATE measurement_notes SET notes = '\\x78'::bytea WHERE measurement_id = %1")
                    .arg(noted)
              : QStringLiteral("UPDATE measurement_notes SET notes = X'78' WHERE measurement_id = %1").arg(noted)},
         false,
         QStringLiteral("примечание к измерению %1 не такое, как в истории").arg(noted)},
        {"a measurement deleted",
         {QStringLiteral("DELETE FROM measurements WHERE id = %1").arg(gone)},
         false,
         QStringLiteral("измерение %1 удалено").arg(gone)},
        {"the last history entry deleted",
         {QStringLiteral("DELETE FROM history WHERE id = 2")},
         true,
         QStringLiteral("примечание к измерению %1 не такое, как в истории").arg(noted)},
        {"a history entry edited",
         {Postgres() ? QStringLiteral("UPDATE history SET who = '\\x6d616c6c6f7279'::bytea WHERE id = 1")
                     : QStringLiteral("UPDATE history SET who = X'6d616c6c6f7279' WHERE id = 1")},
         true,
         QStringLiteral("запись истории 1")},
    };
    // Each case on a copy of the journal as it is now: a journal of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new journal on the same backend, so one case's damage never reaches the
        // next.
        const QString place = NewJournalText(GetParam());
        const JournalLocation copy = LocationOf(place);
        {
            Journal fresh(copy);
            fresh.Import(SampleArchive(1, 20), {{}, {}, QStringLiteral("/lab/a.tl")});
            fresh.SetNotes(ids_[2], QStringLiteral("скол"));
        }
        QProcess process;
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments({QStringLiteral("--journal"), place, QStringLiteral("journal"), QStringLiteral("verify")});
        // The untouched copy must verify first. Any later failure then comes only from the
        // statements.
        const CliRun good = FinishCliRun(process);
        ASSERT_EQ(good.exitCode, ceOk) << good.out.toStdString();
        // The triggers are dropped only for the history cases; without that they would refuse
        // those statements.
        RawSql(copy, (c.history ? DropHistoryTriggers() : QStringList()) + c.statements);
        QProcess again;
        again.setProgram(QStringLiteral(TLM_CLI));
        again.setArguments({QStringLiteral("--journal"), place, QStringLiteral("journal"), QStringLiteral("verify")});
        const CliRun bad = FinishCliRun(again);
        EXPECT_EQ(bad.exitCode, ceJournal);
        // The failure is read from stdout, while the success message earlier was read from stderr.
        const QString out = QString::fromUtf8(bad.out);
        EXPECT_TRUE(out.startsWith(QStringLiteral("Журнал не сходится со своей историей"))) << out.toStdString();
        EXPECT_TRUE(out.contains(c.named)) << out.toStdString();
    }
}

// The stored chain, worked out again by Python's hashlib from the stored
// fields: every hash as the journal keeps it, every entry linked to the one before.
TEST_P(CliHistory, EveryStoredHashIsTheSha256AnAuditorWorksOut)
{
    // The note holds guillemets and a newline, so the hash covers non-ASCII and control bytes.
    // Withdrawing two ids gives two entries, and setting and clearing the note gives two more.
    journal_->SetNotes(ids_[1], QStringLiteral("трещина «по углу»\n"));
    journal_->Withdraw({ids_[3], ids_[5]}, QStringLiteral("проба"));
    journal_->PutBack({ids_[5]}, QStringLiteral("ошибка"));
    journal_->SetNotes(ids_[1], QString());
    QByteArray lines;
    std::vector<QByteArray> stored;
    {
        // A named connection "chain" leaves the default connection alone. The block ends db and
        // query before removeDatabase, which Qt requires so that no connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(Postgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("chain"));
        if (Postgres()) {
            db.setDatabaseName(location_.Database);
            db.setUserName(location_.User);
            db.setConnectOptions(location_.Options);
        } else {
            db.setDatabaseName(location_.Path);
        }
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT id, made_at, who, kind, subject, before_state, after_state, why, "
                                              "previous_hash, hash FROM history ORDER BY id")));
        while (query.next()) {
            // id and made_at go in as integers. The other eight columns go in as hex of their raw
            // bytes, so the script hashes exactly what is stored whatever the column type. The
            // result is one compact JSON line per entry.
            QJsonObject entry{{QStringLiteral("id"), query.value(0).toLongLong()},
                              {QStringLiteral("at"), query.value(1).toLongLong()}};
            const char* names[] = {"who", "kind", "subject", "before", "after", "why", "previous_hash", "hash"};
            for (int i = 0; i < 8; ++i)
                entry.insert(QLatin1String(names[i]), QString::fromLatin1(query.value(2 + i).toByteArray().toHex()));
            stored.push_back(query.value(9).toByteArray().toHex());
            lines += QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("chain"));
    ASSERT_EQ(stored.size(), 6u) << "import, two notes, two withdrawals, a putting back";
    QProcess python;
    // The script reads the lines on stdin. closeWriteChannel marks their end, and without it the
    // wait below would time out.
    python.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral(TLM_HISTORY_CHAIN)});
    python.write(lines);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Each output line is expected to be "id hash linked". QList::value gives an empty line past
    // the end, so short output fails the three-word assertion instead of reading out of range.
    const QList<QByteArray> worked = python.readAllStandardOutput().split('\n');
    for (size_t i = 0; i < stored.size(); ++i) {
        const QList<QByteArray> words = worked.value(static_cast<qsizetype>(i)).split(' ');
        ASSERT_EQ(words.size(), 3) << i;
        EXPECT_EQ(words[1], stored[i]) << "entry " << words[0].toStdString();
        EXPECT_EQ(words[2], "linked") << "entry " << words[0].toStdString();
    }
}

TLM_ON_BOTH_BACKENDS(CliHistory);

} // namespace
