#pragma once
// How the journal's values are kept in either database and read back, the
// same in every room: names and texts as UTF-8 bytes (NULL when empty), so
// NUL and long names come back verbatim; a name found by its SHA-256 (index
// rows are limited in size); moments as seconds of the meter's clock read as
// UTC; values in ten-thousandths. Internal to journal/.

#include "tables/Measurement.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

QVariant NullInteger();
QVariant BytesOrNull(const QString& text);
QByteArray DigestOf(const QString& text);
QVariant DigestOrNull(const QString& text);
QString TextOfBytes(const QVariant& value);

// A day kept as its Julian day number; NULL for none.
QVariant DayOrNull(const QDate& day);
QDate DayOf(const QVariant& value);
// A figure that may be missing; NULL for none.
QVariant NumberOrNull(const std::optional<double>& number);
std::optional<double> NumberOf(const QVariant& value);

// The meter's clock has no zone: a moment is kept as seconds of that clock
// read as if it were UTC, so it reads back the same on every PC.
qint64 MomentOf(const Measurement& m);
QDateTime MeterClock(qint64 seconds);
// When something happened on this PC (read, entered): UTC seconds, shown in
// the PC's own zone.
QVariant UtcSecondsOrNull(const QDateTime& moment);
QDateTime LocalMomentOf(const QVariant& seconds);

// The value keys a filter's bounds take in, whatever the double's last bits.
qint64 LowValueKey(double value);
qint64 HighValueKey(double value);

// A material's name in the interface's language, else in the other.
QString ShownName(const QString& ru, const QString& en);
