// What an addition to the journal says: the new measurements counted in the
// form their number takes ("1 новое", "2 новых"), and the rows left out
// ("1 строка … не добавлена", "2 строки … не добавлены"); worked out by hand.

#include "journal/Journal.h"
#include "journal/JournalTexts.h"
#include "tests/support/ArchiveTableSamples.h"

#include <gtest/gtest.h>

namespace {

// One table row: a count and the exact Russian and English text expected for it.
struct Said {
    int count;
    const char* russian;
    const char* english;
};

TEST(ImportCountText, TheNewCountTakesTheFormOfItsNumber)
{
    // The Russian forms follow the count's last digits: 1 and 21 take "новое", while 2, 5, 11 (a
    // teen) and 0 take "новых"; the English text only repeats the number.
    const Said cases[] = {{1, "1 новое, 7 уже в журнале", "1 new, 7 already in the journal"},
                          {2, "2 новых, 7 уже в журнале", "2 new, 7 already in the journal"},
                          {5, "5 новых, 7 уже в журнале", "5 new, 7 already in the journal"},
                          {11, "11 новых, 7 уже в журнале", "11 new, 7 already in the journal"},
                          {21, "21 новое, 7 уже в журнале", "21 new, 7 already in the journal"},
                          {0, "0 новых, 7 уже в журнале", "0 new, 7 already in the journal"}};
    for (const Said& c : cases) {
        // The known count stays 7 in every case and the third field stays 0, so only the new
        // count's form changes between rows.
        const ImportCount count{c.count, 7, 0};
        {
            // This inner block ends before the second scope is made, so each check runs with one
            // scope alone.
            const LanguageScope russian(0);
            EXPECT_EQ(ImportCountText(count).toStdString(), c.russian);
        }
        const LanguageScope english(1);
        EXPECT_EQ(ImportCountText(count).toStdString(), c.english);
    }
}

TEST(ImportCountText, RowsLeftOutAreCountedWithTheirVerb)
{
    // 1 takes the singular noun and verb, 3 and 22 take "строки", and 12, in the teens, takes
    // "строк"; English switches between row/rows and was/were.
    const Said cases[] = {
        {1, "1 строка без номера, значения или даты и времени в журнал не добавлена",
         "1 row without a record number, a value or a date and time was not added to the journal"},
        {3, "3 строки без номера, значения или даты и времени в журнал не добавлены",
         "3 rows without a record number, a value or a date and time were not added to the journal"},
        {12, "12 строк без номера, значения или даты и времени в журнал не добавлены",
         "12 rows without a record number, a value or a date and time were not added to the journal"},
        {22, "22 строки без номера, значения или даты и времени в журнал не добавлены",
         "22 rows without a record number, a value or a date and time were not added to the journal"}};
    for (const Said& c : cases) {
        {
            const LanguageScope russian(0);
            // Counted is given the text and the count directly, with no ImportCount built.
            EXPECT_EQ(Counted(JournalTexts::LeftOut, c.count).toStdString(), c.russian);
        }
        const LanguageScope english(1);
        EXPECT_EQ(Counted(JournalTexts::LeftOut, c.count).toStdString(), c.english);
    }
}

} // namespace
