// A sample's fields as the form and tlm-cli give them (each impossible value
// refused, naming its field, with nothing stored), their changes and
// exclusions with the history they leave, and the figures of a sample
// against a worked example, on a real SQLite file and a real PostgreSQL
// server.

#include "journal/JournalHistory.h"
#include "journal/JournalLaboratory.h"
#include "journal/SampleFields.h"
#include "journal/SampleResults.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"
#include "texts/Language.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Measurements from 1 March 2024 on (SampleArchive's first day).
const QDate kFirstTestDay(2024, 3, 1);

// A sample that passes every check these tests make, so each bad input below spoils exactly one
// field. SampleId is "К-" plus the name, which makes "К-Другой" the id of the sample named
// "Другой" in the taken-id case. Moisture stays empty because a moisture given beside both masses
// is refused.
JournalSample GoodSample(const QString& name = QStringLiteral("Стена 1"))
{
    JournalSample s;
    s.Name = name;
    s.SampleId = QStringLiteral("К-") + name;
    s.Material = QStringLiteral("Кирпич керамический");
    s.Operator = QStringLiteral("Иванов И. И.");
    // Two days before kFirstTestDay, the earliest day of the fixture's measurements, so the rule
    // that refuses a received day later than the first test day is met.
    s.Received = kFirstTestDay.addDays(-2);
    s.Customer = QStringLiteral("ООО «Дом»");
    s.Density = 1650;
    // MassDry stays below MassWet. Equal masses pass, as a bounds case below shows, but a dry mass
    // even 0.1 above the wet one is refused.
    s.MassWet = 250.4;
    s.MassDry = 240.1;
    s.AmbientTemperature = 21.5;
    s.AmbientHumidity = 45;
    return s;
}

// Runs on each journal backend through JournalBackendTest, which supplies journal_, location_,
// RawSql and Reopen. Every test starts from ten imported measurements that an empty JournalFilter
// takes whole.
class SampleRecordsTest : public JournalBackendTest {
protected:
    void SetUp() override
    {
        JournalBackendTest::SetUp();
        // Lang 0 selects the Russian texts that the expected messages below are matched against.
        Lang = 0;
        // Gives the ten measurements that AddSample with an empty filter later reports as 10
        // members.
        journal_->Import(SampleArchive(0, 10, 2), {});
    }

    // Counts rows straight from the history table with RawSql rather than through the journal, so
    // a test sees what was stored and not what the journal reports.
    long long HistoryCount() const
    {
        return RawSql(location_, {QStringLiteral("SELECT count(*) FROM history")}).toLongLong();
    }

    // Parses the given column of the newest history row (highest id) as a JSON object. A column
    // that is not a JSON object yields an empty QJsonObject, so a missing key reads as undefined
    // instead of failing. The column name is pasted into the SQL text, so only fixed column names
    // are passed.
    QJsonObject LastHistory(const char* column) const
    {
        return QJsonDocument::fromJson(
                   RawSql(
                       location_,
                       {QStringLiteral("SELECT %1 FROM history ORDER BY id DESC LIMIT 1").arg(QLatin1String(column))})
                       .toByteArray())
            .object();
    }

    // Takes the same newest row as LastHistory but reads the column as UTF-8 text; used for the
    // kind, subject and why columns.
    QString LastHistoryText(const char* column) const
    {
        return QString::fromUtf8(
            RawSql(location_,
                   {QStringLiteral("SELECT %1 FROM history ORDER BY id DESC LIMIT 1").arg(QLatin1String(column))})
                .toByteArray());
    }
};

// One impossible or missing value each: refused naming the field, in its
// message too, whether the sample is added or an existing one changed.
struct BadInput {
    // A label printed with every failure, so the failing case can be told apart inside the one
    // loop.
    const char* what;
    // The field that SampleRefused::Field() must name, for additions and changes alike.
    SampleField field;
    // Turns a GoodSample into one with a single fault; it is applied to a fresh copy each time.
    std::function<void(JournalSample&)> spoil;
    const char* says; // a part of the Russian message
};

