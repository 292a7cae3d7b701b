// A table from a file as the journal reads it, whatever desktop wrote it,
// and the journal's entries back as an archive table.

#include "journal/TableMeasurements.h"
#include "journal/Journal.h"
#include "platform/Locale.h"
#include "texts/MainTexts.h"

#include <gtest/gtest.h>

namespace {

GridData TableOf(const QStringList& header, const QList<QStringList>& rows)
{
    GridData table(static_cast<int>(header.size()), static_cast<int>(rows.size()) + 1);
    for (int col = 0; col < header.size(); ++col)
        table.SetCell(col, 0, header[col]);
    for (int row = 0; row < rows.size(); ++row)
        for (int col = 0; col < rows[row].size(); ++col)
            table.SetCell(col, row + 1, rows[row][col]);
    return table;
}

TEST(TableMeasurements, RussianAndEnglishDesktopsWriteTheSameMeasurements)
{
    Lang = 0;
    const GridData russian =
        TableOf(ArchiveHeaders(0), {{"7", "Газобетон", "0,05 - 0,50", "0,1234", "05.03.2017", "09:07:03"}});
    Lang = 1;
    const GridData english =
        TableOf(ArchiveHeaders(0), {{"7", "Aerated", "0.05 - 0.50", "0.1234", "3/5/2017", "09:07:03"}});
    Lang = 0;
    const Measurement ru = NamedMeasurementsOfTable(russian).at(0);
    const Measurement en = NamedMeasurementsOfTable(english).at(0);
    for (const Measurement& m : {ru, en}) {
        EXPECT_EQ(m.RecordNumber, 7);
        EXPECT_EQ(m.ValueKey(), 1234);
        EXPECT_EQ(m.RangeLowKey(), 5);
        EXPECT_EQ(m.RangeHighKey(), 50);
        EXPECT_EQ(m.Date, QDate(2017, 3, 5));
        EXPECT_EQ(m.Time, QTime(9, 7, 3));
        EXPECT_EQ(m.Source, Generation::Old);
    }
    EXPECT_EQ(ru.MaterialRu, QStringLiteral("Газобетон"));
    EXPECT_TRUE(ru.MaterialEn.isEmpty());
    EXPECT_EQ(en.MaterialEn, QStringLiteral("Aerated"));
    EXPECT_TRUE(en.MaterialRu.isEmpty());
}

TEST(TableMeasurements, RowsWithoutWhatIdentifiesThemAreMarked)
{
    const GridData table = TableOf(
        ArchiveHeaders(1),
        {{"1", "A", "NAN", "01.01.2020", "10:00:00"}, {"2", "A", "0.5", "NAN", "10:00:00"}, {"", "", "", "", ""}});
    const Measurements taken = NamedMeasurementsOfTable(table);
    ASSERT_EQ(taken.size(), 2u) << "an empty row is no measurement";
    EXPECT_FALSE(taken[0].HasValue());
    EXPECT_FALSE(taken[1].HasMoment());
    EXPECT_EQ(taken[0].Source, Generation::New);
}

TEST(TableMeasurements, EntriesBackAsTheArchiveTable)
{
    Lang = 0;
    Formats().DecimalSeparator = QLatin1Char(',');
    JournalEntry entry;
    entry.Taken.RecordNumber = 12;
    entry.Taken.Material = QStringLiteral("Кирпич");
    entry.Taken.Value = 0.0345;
    entry.Taken.Date = QDate(2024, 3, 1);
    entry.Taken.Time = QTime(8, 9, 10);
    GridData table = ArchiveTableOf({entry});
    ASSERT_EQ(table.ColCount(), 5);
    EXPECT_EQ(table.Cell(1, 0), QStringLiteral("Материал"));
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("0,0345"));
    EXPECT_EQ(table.Cell(4, 1), QStringLiteral("08:09:10"));
    entry.Taken.RangeLow = 0.05;
    entry.Taken.RangeHigh = 0.5;
    table = ArchiveTableOf({entry});
    ASSERT_EQ(table.ColCount(), 6);
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("0,05 - 0,50"));
    const Measurement back = NamedMeasurementsOfTable(table).at(0);
    EXPECT_EQ(back.ValueKey(), 345);
    EXPECT_EQ(back.Date, entry.Taken.Date);
    UseSystemFormats();
}

} // namespace
