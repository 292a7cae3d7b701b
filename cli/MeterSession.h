#pragma once
// One operation of the exchange worker run to its end for a program without
// windows: the worker shows its progress to a view of our own, its message
// boxes come to us instead of the screen, and a timeout ends a wait for a
// meter that is not found or does not answer. Needs a QCoreApplication.

#include "cli/CliExitCodes.h"
#include "link/ExchangeState.h"
#include "platform/GridData.h"
#include "tables/Measurement.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

struct SessionOutcome {
    CliExit code = ceOk;
    // What went wrong, in the current language; empty on success.
    QString message;
    // Messages the meter gave on the way that did not end the operation
    // (a record with a wrong checksum).
    QStringList warnings;
};

// What the operation brought, once it has run.
struct SessionResults {
    GridData archive{6, 2};
    // The same read as data, straight from the records.
    Measurements measurements;
    bool archiveTaken = false;
    std::array<std::uint8_t, MaterialRecordOld::kTableSize> materials{};
    bool materialsTaken = false;
    bool newGeneration = false;
    bool clockSet = false;
    bool screenRead = false;
};

struct SessionSettings {
    int timeoutSeconds = 10;
    // Called on every progress step the worker shows (percent 0..100).
    std::function<void(int percent)> progress;
};

// Runs operation (opReadArchive, opReadMaterials, opSetClock or opReadScreen)
// until it is done or the timeout has passed without the exchange moving on.
// A clock set that finds no meter is started again until the timeout.
SessionOutcome RunMeterOperation(Operation operation, const SessionSettings& settings, SessionResults& results);