// Each case runs twice in the test below: once on a new sample "Новый" and once as a change of
// "Стена 1". Density is pushed past both bounds: 1.65 lies under the lowest allowed value and
// 11340 above the highest. Zero, negative and NaN are separate cases so that each has its own
// message check.
const BadInput kBadInputs[] = {
    {"no name", SampleField::Name, [](JournalSample& s) { s.Name.clear(); }, "Имя образца: не заполнено"},
    {"blank sample id", SampleField::SampleId, [](JournalSample& s) { s.SampleId = QStringLiteral("  "); },
     "Шифр образца: не заполнено"},
    {"no material", SampleField::Material, [](JournalSample& s) { s.Material.clear(); }, "Материал: не заполнено"},
    {"no day received", SampleField::Received, [](JournalSample& s) { s.Received = QDate(); },
     "Дата поступления: не заполнено"},
    {"no operator", SampleField::Operator, [](JournalSample& s) { s.Operator.clear(); }, "Оператор: не заполнено"},
    {"density zero", SampleField::Density, [](JournalSample& s) { s.Density = 0.0; }, "Плотность: допускается от 5"},
    {"density negative", SampleField::Density, [](JournalSample& s) { s.Density = -1650.0; }, "до 8000 кг/м³"},
    {"density in g/cm3", SampleField::Density, [](JournalSample& s) { s.Density = 1.65; }, "Плотность"},
    {"density of lead", SampleField::Density, [](JournalSample& s) { s.Density = 11340.0; }, "Плотность"},
    {"density not a number", SampleField::Density,
     [](JournalSample& s) { s.Density = std::numeric_limits<double>::quiet_NaN(); }, "Плотность: не число"},
    {"dry heavier than wet", SampleField::MassDry, [](JournalSample& s) { s.MassDry = 250.5; },
     "Масса после сушки больше, чем масса до сушки"},
    {"wet mass zero", SampleField::MassWet,
     [](JournalSample& s) {
         // The dry mass goes to zero too, so dry is not heavier than wet and the zero wet mass is
         // the only fault left.
         s.MassWet = 0.0;
         s.MassDry = 0.0;
     },
     "Масса до сушки: масса должна быть больше нуля"},
    {"dry mass negative", SampleField::MassDry, [](JournalSample& s) { s.MassDry = -240.1; },
     "Масса после сушки: масса должна быть больше нуля"},
    {"wet mass alone", SampleField::MassDry, [](JournalSample& s) { s.MassDry.reset(); },
     "Масса после сушки: не указана"},
    {"dry mass alone", SampleField::MassWet, [](JournalSample& s) { s.MassWet.reset(); }, "Масса до сушки: не указана"},
    {"moisture and masses", SampleField::Moisture, [](JournalSample& s) { s.Moisture = 4.3; }, "Влажность: укажите"},
    {"moisture negative", SampleField::Moisture,
     [](JournalSample& s) {
         // Both masses are cleared because with them present any moisture is refused on that
         // ground alone (the case above), which would hide the negative value.
         s.MassWet.reset();
         s.MassDry.reset();
         s.Moisture = -0.5;
     },
     "Влажность: не может быть меньше нуля"},
    {"humidity above 100", SampleField::AmbientHumidity, [](JournalSample& s) { s.AmbientHumidity = 100.5; },
     "Влажность воздуха при испытании: допускается от 0 до 100 %"},
    {"humidity below 0", SampleField::AmbientHumidity, [](JournalSample& s) { s.AmbientHumidity = -1.0; },
     "Влажность воздуха"},
    {"ambient too hot", SampleField::AmbientTemperature, [](JournalSample& s) { s.AmbientTemperature = 150.0; },
     "Температура воздуха при испытании: допускается от −60 до +100 °C"},
    {"ambient too cold", SampleField::AmbientTemperature, [](JournalSample& s) { s.AmbientTemperature = -80.0; },
     "Температура воздуха"},
    {"received after the first test day", SampleField::Received,
     [](JournalSample& s) { s.Received = kFirstTestDay.addDays(1); },
     "Дата поступления (02.03.2024) позже первого дня испытаний образца (01.03.2024)"},
    {"received in the future", SampleField::Received,
     [](JournalSample& s) { s.Received = QDate::currentDate().addDays(1); }, "ещё не наступила"},
    {"a taken sample id", SampleField::SampleId, [](JournalSample& s) { s.SampleId = QStringLiteral("К-Другой"); },
     "Шифр образца «К-Другой» уже дан образцу «Другой»"},
    {"a meter not in the register", SampleField::Meter, [](JournalSample& s) { s.MeterId = 4242; },
     "Прибор: такого прибора нет в реестре"},
};

