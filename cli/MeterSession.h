#pragma once
// One operation of the exchange worker run to its end for a program without
// windows: its progress, notices and outcome come to an observer of our own,
// which turns them into results, an exit status and our own messages; a
// timeout ends a wait for a meter that is not found or does not answer.
// Needs a QCoreApplication.

#include "cli/CliExitCodes.h"
#include "link/ExchangeObserver.h"
#include "platform/GridData.h"
#include "tables/Measurement.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct SessionOutcome {
    CliExit code = ceOk;
    // What went wrong, in the current language; empty on success.
    QString message;
    // What the meter did on the way that did not end the operation (a
    // record with a wrong checksum).
    QStringList warnings;
};

// What the operation brought, once it has run.
struct SessionResults {
    GridData archive{6, 2};
    // The same read as data, straight from the records.
    Measurements measurements;
    bool archiveTaken = false;
    // Records the index announced that the link lost: not in the archive.
    std::uint32_t unreadRecords = 0;
    std::uint32_t announcedRecords = 0;
    // The meter's answer to the version request, as text.
    QString meterVersion;
    MaterialTableBytes materials{};
    // The names the meter gave with its materials.
    MaterialNameTable names = InitialMaterialNames();
    bool materialsTaken = false;
    bool newGeneration = false;
    bool clockSet = false;
    std::optional<ScreenRead> screen;
};

struct SessionSettings {
    int timeoutSeconds = 10;
    // Called on every progress step the worker shows (percent 0..100; the
    // records an archive read has announced, 0 before).
    std::function<void(int percent, std::uint32_t records)> progress;
};

// Runs operation (opReadArchive, opReadMaterials, opSetClock or opReadScreen)
// until it is done or the timeout has passed without the exchange moving on.
// A clock set that finds no meter is started again until the timeout.
SessionOutcome RunMeterOperation(Operation operation, const SessionSettings& settings, SessionResults& results);
