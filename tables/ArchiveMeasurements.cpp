#include "tables/ArchiveMeasurements.h"

#include "platform/Locale.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"
#include "texts/MainTexts.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr int kFiveColumnLayout = 5;
constexpr std::int64_t kMSecsPerHour = 3600 * 1000;

} // namespace

// A table out of the journal carries its notes in a column beyond the meter's:
// the new meter's layout is then told by the value's header where the old
// one has its range.
ArchiveColumns ArchiveColumnsOf(const GridData& table)
{
    const bool valueThird =
        table.ColCount() > kFiveColumnLayout && table.RowCount() > 0 &&
        (table.Cell(2, 0) == MainTexts.ValueHeader[0] || table.Cell(2, 0) == MainTexts.ValueHeader[1]);
    if (table.ColCount() == kFiveColumnLayout || valueThird)
        return {0, 1, 2, 3, 4};
    return {0, 1, 3, 4, 5};
}

bool HoldsMeasurement(const GridData& table, int row)
{
    return !table.Cell(0, row).isEmpty();
}

ValueReading ReadValue(const QString& text, double& value)
{
    if (ReadDecimalText(text, value))
        return ValueReading::Number;
    const QString trimmed = text.trimmed();
    if (trimmed == kNotANumberText || trimmed == QLatin1String("INF") || trimmed == QLatin1String("-INF"))
        return ValueReading::NotANumber;
    return ValueReading::Unreadable;
}

// The zone's own transition table, read once: the C library's local time
// would look at the zone file again for every measuring day.
MomentReader::MomentReader() : zone_(QTimeZone::systemTimeZone())
{}

std::int64_t MomentReader::LocalMidnightMSecs(const QDate& date)
{
    const std::int64_t day = date.toJulianDay();
    if (haveLast_ && day == lastDay_)
        return lastMidnight_;
    auto found = midnights_.find(day);
    // The offset of the day's noon stands for the whole day: a clock change
    // moves the points of that night by an hour, nothing else.
    if (found == midnights_.end())
        found = midnights_.emplace(day, QDateTime(date, QTime(12, 0), zone_).toMSecsSinceEpoch() - 12 * kMSecsPerHour)
                    .first;
    lastDay_ = day;
    lastMidnight_ = found->second;
    haveLast_ = true;
    return lastMidnight_;
}

bool MomentReader::Place(const QDate& date, const QTime& time, MeasurementMoment& moment)
{
    if (!date.isValid() || !time.isValid())
        return false;
    moment.Date = date;
    moment.Time = time;
    moment.MSecsSinceEpoch = LocalMidnightMSecs(date) + time.msecsSinceStartOfDay();
    return true;
}

bool MomentReader::Read(const QString& dateText, const QString& timeText, MeasurementMoment& moment)
{
    return Place(DateForms().Read(dateText), ReadTimeText(timeText), moment);
}

int TextIndex::IndexOf(const QString& text, bool& added)
{
    added = false;
    if (lastIndex_ >= 0 && (text.constData() == lastText_.constData() || text == lastText_))
        return lastIndex_;
    auto found = indexes_.constFind(text);
    if (found == indexes_.constEnd()) {
        found = indexes_.insert(text, static_cast<int>(indexes_.size()));
        added = true;
    }
    lastText_ = text;
    lastIndex_ = *found;
    return lastIndex_;
}
