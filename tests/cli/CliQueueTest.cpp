// tlm-cli and a laboratory's journal server that does not answer: a read
// (under tlm-sim) and an import wait in the queue, said in the language
// asked for without libpq's words, with status 8; `journal send` sends them
// once the server answers again (0), a second time sends nothing (0), and
// ends with 8 while the server is still stopped. Against a real PostgreSQL
// server the test stops and starts.

#include "cli/CliExitCodes.h"
#include "journal/Journal.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PostgresServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CliQueue : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        server_.Start();
        uri_ = server_.Uri(server_.NewDatabase());
        QString error;
        ASSERT_TRUE(ParseJournalLocation(uri_, location_, error));
        Journal(location_).Count(); // made while the server answers
        QFile scenario(home_.filePath(QStringLiteral("five.json")));
        ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
        scenario.write(R"({"generation": "new", "generated_records": {"count": 5, "seed": 3}})");
    }

    // tlm-cli on the test's journal, with its own data folder (the queue's),
    // under tlm-sim when it reads the meter.
    CliRun Run(const char* language, QStringList arguments, bool meter = false)
    {
        arguments = QStringList{QStringLiteral("--lang"), QLatin1String(language), QStringLiteral("--journal"), uri_} +
                    arguments;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        if (meter) {
            process.setProgram(QStringLiteral(TLM_SIM));
            process.setArguments(QStringList{home_.filePath(QStringLiteral("five.json")), QStringLiteral("--"),
                                             QStringLiteral(TLM_CLI)} +
                                 arguments);
        } else {
            process.setProgram(QStringLiteral(TLM_CLI));
            process.setArguments(arguments);
        }
        return FinishCliRun(process);
    }

    long long InJournal() const { return Journal(location_).Count(); }

    QTemporaryDir home_;
    PostgresServer server_;
    QString uri_;
    JournalLocation location_;
};

TEST_F(CliQueue, AReadWhileTheServerIsStoppedWaitsAndIsSentOnce)
{
    server_.Stop();
    const QString table = home_.filePath(QStringLiteral("read.tl"));
    const CliRun read = Run("ru", {QStringLiteral("read"), QStringLiteral("-o"), table}, true);
    EXPECT_EQ(read.exitCode, ceJournal) << read.err.toStdString();
    EXPECT_FALSE(FileBytes(table).isEmpty()) << "the read's table is written all the same";
    EXPECT_EQ(read.err, QStringLiteral("Журнал %1 недоступен: его сервер не отвечает.\n5 измерений ждут в очереди на "
                                       "этом компьютере и будут отправлены в журнал, когда сервер снова ответит.\n")
                            .arg(uri_));

    const CliRun stopped = Run("en", {QStringLiteral("journal"), QStringLiteral("send")});
    EXPECT_EQ(stopped.exitCode, ceJournal);
    EXPECT_EQ(stopped.err, QStringLiteral("The journal %1 cannot be reached: its server does not answer.\n5 "
                                          "measurements wait in the queue on this PC and are sent to the journal "
                                          "when the server answers again.\n5 measurements waiting for the journal\n")
                               .arg(uri_));

    server_.Start();
    const CliRun sent = Run("en", {QStringLiteral("journal"), QStringLiteral("send")});
    EXPECT_EQ(sent.exitCode, ceOk) << sent.err.toStdString();
    EXPECT_EQ(sent.err, QStringLiteral("Sent from the queue: 5 new, 0 already in the journal\n"));
    EXPECT_EQ(InJournal(), 5);
    const CliRun again = Run("ru", {QStringLiteral("journal"), QStringLiteral("send")});
    EXPECT_EQ(again.exitCode, ceOk) << again.err.toStdString();
    EXPECT_EQ(again.err, QStringLiteral("Ничего не ждёт отправки в журнал.\n"));
    EXPECT_EQ(InJournal(), 5);
}

// An import waits too; the next read into the journal sends it first.
TEST_F(CliQueue, AnImportWaitsAndTheNextReadSendsItFirst)
{
    const QString project = home_.filePath(QStringLiteral("two.tl"));
    SaveProject(ArchiveTable(0, {{"1", "Кирпич", "0.10 - 2.00", "0.5000", "05.03.2017", "09:00:00"},
                                 {"2", "Кирпич", "0.10 - 2.00", "0.6000", "05.03.2017", "09:05:00"}}),
                project);
    server_.Stop();
    const CliRun import = Run("en", {QStringLiteral("journal"), QStringLiteral("import"), project});
    EXPECT_EQ(import.exitCode, ceJournal);
    EXPECT_TRUE(import.err.contains(QStringLiteral("2 measurements wait in the queue"))) << import.err.toStdString();
    server_.Start();
    const CliRun read = Run("en", {QStringLiteral("read"), QStringLiteral("-o"), home_.filePath("read.tl")}, true);
    EXPECT_EQ(read.exitCode, ceOk) << read.err.toStdString();
    EXPECT_EQ(read.err, QStringLiteral("Sent from the queue: 2 new, 0 already in the journal\n"
                                       "5 new, 0 already in the journal\n"));
    EXPECT_EQ(InJournal(), 7);
}

} // namespace
