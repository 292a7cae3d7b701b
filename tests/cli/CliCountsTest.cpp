// tlm-cli's messages that count something before its noun, in both
// languages: the count takes the form its number does (1 строка, 2 строки,
// 5 строк, 21 запись; 1 row, 2 rows). The real program, under tlm-sim where a
// meter is read. The expected texts are worked out by hand.

#include "cli/CliExitCodes.h"
#include "platform/GridData.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/CliProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// With no scenario this runs tlm-cli on its own. With a scenario path it runs tlm-sim with that
// path, then "--", then tlm-cli and its arguments, so the read goes to a simulated meter. Both
// ways end in FinishCliRun, which gives the exit code and output.
CliRun RunCli(const QStringList& arguments, const QString& scenario = {})
{
    QProcess process;
    if (scenario.isEmpty()) {
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments(arguments);
    } else {
        process.setProgram(QStringLiteral(TLM_SIM));
        process.setArguments(QStringList{scenario, QStringLiteral("--"), QStringLiteral(TLM_CLI)} + arguments);
    }
    return FinishCliRun(process);
}

// Language 1 selects English and any other value selects Russian. For example, language 0 with
// {"journal", …} gives {"--lang", "ru", "journal", …}, and the option always comes before the
// command.
QStringList InLanguage(std::int8_t language, const QStringList& arguments)
{
    return QStringList{QStringLiteral("--lang"), language == 1 ? QStringLiteral("en") : QStringLiteral("ru")} +
           arguments;
}

// Each test gets its own temporary folder. Path resolves names inside it, so projects and journals
// from different cases never share a file.
class CliCounts : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return folder.filePath(name); }

    // A project of `good` measurements and `undated` rows without a date.
    QString Project(const QString& name, int good, int undated) const
    {
        // Rows are numbered 1 to good+undated. The first `good` rows get a date and the rest get
        // "NAN" in the date column, which is why the import leaves them out. The value is "0.5"
        // plus i padded to three digits (i=7 gives "0.5007") and the minute is i mod 60 (i=61
        // gives "09:01:00"), so no two rows in a case repeat a value.
        std::vector<QStringList> records;
        for (int i = 1; i <= good + undated; ++i)
            records.push_back({QString::number(i), QStringLiteral("Кирпич"), QStringLiteral("0.10 - 2.00"),
                               QStringLiteral("0.5%1").arg(i, 3, 10, QLatin1Char('0')),
                               i <= good ? QStringLiteral("05.03.2017") : QStringLiteral("NAN"),
                               QStringLiteral("09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))});
        const QString path = Path(name);
        // The returned path is the file just written. The import message is expected to name this
        // same path in place of %1.
        SaveProject(ArchiveTable(0, records), path);
        return path;
    }

    // The folder and everything in it are removed when the fixture is destroyed at the end of each
    // test.
    QTemporaryDir folder;
};

// An import says how many are new and how many rows it left out; a sample
// says how many measurements it holds.
TEST_F(CliCounts, AnImportAndASampleCountInTheFormsOfTheirNumbers)
{
    // The two expected texts hold the whole of stderr for one import. %1 stands for the project
    // path.
    struct Case {
        int good;
        int undated;
        const char* russian;
        const char* english;
    };
    // The counts cover each plural form. 1 takes the singular ("1 строка", "1 row"). 2 and 3 take
    // the few-form ("3 строки"). 11 takes the many-form ("11 строк"). 21 ends in 1, so Russian
    // goes back to the singular ("21 новое") while English stays plural.
    const Case cases[] = {
        {1, 1,
         "%1: 1 новое, 0 уже в журнале\n"
         "1 строка без номера, значения или даты и времени в журнал не добавлена\n",
         "%1: 1 new, 0 already in the journal\n"
         "1 row without a record number, a value or a date and time was not added to the journal\n"},
        {2, 3,
         "%1: 2 новых, 0 уже в журнале\n"
         "3 строки без номера, значения или даты и времени в журнал не добавлены\n",
         "%1: 2 new, 0 already in the journal\n"
         "3 rows without a record number, a value or a date and time were not added to the journal\n"},
        {21, 11,
         "%1: 21 новое, 0 уже в журнале\n"
         "11 строк без номера, значения или даты и времени в журнал не добавлены\n",
         "%1: 21 new, 0 already in the journal\n"
         "11 rows without a record number, a value or a date and time were not added to the journal\n"},
    };
    // Language 0 is Russian and 1 is English, as InLanguage reads them. Every case runs once in
    // each language.
    for (std::int8_t language : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.english);
            // A tag such as "1-21-11" (English, 21 good, 11 undated) gives each run its own
            // project and journal. Each import therefore starts from an empty journal and reports
            // "0 already".
            const QString tag = QStringLiteral("%1-%2-%3").arg(language).arg(c.good).arg(c.undated);
            const QString project = Project(tag + QStringLiteral(".tl"), c.good, c.undated);
            // The import and the sample command use the same journal file. That is why the sample
            // sees exactly what this import added.
            const QStringList journal{QStringLiteral("--journal"), Path(tag + QStringLiteral(".sqlite")),
                                      QStringLiteral("journal")};
            const CliRun imported =
                RunCli(InLanguage(language, journal + QStringList{QStringLiteral("import"), project}));
            ASSERT_EQ(imported.exitCode, ceOk) << imported.err.toStdString();
            EXPECT_EQ(imported.err, QString::fromUtf8(language == 0 ? c.russian : c.english).arg(project));

            // The expected count is c.good, which shows that none of the undated rows reached the
            // journal.
            const CliRun sample = RunCli(InLanguage(
                language, journal + QStringList{QStringLiteral("sample"), QStringLiteral("add"), QStringLiteral("S")}));
            ASSERT_EQ(sample.exitCode, ceOk) << sample.err.toStdString();
            // The Russian text puts "измерений" before the number, so the words are the same for
            // 1, 2 and 21. The English text adds "s" unless the count is 1, for example "2
            // measurements".
            EXPECT_EQ(sample.err,
                      language == 0
                          ? QStringLiteral("Образец \"S\": измерений %1\n").arg(c.good)
                          : QStringLiteral("Sample \"S\": %1 measurement%2\n").arg(c.good).arg(c.good == 1 ? "" : "s"));
        }
    }
}

