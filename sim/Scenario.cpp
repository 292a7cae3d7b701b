/*
 * Turns a scenario JSON text into a Scenario for the meter simulation, checking every object for
 * unknown keys and reporting failures as ScenarioError with a dotted path such as
 * "faults.fail_transfers[2]". ParseScenario first settles the generation, from "generation" or
 * else from the firmware date, then starts from that generation's DefaultScenario and overlays
 * materials, explicit records, generated records, limits, clock, display, chunk sizes and faults
 * in that order. Generated records come from a seeded xorshift32 generator, so a scenario file
 * yields the same archive each run. LoadScenario reads a file and prefixes its path to any parse
 * error.
 */
#include "sim/Scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace tlmsim {

using nlohmann::json;

namespace {

// One row of the old-generation default table: two names, heating power and the thermal
// conductivity range used for generated values.
struct OldMaterial {
    const char* ru;
    const char* en;
    float power, min, max;
};

// Names fit the old 14-character fields; ranges in W/(m*K), power in W.
const OldMaterial kOldMaterials[] = {
    {"Пенополистирол", "Polystyrene", 0.25f, 0.02f, 0.06f},
    {"Минвата", "Mineral wool", 0.25f, 0.03f, 0.07f},
    {"Газобетон", "Gas concrete", 0.40f, 0.08f, 0.25f},
    {"Пенобетон", "Foam concrete", 0.40f, 0.08f, 0.30f},
    {"Кирпич", "Brick", 1.00f, 0.30f, 0.90f},
    {"Керамзит", "Expanded clay", 0.35f, 0.08f, 0.20f},
    {"Сосна", "Pine wood", 0.35f, 0.10f, 0.20f},
    {"Дуб", "Oak wood", 0.40f, 0.15f, 0.25f},
    {"ДСП", "Chipboard", 0.35f, 0.10f, 0.20f},
    {"Гипсокартон", "Plasterboard", 0.50f, 0.15f, 0.35f},
    {"Пенополиуретан", "Polyurethane", 0.20f, 0.02f, 0.05f},
    {"Бетон", "Concrete", 2.00f, 0.80f, 2.00f},
    {"Стекловата", "Glass wool", 0.25f, 0.03f, 0.06f},
    {"Пеностекло", "Foam glass", 0.30f, 0.04f, 0.10f},
    {"Асбестоцемент", "Fibre cement", 0.70f, 0.20f, 0.50f},
    {"Шлакоблок", "Cinder block", 1.00f, 0.30f, 0.80f},
    {"Фанера", "Plywood", 0.35f, 0.10f, 0.20f},
    {"Пробка", "Cork", 0.25f, 0.04f, 0.07f},
    {"Эковата", "Cellulose", 0.25f, 0.035f, 0.05f},
    {"Перлит", "Perlite", 0.30f, 0.04f, 0.10f},
};

// One row of the new-generation default table: two names and the single expected conductivity that
// generated values scatter around.
struct NewMaterial {
    const char* ru;
    const char* en;
    float expected;
};

// Names fit the new 26-character fields.
const NewMaterial kNewMaterials[] = {
    {"Пенополистирол ПСБ-С 25", "Expanded polystyrene", 0.038f},
    {"Минеральная вата", "Mineral wool", 0.045f},
    {"Газобетон D500", "Aerated concrete D500", 0.12f},
    {"Пенобетон D600", "Foam concrete D600", 0.14f},
    {"Кирпич керамический", "Ceramic brick", 0.56f},
    {"Кирпич силикатный", "Sand-lime brick", 0.87f},
    {"Керамзитобетон", "Expanded clay concrete", 0.33f},
    {"Сосна поперёк волокон", "Pine across the grain", 0.15f},
    {"Гипсокартон", "Plasterboard", 0.21f},
    {"Пенополиуретан", "Polyurethane foam", 0.028f},
    {"Бетон тяжёлый", "Heavy concrete", 1.74f},
    {"Пеностекло", "Foam glass", 0.07f},
    {"Эковата", "Cellulose insulation", 0.042f},
};

// Every parse error goes through here, so messages read "where: what", and LoadScenario later
// prefixes the file path.
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw ScenarioError(where + ": " + what);
}

