// tlm-cli's reports, run as the program: a draft, an issue with its number on
// standard output and its copy, revisions that ask why, a revision got back
// byte for byte, a file checked against the journal, a stored PDF changed
// behind the program's back, the meter's warning without a terminal.

#include "journal/JournalReports.h"
#include "tests/journal/ReportSamples.h"
#include "tests/support/CliProcess.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture giving each test a fresh temporary folder whose journal the test edits directly through
// journal_, while every program run opens the same SQLite file through the location text in
// place_.
class CliReports : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // The same "sqlite:"-prefixed text is parsed here and handed to the program as --journal,
        // so the test and the program open one file.
        place_ = QStringLiteral("sqlite:") + folder_.filePath(QStringLiteral("journal.sqlite"));
        JournalLocation location;
        QString error;
        // A fatal failure in SetUp skips the test body, so no test reaches journal_ while it is
        // still null.
        ASSERT_TRUE(ParseJournalLocation(place_, location, error));
        journal_ = std::make_unique<Journal>(location);
    }

    // The desktop the test does not run on: what one desktop issued, the
    // other reads the same.
    static QString OtherDesktop()
    {
        // The choice depends only on LC_ALL. If it is unset, qgetenv gives an empty value, which
        // does not start with "ru", so the other desktop is ru_RU.UTF-8. If it is "ru_RU.UTF-8",
        // the other desktop is C.UTF-8.
        return qgetenv("LC_ALL").startsWith("ru") ? QStringLiteral("C.UTF-8") : QStringLiteral("ru_RU.UTF-8");
    }

    // Runs the built program with "--journal place_" put before the given arguments. An empty
    // desktop keeps the test's own locale.
    CliRun Cli(QStringList arguments, const QString& desktop = {})
    {
        QProcess process;
        process.setProgram(QStringLiteral(TLM_CLI));
        // The two prepends run in reverse order, so the final list starts "--journal", place_.
        arguments.prepend(place_);
        arguments.prepend(QStringLiteral("--journal"));
        process.setArguments(arguments);
        // With nothing to prompt on, the program must refuse with a message instead of asking. The
        // tests rely on this for --reason and --despite-warnings.
        process.setStandardInputFile(QProcess::nullDevice()); // no terminal to ask on
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Configuration and data homes point into the temporary folder, so settings under the
        // user's home are not read and nothing is written outside the folder.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath(QStringLiteral("data")));
        // LC_ALL is set as well as LANG because LC_ALL takes precedence over LANG in the C
        // library's locale lookup.
        if (!desktop.isEmpty()) {
            environment.insert(QStringLiteral("LANG"), desktop);
            environment.insert(QStringLiteral("LC_ALL"), desktop);
        }
        process.setProcessEnvironment(environment);
        return FinishCliRun(process);
    }

    QString File(const QString& name) const { return folder_.filePath(name); }

    // pdftotext writes to standard output when given "-". simplified() collapses line breaks and
    // runs of spaces, so a phrase wrapped in the PDF still matches with single spaces. If the tool
    // is missing or times out, the text is empty and every contains() check fails.
    static QString PdfText(const QString& pdf)
    {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        pdftotext.waitForFinished(60000);
        return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    }

    // Members are destroyed in reverse order, so journal_ is closed before folder_ removes the
    // directory holding its file.
    QTemporaryDir folder_;
    QString place_;
    std::unique_ptr<Journal> journal_;
};