// A read that lost a record through the link: "из 21 записи" takes the
// singular's form as "21 запись" does; English "of 21 records".
TEST_F(CliCounts, ARecordLostOfTwentyOneIsCountedInItsForm)
{
    const QString scenario = Path(QStringLiteral("twenty-one.json"));
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The scenario asks tlm-sim for 21 generated records and one failed transfer. The expected
    // message reports 1 of those 21 as lost.
    file.write(R"({"generation": "old", "generated_records": {"count": 21, "seed": 5},
                  "faults": {"fail_transfers": [{"number": 3, "direction": "write", "command": 3}]}})");
    // Closing the file flushes it before tlm-sim reads it.
    file.close();
    for (std::int8_t language : {0, 1}) {
        // With --no-journal the read needs no journal. Both languages write to the same read.tl.
        const CliRun run = RunCli(InLanguage(language, {QStringLiteral("--no-journal"), QStringLiteral("read"),
                                                        QStringLiteral("-o"), Path(QStringLiteral("read.tl"))}),
                                  scenario);
        // A lost record ends the read with ceLinkError, and the message still counts the loss in
        // the right form.
        EXPECT_EQ(run.exitCode, ceLinkError) << run.err.toStdString();
        // Only this line is checked. Anything else on stderr is not compared.
        EXPECT_TRUE(run.err.contains(language == 0 ? QStringLiteral("Не удалось прочитать 1 из 21 записи\n")
                                                   : QStringLiteral("1 of 21 records could not be read\n")))
            << run.err.toStdString();
    }
}

} // namespace
