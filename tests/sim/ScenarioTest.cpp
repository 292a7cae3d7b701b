/*
 * Tests how scenario JSON is parsed into a Scenario: the defaults, each key, and errors that name
 * the offending place. It also checks that GenerateRecords yields plausible, repeatable archives
 * and that the shipped scenario files load with the expected counts, names and forward-running
 * times. Record and clock times are six bytes ordered second, minute, hour, day, month, two-digit
 * year.
 */
#include "sim/Scenario.h"
#include "sim/MeterModel.h"

#include <gtest/gtest.h>

#include <set>

using namespace tlmsim;

TEST(Scenario, GenerationFollowsTheFirmwareDateWhenNotGiven)
{
    // Dates are day.month.year: 12.12.2016 and later select the new generation, and any earlier
    // date selects the old one.
    EXPECT_EQ(ParseScenario(R"({"firmware_date": "12.12.2016"})").Gen, Generation::New);
    EXPECT_EQ(ParseScenario(R"({"firmware_date": "11.12.2016"})").Gen, Generation::Old);
    EXPECT_EQ(ParseScenario(R"({"firmware_date": "01.12.2016"})").Gen, Generation::Old);
    // Naming only the generation fills in that generation's default firmware date.
    EXPECT_EQ(ParseScenario(R"({"generation": "new"})").FirmwareDate, "20.02.2017");
    EXPECT_EQ(ParseScenario("{}").Gen, Generation::Old);
}

TEST(Scenario, EveryKeyIsRead)
{
    const Scenario s = ParseScenario(R"({
        "description": "all keys",
        "generation": "new",
        "firmware_date": "01.01.2018",
        "version_text": "TLM 01.01.2018",
        "materials": [{"ru": "Бетон", "en": "Concrete", "expected": 1.5}, {"coded": 0.75}],
        "records": [{"number": 7, "value": 0.04, "low": 0.01, "high": 0.1, "time": "2017-03-05 09:07:03",
                     "material": 2}, {"time_bytes": [60, 1, 2, 31, 2, 17]}],
        "generated_records": {"count": 10, "seed": 3, "start": "2018-02-01T10:00:00", "first_number": 100},
        "index_count": 11,
        "spread_bitmap": true,
        "clock": "2018-01-02 03:04:05",
        "display": {"title": "T", "material": "M", "reading": "1.0", "unit": "U"},
        "chunk_sizes": {"index": [100, 7], "record": 5},
        "faults": {
            "fail_transfers": [{"number": 3, "count": 2, "direction": "read", "command": "04", "as": "timeout"}],
            "index_wrong_marker_times": 1, "index_bad_crc_times": 2,
            "material_wrong_marker": [1], "material_bad_crc": [2, 3], "screen_bad_crc_chunks": [5],
            "oversized_chunk": {"answer": "record", "chunk": 1, "length": 64, "times": 2},
            "announced_length": {"materials": 5000, "version": 3},
            "absent_scans": 2, "vanish_at_transfer": 9, "reappear_after_scans": 1, "never_answers": true
        }
    })");
    EXPECT_EQ(s.Gen, Generation::New);
    EXPECT_EQ(s.VersionText, "TLM 01.01.2018");
    EXPECT_EQ(s.Materials[0].NameRu, "Бетон");
    EXPECT_FLOAT_EQ(s.Materials[0].Expected, 1.5f);
    EXPECT_EQ(s.Materials[1].Coded, 0.75f);
    EXPECT_EQ(s.Materials[1].NameEn, "Mineral wool"); // default names stay where not given
    // Two listed records plus ten generated ones give twelve.
    ASSERT_EQ(s.Records.size(), 12u);
    EXPECT_EQ(s.Records[0].Number, 7);
    // "2017-03-05 09:07:03" is stored second first: {3, 7, 9, 5, 3, 17}.
    EXPECT_EQ(s.Records[0].Time, (std::array<std::uint8_t, 6>{3, 7, 9, 5, 3, 17}));
    // time_bytes are taken as given, so a 60 in the seconds byte reads back unchanged.
    EXPECT_EQ(s.Records[1].Time[0], 60);
    // Generated records are numbered from first_number, placed after the listed ones.
    EXPECT_EQ(s.Records[2].Number, 100);
    // The generated records start at their start (the second is each record's own).
    EXPECT_EQ((std::array<std::uint8_t, 5>{s.Records[2].Time[1], s.Records[2].Time[2], s.Records[2].Time[3],
                                           s.Records[2].Time[4], s.Records[2].Time[5]}),
              (std::array<std::uint8_t, 5>{0, 10, 1, 2, 18}));
    EXPECT_EQ(s.IndexCount, 11);
    EXPECT_TRUE(s.SpreadBitmap);
    // The clock uses the same second-first order: "2018-01-02 03:04:05" becomes {5, 4, 3, 2, 1,
    // 18}.
    EXPECT_EQ(s.Clock, (std::array<std::uint8_t, 6>{5, 4, 3, 2, 1, 18}));
    EXPECT_EQ(s.Display.Unit, "U");
    EXPECT_EQ(s.IndexChunks, (std::vector<std::uint32_t>{100, 7}));
    EXPECT_EQ(s.RecordChunks, (std::vector<std::uint32_t>{5}));
    ASSERT_EQ(s.Fault.Transfers.size(), 1u);
    // The command text "04" is read as the number 4.
    EXPECT_EQ(s.Fault.Transfers[0].Command, 4);
    EXPECT_EQ(s.Fault.Transfers[0].Kind, FailureKind::Timeout);
    EXPECT_EQ(s.Fault.Transfers[0].Dir, Direction::Read);
    EXPECT_EQ(s.Fault.Transfers[0].Count, 2);
    EXPECT_EQ(s.Fault.IndexBadCrcTimes, 2);
    EXPECT_EQ(s.Fault.MaterialBadCrc, (std::vector<int>{2, 3}));
    ASSERT_TRUE(s.Fault.Oversized);
    EXPECT_EQ(s.Fault.Oversized->Length, 64u);
    EXPECT_EQ(s.Fault.AnnouncedLength.at("materials"), 5000u);
    EXPECT_EQ(s.Fault.AbsentScans, 2);
    EXPECT_EQ(s.Fault.VanishAtTransfer, 9);
    EXPECT_EQ(s.Fault.ReappearAfterScans, 1);
    EXPECT_TRUE(s.Fault.NeverAnswers);
}

