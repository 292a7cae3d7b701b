#pragma once
// The archive table as a CSV file (RFC 4180) that spreadsheets open as it is
// meant: UTF-8 with a byte-order mark, so Cyrillic reads right; every row of
// the table, header included; lines ended by CR LF; a field holding the
// separator, a quote, a CR or a LF enclosed in quotes, its quotes doubled.
// The separator is ";" where the regional decimal separator is a comma (a
// spreadsheet there reads "," as part of a number) and "," elsewhere.
// Measured cells (range, value, date, time) are written from the
// measurements, in the desktop's forms or in ISO ones, so a table written on
// another desktop gives the file this desktop's spreadsheet reads.
// A text cell that a spreadsheet would run as a formula (it starts with
// = + - @, a tab or a CR, and is no number) gets an apostrophe in front.

#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"
#include "platform/GridData.h"
#include "tables/MeasurementReading.h"
#include "texts/Language.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// The separator for the regional settings in force (Formats()); "," for ISO
// forms, whose decimals have a point.
QChar CsvSeparator(MeasuredTextForm form = MeasuredTextForm::Desktop);

// The file's bytes: byte-order mark, then one line per table row.
QByteArray CsvBytes(const GridData& grid, QChar separator);

// One field as it stands in a line.
QString CsvField(const QString& cell, QChar separator);

// The message, in the current interface language, names the file and the
// system's reason.
class CsvFileError : public Exception {
public:
    using Exception::Exception;
};

// Writes beside the target and renames into place, as every save does: a
// failed save leaves an existing file as it was; a read-only one is replaced
// only where allowed names it. Throws CsvFileError.
void SaveCsv(const GridData& grid, const QString& fileName, MeasuredTextForm form = MeasuredTextForm::Desktop,
             const ReadOnlyReplacementAllowed& allowed = {});

// The menu item's text.
inline const TextPair kSaveAsCsvText = {QStringLiteral("Сохранить в CSV"), QStringLiteral("Save as CSV")};
