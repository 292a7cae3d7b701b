// The forms a count takes before its noun: Russian's three (the tens from 11 to 14 take the third, whatever
// their last digit) and English's two.

#include "texts/Plural.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The three Russian forms, for one, a few and many, come first, then the English singular and
// plural; %1 takes the count.
const CountedText kRows{QStringLiteral("%1 строка"), QStringLiteral("%1 строки"), QStringLiteral("%1 строк"),
                        QStringLiteral("%1 row"), QStringLiteral("%1 rows")};

struct CountCase {
    std::int64_t n;
    const char* russian;
    const char* english;
};

// Worked out by hand from the rules of both languages.
const CountCase kCases[] = {
    {0, "0 строк", "0 rows"},
    {1, "1 строка", "1 row"},
    {2, "2 строки", "2 rows"},
    {4, "4 строки", "4 rows"},
    {5, "5 строк", "5 rows"},
    {10, "10 строк", "10 rows"},
    {11, "11 строк", "11 rows"},
    {12, "12 строк", "12 rows"},
    {14, "14 строк", "14 rows"},
    {15, "15 строк", "15 rows"},
    {20, "20 строк", "20 rows"},
    {21, "21 строка", "21 rows"},
    {22, "22 строки", "22 rows"},
    {25, "25 строк", "25 rows"},
    {101, "101 строка", "101 rows"},
    {111, "111 строк", "111 rows"},
    {112, "112 строк", "112 rows"},
    {122, "122 строки", "122 rows"},
    {1011, "1011 строк", "1011 rows"},
    {131071, "131071 строка", "131071 rows"},
    {-1, "-1 строка", "-1 row"},
    {-22, "-22 строки", "-22 rows"},
    {4294967296, "4294967296 строк", "4294967296 rows"},
};

// Sets the global Lang for one scope and puts back the earlier value on leaving it, even if Lang
// was changed directly inside the scope; copying is deleted so the value is restored once.
class LanguageScope {
public:
    explicit LanguageScope(std::int8_t language) : before_(Lang) { Lang = language; }
    ~LanguageScope() { Lang = before_; }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    std::int8_t before_;
};

TEST(Plural, ACountTakesTheFormOfItsNumberInEachLanguage)
{
    // The Russian scope closes before the English one opens, so each count is checked in both
    // languages and Lang is back to its earlier value after each round.
    for (const CountCase& c : kCases) {
        SCOPED_TRACE(c.n);
        {
            const LanguageScope russian(0);
            EXPECT_EQ(Counted(kRows, c.n).toStdString(), c.russian);
        }
        const LanguageScope english(1);
        EXPECT_EQ(Counted(kRows, c.n).toStdString(), c.english);
    }
}

// PluralRu and PluralEn return a reference to one of the forms passed in, so comparing addresses
// proves the form itself is chosen without the count being inserted or the form copied.
TEST(Plural, TheFormsAreChosenWithoutTheCount)
{
    const QString one = QStringLiteral("запись"), few = QStringLiteral("записи"), many = QStringLiteral("записей");
    EXPECT_EQ(&PluralRu(1, one, few, many), &one);
    EXPECT_EQ(&PluralRu(3, one, few, many), &few);
    EXPECT_EQ(&PluralRu(13, one, few, many), &many);
    EXPECT_EQ(&PluralRu(23, one, few, many), &few);
    EXPECT_EQ(&PluralRu(111, one, few, many), &many);
    const QString record = QStringLiteral("record"), records = QStringLiteral("records");
    EXPECT_EQ(&PluralEn(1, record, records), &record);
    EXPECT_EQ(&PluralEn(0, record, records), &records);
    EXPECT_EQ(&PluralEn(21, record, records), &records);
}

// A whole message in its forms: the verb agrees with the count, the other markers stay for the caller.
TEST(Plural, AMessageKeepsItsOtherMarkers)
{
    // Tr chooses the form by the count and leaves %1 and %2 for the caller's arg calls; for 21 the
    // first Russian form, "записи", is taken.
    const CountedText unread{
        QStringLiteral("Не удалось прочитать %1 из %2 записи"), QStringLiteral("Не удалось прочитать %1 из %2 записей"),
        QStringLiteral("Не удалось прочитать %1 из %2 записей"), QStringLiteral("%1 of %2 record could not be read"),
        QStringLiteral("%1 of %2 records could not be read")};
    const LanguageScope russian(0);
    EXPECT_EQ(Tr(unread, 21).arg(3).arg(21), QStringLiteral("Не удалось прочитать 3 из 21 записи"));
    EXPECT_EQ(Tr(unread, 5).arg(1).arg(5), QStringLiteral("Не удалось прочитать 1 из 5 записей"));
    // Set directly, not by a scope; the Russian scope above still restores the earlier value when
    // the test ends.
    Lang = 1;
    EXPECT_EQ(Tr(unread, 1).arg(1).arg(1), QStringLiteral("1 of 1 record could not be read"));
    EXPECT_EQ(Tr(unread, 2).arg(2).arg(2), QStringLiteral("2 of 2 records could not be read"));
}

} // namespace
