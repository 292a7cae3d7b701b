#pragma once
// The exchange's texts: the step titles and status texts the windows show
// while an exchange runs, and its boxes. Shown by windows/ (and the clock's
// outcome by tlm-cli), in the language current when they are shown.

#include "texts/Language.h"
#include "texts/Plural.h"

namespace WorkerTexts {
extern const TextPair Connection;
extern const TextPair VersionRead;
extern const TextPair ParametersRead;
extern const TextPair DataRead;
extern const TextPair DataArchive;
extern const TextPair MaterialsRead;
extern const TextPair MaterialsWrite;
extern const TextPair Ready;
extern const TextPair CheckConnection;
extern const TextPair LinkError;
extern const TextPair NoData;
extern const TextPair CrcError;
extern const TextPair TimeSet;
extern const TextPair NoAccess;
// Another program holds the meter: the status label's short text and the box.
extern const TextPair MeterBusy;
extern const TextPair MeterBusyBox;
extern const TextPair ExchangeBusy;
// An archive read that lost records through the link: %1 of %2, in the form of %2.
extern const CountedText RecordsUnread;
} // namespace WorkerTexts
