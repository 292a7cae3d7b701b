#include "journal/JournalValues.h"

#include "texts/Language.h"

#include <QCryptographicHash>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

QVariant NullInteger()
{
    return QVariant(QMetaType::fromType<qlonglong>());
}

QVariant BytesOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(text.toUtf8());
}

QByteArray DigestOf(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

QVariant DigestOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(DigestOf(text));
}

QString TextOfBytes(const QVariant& value)
{
    return value.isNull() ? QString() : QString::fromUtf8(value.toByteArray());
}

QVariant DayOrNull(const QDate& day)
{
    return day.isValid() ? QVariant(day.toJulianDay()) : NullInteger();
}

QDate DayOf(const QVariant& value)
{
    return value.isNull() ? QDate() : QDate::fromJulianDay(value.toLongLong());
}

QVariant NumberOrNull(const std::optional<double>& number)
{
    return number ? QVariant(*number) : QVariant(QMetaType::fromType<double>());
}

std::optional<double> NumberOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

qint64 MomentOf(const Measurement& m)
{
    const QTime time(m.Time.hour(), m.Time.minute(), m.Time.second());
    return QDateTime(m.Date, time, QTimeZone::utc()).toSecsSinceEpoch();
}

QDateTime MeterClock(qint64 seconds)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return QDateTime(utc.date(), utc.time());
}

QVariant UtcSecondsOrNull(const QDateTime& moment)
{
    return moment.isValid() ? QVariant(moment.toSecsSinceEpoch()) : NullInteger();
}

QDateTime LocalMomentOf(const QVariant& seconds)
{
    return seconds.isNull() ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds.toLongLong());
}

bool JournalCanKeep(const Measurement& m)
{
    const auto keeps = [](double value) { return std::isfinite(value) && std::fabs(value) <= kLargestJournalValue; };
    return m.RecordNumber >= 0 && m.HasMoment() && keeps(m.Value) &&
           (!m.HasRange() || (keeps(m.RangeLow) && keeps(m.RangeHigh)));
}

namespace {

// Past every key the journal keeps, and still an exact double.
constexpr double kBeyondKeys = 2.0 * kLargestJournalValue * 10000.0;

} // namespace

qint64 LowValueKey(double value)
{
    return static_cast<qint64>(std::clamp(std::ceil(value * 10000.0 - 1e-6), -kBeyondKeys, kBeyondKeys));
}

qint64 HighValueKey(double value)
{
    return static_cast<qint64>(std::clamp(std::floor(value * 10000.0 + 1e-6), -kBeyondKeys, kBeyondKeys));
}

QString ShownName(const QString& ru, const QString& en)
{
    if (Lang == 1)
        return en.isEmpty() ? ru : en;
    return ru.isEmpty() ? en : ru;
}
