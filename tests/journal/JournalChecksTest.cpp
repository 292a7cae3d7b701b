// The meter's checks on reference materials, on a real SQLite file and a real
// PostgreSQL server: the reference materials' changes, a check's figures
// against numbers worked out apart from the program, the control chart's
// points and limits, and the warnings a report and the program's start give.

#include "journal/JournalChecks.h"
#include "journal/JournalHistory.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"
#include "texts/Language.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// These are the version texts a meter's readings carry. SetUp registers only kMeter, so readings
// under kOtherMeter come from a meter the register doesn't know unless a test adds it.
const QString kMeter = QStringLiteral("TLM-1.1 v2.03 05.06.2019");
const QString kOtherMeter = QStringLiteral("TLM-1.1 v1.07 01.02.2012");
const QString kReference = QStringLiteral("ПММА СО-3");

// Each test starts on a fresh journal of its backend. Its register holds kMeter (serial 1234,
// verified until 31.12.2024, error limit 3 %) and one reference material, kReference, certified at
// 0.0340 with U 0.0005 and valid until 01.01.2026.
class JournalChecksTest : public JournalBackendTest {
protected:
    void SetUp() override
    {
        JournalBackendTest::SetUp();
        // The refusals below are matched against Russian words, and the texts in language 0 are
        // Russian, so the global language is fixed before any of them.
        Lang = 0;
        RegisteredMeter meter;
        meter.VersionText = kMeter;
        meter.Serial = QStringLiteral("1234");
        meter.ValidUntil = QDate(2024, 12, 31);
        meter.ErrorLimitPercent = 3.0;
        SetMeter(*journal_, meter);
        ReferenceMaterial reference;
        reference.Name = kReference;
        reference.CertifiedValue = 0.0340;
        reference.ExpandedUncertainty = 0.0005;
        reference.Certificate = QStringLiteral("ГСО 1234-78");
        reference.ValidUntil = QDate(2026, 1, 1);
        AddReferenceMaterial(*journal_, reference);
    }

    // Measurements read from `meter` (none: taken from a file), a minute
    // apart from the moment on; their journal numbers.
    std::vector<qint64> Measure(const QDateTime& from, const std::vector<double>& values, const QString& meter = kMeter)
    {
        // Each value gets the next record number from record_, which runs on across calls, so no
        // two imports in one test share a number.
        Measurements taken;
        for (std::size_t i = 0; i < values.size(); ++i)
            taken.push_back(SampleMeasurement(++record_, from.addSecs(60 * static_cast<qint64>(i)), values[i],
                                              QStringLiteral("ПММА"), QStringLiteral("PMMA")));
        JournalProvenance source;
        // An empty meter stands for readings from a file. The source then names a file instead of
        // a meter, numbered by record_ so that each import's file differs.
        if (meter.isEmpty())
            source.File = QStringLiteral("/tmp/archive-%1.tl").arg(record_);
        else
            source = {QDateTime(from.date(), QTime(18, 0)), meter, {}};
        journal_->Import(taken, source);
        // The day's entries are listed, and only those numbered above record_ − n are kept, which
        // are the n just imported. For example, after five values and then three, record_ is 8 and
        // numbers 6, 7 and 8 are kept.
        JournalFilter filter;
        filter.From = filter.To = from.date();
        std::vector<qint64> ids;
        for (const JournalEntry& entry : journal_->List(filter))
            if (entry.Taken.RecordNumber > record_ - static_cast<qint64>(values.size()))
                ids.push_back(entry.Id);
        return ids;
    }

    // Measures the values on kMeter from the given moment and makes them one check of kReference
    // on kMeter under the given name.
    CheckRun Check(const QString& name, const QDateTime& from, const std::vector<double>& values)
    {
        return AddCheck(*journal_, {name, kReference, kMeter, {}, {}}, Measure(from, values));
    }

    // The last record number handed out; it starts at 0 in each test because gtest builds the
    // fixture anew for every test.
    qint64 record_ = 0;
};

// Checks start at 9:00; tests add days to this moment to give each check its own day.
const QDateTime kMarch1(QDate(2024, 3, 1), QTime(9, 0));
// Five measurements within the meter's 3 % and the reference's 0.0340 ± 0.0005.
const std::vector<double> kGood = {0.0345, 0.0351, 0.0339, 0.0348, 0.0342};
// Three measurements far above it.
const std::vector<double> kBad = {0.0372, 0.0368, 0.0375};

