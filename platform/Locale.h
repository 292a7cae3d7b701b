#pragma once
// Number and date texts the way the user's regional settings write them. One
// process-wide set of format settings, read from the system locale at start and
// replaceable, so both a comma and a point locale can be exercised in one run.

#include <QByteArray>
#include <QChar>
#include <QCollator>
#include <QDateTime>
#include <QString>

struct FormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy"); // Qt date pattern
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");    // Qt time pattern
    QString CollationLocale = QStringLiteral("C");          // locale name for text order
};

// Keeps the C library's number conversions (printf, strtod, and every library
// that uses them, such as the workbook writer) in the "C" locale for the
// whole run. The application object calls it right after Qt has set the C
// locale from the environment; what the user sees goes through Formats().
void KeepCNumericConversions();

FormatSettings& Formats();
FormatSettings SystemFormats();
void UseSystemFormats();

// Decimal patterns "0.00", "0.000", "0.0000": the given number of decimals
// (none below 0), rounded half away from zero on the decimal digits, the
// regional separator.
QString FormatFloat(const QString& pattern, double value);
QString FormatFixed(double value, int decimals);
// General format with at most 15 significant digits ("345", "345.6", "1E20").
QString FloatToStr(double value);
QString FormatShortDate(const QDate& date);
QString FormatLongTime(const QTime& time);
// Short date, a blank and the long time; the date alone at midnight.
QString DateTimeToStr(const QDateTime& dateTime);

// Text to number with the regional decimal separator; blanks around the number
// are allowed. The Str* forms throw EConvertError naming the text.
bool TryStrToFloat(const QString& text, double& value);
double StrToFloat(const QString& text);
bool TryStrToInt(const QString& text, int& value);
int StrToInt(const QString& text);
// The C library's text-to-long: leading blanks, optional sign, the digits up to
// the first other character; 0 when there are none. Never fails.
long LeadingInteger(const QString& text);

// Text order of the user's locale, case-sensitive. A sort key compares as
// Compare does, so a sort can key each row once instead of collating per comparison.
class TextCollator {
public:
    TextCollator();
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;
    int Compare(const QString& a, const QString& b) const;
    QCollatorSortKey SortKey(const QString& text) const;

private:
    struct Impl;
    Impl* impl_;
};
