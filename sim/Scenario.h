#pragma once
// What a simulated meter holds and how it misbehaves: its firmware generation
// and date, materials, archive, clock, display and the faults it shows. Read
// from a JSON scenario file (keys documented in sim/README.md) or built in code.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tlmsim {

enum class Generation { Old, New };

// How a transfer fails: a stall (the library reports -EPIPE) or no completion
// at all (the library gives up after its timeout and reports -ETIMEDOUT).
enum class FailureKind { Stall, Timeout };

enum class Direction { Any, Write, Read };

struct MaterialSpec {
    std::string NameRu; // UTF-8; stored in code page 1251
    std::string NameEn;
    // Old generation.
    float HeatingPower = 0;
    float RangeMin = 0;
    float RangeMax = 0;
    // New generation: the expected conductivity, stored coded as 1.4 x + 0.2
    // (rounded to 0.01), unless Coded gives the stored value itself.
    float Expected = 0;
    std::optional<float> Coded;
};

struct RecordSpec {
    std::int32_t Number = 0;
    float Value = 0;
    float RangeLow = 0;
    float RangeHigh = 0;
    // second, minute, hour, day, month, year - 2000: as the meter stores them.
    std::array<std::uint8_t, 6> Time{};
    std::uint8_t Material = 0;
};

// Fails `Count` transfers starting with transfer `Number` (1-based) of the
// given direction. Without a command the transfers are counted from the start;
// with one, only the transfers made while that command's exchange is current
// (its request write and everything up to the next request) are counted,
// across all its exchanges.
struct TransferFault {
    Direction Dir = Direction::Any;
    int Number = 0;
    int Count = 1;
    std::optional<std::uint8_t> Command;
    FailureKind Kind = FailureKind::Stall;
};

// A chunk whose length word announces more than the answer still misses.
struct OversizedChunk {
    std::string Answer = "index"; // "index" or "record"
    int Chunk = 0;                // 0-based chunk of the answer
    std::uint32_t Length = 0;     // announced length
    int Times = 1;                // how many answers of that kind carry it
};

struct Faults {
    std::vector<TransferFault> Transfers;
    int IndexWrongMarkerTimes = 0;        // old: the first n index blocks lack 0xAAAA
    int IndexBadCrcTimes = 0;             // new: the first n index blocks carry a wrong CRC-32
    std::vector<int> MaterialWrongMarker; // old: these records lack 0xAAAA
    std::vector<int> MaterialBadCrc;      // new: these records carry a wrong CRC-32
    std::vector<int> ScreenBadCrcChunks;  // new: these screen chunks carry a wrong CRC-32
    std::optional<OversizedChunk> Oversized;
    // Length words of length-prefixed answers that announce another length
    // than the payload has: "version", "index", "record", "materials",
    // "screen". The payload sent is padded (0xEE) or cut to the announced length.
    std::map<std::string, std::uint32_t> AnnouncedLength;
    int AbsentScans = 0;         // not seen by the first n bus scans
    int VanishAtTransfer = 0;    // unplugged at this transfer (1-based); 0 never
    int ReappearAfterScans = -1; // after vanishing, back after n scans; -1 never
    bool NeverAnswers = false;   // takes requests, never sends a byte back
};

struct DisplaySpec {
    std::string Title = "TLM-1.1";
    std::string Material; // empty: material 0's English name
    std::string Reading;  // empty: the last record's value
    std::string Unit = "W/(M*K)";
};

struct Scenario {
    Generation Gen = Generation::Old;
    std::string FirmwareDate;            // "dd.mm.yyyy"
    std::string VersionText;             // whole version answer; empty: built from the date
    std::vector<MaterialSpec> Materials; // 20 (old) or 13 (new)
    std::vector<RecordSpec> Records;
    // Set bits of the index bitmap; default the number of records.
    std::optional<int> IndexCount;
    bool SpreadBitmap = false; // set bits spread over the bitmap instead of packed
    std::array<std::uint8_t, 6> Clock{0, 0, 12, 1, 9, 17};
    DisplaySpec Display;
    std::vector<std::uint32_t> IndexChunks{512}; // chunk sizes, cycled
    std::vector<std::uint32_t> RecordChunks{28};
    Faults Fault;
};

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A complete scenario of the generation: default materials, no records.
Scenario DefaultScenario(Generation generation);
Scenario ParseScenario(const std::string& jsonText);
Scenario LoadScenario(const std::string& path);

int MaterialCount(Generation generation);
int MaxRecords(Generation generation);

// Plausible archive: `count` measurements of the scenario's materials, one
// every few minutes to hours of working days from `start`, numbered from
// `firstNumber`. The same seed gives the same archive.
std::vector<RecordSpec> GenerateRecords(const Scenario& scenario, int count, std::uint32_t seed,
                                        const std::array<std::uint8_t, 6>& start, int firstNumber);

// Path of a scenario shipped in sim/scenarios/ ("new-meter.json").
std::string ShippedScenario(const std::string& name);

// "2017-03-05 09:07:03" (or with a T) into second, minute, hour, day, month, year - 2000.
std::array<std::uint8_t, 6> ParseTimestamp(const std::string& text);

} // namespace tlmsim
