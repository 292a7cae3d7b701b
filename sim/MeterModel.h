#pragma once
// The meter's side of every exchange, for both firmware generations. It is fed
// the bytes of each transfer on the OUT endpoint 0x01 and drained one queued
// answer piece per transfer on the IN endpoint 0x82, so it can be driven by
// the USB emulation or directly by a test. It keeps a log of every transfer.
// Not thread-safe: SharedMeter (UsbBus.h) guards it for the USB emulation.

#include "sim/Display.h"
#include "sim/Scenario.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tlmsim {

enum class Outcome {
    Done,     // completed
    Stalled,  // endpoint stall: the library reports -EPIPE
    TimedOut, // never completes: the library gives up (-ETIMEDOUT)
    Gone,     // the device was unplugged: -ENODEV
};

enum class TransferDirection { Out, In };

struct Transfer {
    int Number = 0; // 1-based, both directions
    TransferDirection Dir = TransferDirection::Out;
    std::vector<std::uint8_t> Bytes; // Out: what the program sent; In: what it received
    int Requested = 0;               // In: the size of the program's buffer
    Outcome Result = Outcome::Done;
    bool IsRequest = false;   // Out: the bytes were taken as a request
    std::uint8_t Command = 0; // the command whose exchange this transfer belongs to (0: none yet)
    int Index = -1;           // the request's index (record, material, screen chunk), -1 without
    std::string Note;         // what the meter made of it
};

struct Request {
    int Transfer = 0;
    std::uint8_t Command = 0;
    int Index = -1; // as the meter takes it: the old firmware reads only the low byte
    std::vector<std::uint8_t> Bytes;
};

// A complete payload the meter took after a write request.
struct Payload {
    int Transfer = 0; // the transfer that completed it
    std::uint8_t Command = 0;
    int Index = -1; // new generation material record k
    std::vector<std::uint8_t> Bytes;
};

class MeterModel {
public:
    explicit MeterModel(Scenario scenario);

    // A bus scan looks at the device; false while it is absent (then the scan
    // does not list it). Counts the scans.
    bool Scan();
    bool Present() const;

    // One transfer on endpoint 0x01.
    Outcome Write(const std::uint8_t* data, std::size_t size);
    // One transfer on endpoint 0x82 into a buffer of `capacity` bytes. Done
    // with the bytes of the next queued piece (at most capacity; the rest
    // stays queued); TimedOut when nothing is queued.
    struct ReadResult {
        Outcome Result = Outcome::Done;
        std::vector<std::uint8_t> Bytes;
    };
    ReadResult Read(std::size_t capacity);

    // Configuration and interface calls that reached the device.
    void NoteConfigured() { ++configurations_; }
    void NoteClaimed() { ++claims_; }
    int Configurations() const { return configurations_; }
    int Claims() const { return claims_; }

    const std::vector<Transfer>& Transfers() const { return transfers_; }
    std::vector<Request> Requests() const;
    const std::vector<Payload>& Payloads() const { return payloads_; }
    int ScanCount() const { return scans_; }
    std::size_t QueuedPieces() const { return queue_.size(); }

    // The meter's memory as it would send it now.
    const Scenario& GetScenario() const { return scenario_; }
    bool IsNew() const { return scenario_.Gen == Generation::New; }
    std::string VersionText() const;
    const std::vector<std::uint8_t>& IndexBlock() const { return index_; }
    std::vector<std::uint8_t> RecordBytes(int index) const;
    const std::vector<std::uint8_t>& MaterialTable() const { return materials_; }
    std::array<std::uint8_t, 6> Clock() const { return clock_; }
    const std::vector<std::uint8_t>& Screen() const { return screen_; }
    // New generation: the 480 pixel bytes of row c and their CRC-32.
    std::vector<std::uint8_t> ScreenChunk(int row) const;

    // Called after every transfer (the harness writes its log from it).
    void SetObserver(std::function<void(const Transfer&)> observer) { observer_ = std::move(observer); }

private:
    struct Piece {
        std::vector<std::uint8_t> Bytes;
        // A chunk's body remembers its length word: after a failed read the
        // meter sends the chunk again from its length word.
        std::vector<std::uint8_t> Header;
    };
    enum class Expect { Request, OldTableLength, OldTable, NewRecordLength, NewRecord, Clock };
    struct Classified {
        bool IsRequest = false;
        bool IsPayload = false;
        std::uint8_t Command = 0;
        int Index = -1;
        std::string Note;
    };

    Classified Classify(const std::uint8_t* data, std::size_t size) const;
    bool IsValidRequest(const std::uint8_t* data, std::size_t size) const;
    Outcome Decide(TransferDirection dir, std::uint8_t command);
    void Answer(std::uint8_t command, int index);
    void QueueLengthPrefixed(const std::string& kind, std::vector<std::uint8_t> payload);
    void QueueChunked(const std::string& kind, const std::vector<std::uint8_t>& payload,
                      const std::vector<std::uint32_t>& sizes);
    void TakePayloadBytes(const std::uint8_t* data, std::size_t size, int number);
    void Log(Transfer transfer);

    void BuildMaterials();
    void BuildIndex();
    void RedrawScreen();
    std::vector<std::uint8_t> EncodeRecord(const RecordSpec& record) const;

    Scenario scenario_;
    std::vector<std::uint8_t> index_;
    std::vector<std::uint8_t> materials_;
    std::vector<std::uint8_t> screen_;
    std::array<std::uint8_t, 6> clock_{};

    std::deque<Piece> queue_;
    Expect expect_ = Expect::Request;
    std::uint8_t exchange_ = 0; // command of the current exchange
    int payloadIndex_ = -1;
    std::uint32_t payloadExpected_ = 0;
    std::vector<std::uint8_t> payload_;

    int transferCount_ = 0;
    int writeCount_ = 0;
    int readCount_ = 0;
    std::map<std::pair<std::uint8_t, int>, int> scopedCounts_; // (command, direction) -> count
    std::map<std::string, int> answersServed_;
    int scans_ = 0;
    bool vanished_ = false;
    int scansSinceVanish_ = 0;
    int configurations_ = 0;
    int claims_ = 0;

    std::vector<Transfer> transfers_;
    std::vector<Payload> payloads_;
    std::function<void(const Transfer&)> observer_;
};

// "#12 OUT 03 FC 2C 01 | record request 300" for logs.
std::string FormatTransfer(const Transfer& transfer);

// Stored forms used by the meter and checked by tests.
float CodedExpected(float expected);
std::vector<std::uint8_t> ShortNameField(const std::string& utf8, int fieldSize);

} // namespace tlmsim