// The budgets worked in Python with mpmath at 40 digits, on the decimals: x̄,
// s, u_A = s/√n, u_B = 0.03·x̄/√3, u_c, ν_eff by Welch-Satterthwaite truncated,
// k = Student's t quantile for 95.45 % (from the regularised incomplete beta
// function), U = k·u_c, E_n = |x̄ − 0.0340| / √(U² + 0.0005²).
TEST_P(JournalChecksTest, ACheckHasTheWorkedMeanUncertaintyAndNormalisedError)
{
    // Each case gives the expected mean, combined standard uncertainty, coverage factor, expanded
    // uncertainty and E_n. kGood's mean is 0.1725 / 5 = 0.0345 and kBad's is 0.1115 / 3 ≈
    // 0.037167; the two-value case has fewer degrees of freedom, which raises k to about 2.105.
    const struct {
        const char* name;
        std::vector<double> values;
        double mean, combined, coverage, expanded, error;
        bool pass;
    } cases[] = {
        {"passes", kGood, 0.0345, 0.00063409384163544752, 2.0078696428326967, 0.0012731777753269785,
         0.36554028033774017, true},
        {"fails", kBad, 0.037166666666666667, 0.00067492180617049591, 2.010257773560303, 0.0013567668073995995,
         2.1900015665879926, false},
        {"two values",
         {0.0352, 0.0346},
         0.0349,
         0.00067483553551958124,
         2.1050905999895583,
         0.0014205899423611902,
         0.59760432039264952,
         true},
    };
    // One day per case, so the checks' moments follow the cases' order, which ChecksOf's order is
    // compared with below.
    int day = 0;
    for (const auto& c : cases) {
        const CheckRun check = Check(QString::fromUtf8(c.name), kMarch1.addDays(day++), c.values);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(check.Values.size(), c.values.size());
        ASSERT_EQ(check.Figures.Lab.State, UncertaintyState::Budget);
        EXPECT_TRUE(check.Figures.Lab.ErrorLimitKnown) << "the register's 3 %";
        EXPECT_NEAR(*check.Figures.Lab.Figures.Mean, c.mean, 1e-12);
        EXPECT_NEAR(check.Figures.Lab.Combined, c.combined, 1e-9 * c.combined);
        EXPECT_NEAR(check.Figures.Lab.CoverageFactor, c.coverage, 1e-9);
        EXPECT_NEAR(check.Figures.Lab.Expanded, c.expanded, 1e-9 * c.expanded);
        ASSERT_TRUE(check.Figures.Error.Value);
        // Traced for kGood: √(0.0012732² + 0.0005²) ≈ 0.0013678, and 0.0005 / 0.0013678 ≈ 0.3655,
        // the E_n expected.
        EXPECT_NEAR(*check.Figures.Error.Value, c.error, 1e-9 * c.error);
        EXPECT_EQ(check.Passed(), c.pass);
        EXPECT_EQ(check.Sample.Kind, SampleKind::Check);
        EXPECT_EQ(check.Reference.Name, kReference);
        EXPECT_EQ(check.Meter.VersionText, kMeter);
    }
    // What another PC sees, in the order of the checks' moments.
    const auto other = Reopen();
    // Read through a second connection, so the checks come back from the database rather than from
    // what the first journal object holds.
    const std::vector<CheckRun> all = ChecksOf(*other);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Sample.Name, QStringLiteral("passes"));
    EXPECT_EQ(all[2].Sample.Name, QStringLiteral("two values"));
    // kBad's three values lie a minute apart, so its check runs from day 1 at 9:00 to 9:02, 120 s
    // later.
    EXPECT_EQ(all[1].First, kMarch1.addDays(1));
    EXPECT_EQ(all[1].Last, kMarch1.addDays(1).addSecs(120)) << "a check is done with its last measurement";
    // Language 0 rounds E_n 0.3655 to "0,37" with a decimal comma; language 1 writes 2.1900 as
    // "2.19".
    EXPECT_EQ(CheckResultText(all[0], 0), QStringLiteral("E_n = 0,37 — пройдена"));
    EXPECT_EQ(CheckResultText(all[1], 1), QStringLiteral("E_n = 2.19 — failed"));
}