// Also rejects a non-object value, so callers can index the object afterwards; a misspelled key
// fails loudly instead of being ignored and leaving a default in place.
void CheckKeys(const json& object, const std::string& where, std::initializer_list<const char*> allowed)
{
    if (!object.is_object())
        Fail(where, "expected an object");
    std::set<std::string> names(allowed.begin(), allowed.end());
    for (const auto& item : object.items())
        if (!names.count(item.key()))
            Fail(where, "unknown key \"" + item.key() + "\"");
}

// A missing key yields the fallback; a present key of the wrong type fails with the key appended
// to the path. Fail never returns, so the catch branch needs no return.
template <class T>
T Get(const json& object, const char* key, const std::string& where, T fallback)
{
    if (!object.contains(key))
        return fallback;
    try {
        return object.at(key).get<T>();
    } catch (const json::exception& error) {
        Fail(where + "." + key, error.what());
    }
}

std::vector<int> IntList(const json& object, const char* key, const std::string& where)
{
    return Get<std::vector<int>>(object, key, where, {});
}

// Accepts either one size, so 64 becomes {64}, or a list of sizes; zeros may appear in a list as
// long as at least one entry is above 0.
std::vector<std::uint32_t> ChunkPattern(const json& value, const std::string& where)
{
    std::vector<std::uint32_t> sizes;
    if (value.is_number_integer())
        sizes.push_back(value.get<std::uint32_t>());
    else if (value.is_array())
        sizes = value.get<std::vector<std::uint32_t>>();
    else
        Fail(where, "expected a number or a list of numbers");
    // A pattern of only zeros would describe no bytes per chunk, so it is refused here.
    if (std::none_of(sizes.begin(), sizes.end(), [](std::uint32_t size) { return size > 0; }))
        Fail(where, "needs at least one chunk size above 0");
    return sizes;
}

FailureKind KindOf(const std::string& text, const std::string& where)
{
    if (text == "stall")
        return FailureKind::Stall;
    if (text == "timeout")
        return FailureKind::Timeout;
    // Fail throws, so no value is returned on this path.
    Fail(where, "\"as\" is \"stall\" or \"timeout\"");
}

Direction DirectionOf(const std::string& text, const std::string& where)
{
    if (text == "any")
        return Direction::Any;
    if (text == "write")
        return Direction::Write;
    if (text == "read")
        return Direction::Read;
    Fail(where, "\"direction\" is \"any\", \"write\" or \"read\"");
}

// Integers are taken as they are, strings are read as hexadecimal, so "9" and 9 are the same
// command; any other JSON type keeps code -1 and fails the set check.
std::uint8_t CommandOf(const json& value, const std::string& where)
{
    int code = -1;
    if (value.is_number_integer())
        code = value.get<int>();
    else if (value.is_string())
        code = static_cast<int>(std::stoul(value.get<std::string>(), nullptr, 16));
    static const std::set<int> known{1, 2, 3, 4, 5, 7, 9};
    if (!known.count(code))
        Fail(where, "command is one of 1, 2, 3, 4, 5, 7, 9");
    return static_cast<std::uint8_t>(code);
}

// "time_bytes" wins over "time" when both are present, and gives the six stored bytes directly in
// the stored order (second first); "time" goes through ParseTimestamp.
std::array<std::uint8_t, 6> TimeOf(const json& object, const std::string& where, std::array<std::uint8_t, 6> fallback)
{
    if (object.contains("time_bytes")) {
        auto bytes = Get<std::vector<int>>(object, "time_bytes", where, {});
        if (bytes.size() != 6)
            Fail(where + ".time_bytes", "needs six numbers");
        std::array<std::uint8_t, 6> time{};
        for (int i = 0; i < 6; ++i)
            time[i] = static_cast<std::uint8_t>(bytes[i]);
        return time;
    }
    if (object.contains("time"))
        try {
            return ParseTimestamp(Get<std::string>(object, "time", where, ""));
        } catch (const ScenarioError& error) {
            Fail(where + ".time", error.what());
        }
    return fallback;
}

// Starts from the material already in that slot, so a list entry only changes the keys it names.
MaterialSpec ParseMaterial(const json& item, const std::string& where, const MaterialSpec& fallback)
{
    CheckKeys(item, where, {"ru", "en", "power", "min", "max", "expected", "coded"});
    MaterialSpec material = fallback;
    material.NameRu = Get<std::string>(item, "ru", where, fallback.NameRu);
    material.NameEn = Get<std::string>(item, "en", where, fallback.NameEn);
    material.HeatingPower = Get<float>(item, "power", where, fallback.HeatingPower);
    material.RangeMin = Get<float>(item, "min", where, fallback.RangeMin);
    material.RangeMax = Get<float>(item, "max", where, fallback.RangeMax);
    material.Expected = Get<float>(item, "expected", where, fallback.Expected);
    // Coded is set only when the key is present; otherwise the slot keeps whatever the fallback
    // holds.
    if (item.contains("coded"))
        material.Coded = Get<float>(item, "coded", where, 0.0f);
    return material;
}

