// tlm-cli's reference materials, checks and control chart, run as the
// program itself on a real SQLite journal the test sets up (a registered
// meter, measurements read from it) on the desktop under test: numbers typed
// with a comma, JSON with points, the chart's PDF read back by pdftotext.

#include "cli/CliExitCodes.h"
#include "journal/JournalChecks.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/CliProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs tlm-cli as a child process against a temporary SQLite journal and checks what it prints,
// both as JSON and as text. The CliChecks fixture builds a fresh journal for each test: one
// registered meter and eight measurements. Cli passes that journal to every invocation, so
// commands in one test see what earlier commands wrote. The first test goes through the whole path
// from adding a reference to reading the control chart back out of the PDF. The second test feeds
// the journal inputs it refuses and expects status ceJournal.
const QString kMeter = QStringLiteral("TLM-1.1 v2.03 05.06.2019");

// SetUp runs before each TEST_F, and each test gets its own QTemporaryDir, so the references and
// checks added in one test never reach the other.
class CliChecks : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        place_ = folder_.filePath(QStringLiteral("journal.sqlite"));
        JournalLocation location;
        QString error;
        // Turns the bare file path into a JournalLocation; if it is rejected, the fixture fails
        // before any journal is opened.
        ASSERT_TRUE(ParseJournalLocation(place_, location, error));
        Journal journal(location);
        RegisteredMeter meter;
        meter.VersionText = kMeter;
        meter.Serial = QStringLiteral("1234");
        meter.ValidUntil = QDate(2024, 12, 31);
        // The 3% limit feeds the chart's σ, worked in the comment before the chart assertions.
        meter.ErrorLimitPercent = 3.0;
        SetMeter(journal, meter);
        // The reference's five measurements (its check passes), then three far off.
        const double values[] = {0.0345, 0.0351, 0.0339, 0.0348, 0.0342, 0.0372, 0.0368, 0.0375};
        Measurements taken;
        for (int i = 0; i < 8; ++i)
            taken.push_back(SampleMeasurement(i + 1, QDateTime(QDate(2024, 3, i < 5 ? 1 : 21), QTime(9, i)), values[i],
                                              QStringLiteral("ПММА"), QStringLiteral("PMMA")));
        // The import is stamped 21 March 18:00 and names kMeter, the same text the checks later
        // pass with --meter.
        journal.Import(taken, {QDateTime(QDate(2024, 3, 21), QTime(18, 0)), kMeter, {}});
    }

    // Puts --journal and the fixture's path before the caller's arguments. Global options such as
    // --lang can therefore follow it, and the subcommand comes after them. The unstarted process
    // goes to FinishCliRun, whose result gives byte output in out and text in err.
    CliRun Cli(QStringList arguments) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments(QStringList{QStringLiteral("--journal"), place_} + arguments);
        return FinishCliRun(process);
    }

    // Deleted with the fixture, along with the journal and the chart PDF written inside it.
    QTemporaryDir folder_;
    QString place_;
};

