#pragma once
// What a spreadsheet makes of a text put into a cell, as if the user had typed
// it: an integer, a decimal number, a date or a time in the regional forms
// becomes a value with a number format that shows the same text again;
// anything else stays text. Only forms that come back unchanged are taken
// ("007", "-0" or a sixteen-digit number would not), so the sheet always
// shows what the table showed.
//
// Typing for measured texts reads them as the measurements do, whatever the
// desktop: a decimal number with either separator, a date in any form in use
// with the day and month order decided for the whole file, shown in the form
// it was written in; so a file gives the same cells on every desktop. Material
// names are the meter's or a person's texts: they stay text, whatever they
// look like ("1.0000", "12.01.2017").

#include "platform/Locale.h"
#include "tables/MeasurementReading.h"

#include <QString>

#include <map>
#include <memory>

struct TypedCell {
    enum class Kind { Text, Number, Date, Time };
    Kind kind = Kind::Text;
    // The number, or the spreadsheet's serial: days since 30.12.1899 for a
    // date, the fraction of a day for a time.
    double value = 0;
    // The number format that shows value as the text was written ("0",
    // "0.0000", "dd.mm.yyyy", "hh:mm:ss"); empty for text.
    QString numberFormat;
};

class CellTyping {
public:
    // The rules of the given regional settings: decimal separator, short date
    // format, time format.
    explicit CellTyping(const FormatSettings& settings = Formats());
    // Typing for measured texts, the dates read with forms (every date text
    // of the file considered).
    CellTyping(const FormatSettings& settings, const DateForms& forms);

    const FormatSettings& Settings() const { return settings_; }

    TypedCell Type(const QString& text) const;

    // Whether the texts of the archive table's column (0-based) may become
    // values: every column for the regional rules; for measured texts, all
    // but the material names.
    bool TypesColumn(int column) const;

    // A Qt date or time pattern ("dd.MM.yyyy", "M/d/yy", "hh:mm:ss") as the
    // spreadsheet's number format; empty when the pattern holds a part that
    // no value would show back as written (day or month names, AM/PM...).
    static QString NumberFormatOfPattern(const QString& pattern);

private:
    struct Patterns;
    bool TypeNumber(const QString& text, TypedCell& cell) const;
    bool TypeDate(const QString& text, TypedCell& cell) const;
    bool TypeTime(const QString& text, TypedCell& cell) const;

    bool TypeMeasuredDate(const QString& text, TypedCell& cell) const;

    FormatSettings settings_;
    QChar separator_;
    bool measured_ = false;
    std::shared_ptr<const DateForms> forms_;
    std::shared_ptr<std::map<QString, QString>> formatsOfPatterns_; // Qt pattern -> number format
    QString dateFormat_;
    QString timeFormat_;
    std::shared_ptr<const Patterns> patterns_;
    QString decimalFormats_[16];
};