RecordSpec ParseRecord(const json& item, const std::string& where, int position)
{
    CheckKeys(item, where, {"number", "value", "low", "high", "time", "time_bytes", "material"});
    RecordSpec record;
    // Without "number", records are numbered by list position from 1, so the third listed record
    // becomes number 3.
    record.Number = Get<std::int32_t>(item, "number", where, position + 1);
    record.Value = Get<float>(item, "value", where, 0.0f);
    record.RangeLow = Get<float>(item, "low", where, 0.0f);
    record.RangeHigh = Get<float>(item, "high", where, 0.0f);
    record.Time = TimeOf(item, where, ParseTimestamp("2017-03-05 09:07:03"));
    record.Material = static_cast<std::uint8_t>(Get<int>(item, "material", where, 0));
    return record;
}

// Fills Faults in place; keys left out keep the zero, empty or false values given here, except
// reappear_after_scans, which defaults to -1.
void ParseFaults(const json& object, Faults& faults)
{
    const std::string where = "faults";
    CheckKeys(object, where,
              {"fail_transfers", "index_wrong_marker_times", "index_bad_crc_times", "material_wrong_marker",
               "material_bad_crc", "screen_bad_crc_chunks", "oversized_chunk", "announced_length", "absent_scans",
               "vanish_at_transfer", "reappear_after_scans", "never_answers"});
    if (object.contains("fail_transfers")) {
        const json& list = object.at("fail_transfers");
        if (!list.is_array())
            Fail(where + ".fail_transfers", "expected a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = where + ".fail_transfers[" + std::to_string(i) + "]";
            const json& item = list[i];
            CheckKeys(item, at, {"number", "count", "direction", "command", "as"});
            TransferFault fault;
            // A missing "number" defaults to 0 and is refused just below, so each transfer fault
            // must name its transfer.
            fault.Number = Get<int>(item, "number", at, 0);
            if (fault.Number < 1)
                Fail(at, "\"number\" counts from 1");
            // Defaults: one transfer, either direction, any command, failing as a stall.
            fault.Count = Get<int>(item, "count", at, 1);
            fault.Dir = DirectionOf(Get<std::string>(item, "direction", at, "any"), at);
            if (item.contains("command"))
                fault.Command = CommandOf(item.at("command"), at + ".command");
            fault.Kind = KindOf(Get<std::string>(item, "as", at, "stall"), at);
            faults.Transfers.push_back(fault);
        }
    }
    faults.IndexWrongMarkerTimes = Get<int>(object, "index_wrong_marker_times", where, 0);
    faults.IndexBadCrcTimes = Get<int>(object, "index_bad_crc_times", where, 0);
    faults.MaterialWrongMarker = IntList(object, "material_wrong_marker", where);
    faults.MaterialBadCrc = IntList(object, "material_bad_crc", where);
    faults.ScreenBadCrcChunks = IntList(object, "screen_bad_crc_chunks", where);
    if (object.contains("oversized_chunk")) {
        const std::string at = where + ".oversized_chunk";
        const json& item = object.at("oversized_chunk");
        CheckKeys(item, at, {"answer", "chunk", "length", "times"});
        OversizedChunk chunk;
        chunk.Answer = Get<std::string>(item, "answer", at, "index");
        if (chunk.Answer != "index" && chunk.Answer != "record")
            Fail(at, "\"answer\" is \"index\" or \"record\"");
        chunk.Chunk = Get<int>(item, "chunk", at, 0);
        chunk.Length = Get<std::uint32_t>(item, "length", at, 0);
        chunk.Times = Get<int>(item, "times", at, 1);
        faults.Oversized = chunk;
    }
    if (object.contains("announced_length")) {
        const std::string at = where + ".announced_length";
        const json& item = object.at("announced_length");
        CheckKeys(item, at, {"version", "index", "record", "materials", "screen"});
        // Only the keys present are stored, so an answer kind absent from the map keeps its real
        // length.
        for (const auto& entry : item.items())
            faults.AnnouncedLength[entry.key()] = Get<std::uint32_t>(item, entry.key().c_str(), at, 0);
    }
    faults.AbsentScans = Get<int>(object, "absent_scans", where, 0);
    faults.VanishAtTransfer = Get<int>(object, "vanish_at_transfer", where, 0);
    faults.ReappearAfterScans = Get<int>(object, "reappear_after_scans", where, -1);
    faults.NeverAnswers = Get<bool>(object, "never_answers", where, false);
}

