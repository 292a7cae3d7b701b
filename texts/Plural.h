#pragma once
// Counts before nouns. Russian takes one of three forms after a number (1 строка, 2 строки, 5 строк; 11–14
// the third, 21 the first again), English one of two (1 row, 2 rows); a message that counts something
// chooses its words by the number, in whichever language is shown.

#include "texts/Language.h"

#include <QString>

#include <cstdint>

// The form of `one`, `few` or `many` that the number n takes in Russian: `one` after 1, 21, 101 (not 11),
// `few` after 2–4, 22–24 (not 12–14), `many` after the rest (0, 5–20, 25–30, 111...).
const QString& PluralRu(std::int64_t n, const QString& one, const QString& few, const QString& many);
// The English form: `one` after 1, `other` after every other number (0 rows, 2 rows).
const QString& PluralEn(std::int64_t n, const QString& one, const QString& other);

// The words of a count in both languages, Russian's three forms first. Each form is a whole text that
// may hold the message's %-markers (the count among them), so a verb or an adjective can agree too.
struct CountedText {
    QString RuOne;
    QString RuFew;
    QString RuMany;
    QString EnOne;
    QString EnOther;
};

// The form n takes in the interface's language (Lang), its %-markers left for the caller.
const QString& Tr(const CountedText& text, std::int64_t n);
// The form n takes with n in place of its %1: Counted({"%1 строка", ...}, 2) is "2 строки".
QString Counted(const CountedText& text, std::int64_t n);