// Without an error limit the budget is the scatter's alone: u_A with n − 1 = 4
// degrees of freedom, k = 2.8693151696963847 (mpmath as above).
TEST_P(JournalChecksTest, AMeterWithoutAnErrorLimitIsJudgedOnItsScatter)
{
    // The register's entry for kMeter is read back and stored again without its limit, so the
    // budget has no u_B term.
    RegisteredMeter meter = *MeterOfVersion(*journal_, kMeter);
    meter.ErrorLimitPercent.reset();
    SetMeter(*journal_, meter);
    const CheckRun check = Check(QStringLiteral("scatter"), kMarch1, kGood);
    EXPECT_FALSE(check.Figures.Lab.ErrorLimitKnown);
    EXPECT_NEAR(check.Figures.Lab.CoverageFactor, 2.8693151696963847, 1e-9);
    // Traced from kGood: the deviations from 0.0345 are 0, ±0.0006 and ±0.0003, so s = √(0.9e-6 /
    // 4) ≈ 0.000474 and u_A = s/√5 ≈ 0.000212. Then U = 2.8693 × 0.000212 ≈ 0.000609, and E_n =
    // 0.0005 / √(0.000609² + 0.0005²) ≈ 0.635.
    EXPECT_NEAR(check.Figures.Lab.Expanded, 0.00060867366415612289, 1e-15);
    EXPECT_NEAR(*check.Figures.Error.Value, 0.63475311447748195, 1e-9);
}

// A withdrawn measurement and one excluded from the check leave its figures:
// what is left is kGood again.
TEST_P(JournalChecksTest, WithdrawnAndExcludedMeasurementsLeaveACheck)
{
    // kGood plus two outliers, 0.0500 and 0.0100, which become ids 5 and 6 of the measured list;
    // all seven go into the check.
    std::vector<double> values = kGood;
    values.push_back(0.0500);
    values.push_back(0.0100);
    const std::vector<qint64> ids = Measure(kMarch1, values);
    AddCheck(*journal_, {QStringLiteral("с лишними"), kReference, kMeter, {}, {}}, ids);
    // This is the only check in this journal, so front() is the one just added.
    const qint64 sample = ChecksOf(*journal_).front().Sample.Id;
    // Written straight into the tables on a connection of its own, past the journal's calls:
    // 0.0500 is withdrawn, and 0.0100 is excluded from this sample only.
    RawSql(location_, {QStringLiteral("INSERT INTO withdrawals (measurement_id, reason, withdrawn_at) VALUES "
                                      "(%1, 'x', 0)")
                           .arg(ids[5]),
                       QStringLiteral("INSERT INTO sample_exclusions (sample_id, measurement_id, reason, excluded_at) "
                                      "VALUES (%1, %2, 'y', 0)")
                           .arg(sample)
                           .arg(ids[6])});
    // Read back anew, so the figures come from what the tables now hold, not from AddCheck's
    // result.
    const CheckRun check = ChecksOf(*journal_).front();
    EXPECT_EQ(check.Values.size(), 5u);
    EXPECT_NEAR(*check.Figures.Error.Value, 0.36554028033774017, 1e-9);
}

// Each way a check can be refused must throw a JournalError whose message holds the given words,
// and must leave the samples and history tables as they were.
TEST_P(JournalChecksTest, ACheckThatCannotBeOneIsRefusedWithNothingWritten)
{
    // Three sets of five measurements on three days: from kMeter, from kOtherMeter and from a
    // file. Only the first becomes a check beforehand, which puts the name "taken" in use.
    const std::vector<qint64> ours = Measure(kMarch1, kGood);
    const std::vector<qint64> theirs = Measure(kMarch1.addDays(1), kGood, kOtherMeter);
    const std::vector<qint64> fromFile = Measure(kMarch1.addDays(2), kGood, {});
    AddCheck(*journal_, {QStringLiteral("taken"), kReference, kMeter, {}, {}}, ours);
    // Counts taken after one accepted check and before the refused attempts; RawSql returns the
    // count from the first row.
    const long long samples = RawSql(location_, {QStringLiteral("SELECT count(*) FROM samples")}).toLongLong();
    const long long entries = RawSql(location_, {QStringLiteral("SELECT count(*) FROM history")}).toLongLong();
    const struct {
        const char* what;
        NewCheck check;
        std::vector<qint64> ids;
        const char* says;
    } cases[] = {
        {"a taken name", {QStringLiteral("taken"), kReference, kMeter, {}, {}}, ours, "taken"},
        {"no name", {{}, kReference, kMeter, {}, {}}, ours, "название"},
        {"an unknown reference", {QStringLiteral("a"), QStringLiteral("СО-9"), kMeter, {}, {}}, ours, "СО-9"},
        {"a meter not in the register", {QStringLiteral("b"), kReference, kOtherMeter, {}, {}}, theirs, "реестре"},
        {"no measurements", {QStringLiteral("c"), kReference, kMeter, {}, {}}, {}, "нет измерений"},
        {"unknown numbers", {QStringLiteral("d"), kReference, kMeter, {}, {}}, {9999}, "нет измерений"},
        {"another meter's", {QStringLiteral("e"), kReference, kMeter, {}, {}}, theirs, "v1.07"},
    };
    // "a meter not in the register" is refused on the check's meter, kOtherMeter. "another
    // meter's" names the registered kMeter but passes readings from kOtherMeter, and the message
    // must name their version.
    for (const auto& c : cases) {
        try {
            AddCheck(*journal_, c.check, c.ids);
            ADD_FAILURE() << c.what << " was taken";
        } catch (const JournalError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.says)))
                << c.what << ": " << error.Message().toStdString();
        }
    }
    // The unchanged counts show that a refused check writes neither a sample nor a history entry.
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT count(*) FROM samples")}).toLongLong(), samples);
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT count(*) FROM history")}).toLongLong(), entries);
    // Measurements from files name no meter: they may be its check.
    EXPECT_EQ(AddCheck(*journal_, {QStringLiteral("из файла"), kReference, kMeter, {}, {}}, fromFile).Values.size(),
              5u);
}