TEST_P(SampleRecordsTest, EveryBadInputIsRefusedNamingItsFieldAndNothingIsStored)
{
    // "Другой" takes one measurement by id (9), so its id "К-Другой" becomes taken and it owns one
    // member row. The returned count is that member count.
    ASSERT_EQ(journal_->AddSample(GoodSample(QStringLiteral("Другой")), std::vector<qint64>{9}), 1);
    // This is the sample every change below targets, holding all ten measurements.
    ASSERT_EQ(journal_->AddSample(GoodSample(), JournalFilter{}), 10);
    const long long history = HistoryCount();
    // The snapshots are taken once, after both good samples exist, so the whole loop of refusals
    // must leave them untouched.
    const std::vector<JournalSampleFigures> before = journal_->Samples();
    for (const BadInput& bad : kBadInputs) {
        // A new name is used, so the only reason for a refusal is the spoilt field and not a clash
        // with "Стена 1".
        JournalSample spoilt = GoodSample(QStringLiteral("Новый"));
        bad.spoil(spoilt);
        try {
            journal_->AddSample(spoilt, JournalFilter{});
            ADD_FAILURE() << bad.what << ": added";
        } catch (const SampleRefused& refused) {
            EXPECT_EQ(refused.Field(), bad.field) << bad.what;
            // The message is checked for additions only. A change must name the same field, but
            // its wording is not compared.
            EXPECT_TRUE(refused.Message().contains(QString::fromUtf8(bad.says))) << bad.what << ": " << refused.what();
        }

        // Same name and fields as the stored "Стена 1", so after the spoil the change differs by
        // the one bad field.
        JournalSample changed = GoodSample();
        bad.spoil(changed);
        try {
            SetSample(*journal_, QStringLiteral("Стена 1"), changed);
            ADD_FAILURE() << bad.what << ": changed";
        } catch (const SampleRefused& refused) {
            EXPECT_EQ(refused.Field(), bad.field) << bad.what;
        }
    }
    // No refusal of either kind may leave a history entry.
    EXPECT_EQ(HistoryCount(), history) << "no entry of a refused change";
    // Read back through Reopen() so that the comparison rests on what storage holds after the
    // refusals.
    const std::vector<JournalSampleFigures> after = Reopen()->Samples();
    ASSERT_EQ(after.size(), before.size()) << "no sample added";
    // Compared position by position, which relies on Samples() returning the samples in the same
    // order each time.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].Sample.Density, before[i].Sample.Density) << "no field changed";
    // 11 = the one member of "Другой" plus the ten of "Стена 1"; a member row written before a
    // refusal would raise this count.
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT count(*) FROM sample_members")}).toLongLong(), 11)
        << "no member of a refused sample left behind";
}

TEST_P(SampleRecordsTest, ValuesOnTheBoundsAreTakenAndACheckSampleNeedsOnlyItsName)
{
    // Each edit puts one field exactly on a bound that must still be accepted. Each edit lands on
    // a fresh GoodSample with its own name.
    const std::function<void(JournalSample&)> edges[] = {
        [](JournalSample& s) { s.Density = kLowestDensity; },
        [](JournalSample& s) { s.Density = kHighestDensity; },
        [](JournalSample& s) { s.AmbientHumidity = 0.0; },
        [](JournalSample& s) { s.AmbientHumidity = 100.0; },
        [](JournalSample& s) { s.MassDry = s.MassWet; },
        [](JournalSample& s) { s.Received = kFirstTestDay; },
        [](JournalSample& s) {
            s.MassWet.reset();
            s.MassDry.reset();
            s.Moisture = 0.0;
        },
        [](JournalSample& s) { s.AmbientTemperature = kLowestAmbientTemperature; },
    };
    // Numbers the samples "Край 1" to "Край 8", so no two share a name or, through GoodSample, a
    // sample id.
    int n = 0;
    for (const auto& edge : edges) {
        JournalSample sample = GoodSample(QStringLiteral("Край %1").arg(++n));
        edge(sample);
        // Ten every time, because the same measurements may belong to several samples at once.
        EXPECT_EQ(journal_->AddSample(sample, JournalFilter{}), 10) << "edge " << n;
    }
    // A check sample carries only its name and Kind: no material, operator, density or received
    // day, all of which a normal sample must have.
    JournalSample check;
    check.Name = QStringLiteral("Проверка ПММА");
    check.Kind = SampleKind::Check;
    EXPECT_EQ(journal_->AddSample(check, JournalFilter{}), 10);
    // 9 = the eight edge samples plus the check sample, so none of them was refused.
    EXPECT_EQ(journal_->Samples().size(), 9u);
}

