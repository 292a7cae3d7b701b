#pragma once
// The interface language. Every text the user sees in two languages is a
// pair, Russian first; the one shown is chosen by Lang at the moment it is
// shown.

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

using TextPair = std::array<QString, 2>;

// 0 Russian, 1 English. Every run starts in Russian. Atomic: the journal's
// additions build their messages on a worker thread while the user may
// switch the language.
extern std::atomic<std::int8_t> Lang;

// The element of the pair in the current language.
const QString& Tr(const TextPair& pair);
