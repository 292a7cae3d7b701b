/*
 * Stores the interface language; Tr treats every value but 1 as Russian.
 */
#include "texts/Language.h"

std::atomic<std::int8_t> Lang = 0;

const QString& Tr(const TextPair& pair)
{
    return pair[Lang == 1 ? 1 : 0];
}
