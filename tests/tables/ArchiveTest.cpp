// The typed archive beside the archive table: a read's archive from its
// records, a table's from its texts, the rows tagged with their
// measurements whatever sort follows, and the table of typed measurements.

#include "tables/Archive.h"

#include "link/ExchangeObserver.h"
#include "platform/Locale.h"
#include "tables/ArchiveSort.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"
#include "tests/support/RecordSamples.h"
#include "texts/MainTexts.h"

#include <gtest/gtest.h>

namespace {

GridData TableOf(const QStringList& header, const QList<QStringList>& rows)
{
    // Columns come from the header and rows are one per text row plus the header; a short text row
    // leaves its trailing cells empty.
    GridData table(static_cast<int>(header.size()), static_cast<int>(rows.size()) + 1);
    for (int col = 0; col < header.size(); ++col)
        table.SetCell(col, 0, header[col]);
    for (int row = 0; row < rows.size(); ++row)
        for (int col = 0; col < rows[row].size(); ++col)
            table.SetCell(col, row + 1, rows[row][col]);
    return table;
}

// ---- a table's texts ---------------------------------------------------------

TEST(TableArchive, RussianAndEnglishDesktopsWriteTheSameMeasurements)
{
    // The language is switched only to build each header. Both reads run with Lang 0, so the
    // English table must be recognised from its own header and texts.
    Lang = 0;
    GridData russian =
        TableOf(ArchiveHeaders(0), {{"7", "Газобетон", "0,05 - 0,50", "0,1234", "05.03.2017", "09:07:03"}});
    Lang = 1;
    GridData english = TableOf(ArchiveHeaders(0), {{"7", "Aerated", "0.05 - 0.50", "0.1234", "3/5/2017", "09:07:03"}});
    Lang = 0;
    const Archive ruArchive = ReadTableArchive(russian, ArchiveSource::ProjectFile, QStringLiteral("/lab/ru.tl"));
    const Archive enArchive = ReadTableArchive(english, ArchiveSource::Csv, QStringLiteral("/lab/en.csv"));
    const Measurement ru = ruArchive.Taken.at(0);
    const Measurement en = enArchive.Taken.at(0);
    for (const Measurement& m : {ru, en}) {
        // Both separators and both date orders give the same measurement: "0,1234" and "0.1234"
        // both key 1234 in ten-thousandths, and the range "0.05 - 0.50" keys 5 and 50 in
        // hundredths.
        EXPECT_EQ(m.RecordNumber, 7);
        EXPECT_EQ(m.ValueKey(), 1234);
        EXPECT_EQ(m.RangeLowKey(), 5);
        EXPECT_EQ(m.RangeHighKey(), 50);
        EXPECT_EQ(m.Date, QDate(2017, 3, 5));
        EXPECT_EQ(m.Time, QTime(9, 7, 3));
        EXPECT_EQ(m.Source, Generation::Old);
        EXPECT_EQ(m.MaterialIndex, -1) << "texts name no material number";
    }
    // The material text lands in the field of the language of the table's header; the other
    // language's field stays empty.
    EXPECT_EQ(ru.MaterialRu, QStringLiteral("Газобетон"));
    EXPECT_TRUE(ru.MaterialEn.isEmpty());
    EXPECT_EQ(en.MaterialEn, QStringLiteral("Aerated"));
    EXPECT_TRUE(en.MaterialRu.isEmpty());
    EXPECT_EQ(ruArchive.Source, ArchiveSource::ProjectFile);
    EXPECT_EQ(ruArchive.Provenance.File, QStringLiteral("/lab/ru.tl"));
    // A table's archive has a file but no read time.
    EXPECT_FALSE(ruArchive.Provenance.ReadAt.isValid());
    EXPECT_EQ(enArchive.Source, ArchiveSource::Csv);
}

TEST(TableArchive, RowsWithoutWhatIdentifiesThemAreMarkedAndEveryMeasurementRowTagged)
{
    GridData table = TableOf(
        ArchiveHeaders(1),
        {{"1", "A", "NAN", "01.01.2020", "10:00:00"}, {"", "", "", "", ""}, {"2", "A", "0.5", "NAN", "10:00:00"}});
    // A stale tag on the empty row must be reset by the read.
    table.SetRowTag(2, 5); // left from the table's last archive
    const Archive archive = ReadTableArchive(table, ArchiveSource::Workbook, {});
    const Measurements& taken = archive.Taken;
    ASSERT_EQ(taken.size(), 2u) << "an empty row is no measurement";
    EXPECT_FALSE(taken[0].HasValue());
    EXPECT_FALSE(taken[1].HasMoment());
    EXPECT_EQ(taken[0].Source, Generation::New);
    EXPECT_TRUE(archive.Provenance.File.isEmpty());
    // The header and the empty row are tagged -1; the two measurement rows are tagged 0 and 1 in
    // measurement order.
    const int tags[] = {-1, 0, -1, 1};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(table.RowTag(row), tags[row]) << row;
    EXPECT_EQ(MeasurementOfRow(taken, table, 3), &taken[1]);
    EXPECT_EQ(MeasurementOfRow(taken, table, 2), nullptr);
    EXPECT_EQ(MeasurementOfRow(taken, table, 0), nullptr) << "the header";
    // Only two measurements exist, so tag 2 must find none rather than read past the list.
    table.SetRowTag(2, 2);
    EXPECT_EQ(MeasurementOfRow(taken, table, 2), nullptr) << "a tag beyond the measurements";
}

// ---- a read ------------------------------------------------------------------

class ReadArchive : public RecordTexts {
protected:
    // Two materials a meter names alike (numbers 2 and 5), and a third.
    void SetUp() override
    {
        RecordTexts::SetUp();
        UseComma();
        // Materials 2 and 5 share both names at entries 4 and 5 and entries 10 and 11; a material
        // must be told apart by its number, not by its text.
        for (const int k : {2, 5}) {
            names[2 * k] = QStringLiteral("Бетон");
            names[2 * k + 1] = QStringLiteral("Concrete");
        }
        auto add = [this](const Bytes& record) {
            read.Records.insert(read.Records.end(), record.begin(), record.end());
        };
        // All four records fall on 1.6.2017, at 9:00, 9:30, 10:00 and 11:00. The fourth is flagged
        // in Missing.
        add(ArchiveRecordBytes(11, 1.25f, 0.1f, 2.0f, {0, 0, 9, 1, 6, 17}, 2));
        add(ArchiveRecordBytes(12, 0.5f, 0.1f, 2.0f, {0, 30, 9, 1, 6, 17}, 5));
        add(ArchiveRecordBytes(13, 0.0345f, 0.05f, 0.5f, {0, 0, 10, 1, 6, 17}, 7));
        add(ArchiveRecordBytes(14, 1.5f, 0.1f, 2.0f, {0, 0, 11, 1, 6, 17}, 5)); // did not come whole
        read.Count = 4;
        read.Missing = {false, false, false, true};
        read.Names = names;
        read.MeterVersion = QStringLiteral("TLM-1.1 fw 1.07 15.03.2014");
    }