TEST_F(CliChecks, AReferenceAChecksResultAndItsChart)
{
    const CliRun added =
        Cli({QStringLiteral("journal"), QStringLiteral("reference"), QStringLiteral("add"), QStringLiteral("ПММА СО-3"),
             QStringLiteral("--value"), QStringLiteral("0,0340"), QStringLiteral("--uncertainty"),
             QStringLiteral("0.0005"), QStringLiteral("--certificate"), QStringLiteral("ГСО 1234-78"),
             QStringLiteral("--valid-until"), QStringLiteral("01.01.2030")});
    // Streaming err on failure shows the program's own message instead of a bare exit code.
    ASSERT_EQ(added.exitCode, ceOk) << added.err.toStdString();
    EXPECT_EQ(added.err, QStringLiteral("Эталон \"ПММА СО-3\" добавлен\n"));

    const CliRun list =
        Cli({QStringLiteral("journal"), QStringLiteral("reference"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(list.exitCode, ceOk) << list.err.toStdString();
    const QJsonArray references = QJsonDocument::fromJson(list.out).array();
    ASSERT_EQ(references.size(), 1);
    // The value was typed as "0,0340" and the uncertainty as "0.0005", so both decimal separators
    // are accepted. JSON always comes back with a point, and the date typed as 01.01.2030 comes
    // back in ISO form.
    EXPECT_EQ(references[0].toObject().value(QStringLiteral("certified_value")).toDouble(), 0.0340);
    EXPECT_EQ(references[0].toObject().value(QStringLiteral("valid_until")).toString(), QStringLiteral("2030-01-01"));

    const QStringList checkOf = {QStringLiteral("--reference"), QStringLiteral("ПММА СО-3"), QStringLiteral("--meter"),
                                 kMeter};
    const CliRun good = Cli(QStringList{QStringLiteral("journal"), QStringLiteral("check"), QStringLiteral("add"),
                                        QStringLiteral("мартовская"), QStringLiteral("--ids"), QStringLiteral("1-5")} +
                            checkOf);
    ASSERT_EQ(good.exitCode, ceOk) << good.err.toStdString();
    // E_n 0.36554028 and U_lab 0.00127318 worked in Python with mpmath (tests/journal/JournalChecksTest.cpp).
    EXPECT_TRUE(good.err.contains(QStringLiteral("E_n = 0,37 — пройдена"))) << good.err.toStdString();
    // --from 2024-03-21 selects ids 6 to 8 by date rather than by id. With --lang en the E_n is
    // printed with a point ("2.19"), while the default Russian output uses a comma ("0,37").
    const CliRun bad = Cli(QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("journal"),
                                       QStringLiteral("check"), QStringLiteral("add"), QStringLiteral("third"),
                                       QStringLiteral("--from"), QStringLiteral("2024-03-21")} +
                           checkOf);
    ASSERT_EQ(bad.exitCode, ceOk) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("E_n = 2.19 — failed"))) << bad.err.toStdString();

    const CliRun checks = Cli({QStringLiteral("journal"), QStringLiteral("checks"), QStringLiteral("--json")});
    ASSERT_EQ(checks.exitCode, ceOk) << checks.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(checks.out).object();
    const QJsonArray runs = json.value(QStringLiteral("checks")).toArray();
    // The runs come back in the order they were added: the passing "мартовская" first, then
    // "third".
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("мартовская"));
    EXPECT_NEAR(runs[0].toObject().value(QStringLiteral("en")).toDouble(), 0.36554028033774017, 1e-9);
    EXPECT_NEAR(runs[0].toObject().value(QStringLiteral("expanded_uncertainty")).toDouble(), 0.0012731777753269785,
                1e-15);
    EXPECT_TRUE(runs[0].toObject().value(QStringLiteral("passed")).toBool());
    EXPECT_NEAR(runs[1].toObject().value(QStringLiteral("en")).toDouble(), 2.1900015665879926, 1e-9);
    EXPECT_FALSE(runs[1].toObject().value(QStringLiteral("passed")).toBool());
    // "last" is the latest measurement in the check, id 8 at 09:07.
    EXPECT_EQ(runs[1].toObject().value(QStringLiteral("last")).toString(), QStringLiteral("2024-03-21T09:07:00"));
    // Today the meter's verification (to the end of 2024) has run out, and its last check failed.
    QStringList kinds;
    for (const QJsonValue& warning : json.value(QStringLiteral("warnings")).toArray())
        kinds << warning.toObject().value(QStringLiteral("kind")).toString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("verification-expired"))) << kinds.join(' ').toStdString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("last-check-failed"))) << kinds.join(' ').toStdString();

    const CliRun text = Cli({QStringLiteral("journal"), QStringLiteral("checks")});
    ASSERT_EQ(text.exitCode, ceOk);
    const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With two checks, the text listing has three non-empty lines. The last one, tab-separated,
    // belongs to the failed check.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\tне пройдена"))) << lines[2].toStdString();
    // Warnings go to stderr even in text mode. The serial sits between no-break spaces, so an
    // ordinary space would not match.
    EXPECT_TRUE(text.err.contains(QStringLiteral("Внимание: Поверка: прибор «%1», зав.\u00a0№\u00a01234").arg(kMeter)))
        << text.err.toStdString();

    const QString pdf = folder_.filePath(QStringLiteral("карта.pdf"));
    const CliRun chart =
        Cli({QStringLiteral("journal"), QStringLiteral("control-chart"), QStringLiteral("--meter"), kMeter,
             QStringLiteral("--reference"), QStringLiteral("ПММА СО-3"), QStringLiteral("-o"), pdf});
    ASSERT_EQ(chart.exitCode, ceOk) << chart.err.toStdString();
    EXPECT_TRUE(chart.err.contains(QStringLiteral("Контрольная карта: 2 проверки"))) << chart.err.toStdString();
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // If pdftotext is not installed, the process never starts, waitForFinished returns false, and
    // the test stops here.
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    // simplified collapses the line breaks and runs of spaces from the PDF layout, so phrases can
    // be matched as single strings.
    const QString read = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    // σ = 0.03·0.0340/√3 = 0.000588897 (mpmath): limits 0.0340 ± 3σ.
    EXPECT_TRUE(read.contains(QStringLiteral("действия (±3σ) 0,03223 и 0,03577"))) << read.toStdString();
    // Ids 6 to 8 average 0.1115/3 = 0.03717, which is printed as 0,0372 and lies above the 0.03577
    // upper limit.
    EXPECT_TRUE(read.contains(QStringLiteral("«third», 21.03.2024: x̄ = 0,0372 — правила 1"))) << read.toStdString();
}

TEST_F(CliChecks, WhatTheJournalRefusesIsStatusEight)
{
    // Each case pairs a label, used only in failure output, with the argument list and a fragment
    // the refusal must contain.
    const struct {
        const char* what;
        QStringList arguments;
        const char* says;
    } cases[] = {
        {"an unknown reference",
         {QStringLiteral("journal"), QStringLiteral("check"), QStringLiteral("add"), QStringLiteral("x"),
          QStringLiteral("--reference"), QStringLiteral("СО-9"), QStringLiteral("--meter"), kMeter},
         "нет эталона «СО-9»"},
        {"a meter not in the register",
         {QStringLiteral("journal"), QStringLiteral("checks"), QStringLiteral("--meter"), QStringLiteral("v9")},
         "нет прибора «v9»"},
        {"a value of 0",
         {QStringLiteral("journal"), QStringLiteral("reference"), QStringLiteral("add"), QStringLiteral("СО"),
          QStringLiteral("--value"), QStringLiteral("0"), QStringLiteral("--uncertainty"), QStringLiteral("0,1")},
         "аттестованное значение λ"},
        {"an unknown reference changed",
         {QStringLiteral("journal"), QStringLiteral("reference"), QStringLiteral("set"), QStringLiteral("СО"),
          QStringLiteral("--value"), QStringLiteral("0,2")},
         "нет эталона \"СО\""},
    };
    // Every case must end with ceJournal rather than ceOk. In the messages, the check commands
    // quote names with «», while reference set uses straight quotes.
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.exitCode, ceJournal) << c.what;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << c.what << ": " << run.err.toStdString();
    }
}

} // namespace
