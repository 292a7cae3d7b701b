/*
 * Declares the fixed message pairs of the command-line tool as extern constants, so each pair is
 * defined once and shared by every file that includes this header; none of them carries its text
 * here.
 */
#pragma once
// tlm-cli's own messages, Russian first like every text pair of the program.

#include "texts/Language.h"

namespace CliTexts {
extern const TextPair Usage;
extern const TextPair UsageHint;
extern const TextPair NoMeter;
extern const TextPair NoLibrary;
extern const TextPair NoAccess;
extern const TextPair Busy;
extern const TextPair NoMemory;
extern const TextPair LinkError;
extern const TextPair ReadingArchive;
extern const TextPair ReadingMaterials;
extern const TextPair ReadingScreen;
extern const TextPair SettingClock;
extern const TextPair Records;
extern const TextPair EmptyArchive;
extern const TextPair CannotWrite;
extern const TextPair CannotWriteOutput;
extern const TextPair ForceHint;
extern const TextPair WorkbookFailed;
extern const TextPair Warning;
extern const TextPair MaterialsHeaderOld;
extern const TextPair MaterialsHeaderNew;
} // namespace CliTexts
