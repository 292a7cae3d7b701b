#pragma once
// Settings every target picks from its input: the interface language and the
// regional decimal separator, since records become texts in both.

#include "fuzz/FuzzInput.h"
#include "platform/Locale.h"
#include "texts/MainTexts.h"

#include <cstdio>
#include <cstdlib>

inline void ChooseLanguageAndSeparator(FuzzInput& input)
{
    const std::uint8_t choice = input.Byte();
    Lang = static_cast<std::int8_t>(choice & 1);
    Formats().DecimalSeparator = (choice & 2) ? QLatin1Char(',') : QLatin1Char('.');
}

// A broken property is a finding like a crash: stop with the input saved.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
