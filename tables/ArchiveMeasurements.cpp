#include "tables/ArchiveMeasurements.h"

#include "platform/Locale.h"
#include "tables/ArchiveTable.h"

#include <QDateTime>

#include <algorithm>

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

// Digits, the separator, digits: the texts a read writes, read without the
// trimmed copy and the C conversion. Up to 15 digits the text's integer and
// the power of ten are exact doubles, so their quotient is the correctly
// rounded value, as the conversion gives it too. Anything else: false.
bool ReadPlainDecimal(const QString& text, QChar separator, double& value)
{
    constexpr int kMostDigits = 15;
    constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    std::int64_t number = 0;
    int digits = 0;
    int decimals = -1; // no separator yet
    for (; at != end; ++at) {
        if (IsDigit(*at)) {
            if (++digits > kMostDigits)
                return false;
            number = number * 10 + (at->unicode() - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (*at == separator && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    value = static_cast<double>(number) / kPowersOfTen[std::max(decimals, 0)];
    return true;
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
    if (ReadPlainDecimal(text, Formats().DecimalSeparator, value) || TryStrToFloat(text, value))
        return ValueReading::Number;
    const QString trimmed = text.trimmed();
    if (trimmed == kNotANumberText || trimmed == QLatin1String("INF") || trimmed == QLatin1String("-INF"))
        return ValueReading::NotANumber;
    return ValueReading::Unreadable;
}

// The zone's own transition table, read once: the C library's local time
// would look at the zone file again for every measuring day.
MomentReader::MomentReader()
    : zone_(QTimeZone::systemTimeZone()), format_(Formats().ShortDateFormat),
      twoDigitYear_(format_.contains(QLatin1String("yy")) && !format_.contains(QLatin1String("yyyy")))
{
}

const MomentReader::Day& MomentReader::DayOf(const QString& text)
{
    // Measuring days come in runs: most rows have the date of the row before.
    if (lastDay_ && (text.constData() == lastText_.constData() || text == lastText_))
        return *lastDay_;
    lastText_ = text;
    lastDay_ = &DayFor(text);
    return *lastDay_;
}

const MomentReader::Day& MomentReader::DayFor(const QString& text)
{
    const auto found = days_.find(text);
    if (found != days_.end())
        return found->second;
    Day day;
    day.Date = QDate::fromString(text, format_);
    if (day.Date.isValid() && twoDigitYear_ && day.Date.year() < 2000)
        day.Date = day.Date.addYears(100);
    // The offset of the day's noon stands for the whole day: a clock change
    // moves the points of that night by an hour, nothing else.
    if (day.Date.isValid())
        day.LocalMidnightMSecs = QDateTime(day.Date, QTime(12, 0), zone_).toMSecsSinceEpoch() - 12 * kMSecsPerHour;
    return days_.emplace(text, day).first->second;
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