// Every invalid reference material is refused with a message naming its field. A change must name
// an existing material, and SetUp's addition and the later change each leave one history entry.
TEST_P(JournalChecksTest, AReferenceMaterialIsRefusedNamingTheFieldAndEachChangeIsInTheHistory)
{
    // "  " counts as no name; 0, −0.03 and NaN are refused as λ; an uncertainty of 0, or of 0.04
    // against a value of 0.03, is refused as U; kReference was already added in SetUp.
    const struct {
        const char* what;
        QString name;
        double value, uncertainty;
        const char* says;
    } cases[] = {
        {"no name", QStringLiteral("  "), 0.03, 0.001, "название"},
        {"a value of 0", QStringLiteral("a"), 0, 0.001, "λ"},
        {"a negative value", QStringLiteral("a"), -0.03, 0.001, "λ"},
        {"no number", QStringLiteral("a"), std::nan(""), 0.001, "λ"},
        {"no uncertainty", QStringLiteral("a"), 0.03, 0, "U (k = 2)"},
        {"an uncertainty above the value", QStringLiteral("a"), 0.03, 0.04, "U (k = 2)"},
        {"a taken name", kReference, 0.03, 0.001, "уже есть"},
    };
    for (const auto& c : cases) {
        ReferenceMaterial material;
        material.Name = c.name;
        material.CertifiedValue = c.value;
        material.ExpandedUncertainty = c.uncertainty;
        try {
            AddReferenceMaterial(*journal_, material);
            ADD_FAILURE() << c.what << " was taken";
        } catch (const JournalError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.says)))
                << c.what << ": " << error.Message().toStdString();
        }
    }
    ReferenceMaterial unknown;
    unknown.Name = QStringLiteral("СО-9");
    unknown.CertifiedValue = 0.2;
    unknown.ExpandedUncertainty = 0.004;
    // A change finds its material by name, so an unknown name throws, and the count stays at
    // SetUp's one.
    EXPECT_THROW(ChangeReferenceMaterial(*journal_, unknown), JournalError) << "a change names a known one";
    EXPECT_EQ(ReferenceMaterialsOf(*journal_).size(), 1u);

    ReferenceMaterial changed = *ReferenceMaterialNamed(*journal_, kReference);
    changed.ExpandedUncertainty = 0.0007;
    ChangeReferenceMaterial(*journal_, changed);
    // The history's texts are bytes in either database.
    const QString references = GetParam() == "sqlite" ? QStringLiteral("kind = CAST('reference' AS BLOB)")
                                                      : QStringLiteral("kind = 'reference'::bytea");
    // Newest first, and RawSql keeps only the first row, so this is the after_state of the change
    // just made.
    const QJsonObject after =
        QJsonDocument::fromJson(
            RawSql(location_,
                   {QStringLiteral("SELECT after_state FROM history WHERE %1 ORDER BY id DESC").arg(references)})
                .toByteArray())
            .object();
    EXPECT_DOUBLE_EQ(after.value(QStringLiteral("expanded_uncertainty")).toDouble(), 0.0007);
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT count(*) FROM history WHERE %1").arg(references)}).toInt(), 2)
        << "the addition and the change";
}