// By hand: (250.4 − 240.1) / 240.1 · 100 = 10.3 / 240.1 · 100 = 4.28988 %.
TEST(SampleMoisture, IsGivenOrWorkedOutFromTheMasses)
{
    JournalSample sample;
    // No moisture and no masses give no value.
    EXPECT_FALSE(MoistureOf(sample));
    sample.MassWet = 250.4;
    EXPECT_FALSE(MoistureOf(sample)) << "one mass gives no moisture";
    sample.MassDry = 240.1;
    // The tolerance of 5e-6 covers rounding the hand result to five decimals.
    EXPECT_NEAR(*MoistureOf(sample), 4.28988, 5e-6);
    sample = {};
    sample.Moisture = 6.5;
    // A given moisture is returned as it is, with no masses present.
    EXPECT_EQ(MoistureOf(sample), 6.5);
}

TEST_P(SampleRecordsTest, AChangeOfTheFieldsIsKeptWithItsHistoryEntryBeforeAndAfter)
{
    ASSERT_EQ(journal_->AddSample(GoodSample(), JournalFilter{}), 10);
    const long long history = HistoryCount();
    // Read back from the journal, so `same` carries the stored Id and the fields as stored rather
    // than GoodSample's.
    JournalSample same = journal_->SampleNamed(QStringLiteral("Стена 1"))->Sample;
    // Setting identical fields returns false and must not write history.
    EXPECT_FALSE(SetSample(*journal_, same.Name, same)) << "nothing changed";
    EXPECT_EQ(HistoryCount(), history) << "and nothing written";

    // Several fields change in one call: name, density, method, and a switch from masses to a
    // given moisture. That switch needs both masses cleared, since a moisture beside them is
    // refused.
    JournalSample changed = same;
    changed.Name = QStringLiteral("Стена 1-а");
    changed.Density = 1700.0;
    changed.MassWet.reset();
    changed.MassDry.reset();
    changed.Moisture = 3.5;
    changed.Method = QStringLiteral("ГОСТ 30256-94");
    EXPECT_TRUE(SetSample(*journal_, same.Name, changed));
    // One history entry covers the whole change, however many fields it touches.
    EXPECT_EQ(HistoryCount(), history + 1);
    EXPECT_EQ(LastHistoryText("kind"), QStringLiteral("sample-set"));
    // The subject names the sample by its name before the change.
    EXPECT_EQ(LastHistoryText("subject"), QStringLiteral("sample Стена 1"));
    const QJsonObject before = LastHistory("before_state");
    const QJsonObject after = LastHistory("after_state");
    EXPECT_EQ(before.value(QStringLiteral("density")).toDouble(), 1650.0);
    EXPECT_EQ(after.value(QStringLiteral("density")).toDouble(), 1700.0);
    EXPECT_EQ(before.value(QStringLiteral("mass_wet")).toDouble(), 250.4);
    // A cleared mass is stored in the after state as JSON null, not left out and not zero.
    EXPECT_TRUE(after.value(QStringLiteral("mass_wet")).isNull());
    EXPECT_EQ(after.value(QStringLiteral("name")).toString(), QStringLiteral("Стена 1-а"));
    EXPECT_EQ(after.value(QStringLiteral("method")).toString(), QStringLiteral("ГОСТ 30256-94"));

    // Checked through Reopen(): the old name no longer finds the sample, and the new name finds
    // the same Id.
    const auto other = Reopen();
    EXPECT_FALSE(other->SampleNamed(QStringLiteral("Стена 1")));
    const auto renamed = other->SampleNamed(QStringLiteral("Стена 1-а"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->Sample.Id, same.Id);
    EXPECT_EQ(renamed->Sample.Moisture, 3.5);
    EXPECT_FALSE(renamed->Sample.MassWet);
    // Renaming and changing fields keeps all ten member measurements.
    EXPECT_EQ(renamed->Figures.Count, 10) << "the members stay";

    ASSERT_EQ(journal_->AddSample(GoodSample(QStringLiteral("Стена 2")), JournalFilter{}), 10);
    JournalSample clash = renamed->Sample;
    clash.Name = QStringLiteral("Стена 2");
    // A change to a name that another sample holds is refused as a JournalError.
    EXPECT_THROW(SetSample(*journal_, renamed->Sample.Name, clash), JournalError) << "a taken name";
    // Naming a sample that does not exist is refused the same way.
    EXPECT_THROW(SetSample(*journal_, QStringLiteral("нет такого"), clash), JournalError) << "no such sample";
}

// Eight measurements, the last far off, by a meter of the register with an
// error limit of 3 %. Worked out with python3's statistics and mpmath
// (Student's t at 40 digits for k and Grubbs' critical values):
//   x̄ = 0.1515875, s = 0.0030002083261, CV = 1.97919243084 %
//   u_A = s/√8 = 0.00106073382618, u_B = 0.03·x̄/√3 = 0.00262557251792
//   u_c = 0.00283174633343, ν_eff = u_c⁴/(u_A⁴/7) = 355.54 → 355, k = 2.00706908468
//   U = 0.00568351052147: λ = 0.1516 ± 0.0057
//   G = |0.1587 − x̄|/s = 2.37066870928 > G(1 %) = 2.27436512708 > G(5 %) = 2.1266450872: an outlier
// The last excluded, seven left:
//   x̄ = 0.150571428571, s = 0.000930437685025, CV = 0.617937741478 %
//   u_A = 0.000351672389288, u_B = 0.00260797364454, u_c = 0.00263157747368
//   ν_eff = 18813.2 → 18813, k = 2.00013533981, U = 0.00526351110456: λ = 0.1506 ± 0.0053
//   G = 1.64285201811 (0.1521) below G(5 %) = 2.01996850768: consistent
const double kValues[] = {0.1512, 0.1498, 0.1505, 0.1521, 0.1493, 0.1509, 0.1502, 0.1587};
// The meter version text goes both into the import header and into the register. That shared text
// is how the measurements reach the registered meter and its error limit.
const QString kMeter = QStringLiteral("TLM-1.1 v2.05 12.12.2016");

// Reuses SampleRecordsTest's history helpers but replaces its SetUp. It calls
// JournalBackendTest::SetUp directly, so the ten-measurement archive is not imported and the
// sample holds only the eight values above.
class SampleFiguresTest : public SampleRecordsTest {
protected:
    void SetUp() override
    {
        JournalBackendTest::SetUp();
        Lang = 0;
        Measurements measurements;
        // All eight fall on kFirstTestDay from 09:00, ten minutes apart (600 s · i), so the first
        // and last test day are the same.
        const QDateTime start(kFirstTestDay, QTime(9, 0, 0));
        for (int i = 0; i < 8; ++i)
            measurements.push_back(SampleMeasurement(100 + i, start.addSecs(600 * i), kValues[i],
                                                     QStringLiteral("Кирпич"), QStringLiteral("Brick")));
        journal_->Import(measurements, {QDateTime::currentDateTime(), kMeter, {}});
        // Ids are kept in the order List gives them, which the figures tests take to be the order
        // of kValues.
        for (const JournalEntry& entry : journal_->List({}))
            ids_.push_back(entry.Id);
        RegisteredMeter meter;
        meter.VersionText = kMeter;
        meter.Serial = QStringLiteral("0420");
        // A 3 % limit gives u_B = 0.03·x̄/√3 in the worked example; the last test clears it.
        meter.ErrorLimitPercent = 3.0;
        SetMeter(*journal_, meter);
        // An empty filter takes all eight measurements.
        ASSERT_EQ(journal_->AddSample(GoodSample(), JournalFilter{}), 8);
    }

    std::vector<qint64> ids_; // by moment: the values above in their order
};

TEST_P(SampleFiguresTest, TheFiguresOfASampleAreTheWorkedExample)
{
    const auto result = SampleResultOf(*journal_, QStringLiteral("Стена 1"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Members.size(), 8u);
    // Nothing is excluded yet, so every member is included, in moment order.
    EXPECT_EQ(result->Included, ids_);
    EXPECT_EQ(result->FirstTestDay, kFirstTestDay);
    EXPECT_EQ(result->LastTestDay, kFirstTestDay);
    // Registered, because the import's version text matches a meter in the register.
    EXPECT_EQ(result->MeterState, SampleMeterState::Registered);
    ASSERT_TRUE(result->Meter);
    EXPECT_EQ(result->Meter->Serial, QStringLiteral("0420"));
    const UncertaintyBudget& b = result->Budget;
    ASSERT_EQ(b.State, UncertaintyState::Budget);
    EXPECT_TRUE(b.ErrorLimitKnown);
    EXPECT_EQ(b.Figures.Count, 8);
    EXPECT_NEAR(*b.Figures.Mean, 0.1515875, 1e-12);
    EXPECT_NEAR(*b.Figures.StandardDeviation, 0.0030002083261, 1e-12);
    EXPECT_NEAR(*b.Figures.VariationPercent, 1.97919243084, 1e-9);
    EXPECT_EQ(*b.Figures.Minimum, 0.1493);
    EXPECT_EQ(*b.Figures.Maximum, 0.1587);
    EXPECT_NEAR(*b.TypeA, 0.00106073382618, 1e-13);
    EXPECT_NEAR(*b.TypeB, 0.00262557251792, 1e-13);
    EXPECT_NEAR(b.Combined, 0.00283174633343, 1e-13);
    EXPECT_NEAR(b.EffectiveDegrees, 355.54105237, 1e-6);
    // The degrees of freedom for k are ν_eff rounded down: 355.54 gives 355.
    EXPECT_EQ(b.CoverageDegrees, 355);
    EXPECT_NEAR(b.CoverageFactor, 2.00706908468, 1e-10);
    EXPECT_NEAR(b.Expanded, 0.00568351052147, 1e-12);
    ASSERT_TRUE(result->Statement);
    // Language 0 with a comma: λ rounds to four decimals (0.1515875 to 0.1516), U to 0.0057, and k
    // to two decimals (2.00707 to 2,01).
    EXPECT_EQ(StatementText(*result->Statement, 0, QLatin1Char(',')),
              QStringLiteral("λ = 0,1516 ± 0,0057 Вт/(м·К) (k = 2,01, P = 95 %)"));
    EXPECT_EQ(result->Grubbs.State, GrubbsState::Tested);
    // The Grubbs candidate is the value farthest from the mean, 0.1587, which is the last
    // measurement.
    EXPECT_EQ(result->GrubbsId, ids_[7]);
    EXPECT_NEAR(result->Grubbs.Statistic, 2.37066870928, 1e-9);
    EXPECT_NEAR(result->Grubbs.Critical5, 2.1266450872, 1e-9);
    EXPECT_NEAR(result->Grubbs.Critical1, 2.27436512708, 1e-9);
    // An outlier, because G = 2.3707 exceeds both critical values, the 1 % one included.
    EXPECT_EQ(result->Grubbs.Verdict, GrubbsVerdict::Outlier);
}

TEST_P(SampleFiguresTest, AnExclusionChangesTheFiguresIsListedWithItsReasonAndIsUndoneByAnInclusion)
{
    const QString name = QStringLiteral("Стена 1");
    const long long history = HistoryCount();
    const QString reason = QStringLiteral("зонд сдвинулся при замере");
    // The id is given twice but counted once: one measurement changes state, so the result is 1.
    EXPECT_EQ(ExcludeFromSample(*journal_, name, {ids_[7], ids_[7]}, reason), 1);
    EXPECT_EQ(HistoryCount(), history + 1);
    EXPECT_EQ(LastHistoryText("kind"), QStringLiteral("exclude"));
    EXPECT_EQ(LastHistoryText("why"), reason);
    // The before and after states list exclusions as objects holding the measurement id and its
    // reason. Before this call that list is empty.
    EXPECT_TRUE(LastHistory("before_state").value(QStringLiteral("excluded")).toArray().isEmpty());
    const QJsonArray excluded = LastHistory("after_state").value(QStringLiteral("excluded")).toArray();
    ASSERT_EQ(excluded.size(), 1);
    EXPECT_EQ(excluded[0].toObject().value(QStringLiteral("measurement")).toInteger(), ids_[7]);
    EXPECT_EQ(excluded[0].toObject().value(QStringLiteral("reason")).toString(), reason);

    const auto other = Reopen();
    const auto result = SampleResultOf(*other, name);
    ASSERT_TRUE(result);
    // An excluded measurement stays a member; only the figures leave it out.
    EXPECT_EQ(result->Members.size(), 8u) << "it stays a member";
    ASSERT_EQ(result->Exclusions.size(), 1u);
    EXPECT_EQ(result->Exclusions[0].MeasurementId, ids_[7]);
    EXPECT_EQ(result->Exclusions[0].Reason, reason);
    // Who is filled in, although the call passes no user.
    EXPECT_FALSE(result->Exclusions[0].Who.isEmpty());
    // The exclusion time is taken when the exclusion is made, within two minutes of now in UTC.
    EXPECT_LE(std::abs(result->Exclusions[0].At.secsTo(QDateTime::currentDateTimeUtc())), 120);
    EXPECT_TRUE(result->Excluded(ids_[7]));
    // The first seven ids, in order, now make up the figures.
    EXPECT_EQ(result->Included, std::vector<qint64>(ids_.begin(), ids_.begin() + 7));
    const UncertaintyBudget& b = result->Budget;
    EXPECT_EQ(b.Figures.Count, 7);
    EXPECT_NEAR(*b.Figures.Mean, 0.150571428571, 1e-12);
    EXPECT_NEAR(*b.Figures.StandardDeviation, 0.000930437685025, 1e-13);
    EXPECT_NEAR(*b.Figures.VariationPercent, 0.617937741478, 1e-9);
    EXPECT_EQ(*b.Figures.Maximum, 0.1521);
    EXPECT_NEAR(*b.TypeA, 0.000351672389288, 1e-13);
    EXPECT_NEAR(*b.TypeB, 0.00260797364454, 1e-13);
    EXPECT_NEAR(b.Combined, 0.00263157747368, 1e-13);
    EXPECT_EQ(b.CoverageDegrees, 18813);
    EXPECT_NEAR(b.CoverageFactor, 2.00013533981, 1e-10);
    EXPECT_NEAR(b.Expanded, 0.00526351110456, 1e-12);
    // Language 1 with a point gives the English unit; k = 2.00013 rounds to 2.00.
    EXPECT_EQ(StatementText(*result->Statement, 1, QLatin1Char('.')),
              QStringLiteral("λ = 0.1506 ± 0.0053 W/(m·K) (k = 2.00, P = 95 %)"));
    // With 0.1587 gone, the farthest value is 0.1521, the fourth measurement. Its G = 1.643 stays
    // under the 5 % critical value.
    EXPECT_EQ(result->GrubbsId, ids_[3]);
    EXPECT_NEAR(result->Grubbs.Statistic, 1.64285201811, 1e-9);
    EXPECT_NEAR(result->Grubbs.Critical5, 2.01996850768, 1e-9);
    EXPECT_EQ(result->Grubbs.Verdict, GrubbsVerdict::Consistent);
    const auto listed = other->SampleNamed(name);
    // The sample list's figures follow the exclusion as well, not only SampleResultOf.
    EXPECT_EQ(listed->Figures.Count, 7) << "the samples' list leaves it out too";
    EXPECT_NEAR(listed->Figures.Mean, 0.150571428571, 1e-12);

    // Excluding an already excluded measurement changes nothing, returns 0 and writes no entry.
    EXPECT_EQ(ExcludeFromSample(*journal_, name, {ids_[7]}, QStringLiteral("ещё раз")), 0) << "excluded already";
    EXPECT_EQ(HistoryCount(), history + 1) << "no entry for no change";
    // A reason made only of spaces counts as no reason.
    EXPECT_THROW(ExcludeFromSample(*journal_, name, {ids_[0]}, QStringLiteral("  ")), JournalError) << "no reason";
    try {
        // One unknown id refuses the whole call, so ids_[0], listed beside it, is not excluded
        // either. The message names the unknown id.
        ExcludeFromSample(*journal_, name, {ids_[0], 999999}, reason);
        ADD_FAILURE() << "a measurement of no sample";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("999999"))) << error.what();
    }
    EXPECT_EQ(ExclusionsOf(*journal_, name).size(), 1u) << "a refused exclusion changes nothing";

    const QString back = QStringLiteral("сдвиг не подтвердился");
    // ids_[0] was never excluded, so only ids_[7] changes and the count is 1.
    EXPECT_EQ(IncludeInSample(*journal_, name, {ids_[7], ids_[0]}, back), 1);
    EXPECT_EQ(LastHistoryText("kind"), QStringLiteral("include"));
    EXPECT_EQ(LastHistoryText("why"), back);
    EXPECT_TRUE(LastHistory("after_state").value(QStringLiteral("excluded")).toArray().isEmpty());
    const auto again = SampleResultOf(*journal_, name);
    EXPECT_TRUE(again->Exclusions.empty());
    EXPECT_EQ(again->Budget.Figures.Count, 8);
    // Back to all eight, U equals the worked example's value again.
    EXPECT_NEAR(again->Budget.Expanded, 0.00568351052147, 1e-12);
    // An inclusion needs a reason just as an exclusion does.
    EXPECT_THROW(IncludeInSample(*journal_, name, {ids_[7]}, QString()), JournalError) << "no reason";
}

