/*
 * Turns the meter's 28-byte archive records, or typed measurements, into the rows of a grid: a row
 * texter makes each row's cell texts, and a fill writes them under a header row that matches the
 * meter generation. Each record row j + 1 is tagged j, so whatever sort the grid applies later, a
 * row still leads back to its measurement. A read's typed archive comes from the same records, so
 * row and measurement indices line up. The fill clears old tags and reshapes the grid before
 * writing, so nothing from a previous read survives.
 */
#include "tables/ArchiveTable.h"

#include "link/ExchangeObserver.h"
#include "platform/GridData.h"
#include "platform/Locale.h"
#include "tables/Archive.h"
#include "tables/MeasurementReading.h"
#include "texts/MainTexts.h"

#include <QDate>
#include <QTime>

#include <array>
#include <bit>
#include <unordered_map>

QString MaterialNameText(std::uint8_t material, const MaterialNameTable& names)
{
    // Entries 0..19 each have two names, side by side: material 3 reads index 7 when Lang is 1 and
    // index 6 otherwise. Material 25 has no entry and shows "26".
    if (material <= 19)
        return names[static_cast<std::size_t>(2 * material + (Lang == 1 ? 1 : 0))];
    return QString::number(material + 1);
}

namespace {

// Makes the cells of archive rows. Texts that repeat from record to record (a
// material's name and range, the date of a measuring day) are made once and
// shared by every cell that shows them; a fill makes thousands of rows on the
// UI thread.
class ArchiveRowTexter {
public:
    ArchiveRowTexter(bool newGeneration, const MaterialNameTable& names) : newGeneration_(newGeneration), names_(names)
    {
        // Runs on every construction, before any time cell is written, so time cells always show
        // hours, minutes and seconds.
        Formats().LongTimeFormat = QStringLiteral("hh:mm:ss");
    }

    // Hands each cell's text of the record's row to put, left to right.
    template <class Put>
    void Write(const ArchiveRecord& record, Put&& put)
    {
        put(QString::number(record.Number));
        put(Material(record.Material));
        // Only the old generation has a range column, so the cell count matches the header the
        // fill chose: six cells old, five new.
        if (!newGeneration_)
            put(Range(record.RangeLow, record.RangeHigh));
        put(FormatFixed(record.Value, 4));
        put(Date(record));
        const QTime time = record.Time();
        // Date and time are checked apart, so bad time bytes still leave a readable date cell.
        put(time.isValid() ? FormatLongTime(time) : kNotANumberText);
    }

private:
    const QString& Material(std::uint8_t material)
    {
        // A flag marks a known material rather than an empty text, since a material's name may
        // itself be empty; the arrays hold all 256 values a byte can take.
        if (!materialKnown_[material]) {
            materials_[material] = MaterialNameText(material, names_);
            materialKnown_[material] = true;
        }
        return materials_[material];
    }

    const QString& Range(float low, float high)
    {
        // The key is built from the two floats' bit patterns, low in the upper half, so a NaN
        // range still finds its cached text. A float compare would never match a NaN.
        const std::uint64_t key =
            std::uint64_t{std::bit_cast<std::uint32_t>(low)} << 32 | std::bit_cast<std::uint32_t>(high);
        auto found = ranges_.find(key);
        if (found == ranges_.end())
            found = ranges_.emplace(key, FormatFixed(low, 2) + QStringLiteral(" - ") + FormatFixed(high, 2)).first;
        return found->second;
    }

    const QString& Date(const ArchiveRecord& record)
    {
        // The date fields are packed into one key, and an invalid date is cached too, as "NAN", so
        // each distinct date is formatted once.
        const std::uint32_t key = std::uint32_t{record.Year} << 16 | std::uint32_t{record.Month} << 8 | record.Day;
        auto found = dates_.find(key);
        if (found == dates_.end()) {
            const QDate date = record.Date();
            found = dates_.emplace(key, date.isValid() ? FormatShortDate(date) : kNotANumberText).first;
        }
        return found->second;
    }

    bool newGeneration_;
    const MaterialNameTable& names_;
    std::array<QString, 256> materials_;
    std::array<bool, 256> materialKnown_{};
    std::unordered_map<std::uint64_t, QString> ranges_;
    std::unordered_map<std::uint32_t, QString> dates_;
};

// Rows are cut before the column change and added after it, so that no row is
// resized for the columns only to be dropped, and no new row twice.
void ShapeArchiveTable(GridData& grid, int rows, int cols)
{
    // For example, 5000 rows down to 10: cut to 10 first, so only 10 rows get the new columns.
    // From 10 up to 5000: the columns change on 10 rows, then new rows come at the final width.
    if (rows < grid.RowCount())
        grid.SetRowCount(rows);
    grid.SetColCount(cols);
    grid.SetRowCount(rows);
}

} // namespace