// Compares an approximate day count against the boundary date 12.12.2016. For "20.02.2017" this
// gives 20 + 60 + 736205 = 736285 against 736212, so new; "15.03.2014" gives 735215, so old.
bool IsNewDate(const std::string& date)
{
    if (date.size() != 10)
        throw ScenarioError("firmware_date: expected dd.mm.yyyy");
    const int day = std::stoi(date.substr(0, 2));
    const int month = std::stoi(date.substr(3, 2));
    const int year = std::stoi(date.substr(6, 4));
    return day + 30 * month + 365 * year >= 12 + 30 * 12 + 365 * 2016;
}

// A zero state stays zero under these shifts and xors, so callers must never start from 0.
std::uint32_t NextRandom(std::uint32_t& state)
{
    // xorshift32: the same archive from the same seed on every machine.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

double Uniform(std::uint32_t& state)
{
    // Keeps the top 24 bits and divides by 2^24, giving a value in [0, 1).
    return (NextRandom(state) >> 8) / double(1 << 24);
}

int DaysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0)
        return 29;
    return days[(month - 1) % 12];
}

// Moves a stored time forward by some minutes, keeping to 8:00..18:00 on weekdays
// is not needed: a field meter is used any day, but rarely at night.
void Advance(std::array<std::uint8_t, 6>& time, int minutes)
{
    // Minutes carry into hours; the year is rebuilt from its stored offset from 2000.
    int second = time[0], minute = time[1] + minutes, hour = time[2], day = time[3], month = time[4],
        year = 2000 + time[5];
    hour += minute / 60;
    minute %= 60;
    // Any hour at or after 18 moves to the same offset past 8 on the next day, so 17:50 plus 25
    // minutes gives 18:15 and then 08:15 the next day; the loop repeats for longer jumps.
    while (hour >= 18) {
        hour = hour - 18 + 8;
        ++day;
        // Crossing the month end resets the day and may roll the month and year.
        if (day > DaysInMonth(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    time = {std::uint8_t(second), std::uint8_t(minute), std::uint8_t(hour),
            std::uint8_t(day),    std::uint8_t(month),  std::uint8_t((year - 2000) % 256)};
}

} // namespace

// These counts match the sizes of the two default tables and also cap how many materials a
// scenario may list.
int MaterialCount(Generation generation)
{
    return generation == Generation::Old ? 20 : 13;
}

int MaxRecords(Generation generation)
{
    // Old generation: 62 * 32 = 1984 records; new: 4000.
    return generation == Generation::Old ? 62 * 32 : 4000;
}

std::array<std::uint8_t, 6> ParseTimestamp(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = 0;
    // Accepts a space or 'T' between date and time, so "2017-03-05T09:07:03" parses as well.
    if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &year, &month, &day, &separator, &hour, &minute, &second) !=
            7 ||
        (separator != ' ' && separator != 'T'))
        throw ScenarioError("expected \"yyyy-mm-dd hh:mm:ss\", got \"" + text + "\"");
    // Stored order is second, minute, hour, day, month, year minus 2000: "2017-03-05 09:07:03"
    // becomes {3, 7, 9, 5, 3, 17}.
    return {std::uint8_t(second), std::uint8_t(minute), std::uint8_t(hour),
            std::uint8_t(day),    std::uint8_t(month),  std::uint8_t((year - 2000) % 256)};
}

Scenario DefaultScenario(Generation generation)
{
    Scenario scenario;
    scenario.Gen = generation;
    // Old materials carry power and a range with Expected 0; new ones carry only Expected, and
    // neither sets Coded.
    if (generation == Generation::Old) {
        scenario.FirmwareDate = "15.03.2014";
        for (const auto& m : kOldMaterials)
            scenario.Materials.push_back({m.ru, m.en, m.power, m.min, m.max, 0, std::nullopt});
    } else {
        scenario.FirmwareDate = "20.02.2017";
        for (const auto& m : kNewMaterials)
            scenario.Materials.push_back({m.ru, m.en, 0, 0, 0, m.expected, std::nullopt});
    }
    return scenario;
}

