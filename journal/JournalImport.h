#pragma once
// The import's path, with the history entry every import writes or without
// it: the second only for the benchmark that weighs what the history adds
// to an import (its rows read back and digested, its entry hashed and
// written). Internal to journal/ and its benchmark.

#include "journal/Journal.h"

enum class ImportHistory { Recorded, NotRecorded };

// Journal::Import is ImportInto(…, Recorded).
ImportCount ImportInto(const Journal& journal, const Measurements& measurements, const JournalProvenance& source,
                       ImportHistory history);