    ArchiveRead read;
};

TEST_F(ReadArchive, EachRowShowsItsOwnMeasurementAfterEverySort)
{
    GridData table(6, 9);
    // The table is filled and its rows tagged from the read; the typed archive is then built
    // separately from the same read, so the two must agree row for row.
    TakeArchiveRead(table, read.RecordBytes(), read.Count, read.Missing, read.NewGeneration, read.Names);
    const QDateTime readAt(QDate(2024, 3, 5), QTime(9, 0));
    const Archive archive = ArchiveOfRead(read, readAt);
    EXPECT_EQ(archive.Source, ArchiveSource::MeterRead);
    EXPECT_EQ(archive.Provenance.ReadAt, readAt);
    EXPECT_EQ(archive.Provenance.MeterVersion, read.MeterVersion);
    EXPECT_TRUE(archive.Provenance.File.isEmpty());
    ASSERT_EQ(archive.Taken.size(), 4u);
    EXPECT_EQ(archive.Taken[0].MaterialIndex, 2);
    EXPECT_EQ(archive.Taken[1].MaterialIndex, 5) << "its own number, though its name is another's too";
    EXPECT_EQ(archive.Taken[1].MaterialEn, QStringLiteral("Concrete"));
    EXPECT_EQ(archive.Taken[3].RecordNumber, -1) << "a record that did not come reads NAN, as its row";

    // What each row's texts say is what its tagged measurement holds, as read
    // and after sorts by the columns a "NAN" row lets sort (numbers refuse it).
    for (const int column : {-1, 1, 4, 5, 1}) {
        if (column >= 0)
            SortByColumn(table, column, column == 4 ? 1 : -1);
        // The texts are parsed in the table's current row order, so texts[row - 1] is what row
        // shows, compared against the measurement its tag points to.
        const Measurements texts = MeasurementsOfTable(table);
        ASSERT_EQ(texts.size(), 4u);
        for (int row = 1; row <= 4; ++row) {
            SCOPED_TRACE(testing::Message() << "sorted by " << column << ", row " << row);
            const Measurement* m = MeasurementOfRow(archive.Taken, table, row);
            ASSERT_NE(m, nullptr);
            const Measurement& shown = texts[static_cast<std::size_t>(row - 1)];
            EXPECT_EQ(m->RecordNumber, shown.RecordNumber);
            EXPECT_EQ(m->Material, shown.Material);
            EXPECT_EQ(m->HasValue(), shown.HasValue());
            // Value is compared only when present, since the record that did not come has none.
            if (m->HasValue()) {
                EXPECT_EQ(m->Value, shown.Value);
            }
            EXPECT_EQ(m->Date, shown.Date);
            EXPECT_EQ(m->Time, shown.Time);
        }
    }
}

TEST_F(ReadArchive, AReadOfNoRecordsIsAnEmptyArchiveAndTagsNoRow)
{
    GridData table(6, 9);
    // Every row carries a tag first, so the checks show that the empty read resets each one to -1.
    for (int row = 0; row < 9; ++row)
        table.SetRowTag(row, row);
    read.Count = 0;
    read.Records.clear();
    read.Missing.clear();
    TakeArchiveRead(table, read.RecordBytes(), read.Count, read.Missing, read.NewGeneration, read.Names);
    EXPECT_TRUE(ArchiveOfRead(read, {}).Taken.empty());
    for (int row = 0; row < table.RowCount(); ++row)
        EXPECT_EQ(table.RowTag(row), -1) << row;
}

// ---- typed measurements as a table -------------------------------------------

TEST(TableOfMeasurements, IsTheArchiveTableInTheCurrentLanguageWithItsRowsTagged)
{
    Lang = 0;
    FormatsScope formats;
    Formats().DecimalSeparator = QLatin1Char(',');
    Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    Measurement m;
    m.RecordNumber = 12;
    m.Material = QStringLiteral("Кирпич");
    m.Value = 0.0345;
    m.Date = QDate(2024, 3, 1);
    m.Time = QTime(8, 9, 10);
    // A lone measurement without a range gives five columns. The comma separator shows 0.0345 as
    // "0,0345", and the time is zero-padded.
    GridData table = ArchiveTableOf({m});
    ASSERT_EQ(table.ColCount(), 5);
    EXPECT_EQ(table.Cell(1, 0), QStringLiteral("Материал"));
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("0,0345"));
    EXPECT_EQ(table.Cell(4, 1), QStringLiteral("08:09:10"));
    m.RangeLow = 0.05;
    m.RangeHigh = 0.5;
    Measurement second = m;
    second.RecordNumber = 13;
    // kNone on both ends marks a measurement without a range.
    second.RangeLow = second.RangeHigh = Measurement::kNone;
    // One ranged measurement is enough for six columns; the rangeless one's range cell stays
    // empty. Row tags again follow the list order, with the header at -1.
    table = ArchiveTableOf({m, second});
    ASSERT_EQ(table.ColCount(), 6);
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral("0,05 - 0,50"));
    EXPECT_EQ(table.Cell(2, 2), QString()) << "a measurement of no range beside one of a range";
    EXPECT_EQ(table.RowTag(0), -1);
    EXPECT_EQ(table.RowTag(1), 0);
    EXPECT_EQ(table.RowTag(2), 1);
    // Reading the table back gives value key 345 and the same date. The material lands in the
    // Russian field, because Lang 0 built the header.
    const Measurement back = ReadTableArchive(table, ArchiveSource::Journal, {}).Taken.at(0);
    EXPECT_EQ(back.ValueKey(), 345);
    EXPECT_EQ(back.Date, m.Date);
    EXPECT_EQ(back.MaterialRu, m.Material) << "the header says Russian";
}

} // namespace
