/*
 * Holds process-wide exchange state as atomics and a 40-entry material name table, which the
 * static initializer below fills with numbered defaults before main runs.
 */
#include "Globals.h"

std::atomic<std::uint8_t> OperationCode{0};
std::atomic<std::uint8_t> WorkerStep{0};
std::atomic<std::uint8_t> CancelRequested{0};
std::atomic<std::uint8_t> LinkStatus{0};
std::atomic<std::uint8_t> NewGeneration{0};
std::atomic<std::uint32_t> RecordCount{0};

QString MaterialNames[40];

void ResetMaterialNames()
{
    for (int k = 0; k < 20; ++k) {
        MaterialNames[2 * k] = QStringLiteral("Объект %1").arg(k + 1);
        MaterialNames[2 * k + 1] = QStringLiteral("Object %1").arg(k + 1);
    }
}

namespace {
const bool namesReady = (ResetMaterialNames(), true);
}
