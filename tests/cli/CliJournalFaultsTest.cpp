// tlm-cli on a journal that holds less than the command line asks or is
// damaged: numbers past the journal's largest, values it cannot keep, one
// page of a real file overwritten. The real program on SQLite files.

#include "cli/CliExitCodes.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/CliProcess.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CliJournalFaults : public ::testing::Test {
protected:
    CliRun Run(const QStringList& arguments) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments(
            QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--journal"), journal} +
            arguments);
        return FinishCliRun(process);
    }

    // A project of the records given as the table shows them.
    QString Project(const QString& name, const std::vector<QStringList>& records) const
    {
        const QString path = folder.filePath(name);
        SaveProject(ArchiveTable(0, records), path);
        return path;
    }

    QTemporaryDir folder;
    QString journal = folder.filePath(QStringLiteral("journal.sqlite"));
};

// --ids 9223372036854775807 spelt its range out without end (10 GB in 20 s):
// now each command refuses a number past the journal's largest at once.
TEST_F(CliJournalFaults, IdsPastTheJournalsLargestAreRefusedAtOnce)
{
    ASSERT_EQ(
        Run({QStringLiteral("journal"), QStringLiteral("import"), Project(QStringLiteral("a.tl"), SixColumnRecords(5))})
            .exitCode,
        ceOk);
    for (const QString& ids : {QStringLiteral("9223372036854775807"),
                               QStringLiteral("9223372036854775000-9223372036854775807"), QStringLiteral("2,6")}) {
        for (const QStringList& command :
             {QStringList{QStringLiteral("list")}, QStringList{QStringLiteral("stats")},
              QStringList{QStringLiteral("withdraw"), QStringLiteral("--reason"), QStringLiteral("x")},
              QStringList{QStringLiteral("sample"), QStringLiteral("add"), ids}}) {
            SCOPED_TRACE((command.join(QLatin1Char(' ')) + QLatin1Char(' ') + ids).toStdString());
            const CliRun run =
                Run(QStringList{QStringLiteral("journal")} + command + QStringList{QStringLiteral("--ids"), ids});
            EXPECT_EQ(run.exitCode, ceUsage) << run.err.toStdString();
            EXPECT_EQ(run.err,
                      QStringLiteral("ids \"%1\": the journal has no measurement numbered above 5\n").arg(ids));
        }
    }
    // A range that runs past the largest ends there.
    const CliRun listed = Run({QStringLiteral("journal"), QStringLiteral("list"), QStringLiteral("--json"),
                               QStringLiteral("--ids"), QStringLiteral("4-999999")});
    EXPECT_EQ(listed.exitCode, ceOk) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count("\"id\""), 2);
}

// A value whose key overflowed 64 bits was stored as -922337203685477.6250.
TEST_F(CliJournalFaults, AValueTheJournalCannotHoldIsLeftOutAndSaid)
{
    std::vector<QStringList> records = SixColumnRecords(3);
    records[1][3] = QStringLiteral("922337203685478");
    const CliRun run =
        Run({QStringLiteral("journal"), QStringLiteral("import"), Project(QStringLiteral("b.tl"), records)});
    EXPECT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("2 new, 0 already in the journal"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("1 row without a record number, a value or a date and time (or with a "
                                                "value the journal cannot hold) was not added")))
        << run.err.toStdString();
    const CliRun listed = Run({QStringLiteral("journal"), QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_FALSE(listed.out.contains("922337203685")) << listed.out.toStdString();
}

// One 4 KiB page overwritten: list and export gave part of the rows and
// import added into it, all with status 0; only stats said "malformed". Now
// each says the damage (status 8), the file is left as it was, and `journal
// check` names the problems.
TEST_F(CliJournalFaults, ADamagedJournalIsSaidByEveryCommandAndFoundByTheCheck)
{
    const QString project = Project(QStringLiteral("c.tl"), SixColumnRecords(4200));
    ASSERT_EQ(Run({QStringLiteral("journal"), QStringLiteral("import"), project}).exitCode, ceOk);
    const CliRun whole = Run({QStringLiteral("journal"), QStringLiteral("check")});
    EXPECT_EQ(whole.exitCode, ceOk) << whole.err.toStdString();
    EXPECT_TRUE(whole.out.contains("is whole")) << whole.out.toStdString();

    int pageSize = 0;
    qint64 page = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
        db.setDatabaseName(journal);
        ASSERT_TRUE(db.open());
        QSqlQuery size(QStringLiteral("PRAGMA page_size"), db);
        ASSERT_TRUE(size.next());
        pageSize = size.value(0).toInt();
        QSqlQuery leaf(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'measurements' AND pagetype = 'leaf' "
                                      "ORDER BY pageno LIMIT 1 OFFSET 20"),
                       db);
        ASSERT_TRUE(leaf.next());
        page = leaf.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pages"));
    {
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(pageSize, '\x5a')), pageSize);
    }
    const QByteArray damaged = FileBytes(journal);

    const QString exported = folder.filePath(QStringLiteral("all.csv"));
    for (const QStringList& command :
         {QStringList{QStringLiteral("list")}, QStringList{QStringLiteral("list"), QStringLiteral("--json")},
          QStringList{QStringLiteral("export"), QStringLiteral("-o"), exported}, QStringList{QStringLiteral("stats")},
          QStringList{QStringLiteral("import"), Project(QStringLiteral("d.tl"), SixColumnRecords(4300))}}) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const CliRun run = Run(QStringList{QStringLiteral("journal")} + command);
        EXPECT_EQ(run.exitCode, ceJournal) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("is damaged"))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.size() << " bytes given out";
    }
    EXPECT_FALSE(QFile::exists(exported));
    EXPECT_EQ(FileBytes(journal), damaged);

    const CliRun check = Run({QStringLiteral("journal"), QStringLiteral("check")});
    EXPECT_EQ(check.exitCode, ceJournal) << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("PRAGMA integrity_check")) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("is damaged; problems found:")) << check.out.toStdString();
}

} // namespace

// Qt SQL loads its drivers through the application object.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
