#include "tables/ArchiveMeasurements.h"

#include "platform/Locale.h"
#include "tables/ArchiveTable.h"

#include <QDateTime>

namespace {

constexpr int kFiveColumnLayout = 5;
constexpr std::int64_t kMSecsPerHour = 3600 * 1000;

bool IsDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

int TwoDigits(const QString& text, int at)
{
    return (text.at(at).unicode() - '0') * 10 + (text.at(at + 1).unicode() - '0');
}

// The table's own "hh:mm:ss", read straight: a full archive has 131 070 of them.
QTime ReadTime(const QString& text)
{
    if (text.size() == 8 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')) {
        for (int at : {0, 1, 3, 4, 6, 7})
            if (!IsDigit(text.at(at)))
                return QTime();
        return QTime(TwoDigits(text, 0), TwoDigits(text, 3), TwoDigits(text, 6));
    }
    return QTime::fromString(text, QStringLiteral("hh:mm:ss"));
}

} // namespace

ArchiveColumns ArchiveColumnsOf(const GridData& table)
{
    if (table.ColCount() == kFiveColumnLayout)
        return {0, 1, 2, 3, 4};
    return {0, 1, 3, 4, 5};
}

bool HoldsMeasurement(const GridData& table, int row)
{
    return !table.Cell(0, row).isEmpty();
}

ValueReading ReadValue(const QString& text, double& value)
{
    if (TryStrToFloat(text, value))
        return ValueReading::Number;
    const QString trimmed = text.trimmed();
    if (trimmed == kNotANumberText || trimmed == QLatin1String("INF") || trimmed == QLatin1String("-INF"))
        return ValueReading::NotANumber;
    return ValueReading::Unreadable;
}

MomentReader::MomentReader()
    : format_(Formats().ShortDateFormat),
      twoDigitYear_(format_.contains(QLatin1String("yy")) && !format_.contains(QLatin1String("yyyy")))
{
}

const MomentReader::Day& MomentReader::DayOf(const QString& text)
{
    auto found = days_.constFind(text);
    if (found != days_.constEnd())
        return *found;
    Day day;
    day.Date = QDate::fromString(text, format_);
    if (day.Date.isValid() && twoDigitYear_ && day.Date.year() < 2000)
        day.Date = day.Date.addYears(100);
    // The offset of the day's noon stands for the whole day: a clock change
    // moves the points of that night by an hour, nothing else.
    if (day.Date.isValid())
        day.LocalMidnightMSecs = QDateTime(day.Date, QTime(12, 0)).toMSecsSinceEpoch() - 12 * kMSecsPerHour;
    return *days_.insert(text, day);
}

bool MomentReader::Read(const QString& dateText, const QString& timeText, MeasurementMoment& moment)
{
    const Day& day = DayOf(dateText);
    if (!day.Date.isValid())
        return false;
    const QTime time = ReadTime(timeText);
    if (!time.isValid())
        return false;
    moment.Date = day.Date;
    moment.Time = time;
    moment.MSecsSinceEpoch = day.LocalMidnightMSecs + time.msecsSinceStartOfDay();
    return true;
}
