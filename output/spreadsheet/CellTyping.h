#pragma once
// What a spreadsheet makes of a text put into a cell, as if the user had typed
// it: an integer, a decimal number, a date or a time in the regional forms
// becomes a value with a number format that shows the same text again;
// anything else stays text. Only forms that come back unchanged are taken
// ("007", "-0" or a sixteen-digit number would not), so the sheet always
// shows what the table showed.

#include "platform/Locale.h"

#include <QString>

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

    TypedCell Type(const QString& text) const;

    // A Qt date or time pattern ("dd.MM.yyyy", "M/d/yy", "hh:mm:ss") as the
    // spreadsheet's number format; empty when the pattern holds a part that
    // no value would show back as written (day or month names, AM/PM...).
    static QString NumberFormatOfPattern(const QString& pattern);

private:
    struct Patterns;
    bool TypeNumber(const QString& text, TypedCell& cell) const;
    bool TypeDate(const QString& text, TypedCell& cell) const;
    bool TypeTime(const QString& text, TypedCell& cell) const;

    QChar separator_;
    QString dateFormat_;
    QString timeFormat_;
    std::shared_ptr<const Patterns> patterns_;
    QString decimalFormats_[16];
};
