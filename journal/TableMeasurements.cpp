/*
 * Converts between archive table texts and Measurement values. MeasurementsOfTable walks the rows
 * from kFirstRecordRow, keeping those HoldsMeasurement accepts, and parses each cell leniently:
 * numbers with either separator, the local short date before several fixed forms, and two time
 * forms. MeasurementsOfRead then adds each material's number and both names from the meter's name
 * list. ArchiveTableOf goes the other way, writing entries with the current formatting.
 */
#include "journal/TableMeasurements.h"

#include "journal/Journal.h"
#include "link/ExchangeState.h"
#include "platform/Locale.h"
#include "tables/ArchiveMeasurements.h"
#include "texts/MainTexts.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A number written with either decimal separator; NaN for anything else.
double NumberOf(const QString& text)
{
    // "1,5" and " 1.5 " give 1.5; "1.234,5" becomes "1.234.5" and, like an infinite value, gives
    // Measurement::kNone.
    QString plain = text.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok && std::isfinite(value) ? value : Measurement::kNone;
}

// "0.05 - 0.50" (or with commas).
void ReadRange(const QString& text, Measurement& m)
{
    // Only " - " with its spaces divides, so "0.05-0.50" or a single number leaves the range
    // untouched, and a minus sign is never taken for the divider.
    const QStringList bounds = text.split(QStringLiteral(" - "));
    if (bounds.size() != 2)
        return;
    m.RangeLow = NumberOf(bounds[0]);
    m.RangeHigh = NumberOf(bounds[1]);
}

// The short date forms of the desktops the program runs on; the one in force
// here first. A two-digit year is this century's: the meter counts from 2000.
QDate DateOf(const QString& text)
{
    static const QStringList forms = {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("dd.MM.yy"),
                                      QStringLiteral("yyyy-MM-dd"), QStringLiteral("M/d/yyyy"), QStringLiteral("M/d/yy"),
                                      QStringLiteral("dd/MM/yyyy")};
    // The first form that parses wins, so "03/04/2024" is the 4th of March by M/d/yyyy, ahead of
    // dd/MM/yyyy, unless the local short form reads it first.
    QStringList tried{Formats().ShortDateFormat};
    tried += forms;
    for (const QString& form : tried) {
        QDate date = QDate::fromString(text.trimmed(), form);
        if (!date.isValid())
            continue;
        // QDate reads a two-digit year as 19xx: "01.02.24" by dd.MM.yy gives 1924, moved here to
        // 2024. A year parsed by a four-digit form is kept.
        if (date.year() < 2000 && !form.contains(QLatin1String("yyyy")))
            date = date.addYears(100);
        return date;
    }
    return {};
}

QTime TimeOf(const QString& text)
{
    for (const char* form : {"hh:mm:ss", "h:mm:ss"}) {
        const QTime time = QTime::fromString(text.trimmed(), QLatin1String(form));
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace

Measurements MeasurementsOfTable(const GridData& table)
{
    Measurements measurements;
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    // With the value in column 2 there is no range column; otherwise column 2 holds the range read
    // below.
    const bool newLayout = columns.Value == 2;
    const QString header = table.RowCount() > 0 ? table.Cell(columns.Material, 0) : QString();
    // The material column's header in row 0 decides the language: 0 fills MaterialRu, 1 fills
    // MaterialEn, and −1 fills neither.
    const int language = header == MainTexts.MaterialHeader[0] ? 0 : header == MainTexts.MaterialHeader[1] ? 1 : -1;
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row) {
        if (!HoldsMeasurement(table, row))
            continue;
        Measurement m;
        bool ok = false;
        const qlonglong number = table.Cell(columns.Number, row).trimmed().toLongLong(&ok);
        m.RecordNumber = ok && number >= 0 ? number : -1;
        m.Material = table.Cell(columns.Material, row);
        if (language == 0)
            m.MaterialRu = m.Material;
        else if (language == 1)
            m.MaterialEn = m.Material;
        if (!newLayout)
            ReadRange(table.Cell(2, row), m);
        // As the table shows it: four decimals.
        const double value = NumberOf(table.Cell(columns.Value, row));
        // 1.23456 is kept as 1.2346, and kNone passes through unrounded.
        m.Value = std::isfinite(value) ? std::round(value * 10000.0) / 10000.0 : value;
        m.Date = DateOf(table.Cell(columns.Date, row));
        m.Time = TimeOf(table.Cell(columns.Time, row));
        m.Source = newLayout ? Generation::New : Generation::Old;
        measurements.push_back(std::move(m));
    }
    return measurements;
}

Measurements MeasurementsOfRead(const GridData& archive)
{
    Measurements taken = MeasurementsOfTable(archive);
    for (Measurement& m : taken)
        for (int k = 0; k < 20; ++k)
            if (MaterialNames[2 * k + Lang] == m.Material) {
                m.MaterialIndex = k;
                m.MaterialRu = MaterialNames[2 * k];
                m.MaterialEn = MaterialNames[2 * k + 1];
                break;
            }
    return taken;
}

GridData ArchiveTableOf(const std::vector<JournalEntry>& entries)
{
    // One entry with a range gives every row the range column, empty where the entry has none.
    // That makes 6 cells (number, material, range, value, date, time) instead of 5.
    bool ranges = false;
    for (const JournalEntry& entry : entries)
        ranges = ranges || entry.Taken.HasRange();
    const QStringList headers = ArchiveHeaders(ranges ? 0 : 1);
    GridData table(static_cast<int>(headers.size()), static_cast<int>(entries.size()) + 1);
    for (int col = 0; col < headers.size(); ++col)
        table.SetCell(col, 0, headers[col]);
    int row = 1;
    for (const JournalEntry& entry : entries) {
        const Measurement& m = entry.Taken;
        QStringList cells{QString::number(m.RecordNumber), m.Material};
        if (ranges)
            cells << (m.HasRange() ? FormatFixed(m.RangeLow, 2) + QStringLiteral(" - ") + FormatFixed(m.RangeHigh, 2)
                                   : QString());
        cells << FormatFixed(m.Value, 4) << FormatShortDate(m.Date) << FormatLongTime(m.Time);
        for (int col = 0; col < cells.size(); ++col)
            table.SetCell(col, row, cells[col]);
        ++row;
    }
    return table;
}
