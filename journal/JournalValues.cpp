/*
 * Converts between program values and database column values, and each writer has a matching
 * reader. Text goes in as UTF-8 bytes or as its SHA-256 digest, days as Julian day numbers, and
 * moments as epoch seconds. Empty text, invalid dates and missing numbers become typed nulls.
 * Filter bounds become integer keys scaled by 10000.
 */
#include "journal/JournalValues.h"

#include "texts/Language.h"

#include <QCryptographicHash>
#include <QTime>
#include <QTimeZone>

#include <cmath>

QVariant NullInteger()
{
    // A null that still carries the qlonglong type, so an integer column receives a typed null
    // rather than an untyped one.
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
    // Rebuilds the time from hour, minute and second only, so any milliseconds are dropped and the
    // moment is whole seconds.
    const QTime time(m.Time.hour(), m.Time.minute(), m.Time.second());
    return QDateTime(m.Date, time, QTimeZone::utc()).toSecsSinceEpoch();
}

QDateTime MeterClock(qint64 seconds)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    // Rebuilding from date and time drops the UTC zone, so the meter's clock fields come back
    // exactly as written instead of being shifted into the PC's zone.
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

qint64 LowValueKey(double value)
{
    // Rounds up to the smallest key not below the value; the 1e-6 slack absorbs double error.
    // Example: 1.2345 gives about 12345.0 and stays 12345, while 1.23451 gives 12345.1 and becomes
    // 12346.
    return static_cast<qint64>(std::ceil(value * 10000.0 - 1e-6));
}

qint64 HighValueKey(double value)
{
    // Rounds down to the largest key not above the value. Example: 1.23459 gives 12345.9, which
    // becomes 12345.
    return static_cast<qint64>(std::floor(value * 10000.0 + 1e-6));
}

QString ShownName(const QString& ru, const QString& en)
{
    // When Lang is 1 the English name is preferred. Otherwise the Russian name is preferred.
    // Either falls back to the other when it is empty.
    if (Lang == 1)
        return en.isEmpty() ? ru : en;
    return ru.isEmpty() ? en : ru;
}