// σ from the meter's 3 % of 0.0340 as a rectangular distribution:
// 0.03·0.0340/√3 = 0.00058889727457341828 (mpmath); the failing check lies
// 5.377σ above the centre.
TEST_P(JournalChecksTest, TheControlChartsPointsAndLimitsAreTheChecks)
{
    // Added out of time order, on days 0, 20 and 10; the chart lists them by moment, so their
    // names read 1, 2, 3.
    Check(QStringLiteral("1"), kMarch1, kGood);
    Check(QStringLiteral("3"), kMarch1.addDays(20), kBad);
    Check(QStringLiteral("2"), kMarch1.addDays(10), {0.0338, 0.0336});
    const CheckChart chart = ControlChartOfChecks(*Reopen(), kMeter, kReference);
    EXPECT_EQ(chart.Meter.Serial, QStringLiteral("1234"));
    EXPECT_EQ(chart.Reference.Name, kReference);
    // Three checks don't give their own σ, so it comes from the error limit. The warning limits
    // are centre ± 2σ and the action limits ± 3σ: 0.0340 − 2 × 0.000588897 = 0.032822205, and
    // 0.0340 − 3 × 0.000588897 = 0.032233308.
    EXPECT_EQ(chart.Chart.Source, SigmaSource::ErrorLimit);
    EXPECT_DOUBLE_EQ(chart.Chart.Centre, 0.0340);
    EXPECT_NEAR(*chart.Chart.Sigma, 0.00058889727457341828, 1e-16);
    EXPECT_NEAR(*chart.Chart.LowerAction, 0.032233308176279745, 1e-15);
    EXPECT_NEAR(*chart.Chart.LowerWarning, 0.032822205450853163, 1e-15);
    EXPECT_NEAR(*chart.Chart.UpperWarning, 0.035177794549146837, 1e-15);
    EXPECT_NEAR(*chart.Chart.UpperAction, 0.035766691823720255, 1e-15);
    ASSERT_EQ(chart.Chart.Points.size(), 3u);
    ASSERT_EQ(chart.Checks.size(), 3u);
    // The mean of check "2" is (0.0338 + 0.0336) / 2 = 0.0337.
    const double means[] = {0.0345, 0.0337, 0.037166666666666667};
    const char* names[] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(chart.Chart.Points[i].Mean, means[i], 1e-12) << i;
        EXPECT_EQ(chart.Checks[i].Sample.Name, QString::fromUtf8(names[i]));
        EXPECT_EQ(chart.Chart.Points[i].Moment, chart.Checks[i].Last);
    }
    // Only the failing check crosses an action limit. The first lies (0.0345 − 0.0340) /
    // 0.000588897 ≈ 0.85σ out and is flagged by no rule.
    EXPECT_EQ(chart.Chart.Points[2].Rules, unsigned(BeyondActionLimit));
    EXPECT_EQ(chart.Chart.Points[0].Rules, 0u);
    // The chart needs a registered meter and a known reference: kOtherMeter isn't in the register,
    // and no material is named СО-9.
    EXPECT_THROW(ControlChartOfChecks(*journal_, kOtherMeter, kReference), JournalError);
    EXPECT_THROW(ControlChartOfChecks(*journal_, kMeter, QStringLiteral("СО-9")), JournalError);
}

// From 20 checks on σ is the sample deviation of the first 20 means:
// 0.00024836306192007706 (Python's statistics.stdev); the 21st lies 4.83σ
// above, the 22nd 2.82σ: rule 1 on the one, rule 2 on both.
TEST_P(JournalChecksTest, TwentyChecksGiveTheirOwnSigma)
{
    // Offsets are in units of 0.0001 from 0.0340. Each check is a single measurement, so each mean
    // equals its value, 0.0352 and 0.0347 for the last two.
    const int offsets[] = {3, -2, 1, 0, -4, 2, -1, 5, -3, 0, 2, -2, 1, -1, 3, -3, 0, 4, -2, 1, 12, 7};
    int day = 0;
    for (const int offset : offsets) {
        Check(QStringLiteral("Проверка %1").arg(day + 1), kMarch1.addDays(day), {(340 + offset) / 10000.0});
        ++day;
    }
    const CheckChart chart = ControlChartOfChecks(*journal_, kMeter, kReference);
    // 22 checks reach the 20 needed, so σ is taken from the first 20 means instead of the error
    // limit.
    EXPECT_EQ(chart.Chart.Source, SigmaSource::FirstChecks);
    EXPECT_NEAR(*chart.Chart.Sigma, 0.00024836306192007706, 1e-15);
    ASSERT_EQ(chart.Chart.Points.size(), 22u);
    EXPECT_EQ(chart.Chart.Points[20].Rules, unsigned(BeyondActionLimit | TwoOfThreeBeyond2Sigma));
    EXPECT_EQ(chart.Chart.Points[21].Rules, unsigned(TwoOfThreeBeyond2Sigma));
    // Among the first 20, the largest offset, 5, lies 0.0005 / 0.000248363 ≈ 2.01σ out, yet its
    // neighbours (2, −1, −3, 0) stay within 2σ, so no rule fires.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(chart.Chart.Points[i].Rules, 0u) << i;
}