std::vector<RecordSpec> GenerateRecords(const Scenario& scenario, int count, std::uint32_t seed,
                                        const std::array<std::uint8_t, 6>& start, int firstNumber)
{
    std::vector<RecordSpec> records;
    // Seed 0 is replaced because xorshift32 would stay at zero and give identical values.
    std::uint32_t state = seed ? seed : 0x2545F491u;
    auto time = start;
    // At least 1, so the modulo below never divides by zero when the scenario lists no materials.
    const int materials = std::max<int>(1, static_cast<int>(scenario.Materials.size()));
    int material = 0;
    for (int i = 0; i < count; ++i) {
        // Series: several measurements of one material in a row, as on a site.
        if (i == 0 || Uniform(state) < 0.2)
            material = static_cast<int>(NextRandom(state) % materials);
        // With no materials a default MaterialSpec is used, which sends new-generation values to
        // the 0.1 fallback below.
        const MaterialSpec& materialKind = scenario.Materials.empty() ? MaterialSpec{} : scenario.Materials[material];
        RecordSpec record;
        record.Number = firstNumber + i;
        record.Material = static_cast<std::uint8_t>(material);
        if (scenario.Gen == Generation::Old) {
            record.RangeLow = materialKind.RangeMin;
            record.RangeHigh = materialKind.RangeMax;
            // Values stay in the middle half of the range: for 0.02..0.06 the middle is 0.04 and
            // the spread 0.01, so values fall in 0.03..0.05.
            const double middle = (materialKind.RangeMin + materialKind.RangeMax) / 2.0;
            const double spread = (materialKind.RangeMax - materialKind.RangeMin) / 4.0;
            record.Value = static_cast<float>(middle + (Uniform(state) * 2 - 1) * spread);
        } else {
            const double expected = materialKind.Expected > 0 ? materialKind.Expected : 0.1;
            // New generation: within 6 percent of the expected value, so 0.038 gives about
            // 0.0357..0.0403.
            record.Value = static_cast<float>(expected * (1.0 + (Uniform(state) * 2 - 1) * 0.06));
        }
        // Rounded to four decimals, so tests compare stable values.
        record.Value = std::round(record.Value * 10000.0f) / 10000.0f;
        record.Time = time;
        // Each record gets a random second 0..59, and the next one starts 3 to 42 minutes later.
        record.Time[0] = static_cast<std::uint8_t>(NextRandom(state) % 60);
        records.push_back(record);
        Advance(time, 3 + static_cast<int>(NextRandom(state) % 40));
    }
    return records;
}