TEST(Scenario, MistakesAreReportedWithTheirPlace)
{
    // Each case pairs bad input with a fragment that must appear in the ScenarioError message,
    // naming the key, index or limit at fault.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"generaton": "new"})", "unknown key \"generaton\""},
        {R"({"faults": {"fail_transfers": [{"number": 0}]}})", "fail_transfers[0]"},
        {R"({"faults": {"fail_transfers": [{"number": 1, "as": "crash"}]}})", "stall"},
        {R"({"generation": "new", "materials": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})",
         "at most 13"},
        {R"({"generated_records": {"count": 2000}})", "at most 1984"},
        {R"({"chunk_sizes": {"index": [0]}})", "above 0"},
        {R"({"clock": "yesterday"})", "clock"},
        {R"({"generated_records": {"count": 1, "start": "soon"}})", "generated_records.start"},
        {R"({"records": [{"valu": 1}]})", "records[0]"},
        {"{", "not valid JSON"},
    };
    for (auto [text, message] : cases) {
        try {
            ParseScenario(text);
            // Reached only if parsing did not throw, which is itself a failure.
            ADD_FAILURE() << text;
        } catch (const ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(Scenario, GeneratedArchiveIsPlausibleAndRepeatable)
{
    const Scenario old = DefaultScenario(Generation::Old);
    const auto start = ParseTimestamp("2016-12-20 08:30:00");
    // Arguments as the JSON keys: 500 records, seed 11, the start time and first number 1.
    const auto records = GenerateRecords(old, 500, 11, start, 1);
    EXPECT_EQ(records.size(), 500u);
    std::set<int> materials;
    for (size_t i = 0; i < records.size(); ++i) {
        const RecordSpec& r = records[i];
        const MaterialSpec& m = old.Materials.at(r.Material);
        EXPECT_EQ(r.Number, static_cast<int>(i) + 1);
        EXPECT_GE(r.Value, m.RangeMin);
        EXPECT_LE(r.Value, m.RangeMax);
        EXPECT_EQ(r.RangeLow, m.RangeMin);
        EXPECT_LT(r.Time[0], 60);
        EXPECT_LT(r.Time[1], 60);
        // Hours stay within 8 to 17, and minutes and seconds stay below 60.
        EXPECT_GE(r.Time[2], 8);
        EXPECT_LT(r.Time[2], 18);
        EXPECT_GE(r.Time[3], 1);
        EXPECT_LE(r.Time[3], 31);
        EXPECT_GE(r.Time[4], 1);
        EXPECT_LE(r.Time[4], 12);
        materials.insert(r.Material);
    }
    // Over 500 records the generator uses more than ten distinct materials.
    EXPECT_GT(materials.size(), 10u);
    // Starting on 20 December 2016, 500 records run past the year's end, so the last year byte is
    // 17.
    EXPECT_EQ(records.back().Time[5], 17); // ran into the next year
    // The same seed and arguments reproduce the same values.
    EXPECT_EQ(GenerateRecords(old, 500, 11, start, 1).back().Value, records.back().Value);
}

TEST(Scenario, ShippedScenariosLoad)
{
    const Scenario old = LoadScenario(ShippedScenario("old-meter.json"));
    EXPECT_EQ(old.Gen, Generation::Old);
    // The old scenario carries 20 materials and the new one 13, matching the new generation's
    // limit.
    EXPECT_EQ(old.Materials.size(), 20u);
    EXPECT_GE(old.Records.size(), 200u);
    const Scenario fresh = LoadScenario(ShippedScenario("new-meter.json"));
    EXPECT_EQ(fresh.Gen, Generation::New);
    EXPECT_EQ(fresh.Materials.size(), 13u);
    EXPECT_EQ(fresh.Records.size(), 4000u);
    const Scenario demo = LoadScenario(ShippedScenario("demo.json"));
    EXPECT_FALSE(demo.Records.empty());
    EXPECT_TRUE(demo.Fault.Transfers.empty());
    const Scenario loose = LoadScenario(ShippedScenario("loose-cable.json"));
    EXPECT_EQ(loose.Records.size(), 4000u);
    EXPECT_GT(loose.Fault.VanishAtTransfer, 0);
    EXPECT_GT(loose.Fault.ReappearAfterScans, 0);
    const Scenario twins = LoadScenario(ShippedScenario("twin-names.json"));
    // Materials 3 and 11 share both names but differ in range, while the rest keep the default
    // names.
    EXPECT_EQ(twins.Materials[3].NameRu, twins.Materials[11].NameRu) << "two materials of one name";
    EXPECT_EQ(twins.Materials[3].NameEn, twins.Materials[11].NameEn);
    EXPECT_NE(twins.Materials[3].RangeMax, twins.Materials[11].RangeMax);
    EXPECT_EQ(twins.Materials[4].NameRu, old.Materials[4].NameRu) << "the others as by default";
    EXPECT_EQ(twins.Records.size(), 7u);
    // No shipped scenario may leave a material name empty in either language.
    for (const Scenario* s : {&old, &fresh, &demo, &loose, &twins})
        for (const MaterialSpec& m : s->Materials) {
            EXPECT_FALSE(m.NameRu.empty());
            EXPECT_FALSE(m.NameEn.empty());
        }
}

// A meter's archive runs forward in time: the generated records follow the
// scenario's own records from their start, so the demo's chart is one
// sensible series (not six months back after record 3).
TEST(Scenario, ShippedArchivesRunForwardFromTheirStart)
{
    // Reverses the second-first bytes into year-first order, so comparing two arrays compares the
    // moments in time.
    const auto moment = [](const RecordSpec& r) {
        return std::array<int, 6>{r.Time[5], r.Time[4], r.Time[3], r.Time[2], r.Time[1], r.Time[0]};
    };
    const struct {
        const char* file;
        std::array<int, 5> firstGenerated; // year (two digits), month, day, hour, minute
        // Index of the first generated record; demo.json lists three of its own before it.
        std::size_t generatedFrom;
    } cases[] = {{"demo.json", {17, 9, 18, 10, 40}, 3},
                 {"old-meter.json", {16, 10, 3, 8, 40}, 0},
                 {"new-meter.json", {17, 3, 1, 8, 30}, 0},
                 {"loose-cable.json", {17, 3, 1, 8, 30}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Scenario s = LoadScenario(ShippedScenario(c.file));
        // Guards the index used on the next line.
        ASSERT_GT(s.Records.size(), c.generatedFrom);
        const auto first = moment(s.Records[c.generatedFrom]);
        EXPECT_EQ((std::array<int, 5>{first[0], first[1], first[2], first[3], first[4]}), c.firstGenerated);
        // Non-decreasing across the whole archive, including the join between listed and generated
        // records.
        for (std::size_t i = 1; i < s.Records.size(); ++i)
            ASSERT_LE(moment(s.Records[i - 1]), moment(s.Records[i])) << "record " << s.Records[i].Number;
    }
}
