// The version answer and the generation rule over any bytes: the decoded text
// never holds a zero, the date is read only from ten well-formed characters,
// and the generation is 0 or 1, 1 exactly when the date scores at least as
// much as 12.12.2016.

#include "fuzz/FuzzSupport.h"
#include "link/Frames.h"
#include "link/Records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int length = static_cast<int>(std::min<std::size_t>(size, kVersionMax));
    const QString text = DecodeVersionText(data, length);
    FUZZ_CHECK(!text.contains(QChar(0)));

    const std::optional<FirmwareDate> date = FirmwareDateOf(text);
    const std::uint8_t generation = GenerationOfAnswer(data, length);
    FUZZ_CHECK(generation == GenerationOf(text));
    FUZZ_CHECK(generation <= 1);
    if (!date) {
        FUZZ_CHECK(generation == 0);
        return 0;
    }
    FUZZ_CHECK(text.size() >= 10);
    FUZZ_CHECK(date->Day >= 0 && date->Day <= 99 && date->Month >= 0 && date->Month <= 99);
    FUZZ_CHECK(date->Year >= 0 && date->Year <= 9999);
    const bool newer = GenerationScore(*date) >= GenerationScore(kNewGenerationSince);
    FUZZ_CHECK(generation == (newer ? 1 : 0));
    return 0;
}
