/*
 * Chooses the Russian or English form of a counted text and puts the count into it.
 */
#include "texts/Plural.h"

const QString& PluralRu(std::int64_t n, const QString& one, const QString& few, const QString& many)
{
    // Only the last two digits matter: -121 gives 21, whose last digit is 1, so `one`; 112 gives
    // 12, so `many`.
    const std::int64_t size = n < 0 ? -(n % 100) : n % 100;
    const std::int64_t last = size % 10;
    if (size >= 11 && size <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

const QString& PluralEn(std::int64_t n, const QString& one, const QString& other)
{
    return n == 1 || n == -1 ? one : other;
}

const QString& Tr(const CountedText& text, std::int64_t n)
{
    if (Lang == 1)
        return PluralEn(n, text.EnOne, text.EnOther);
    return PluralRu(n, text.RuOne, text.RuFew, text.RuMany);
}

QString Counted(const CountedText& text, std::int64_t n)
{
    // arg replaces %1 only, so any further markers stay in the result for the caller to fill.
    return Tr(text, n).arg(n);
}
