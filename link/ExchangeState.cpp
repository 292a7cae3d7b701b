/*
 * Holds the exchange's process-wide values that the header declares, filling the material names
 * with placeholders before any window reads them. ResetExchangeState gives every value its
 * starting state again, so an exchange run after another starts from the same state as in a fresh
 * program.
 */
#include "link/ExchangeState.h"

std::atomic<std::uint8_t> OperationCode{0};
std::atomic<std::uint8_t> WorkerStep{0};
std::atomic<std::uint8_t> CancelRequested{0};
std::atomic<std::uint8_t> LinkStatus{0};
std::atomic<std::uint8_t> NewGeneration{0};
std::atomic<std::uint32_t> RecordCount{0};

QString MaterialNames[40];

std::array<std::uint8_t, MaterialRecordOld::kTableSize> MaterialsTable{};
std::array<std::uint8_t, IndexBlock::kSizeNew> IndexBlockBuffer{};
TScreenImageOld ScreenImageOld;
TScreenImageNew ScreenImageNew;
std::array<std::uint8_t, TScreenImageNew::kChunkSize> ScreenChunkBuffer{};
std::uint32_t ScreenChunkCounter = 0;

void ResetMaterialNames()
{
    // Slot pairs by index: for k = 0, entry 0 gets "Объект 1" and entry 1 gets "Object 1", up to
    // entries 38 and 39 for k = 19.
    for (int k = 0; k < 20; ++k) {
        MaterialNames[2 * k] = QStringLiteral("Объект %1").arg(k + 1);
        MaterialNames[2 * k + 1] = QStringLiteral("Object %1").arg(k + 1);
    }
}

namespace {
// Calls ResetMaterialNames during static initialization, so the names are set before any exchange
// runs.
const bool namesReady = (ResetMaterialNames(), true);
}

void ResetExchangeState()
{
    OperationCode = 0;
    WorkerStep = 0;
    CancelRequested = 0;
    LinkStatus = 0;
    NewGeneration = 0;
    RecordCount = 0;
    ResetMaterialNames();
    MaterialsTable.fill(0);
    IndexBlockBuffer.fill(0);
    ScreenImageOld.Clear();
    ScreenImageNew.Bytes.fill(0);
    ScreenChunkBuffer.fill(0);
    ScreenChunkCounter = 0;
}
