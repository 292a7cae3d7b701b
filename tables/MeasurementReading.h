#pragma once
// Measurements made from what holds them: the records a read brought, or the
// texts of an archive table, whichever desktop wrote them. A table's texts
// are read in every form a desktop writes them: either decimal separator,
// dates as dd.MM.yyyy, d.M.yy, d/M/yy, M/d/yy, yyyy-MM-dd or the desktop's
// own short date form. Where day and month could stand either way, one
// order is taken for all the dates of a file written with the same
// separator: a first field over 12 says day first, a second over 12 month
// first; with neither, the desktop's order when its own form uses that
// separator, otherwise the form's custom (a point or a dash day first, a
// slash month first, as the English desktop writes it). A two-digit year is
// of this century: the meter keeps its years from 2000 on.

#include "platform/GridData.h"
#include "platform/Locale.h"
#include "tables/Measurement.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <vector>

// A number written with a point or a comma (blanks around it and a sign
// allowed, no exponent); false for anything else, "NAN" included.
bool ReadDecimalText(const QString& text, double& value);

// "hh:mm:ss", the one form every desktop writes; invalid for anything else.
QTime ReadTimeText(const QString& text);

// The dates of one file: their day and month order decided once from all of
// them, then each read.
class DateForms {
public:
    // The desktop's own order and form come from settings.
    explicit DateForms(const FormatSettings& settings = Formats());

    // Every date text of the file, before the first Read.
    void Consider(const QString& text);
    // Invalid when the text is no date in any form in use.
    QDate Read(const QString& text) const;
    // The Qt pattern the text is written in ("d.M.yy", "MM/dd/yyyy"), so that
    // a value shown in it reads as the text; empty when the text is no date.
    QString PatternOf(const QString& text) const;

private:
    struct Fields;
    struct Order {
        bool DayOverTwelve = false;   // a first field over 12 seen
        bool MonthOverTwelve = false; // a second field over 12 seen
    };
    bool DayFirst(const Fields& fields) const;
    const Order* OrderOf(QChar separator) const;

    FormatSettings settings_;
    Order point_;
    Order slash_;
    Order dash_;
};

// The measurements of an archive table, one per row that holds one (its
// record-number cell filled), in table order; rows, when given, receives the
// table row of each.
Measurements MeasurementsOfTable(const GridData& table, std::vector<int>* rows = nullptr);

// The measurements of an archive read: count records of 28 bytes, missing[j]
// for a record that did not arrive whole (its row reads "NAN" throughout, as
// the table shows it), names the 40 material names (Russian 2k, English
// 2k + 1) and language the one the table was made in. Equal to the
// measurements of the table the same read fills, saved and opened anywhere.
Measurements MeasurementsOfRecords(const std::uint8_t* records, std::uint32_t count, const std::vector<bool>& missing,
                                   bool newGeneration, const QString* names, std::int8_t language);

// How measured cells are written when a table leaves the program as text.
enum class MeasuredTextForm {
    Desktop, // the desktop's decimal separator and short date form
    Iso,     // a point, yyyy-MM-dd and hh:mm:ss, whatever the desktop
};

// The table with the range, value, date and time cells of every row that
// holds a measurement written again from the measurement in the given form;
// cells that read as nothing ("NAN", other texts) and every other cell keep
// their texts.
GridData TableInForm(const GridData& table, MeasuredTextForm form);

// ISO 8601 texts, whatever the desktop: "2017-03-05", "09:07:03",
// "2017-03-05T09:07:03".
QString IsoDate(const QDate& date);
QString IsoTime(const QTime& time);
QString IsoMoment(const QDate& date, const QTime& time);