// The report's warnings: the meter's verification held until the last day of
// 2024; the laboratory checks every 30 days.
TEST_P(JournalChecksTest, TestedMeasurementsWithEverythingInOrderHaveNoWarningAndNameTheirLastCheck)
{
    // A check on 1 March, and measurements 9 days later: within 30 days, on a meter verified to
    // the year's end, with a reference valid to 2026, so nothing is warned of.
    Check(QStringLiteral("мартовская"), kMarch1, kGood);
    const std::vector<qint64> tested = Measure(kMarch1.addDays(9), {0.2, 0.21});
    EXPECT_TRUE(MeasurementCheckWarnings(*journal_, tested).empty());
    const std::vector<LastCheck> last = LastChecksBefore(*journal_, tested);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].MeterVersion, kMeter);
    // 10 March, the day the tested measurements were taken.
    EXPECT_EQ(last[0].FirstDay, QDate(2024, 3, 10));
    ASSERT_TRUE(last[0].Check);
    EXPECT_EQ(last[0].Check->Sample.Name, QStringLiteral("мартовская"));
    // The Russian text writes dates as dd.MM.yyyy with «» quotes and a decimal comma; the English
    // one below uses ISO dates and single quotes.
    EXPECT_EQ(LastCheckText(last[0], 0),
              QStringLiteral("Последняя проверка по эталону перед измерениями (%1): «мартовская», 01.03.2024, "
                             "эталон «ПММА СО-3», E_n = 0,37 — пройдена.")
                  .arg(kMeter));
    EXPECT_EQ(LastCheckText(last[0], 1),
              QStringLiteral("Last reference check before the measurements (%1): 'мартовская', 2024-03-01, "
                             "reference 'ПММА СО-3', E_n = 0.37 — passed.")
                  .arg(kMeter));
    // A check made after the measurements is no check before them.
    const std::vector<qint64> earlier = Measure(kMarch1.addDays(-1), {0.2});
    // kMarch1.addDays(-1) is 29 February 2024, before the only check, so no check is found for its
    // meter.
    EXPECT_FALSE(LastChecksBefore(*journal_, earlier)[0].Check);
}