Scenario ParseScenario(const std::string& jsonText)
{
    json root;
    try {
        // The last argument lets scenario files contain comments; allow_exceptions is on, so
        // syntax errors arrive as json::exception.
        root = json::parse(jsonText, nullptr, true, true);
    } catch (const json::exception& error) {
        throw ScenarioError(std::string("scenario is not valid JSON: ") + error.what());
    }
    CheckKeys(root, "scenario",
              {"description", "generation", "firmware_date", "version_text", "materials", "records",
               "generated_records", "index_count", "spread_bitmap", "clock", "display", "chunk_sizes", "faults"});

    std::string date = Get<std::string>(root, "firmware_date", "scenario", "");
    Generation generation = Generation::Old;
    // An explicit "generation" wins; otherwise the firmware date decides; with neither the old
    // generation is used.
    if (root.contains("generation")) {
        const auto text = Get<std::string>(root, "generation", "scenario", "");
        if (text != "old" && text != "new")
            Fail("generation", "is \"old\" or \"new\"");
        generation = text == "new" ? Generation::New : Generation::Old;
    } else if (!date.empty()) {
        generation = IsNewDate(date) ? Generation::New : Generation::Old;
    }
    Scenario scenario = DefaultScenario(generation);
    if (!date.empty())
        scenario.FirmwareDate = date;
    scenario.VersionText = Get<std::string>(root, "version_text", "scenario", "");

    if (root.contains("materials")) {
        const json& list = root.at("materials");
        if (!list.is_array())
            Fail("materials", "expected a list");
        // Materials replace the defaults by position, so listing two changes only slots 0 and 1,
        // and a list longer than the generation's table is refused.
        if (static_cast<int>(list.size()) > MaterialCount(generation))
            Fail("materials", "at most " + std::to_string(MaterialCount(generation)) + " for this generation");
        for (size_t i = 0; i < list.size(); ++i)
            scenario.Materials[i] =
                ParseMaterial(list[i], "materials[" + std::to_string(i) + "]", scenario.Materials[i]);
    }
    // Explicit records come first; generated ones are appended after them.
    if (root.contains("records")) {
        const json& list = root.at("records");
        if (!list.is_array())
            Fail("records", "expected a list");
        for (size_t i = 0; i < list.size(); ++i)
            scenario.Records.push_back(ParseRecord(list[i], "records[" + std::to_string(i) + "]", static_cast<int>(i)));
    }
    if (root.contains("generated_records")) {
        const std::string where = "generated_records";
        const json& item = root.at(where);
        CheckKeys(item, where, {"count", "seed", "start", "first_number"});
        const int count = Get<int>(item, "count", where, 0);
        const auto seed = Get<std::uint32_t>(item, "seed", where, 1);
        auto start = ParseTimestamp("2017-03-01 08:30:00");
        if (item.contains("start"))
            try {
                start = ParseTimestamp(Get<std::string>(item, "start", where, ""));
            } catch (const ScenarioError& error) {
                Fail(where + ".start", error.what());
            }
        // By default generated numbering continues after the explicit records: three listed
        // records make the first generated one number 4.
        const int first = Get<int>(item, "first_number", where, static_cast<int>(scenario.Records.size()) + 1);
        auto generated = GenerateRecords(scenario, count, seed, start, first);
        scenario.Records.insert(scenario.Records.end(), generated.begin(), generated.end());
    }
    if (root.contains("index_count"))
        scenario.IndexCount = Get<int>(root, "index_count", "scenario", 0);
    // index_count, when given, is the announced count checked against the bitmap limit instead of
    // the real record count.
    const int announced = scenario.IndexCount.value_or(static_cast<int>(scenario.Records.size()));
    if (announced < 0 || announced > MaxRecords(generation))
        Fail("records", "the index bitmap holds at most " + std::to_string(MaxRecords(generation)) + " records");
    scenario.SpreadBitmap = Get<bool>(root, "spread_bitmap", "scenario", false);
    if (root.contains("clock"))
        try {
            scenario.Clock = ParseTimestamp(Get<std::string>(root, "clock", "scenario", ""));
        } catch (const ScenarioError& error) {
            Fail("clock", error.what());
        }
    if (root.contains("display")) {
        const json& item = root.at("display");
        CheckKeys(item, "display", {"title", "material", "reading", "unit"});
        scenario.Display.Title = Get<std::string>(item, "title", "display", scenario.Display.Title);
        // Inside a "display" object a missing material or reading becomes empty, while a missing
        // title or unit keeps the default.
        scenario.Display.Material = Get<std::string>(item, "material", "display", "");
        scenario.Display.Reading = Get<std::string>(item, "reading", "display", "");
        scenario.Display.Unit = Get<std::string>(item, "unit", "display", scenario.Display.Unit);
    }
    if (root.contains("chunk_sizes")) {
        const json& item = root.at("chunk_sizes");
        CheckKeys(item, "chunk_sizes", {"index", "record"});
        if (item.contains("index"))
            scenario.IndexChunks = ChunkPattern(item.at("index"), "chunk_sizes.index");
        if (item.contains("record"))
            scenario.RecordChunks = ChunkPattern(item.at("record"), "chunk_sizes.record");
    }
    // Faults are parsed last, into the scenario's default Faults value.
    if (root.contains("faults"))
        ParseFaults(root.at("faults"), scenario.Fault);
    return scenario;
}

std::string ShippedScenario(const std::string& name)
{
    // Joins the scenario directory fixed at build time with the given file name.
    return std::string(TLM_SIM_SCENARIOS) + "/" + name;
}

Scenario LoadScenario(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw ScenarioError("cannot read scenario file " + path);
    std::stringstream text;
    text << file.rdbuf();
    // Errors from parsing are rethrown with the file path in front, so a message reads "path:
    // where: what".
    try {
        return ParseScenario(text.str());
    } catch (const ScenarioError& error) {
        throw ScenarioError(path + ": " + error.what());
    }
}

} // namespace tlmsim