TEST_P(SampleFiguresTest, WithoutARegisteredErrorLimitTheBudgetIsTheScattersAlone)
{
    // Takes the fixture's meter, removes its error limit and stores it back under the same version
    // text.
    RegisteredMeter meter = *MeterOfVersion(*journal_, kMeter);
    meter.ErrorLimitPercent.reset();
    SetMeter(*journal_, meter);
    auto result = SampleResultOf(*journal_, QStringLiteral("Стена 1"));
    EXPECT_EQ(result->MeterState, SampleMeterState::NoErrorLimit);
    EXPECT_FALSE(result->Budget.ErrorLimitKnown);
    // Without an error limit there is no u_B, so u_c is u_A alone and ν_eff is n − 1 = 7.
    EXPECT_FALSE(result->Budget.TypeB);
    // k for ν = 7 (mpmath, 40 digits) = 2.42880908223, U = k·u_A.
    EXPECT_NEAR(result->Budget.CoverageFactor, 2.42880908223, 1e-10);
    // U = 2.42880908223 · 0.00106073382618 = 0.00257632.
    EXPECT_NEAR(result->Budget.Expanded, 0.00257631995086, 1e-12);

    // The sample names another meter of the register: its error limit counts.
    RegisteredMeter second;
    // A second registered meter with the same 3 % limit. SetMeter returns its id, which the sample
    // then names.
    second.VersionText = QStringLiteral("TLM-1.1 v2.10");
    second.ErrorLimitPercent = 3.0;
    JournalSample sample = result->Sample;
    sample.MeterId = SetMeter(*journal_, second);
    // Returns true because MeterId changed. From here on, the figures use the meter the sample
    // names instead of the one matched by the import's version text.
    ASSERT_TRUE(SetSample(*journal_, sample.Name, sample));
    result = SampleResultOf(*journal_, QStringLiteral("Стена 1"));
    EXPECT_EQ(result->MeterState, SampleMeterState::Registered);
    EXPECT_EQ(result->Meter->VersionText, second.VersionText);
    // Same 3 % limit, so the same U as the worked example.
    EXPECT_NEAR(result->Budget.Expanded, 0.00568351052147, 1e-12);

    // Measurements of a file name no meter.
    JournalSample file = GoodSample(QStringLiteral("Из файла"));
    // Imported with a file path and no meter version text, so these measurements name no meter.
    journal_->Import(SampleArchive(500, 3), {{}, {}, QStringLiteral("/tmp/old.tl")});
    JournalFilter fromFile;
    // The range 0 to 0.11 leaves out the eight fixture values, all near 0.15, so only the three
    // new measurements join.
    fromFile.Min = 0.0;
    fromFile.Max = 0.11;
    ASSERT_EQ(journal_->AddSample(file, fromFile), 3);
    // With no meter named, the state is Unknown rather than NoErrorLimit.
    EXPECT_EQ(SampleResultOf(*journal_, file.Name)->MeterState, SampleMeterState::Unknown);
    // An unknown sample name gives no result rather than an error.
    EXPECT_FALSE(SampleResultOf(*journal_, QStringLiteral("нет такого")));
}

// Each TEST_P of both fixtures runs on the SQLite file and on the PostgreSQL server.
TLM_ON_BOTH_BACKENDS(SampleRecordsTest);
TLM_ON_BOTH_BACKENDS(SampleFiguresTest);

} // namespace
