// What the laboratory's records refuse, the meters' versions the journal's
// measurements offer to the register, and the laboratory's name and address
// that older versions kept in the settings taken into the journal once, on a
// real SQLite file and a real PostgreSQL server.

#include "journal/JournalLaboratory.h"
#include "journal/JournalLocation.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"
#include "texts/Language.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// main points XDG_CONFIG_HOME at one temporary folder for the whole run, so settings written by
// one test stay for the next unless a test removes them.
class LaboratoryRecordsTest : public JournalBackendTest {
protected:
    void SetUp() override
    {
        JournalBackendTest::SetUp();
        // Resets the global Lang before each test, so no test inherits a value another one set.
        Lang = 0;
    }
    // Clears whatever old laboratory is still in the settings, so the next test starts without
    // one.
    void TearDown() override { JournalSettings::ForgetOldLaboratory(); }

    // Opens the same INI file TakeLaboratoryFromSettings reads, to check which keys are left in
    // it.
    static QSettings Settings()
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm"), QStringLiteral("tlm"));
    }
    // As an older version left them.
    static void OldSettings(const QString& name, const QString& address)
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm"), QStringLiteral("tlm"));
        settings.setValue(QStringLiteral("protocol/laboratory"), name);
        settings.setValue(QStringLiteral("protocol/address"), address);
        // sync writes the file now, before TakeLaboratoryFromSettings reads it through its own
        // QSettings.
        settings.sync();
    }

    // Each stored change adds one history row, so the count shows how many writes took place.
    long long HistoryCount() const
    {
        return RawSql(location_, {QStringLiteral("SELECT count(*) FROM history")}).toLongLong();
    }
};

TEST_P(LaboratoryRecordsTest, TheSettingsNameAndAddressGoIntoAJournalThatHasNoneOnce)
{
    OldSettings(QStringLiteral("ИЛ «Теплотест»"), QStringLiteral("Москва"));
    TakeLaboratoryFromSettings(*journal_);
    // Reopened, to show the name and address were stored in the journal and are not just held in
    // memory.
    LaboratoryDetails lab = LaboratoryOf(*Reopen());
    EXPECT_EQ(lab.Name, QStringLiteral("ИЛ «Теплотест»"));
    EXPECT_EQ(lab.Address, QStringLiteral("Москва"));
    EXPECT_EQ(HistoryCount(), 1) << "with its history entry";
    // why is read as bytes, and it must name the settings keys the values came from.
    EXPECT_TRUE(RawSql(location_, {QStringLiteral("SELECT why FROM history")}).toByteArray().contains("protocol/"));
    EXPECT_FALSE(Settings().contains(QStringLiteral("protocol/laboratory"))) << "no longer in the settings";
    EXPECT_FALSE(Settings().contains(QStringLiteral("protocol/address")));
    // The settings are empty now, so a second call writes nothing and the count stays at 1.
    TakeLaboratoryFromSettings(*journal_);
    EXPECT_EQ(HistoryCount(), 1) << "once";

    // A journal with its own laboratory keeps it; the settings forget theirs all the same.
    OldSettings(QStringLiteral("Старое имя"), QString());
    // The journal already has a name, so "Старое имя" is dropped and no history row is added.
    TakeLaboratoryFromSettings(*journal_);
    EXPECT_EQ(LaboratoryOf(*journal_).Name, QStringLiteral("ИЛ «Теплотест»"));
    EXPECT_EQ(HistoryCount(), 1);
    EXPECT_FALSE(Settings().contains(QStringLiteral("protocol/laboratory")));
}

