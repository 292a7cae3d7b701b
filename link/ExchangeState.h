#pragma once
// The exchange's process-wide values. The starting window writes OperationCode
// and WorkerStep before it creates a worker, the progress window's cancel button
// writes CancelRequested, the worker writes the rest; windows read results after
// the worker is done with them. Atomic bytes keep that hand-over well defined.

#include "link/Frames.h"
#include "link/Records.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

enum Operation : std::uint8_t {
    opReadArchive = 0,
    opReadMaterials = 1,
    opWriteMaterials = 2,
    opSetClock = 3,
    opReadScreen = 4,
};

enum Step : std::uint8_t {
    stConnect = 0,
    stVersion = 1,
    stIndex = 2,
    stRecords = 3,
    stMaterialsRead = 4,
    stMaterialsWrite = 5,
    stSetClock = 7,
    stScreen = 8,
    stFinish = 10,
    stIdle = 11,
    stScreenDone = 12,
};

extern std::atomic<std::uint8_t> OperationCode;
extern std::atomic<std::uint8_t> WorkerStep;
extern std::atomic<std::uint8_t> CancelRequested;
extern std::atomic<std::uint8_t> LinkStatus;
// 1 when the connected meter's firmware is dated 12.12.2016 or later; selects
// the six- or five-column archive layout, 20 or 13 materials, the display kind.
extern std::atomic<std::uint8_t> NewGeneration;
extern std::atomic<std::uint32_t> RecordCount;

// Entry 2k the Russian, 2k + 1 the English name of material k (k = 0..19).
extern QString MaterialNames[40];
void ResetMaterialNames();

// Buffers of the exchange, kept from one operation to the next; the windows
// read them once the worker is done with them.
extern std::array<std::uint8_t, MaterialRecordOld::kTableSize> MaterialsTable;
extern std::array<std::uint8_t, IndexBlock::kSizeNew> IndexBlockBuffer;
extern TScreenImageOld ScreenImageOld;
extern TScreenImageNew ScreenImageNew;
extern std::array<std::uint8_t, TScreenImageNew::kChunkSize> ScreenChunkBuffer;
extern std::uint32_t ScreenChunkCounter;

// Every value above as a fresh program has it: the one place that knows them
// all, for the tests that run one exchange after another.
void ResetExchangeState();