TEST_P(JournalChecksTest, EachFaultOfTheTestedMeasurementsMeterIsWarnedOf)
{
    // The check is on 5 January; 10 March is 26 + 29 + 10 = 65 days later, beyond the default 30.
    Check(QStringLiteral("январская"), QDateTime(QDate(2024, 1, 5), QTime(9, 0)), kGood);
    // 65 days after the last check.
    const std::vector<qint64> late = Measure(kMarch1.addDays(9), {0.2, 0.21, 0.22});
    std::vector<CheckWarning> warnings = MeasurementCheckWarnings(*journal_, late);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Kind, CheckWarningKind::NoCheckWithinInterval);
    EXPECT_EQ(warnings[0].Day, QDate(2024, 3, 10));
    EXPECT_EQ(warnings[0].IntervalDays, 30);
    EXPECT_EQ(warnings[0].Measurements, 3);
    ASSERT_TRUE(warnings[0].Check);
    EXPECT_EQ(warnings[0].Check->Sample.Name, QStringLiteral("январская"));
    EXPECT_EQ(
        CheckWarningText(warnings[0], 0),
        QStringLiteral(
            "Проверка по эталону: прибор «%1», зав.\u00a0№\u00a01234 — нет проверки за 30\u00a0дн. до измерений от "
            "10.03.2024 (последняя проверка: 05.01.2024). Измерений: 3.")
            .arg(kMeter));
    // Raising the interval to 90 days takes in the 65, so the same measurements draw no warning.
    LaboratoryDetails lab = LaboratoryOf(*journal_);
    lab.CheckIntervalDays = 90;
    SetLaboratory(*journal_, lab);
    EXPECT_TRUE(MeasurementCheckWarnings(*journal_, late).empty()) << "the laboratory's own interval";

    // A failed check after the good one: what follows it is warned of, what came before is not.
    Check(QStringLiteral("неудачная"), kMarch1.addDays(5), kBad);
    // Measurements of 3 March precede the failed check of 6 March; their last check is January's,
    // 58 days back and within 90.
    EXPECT_TRUE(MeasurementCheckWarnings(*journal_, Measure(kMarch1.addDays(2), {0.2})).empty());
    // The 10 March measurements come after the failed check, which is now the one in force for
    // them.
    warnings = MeasurementCheckWarnings(*journal_, late);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Kind, CheckWarningKind::LastCheckFailed);
    EXPECT_EQ(warnings[0].Check->Sample.Name, QStringLiteral("неудачная"));
    EXPECT_EQ(
        CheckWarningText(warnings[0], 1),
        QStringLiteral("Reference check: meter '%1', serial No.\u00a01234 — the last check 'неудачная' (2024-03-06, "
                       "reference 'ПММА СО-3'): E_n = 2.19 — failed. Measurements: 3.")
            .arg(kMeter));
    EXPECT_EQ(CheckWarningText(warnings[0], 0),
              QStringLiteral("Проверка по эталону: прибор «%1», зав.\u00a0№\u00a01234 — последняя проверка "
                             "«неудачная» (06.03.2024, эталон «ПММА СО-3»): E_n = 2,19 — не пройдена. Измерений: 3.")
                  .arg(kMeter))
        << "the result said once";

    // A good check again, and the verification runs out before the measurements.
    Check(QStringLiteral("повторная"), kMarch1.addDays(7), kGood);
    // A good check on 8 March supersedes the failure. The verification is then set to end on 9
    // March, a day before the measurements, and the warning's Day is that end date.
    RegisteredMeter meter = *MeterOfVersion(*journal_, kMeter);
    meter.ValidUntil = QDate(2024, 3, 9);
    SetMeter(*journal_, meter);
    warnings = MeasurementCheckWarnings(*journal_, late);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Kind, CheckWarningKind::VerificationExpired);
    EXPECT_EQ(warnings[0].Day, QDate(2024, 3, 9));
    EXPECT_EQ(warnings[0].Measurements, 3);

    // The reference's certificate ran out before the check in force.
    meter.ValidUntil = QDate(2024, 12, 31);
    // The verification is restored, and the reference is made to run out on 7 March, a day before
    // the good check of 8 March; that check is named in the warning.
    SetMeter(*journal_, meter);
    ReferenceMaterial reference = *ReferenceMaterialNamed(*journal_, kReference);
    reference.ValidUntil = QDate(2024, 3, 7);
    ChangeReferenceMaterial(*journal_, reference);
    warnings = MeasurementCheckWarnings(*journal_, late);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Kind, CheckWarningKind::ReferenceExpired);
    EXPECT_EQ(warnings[0].Check->Sample.Name, QStringLiteral("повторная"));
}

// Two measurements from the unregistered kOtherMeter, then one from a file with no meter. The
// warnings list the meterless one first, although its id comes last.
TEST_P(JournalChecksTest, MeasurementsOfAMeterNotRegisteredOrNotKnownAreWarnedOf)
{
    std::vector<qint64> ids = Measure(kMarch1, {0.2, 0.3}, kOtherMeter);
    const std::vector<qint64> fromFile = Measure(kMarch1.addDays(1), {0.2}, {});
    ids.insert(ids.end(), fromFile.begin(), fromFile.end());
    const std::vector<CheckWarning> warnings = MeasurementCheckWarnings(*journal_, ids);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].Kind, CheckWarningKind::UnknownMeter);
    EXPECT_EQ(warnings[0].Measurements, 1);
    EXPECT_EQ(warnings[1].Kind, CheckWarningKind::UnregisteredMeter);
    EXPECT_EQ(warnings[1].MeterVersion, kOtherMeter);
    EXPECT_EQ(warnings[1].Measurements, 2);
    const std::vector<LastCheck> last = LastChecksBefore(*journal_, ids);
    ASSERT_EQ(last.size(), 2u);
    // The first LastCheck belongs to the meterless measurement, and its text says no meter is
    // known.
    EXPECT_EQ(LastCheckText(last[0], 1),
              QStringLiteral("No reference check before the measurements (meter not known)."));
}

