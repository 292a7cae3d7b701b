// What tlm-cli does with what it writes: standard output that cannot take the
// result, what already sits at a target, names that are not UTF-8, a workbook
// saved while the temporary folder is full.

#include "cli/CliExitCodes.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kScenarios = QStringLiteral(TLM_SIM_SCENARIOS);

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// tlm-cli with arguments, under tlm-sim serving scenario when one is given;
// standard output into outputFile when one is given.
CliRun RunCli(const QString& scenario, const QStringList& arguments, const QString& outputFile = {})
{
    QProcess process;
    if (scenario.isEmpty()) {
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments(arguments);
    } else {
        process.setProgram(QStringLiteral(TLM_SIM));
        process.setArguments(QStringList{scenario, QStringLiteral("--"), QStringLiteral(TLM_CLI)} + arguments);
    }
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start();
    CliRun run;
    if (!process.waitForFinished(300000)) {
        ADD_FAILURE() << "tlm-cli did not end";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString SampleProject(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("archive.tl"));
    SaveProject(ArchiveTable(0, SixColumnRecords(30)), path);
    return path;
}

// ---- standard output ---------------------------------------------------------

// A result that cannot reach standard output (a full disk) is no success: the
// status of a file that cannot be written, and the system's reason.
TEST(CliStandardOutput, AFullDiskIsAFailureWithTheSystemsReason)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir folder;
    const QString project = SampleProject(folder);
    const QString meter = kScenarios + QStringLiteral("/demo.json");
    const struct {
        QString scenario;
        QStringList arguments;
    } cases[] = {
        {{}, {QStringLiteral("--help")}},
        {{}, {QStringLiteral("--version")}},
        {{}, {QStringLiteral("stats"), project}},
        {meter, {QStringLiteral("read")}},
        {meter, {QStringLiteral("materials"), QStringLiteral("--json")}},
        {meter, {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("materials")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = RunCli(c.scenario, c.arguments, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.exitCode, ceBadFile) << run.err.toStdString();
        const bool english = c.arguments.contains(QStringLiteral("en"));
        EXPECT_TRUE(run.err.contains(english ? QStringLiteral("Cannot write the output (No space left on device).")
                                             : QStringLiteral("Не удаётся вывести результат (")))
            << run.err.toStdString();
    }
}

} // namespace