TEST_F(CliReports, IssuedGotBackAndCheckedByteForByte)
{
    const QString name = QStringLiteral("Стена 1");
    const qint64 sample = SetUpWorkedSample(*journal_, name);
    // The journal is new, so the first issue of the current year should carry sequence 1.
    const QString number = ReportNumberText(QDate::currentDate().year(), 1);

    // Without the "issue" word the command writes only a draft.
    CliRun run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), name, QStringLiteral("-o"),
                      File(QStringLiteral("draft.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(PdfText(File(QStringLiteral("draft.pdf"))).contains(QStringLiteral("ПРОЕКТ")));
    EXPECT_TRUE(IssuedReportsOf(*journal_).empty()) << "a draft issues nothing";

    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("issue"), name,
               QStringLiteral("-o"), File(QStringLiteral("first.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Standard output carries only "number, tab, revision, newline" for scripts. The human message
    // goes to standard error.
    EXPECT_EQ(run.out, (number + QStringLiteral("\t1\n")).toUtf8());
    EXPECT_TRUE(run.err.contains(QStringLiteral("Выпущен протокол № %1, редакция 1").arg(number)));
    // The bytes of revision 1 are kept to compare with what "get" returns later and to forge the
    // edited copy.
    const QByteArray first = FileBytes(File(QStringLiteral("first.pdf")));
    EXPECT_TRUE(PdfText(File(QStringLiteral("first.pdf"))).contains(QStringLiteral("ПРОТОКОЛ ИСПЫТАНИЙ № ") + number));

    // Issued again from the other desktop: what was frozen holds no desktop's
    // way of writing numbers or days, so nothing reads as changed.
    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("issue"), name}, OtherDesktop());
    // Re-issuing content that has not changed is refused with exit code 8.
    EXPECT_EQ(run.exitCode, 8) << "nothing changed";
    EXPECT_TRUE(run.err.contains(QStringLiteral("не изменился"))) << run.err.toStdString();

    JournalFilter members;
    members.Sample = name;
    // Putting back the worked sample's excluded measurement changes its figures, so a second
    // revision is due. With no terminal the program refuses until a reason is given.
    IncludeInSample(journal_->Location(), sample, journal_->List(members).at(kWorkedExcluded).Id);
    run = Cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("journal"), QStringLiteral("protocol"),
               QStringLiteral("issue"), name});
    EXPECT_EQ(run.exitCode, 8);
    // Only the option name is checked, so the test passes whatever language the message uses.
    EXPECT_TRUE(run.err.contains(QStringLiteral("--reason"))) << run.err.toStdString();
    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("issue"), name,
               QStringLiteral("--reason"), QStringLiteral("исключение отменено")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The new revision keeps the report's number and gets revision 2.
    EXPECT_EQ(run.out, (number + QStringLiteral("\t2\n")).toUtf8());

    run =
        Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("get"), number,
             QStringLiteral("--revision"), QStringLiteral("1"), QStringLiteral("-o"), File(QStringLiteral("got.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The stored revision 1 must come back identical to the file written when it was issued.
    EXPECT_EQ(FileBytes(File(QStringLiteral("got.pdf"))), first);

    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("verify"), number,
               File(QStringLiteral("first.pdf"))});
    // Verification must also pass under the other desktop's locale.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("verify"), number,
                   File(QStringLiteral("first.pdf"))},
                  OtherDesktop())
                  .exitCode,
              0);
    // run still holds the first verify. The other-desktop run above is checked only for its exit
    // code.
    EXPECT_TRUE(QString::fromUtf8(run.out).contains(QStringLiteral("редакция 1, байт в байт"))) << run.out.data();
    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("verify"), number,
               QStringLiteral("--revision"), QStringLiteral("2"), File(QStringLiteral("first.pdf"))});
    // The same file checked against revision 2 must not match.
    EXPECT_EQ(run.exitCode, 8);

    // The copy changed on disk, then the stored PDF in the journal.
    QByteArray edited = first;
    // Changing the number inside the PDF bytes makes a copy that no longer matches the stored
    // revision.
    edited.replace(number.toLatin1(), QByteArray("2000-0001"));
    QFile copy(File(QStringLiteral("edited.pdf")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(edited);
    copy.close();
    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("verify"), number,
               File(QStringLiteral("edited.pdf"))});
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_TRUE(QString::fromUtf8(run.out).contains(QStringLiteral("не совпадает")));
    // The edited bytes are written straight into the reports row of revision 1, outside the
    // program. "get" must then detect the mismatch with its stored record.
    BoundSql(journal_->Location(), QStringLiteral("UPDATE reports SET pdf = ? WHERE revision = 1"), {edited});
    run =
        Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("get"), number,
             QStringLiteral("--revision"), QStringLiteral("1"), QStringLiteral("-o"), File(QStringLiteral("bad.pdf"))});
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_TRUE(run.err.contains(QStringLiteral("в обход программы"))) << run.err.toStdString();
    // On that refusal nothing is written to the -o path.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("bad.pdf"))));

    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("list")});
    EXPECT_EQ(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three non-empty lines are expected. The third must be revision 2, carrying the reason given
    // when it was issued.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith(number + QStringLiteral("\t2\t")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\tисключение отменено\t")));
}