// At the program's start: each meter of the register as of the day.
TEST_P(JournalChecksTest, AtTheStartEachRegisteredMeterIsWarnedOfAsOfTheDay)
{
    // A second meter with nothing but its version: no serial, no verification date, no error limit
    // and no check.
    RegisteredMeter second;
    second.VersionText = kOtherMeter;
    SetMeter(*journal_, second);
    // MeterCheckWarnings covers every registered meter; these lambdas keep only one meter's
    // warnings, or their kinds.
    const auto warningsOf = [&](const QDate& today, const QString& meter) {
        std::vector<CheckWarning> of = MeterCheckWarnings(*journal_, today);
        std::erase_if(of, [&](const CheckWarning& warning) { return warning.MeterVersion != meter; });
        return of;
    };
    const auto kinds = [&](const QDate& today, const QString& meter) {
        std::vector<CheckWarningKind> of;
        for (const CheckWarning& warning : warningsOf(today, meter))
            of.push_back(warning.Kind);
        return of;
    };
    using K = CheckWarningKind;
    // A meter never checked draws only the interval warning; with no check to date, its text says
    // it was never checked.
    EXPECT_EQ(kinds(QDate(2024, 3, 1), kOtherMeter), std::vector<K>{K::NoCheckWithinInterval}) << "never checked";
    const CheckWarning never = warningsOf(QDate(2024, 3, 1), kMeter).at(0);
    EXPECT_EQ(
        CheckWarningText(never, 0),
        QStringLiteral("Проверка по эталону: прибор «%1», зав.\u00a0№\u00a01234 — ни разу не проверялся по эталону.")
            .arg(kMeter));

    // With the check on 1 March and the default 30 days, 31 March is the 30th day and still
    // covered, while 1 April is not.
    Check(QStringLiteral("хорошая"), kMarch1, kGood);
    EXPECT_TRUE(kinds(QDate(2024, 3, 31), kMeter).empty()) << "30 days after the check";
    EXPECT_EQ(kinds(QDate(2024, 4, 1), kMeter), std::vector<K>{K::NoCheckWithinInterval});
    // A day past the verification's end on 31 December 2024 draws both warnings, the
    // verification's first.
    EXPECT_EQ(kinds(QDate(2025, 1, 1), kMeter), (std::vector<K>{K::VerificationExpired, K::NoCheckWithinInterval}));
    const CheckWarning expired = warningsOf(QDate(2025, 1, 1), kMeter).at(0);
    EXPECT_EQ(
        CheckWarningText(expired, 1),
        QStringLiteral("Verification: meter '%1', serial No.\u00a01234 — its verification has expired (valid until "
                       "2024-12-31).")
            .arg(kMeter));
    // A failed check on 4 March is the last by 10 March, and only its failure is warned of.
    Check(QStringLiteral("плохая"), kMarch1.addDays(3), kBad);
    EXPECT_EQ(kinds(QDate(2024, 3, 10), kMeter), std::vector<K>{K::LastCheckFailed});
}

// Runs each test of the fixture once on SQLite and once on PostgreSQL, each suffixed by its
// backend's name.
TLM_ON_BOTH_BACKENDS(JournalChecksTest);

// An interval warning for a meter without a serial leaves the serial out of the text. English
// writes "1 day" but "30 days", while Russian writes "дн." for 1 and 21 alike.
TEST(CheckWarningTexts, TheIntervalCountsItsDaysInEachLanguage)
{
    CheckWarning overdue;
    overdue.Kind = CheckWarningKind::NoCheckWithinInterval;
    overdue.MeterVersion = QStringLiteral("TLM-1.1 v2.03");
    // An empty check with only its Last moment set is enough: only its date, 2024-03-01 or
    // 01.03.2024, appears in the text.
    overdue.Check = CheckRun{};
    overdue.Check->Last = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    const struct {
        int days;
        std::int8_t language;
        const char* text;
    } cases[] = {
        {1, 1, "Reference check: meter 'TLM-1.1 v2.03' — not checked for more than 1 day (last check 2024-03-01)."},
        {30, 1, "Reference check: meter 'TLM-1.1 v2.03' — not checked for more than 30 days (last check 2024-03-01)."},
        {1, 0,
         "Проверка по эталону: прибор «TLM-1.1 v2.03» — не проверялся дольше 1\u00a0дн. (последняя проверка "
         "01.03.2024)."},
        {21, 0,
         "Проверка по эталону: прибор «TLM-1.1 v2.03» — не проверялся дольше 21\u00a0дн. (последняя проверка "
         "01.03.2024)."},
    };
    for (const auto& c : cases) {
        overdue.IntervalDays = c.days;
        EXPECT_EQ(CheckWarningText(overdue, c.language), QString::fromUtf8(c.text)) << c.days;
    }
}

} // namespace
