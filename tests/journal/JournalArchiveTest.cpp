// The journal's entries as a typed archive, and its archive table: each row
// shows its entry's measurement, material numbers and both names kept.

#include "journal/JournalArchive.h"

#include "journal/Journal.h"
#include "platform/Locale.h"
#include "tables/ArchiveTable.h"
#include "texts/MainTexts.h"

#include <gtest/gtest.h>

namespace {

// Three entries share one material name but carry different material numbers, with record numbers
// 30, 29 and 28; the archive and its table must keep their order and each entry's own values.
TEST(JournalArchive, EntriesKeepTheirMeasurementsInTheirOrder)
{
    // Fixes the global language, so the table's texts don't rest on what an earlier test left in
    // it.
    Lang = 0;
    std::vector<JournalEntry> entries(3);
    const int numbers[] = {5, 2, -1};
    for (int k = 0; k < 3; ++k) {
        Measurement& m = entries[static_cast<std::size_t>(k)].Taken;
        // Descending numbers 30, 29, 28: sorting by record number would reverse them, and the
        // checks below would fail.
        m.RecordNumber = 30 - k;
        m.Material = QStringLiteral("Бетон");
        m.MaterialRu = QStringLiteral("Бетон");
        m.MaterialEn = QStringLiteral("Concrete");
        m.MaterialIndex = numbers[k];
        m.Value = 0.5 + k;
        m.Date = QDate(2024, 3, 1);
        m.Time = QTime(8, 9, k);
        entries[static_cast<std::size_t>(k)].Id = 100 + k;
    }
    const Archive archive = ArchiveOfEntries(entries);
    EXPECT_EQ(archive.Source, ArchiveSource::Journal);
    ASSERT_EQ(archive.Taken.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const Measurement& m = archive.Taken[static_cast<std::size_t>(k)];
        EXPECT_EQ(m.RecordNumber, 30 - k);
        EXPECT_EQ(m.MaterialIndex, numbers[k]) << "its own number, though another shares its name";
        EXPECT_EQ(m.MaterialEn, QStringLiteral("Concrete"));
    }
    const GridData table = ArchiveTableOf(archive.Taken);
    // Four rows for three measurements. Rows 1 to 3 are theirs, in order: row 1 shows 30 (31 − 1)
    // and is tagged 0, its index in archive.Taken.
    ASSERT_EQ(table.RowCount(), 4);
    for (int row = 1; row < 4; ++row) {
        EXPECT_EQ(table.Cell(0, row), QString::number(31 - row));
        EXPECT_EQ(table.RowTag(row), row - 1);
    }
}

} // namespace