// A journal nobody may write cannot take them: the settings keep them for the next time.
TEST(LaboratorySettings, AReadOnlyJournalLeavesThemInTheSettings)
{
    QTemporaryDir folder;
    const JournalLocation location = LocationOf(folder.filePath(QStringLiteral("journal.sqlite")));
    // A temporary Journal creates the file with data, then the file is made read-only before it is
    // opened again.
    Journal(location).Import(SampleArchive(0, 3), {});
    QFile::setPermissions(location.Path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const Journal journal(location);
    ASSERT_TRUE(journal.ReadOnly());
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm"), QStringLiteral("tlm"));
    settings.setValue(QStringLiteral("protocol/laboratory"), QStringLiteral("ИЛ"));
    settings.sync();
    TakeLaboratoryFromSettings(journal);
    // The name is still in the settings, to be taken on a later run.
    EXPECT_EQ(JournalSettings::OldLaboratoryName(), QStringLiteral("ИЛ"));
    EXPECT_TRUE(LaboratoryOf(journal).Name.isEmpty());
    // This plain TEST has no fixture TearDown, so it clears the settings itself.
    JournalSettings::ForgetOldLaboratory();
}

TEST_P(LaboratoryRecordsTest, TheRegisterRefusesABlankVersionAnImpossibleErrorLimitAndAnIntervalOutOfBounds)
{
    RegisteredMeter meter;
    meter.VersionText = QStringLiteral("  ");
    EXPECT_THROW(SetMeter(*journal_, meter), JournalError) << "a blank version text";
    meter.VersionText = QStringLiteral("TLM-1.1 v2.05");
    // 0, a negative value, 100 and NaN are refused; 99.5 below is accepted, so a limit must lie
    // strictly between 0 and 100.
    for (const double limit : {0.0, -3.0, 100.0, std::numeric_limits<double>::quiet_NaN()}) {
        meter.ErrorLimitPercent = limit;
        EXPECT_THROW(SetMeter(*journal_, meter), JournalError) << limit;
    }
    EXPECT_TRUE(MetersOf(*journal_).empty()) << "nothing stored";
    meter.ErrorLimitPercent = 99.5;
    EXPECT_GT(SetMeter(*journal_, meter), 0);

    LaboratoryDetails lab;
    // 0, -1 and kLongestCheckInterval + 1 are refused; kLongestCheckInterval itself is accepted.
    for (const int days : {0, -1, kLongestCheckInterval + 1}) {
        lab.CheckIntervalDays = days;
        EXPECT_THROW(SetLaboratory(*journal_, lab), JournalError) << days;
    }
    lab.CheckIntervalDays = kLongestCheckInterval;
    SetLaboratory(*journal_, lab);
    EXPECT_EQ(LaboratoryOf(*journal_).CheckIntervalDays, kLongestCheckInterval);
    // Two rows, from the accepted meter and the accepted laboratory; no refused call wrote one.
    EXPECT_EQ(HistoryCount(), 2) << "the meter and the laboratory, nothing of what was refused";
}

TEST_P(LaboratoryRecordsTest, TheMetersTheMeasurementsNameAreOfferedOnceEach)
{
    // Versions v2.10, v2.05 and v2.10 again, then a file import with none; the expected result is
    // sorted, lists each version once and has no empty entry.
    journal_->Import(SampleArchive(0, 3), {QDateTime::currentDateTime(), QStringLiteral("TLM-1.1 v2.10"), {}});
    journal_->Import(SampleArchive(3, 3), {QDateTime::currentDateTime(), QStringLiteral("TLM-1.1 v2.05"), {}});
    journal_->Import(SampleArchive(6, 3), {QDateTime::currentDateTime(), QStringLiteral("TLM-1.1 v2.10"), {}});
    journal_->Import(SampleArchive(9, 3), {{}, {}, QStringLiteral("/tmp/a.tl")});
    EXPECT_EQ(MeterVersionsOfMeasurements(*journal_),
              (std::vector<QString>{QStringLiteral("TLM-1.1 v2.05"), QStringLiteral("TLM-1.1 v2.10")}));
}

// Runs each TEST_P of LaboratoryRecordsTest on the backends the macro names.
TLM_ON_BOTH_BACKENDS(LaboratoryRecordsTest);

} // namespace