TEST_F(CliReports, AnExpiredVerificationIsAWarningThatAScriptMustAcceptOnPurpose)
{
    const QString name = QStringLiteral("Стена 1");
    // The extra arguments build the worked sample in the state whose meter-verification warning is
    // checked below.
    SetUpWorkedSample(*journal_, name, 1.0, QDate(2024, 3, 1));
    CliRun run = Cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("journal"),
                      QStringLiteral("protocol"), QStringLiteral("issue"), name});
    // Without a terminal, a warning stops the issue with exit code 8 and names the option that
    // accepts it, and no report is issued.
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Warning: the verification of the meter"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("--despite-warnings")));
    EXPECT_TRUE(IssuedReportsOf(*journal_).empty());
    run = Cli({QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("issue"), name,
               QStringLiteral("--despite-warnings")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(IssuedReportsOf(*journal_).size(), 1u);
}

// The meter's checks before the measurements: none within the laboratory's
// interval, then a failed last check. Each warning goes to standard error and
// is agreed to as the verification's is (no terminal: --despite-warnings).
// E_n of the failed check by hand: three readings of 0.0350 with Δ = 1 %,
// U_lab = 2·0.01·0.0350/√3 = 0.000404145, E_n = 0.0010/√(U_lab² + 0.0005²) = 1.5554.
TEST_F(CliReports, AnOverdueOrFailedReferenceCheckIsAWarningOnStandardErrorToAgreeTo)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name);
    LaboratoryDetails lab = WorkedLaboratory();
    // With a 2-day interval, the worked check made 3 days before the measurements falls outside
    // it.
    lab.CheckIntervalDays = 2; // the worked check was 3 days before
    SetLaboratory(*journal_, lab);
    const QStringList issue{QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("issue"), name};
    CliRun run = Cli(QStringList{QStringLiteral("--lang"), QStringLiteral("en")} + issue);
    EXPECT_EQ(run.exitCode, 8);
    // Nothing reaches standard output when the issue is refused, so a script finds no report
    // number to pick up.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(QStringLiteral("Warning: Reference check: meter '%1', serial No.\u00a00420 — no "
                                                "check within 2 days before the measurements of 2024-03-04 (last "
                                                "check: 2024-03-01). Measurements: 9.")
                                     .arg(kWorkedMeter)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("--despite-warnings")));

    // Adds a check 2 days before the measurements, which is inside the interval but fails. The E_n
    // worked above (1.5554) is printed as "1,56": rounded to two places with the Russian decimal
    // comma.
    AddWorkedCheck(*journal_, QStringLiteral("Проверка 02.03.2024"), QDate(2024, 3, 2), 0.0350, 95);
    // No --lang is given, and the expected messages are Russian.
    run = Cli(issue);
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Предупреждение: Проверка по эталону: прибор «%1», "
                                                "зав.\u00a0№\u00a00420 — последняя проверка «Проверка 02.03.2024» "
                                                "(02.03.2024, эталон «ПММА СО-3»): E_n = 1,56 — не пройдена. "
                                                "Измерений: 9.")
                                     .arg(kWorkedMeter)))
        << run.err.toStdString();
    // With a check inside the interval, only the failed-check warning may remain.
    EXPECT_FALSE(run.err.contains(QStringLiteral("нет проверки"))) << "2 days before is within the interval";
    EXPECT_TRUE(IssuedReportsOf(*journal_).empty());
    run = Cli(issue +
              QStringList{QStringLiteral("--despite-warnings"), QStringLiteral("-o"), File(QStringLiteral("r.pdf"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(IssuedReportsOf(*journal_).size(), 1u);
    // The accepted warning about the failed check is also printed in the issued PDF.
    EXPECT_TRUE(PdfText(File(QStringLiteral("r.pdf")))
                    .contains(QStringLiteral("02.03.2024, ПММА СО-3: E_n = 1,56 — не пройдена")));
}

TEST_F(CliReports, AReportCannotBeIssuedWithoutWhatItMustSay)
{
    SetUpWorkedSample(*journal_, QStringLiteral("Стена 1"));
    LaboratoryDetails lab = WorkedLaboratory();
    // Clearing the laboratory's accreditation must block the issue, with a message naming the
    // missing field.
    lab.Accreditation.clear();
    SetLaboratory(*journal_, lab);
    const CliRun run = Cli(
        {QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("issue"), QStringLiteral("Стена 1")});
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_TRUE(run.err.contains(QStringLiteral("аттестат аккредитации лаборатории"))) << run.err.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is created before any test runs and lives for the whole run, for the
    // Qt classes the tests use. gtest then takes its own flags from the arguments.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
