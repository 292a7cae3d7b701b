#pragma once
// One measurement of the archive as data: what a row of the archive table
// says, typed, so that it reads the same on every desktop whatever desktop
// wrote it. Made straight from the records after a read (in the window as in
// tlm-cli), or from the texts of a file (a project, a workbook, CSV), which
// hold nothing else; gathered with where they came from in a typed archive
// (tables/Archive.h). Statistics, chart, status line, typed workbook cells,
// CSV, tlm-cli and the journal work from these, the table keeps its texts.

#include <QDate>
#include <QString>
#include <QTime>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Which meter made a measurement: five-column tables are the new meter's,
// six-column ones the old meter's.
enum class Generation : std::uint8_t {
    Unknown = 0,
    Old = 1,
    New = 2,
};

struct Measurement {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    // The meter's record number; -1 when the row's number cell holds none.
    std::int64_t RecordNumber = -1;
    // The meter's material number (byte 22 of the record) where a read knows
    // it; -1 for a measurement read from a table's texts. Two materials the
    // meter names alike are told apart by it.
    int MaterialIndex = -1;
    // The material as the table shows it, in the language the table was made in.
    QString Material;
    // Both names where a read knows them; empty otherwise.
    QString MaterialRu;
    QString MaterialEn;
    // The old meter's measuring range as the table shows it (two decimals);
    // NaN for the new meter or where the text is no range.
    double RangeLow = kNone;
    double RangeHigh = kNone;
    // Thermal conductivity in W/(m*K) as the table shows it (four decimals),
    // so a read and the file it was saved to give equal measurements; NaN
    // for "NAN" or a text that is no number.
    double Value = kNone;
    // The value cell of a table held a text that is neither a number (with
    // either separator) nor "NAN"/"INF": counted apart from "NAN".
    bool ValueUnreadable = false;
    // When it was measured, by the meter's clock (no time zone); invalid
    // where the date or time cell says nothing readable.
    QDate Date;
    QTime Time;
    Generation Source = Generation::Unknown;

    bool HasValue() const { return std::isfinite(Value); }
    bool HasMoment() const { return Date.isValid() && Time.isValid(); }
    bool HasRange() const { return std::isfinite(RangeLow) && std::isfinite(RangeHigh); }
    // The value in ten-thousandths, exact for four decimals: what identifies
    // a value across reads and files.
    std::int64_t ValueKey() const { return std::llround(Value * 10000.0); }
    // The range in hundredths.
    std::int64_t RangeLowKey() const { return std::llround(RangeLow * 100.0); }
    std::int64_t RangeHighKey() const { return std::llround(RangeHigh * 100.0); }
};

using Measurements = std::vector<Measurement>;