QStringList ArchiveRowTexts(const ArchiveRecord& record, bool newGeneration, const MaterialNameTable& names)
{
    QStringList row;
    // A fresh texter for each call, so nothing is cached between rows made this way.
    ArchiveRowTexter(newGeneration, names).Write(record, [&row](const QString& text) { row << text; });
    return row;
}

void FillArchiveTable(GridData& grid, const std::uint8_t* records, std::uint32_t count, bool newGeneration,
                      const MaterialNameTable& names)
{
    // Cleared first, so tags of a longer earlier fill cannot outlive their rows.
    grid.ClearRowTags();
    if (count == 0) {
        // Shrinking to the header alone dropped the fixed row; the table keeps
        // its header texts and one empty row.
        grid.SetRowCount(1);
        // Going to 1 row and then to 2 leaves the header plus one empty row; the fixed row is set
        // again after that.
        grid.SetRowCount(2);
        grid.SetFixedRows(1);
        return;
    }
    const QStringList header = ArchiveHeaders(newGeneration ? 1 : 0);
    ShapeArchiveTable(grid, static_cast<int>(count) + 1, static_cast<int>(header.size()));
    // Left alone when already fixed, so row 0 is the only fixed row the fill needs.
    if (grid.FixedRows() < 1)
        grid.SetFixedRows(1);
    for (int col = 0; col < header.size(); ++col)
        grid.SetCell(col, 0, header[col]);
    ArchiveRowTexter texter(newGeneration, names);
    for (std::uint32_t j = 0; j < count; ++j) {
        const int row = static_cast<int>(j) + 1;
        grid.SetRowTag(row, static_cast<int>(j));
        int col = 0;
        // Record j starts kSize * j bytes in. Col goes back to 0 for each row, and the lambda
        // moves it one cell per text.
        texter.Write(ArchiveRecord::Decode(records + ArchiveRecord::kSize * j),
                     [&](const QString& text) { grid.SetCell(col++, row, text); });
    }
}

void TakeArchiveRead(GridData& grid, const std::uint8_t* records, std::uint32_t count, const std::vector<bool>& missing,
                     bool newGeneration, const MaterialNameTable& names)
{
    // Null records fill as an empty archive whatever count says.
    FillArchiveTable(grid, records, records ? count : 0, newGeneration, names);
    if (!records)
        return;
    // Bounded by both sizes: when missing is shorter than count, the rows past it keep their
    // decoded texts.
    for (std::uint32_t j = 0; j < count && j < missing.size(); ++j) {
        if (!missing[j])
            continue;
        for (int col = 0; col < grid.ColCount(); ++col)
            grid.SetCell(col, static_cast<int>(j) + 1, kNotANumberText);
    }
}

Archive ArchiveOfRead(const ArchiveRead& read, const QDateTime& readAt)
{
    Archive archive;
    archive.Source = ArchiveSource::MeterRead;
    archive.Provenance.ReadAt = readAt;
    archive.Provenance.MeterVersion = read.MeterVersion;
    // Built from the same records, count and missing flags as TakeArchiveRead, so measurement j
    // matches row j + 1.
    archive.Taken = MeasurementsOfRecords(read.RecordBytes(), read.Count, read.Missing, read.NewGeneration,
                                          read.Names.data(), Lang);
    return archive;
}

GridData ArchiveTableOf(const Measurements& measurements)
{
    bool ranges = false;
    // One measurement with a range is enough to switch the whole table to the six-column layout.
    for (const Measurement& m : measurements)
        ranges = ranges || m.HasRange();
    const QStringList headers = ArchiveHeaders(ranges ? 0 : 1);
    GridData table(static_cast<int>(headers.size()), static_cast<int>(measurements.size()) + 1);
    for (int col = 0; col < headers.size(); ++col)
        table.SetCell(col, 0, headers[col]);
    int row = 1;
    for (const Measurement& m : measurements) {
        QStringList cells{QString::number(m.RecordNumber), m.Material};
        if (ranges)
            cells << (m.HasRange() ? FormatFixed(m.RangeLow, 2) + QStringLiteral(" - ") + FormatFixed(m.RangeHigh, 2)
                                   : QString());
        cells << FormatFixed(m.Value, 4) << FormatShortDate(m.Date) << FormatLongTime(m.Time);
        for (int col = 0; col < cells.size(); ++col)
            table.SetCell(col, row, cells[col]);
        table.SetRowTag(row, row - 1);
        ++row;
    }
    return table;
}
