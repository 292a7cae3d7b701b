/*
 * Turns what holds an archive's measurements into Measurement values, either the records a read
 * brought or the texts of an archive table, and rewrites a table's measured cells in a chosen text
 * form. ReadDecimalText, ReadTimeText and DateForms parse single cell texts. TableReader walks one
 * table: its constructor passes every measured row's date to DateForms::Consider, so the day and
 * month order is settled before any Read. It also caches the last range and date texts, since
 * neighbouring rows repeat them. MeasurementsOfRecords rounds the meter's floats to the decimals
 * the table shows, so both paths give equal numbers, and TableInForm rewrites only cells that read
 * as measured values.
 */
#include "tables/MeasurementReading.h"

#include "link/Records.h"
#include "tables/ArchiveMeasurements.h"
#include "tables/ArchiveTable.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace {

// Up to 15 decimal digits build an int64 that converts to double exactly (10^15 is below 2^53); it
// also indexes kPowersOfTen, so that table needs its 16 entries.
constexpr int kMostExactDigits = 15;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kValueDecimals = 4;
constexpr int kRangeDecimals = 2;
constexpr int kFiveColumns = 5;
constexpr int kRangeColumn = 2;
const QString kRangeJoin = QStringLiteral(" - ");

// ASCII digits only; any other Unicode digit makes a text unreadable.
bool IsDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool IsBlank(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t');
}

// Valid only after IsDigit has passed for ch.
int Digit(QChar ch)
{
    return ch.unicode() - '0';
}

// The value a number shows with the given decimals, as the table's text of it
// reads back: a float times a power of ten up to 10^4 is exact in a double,
// so rounding it half away from zero is the decimal rounding of the text.
double AsShown(float stored, int decimals)
{
    const double value = stored;
    if (!std::isfinite(value))
        return Measurement::kNone;
    // Example: 0.1234f widens to 0.12339999…, scaled 1233.9999…, llround gives 1234, divided back
    // 0.1234, which is what the four-decimal text shows.
    const double scaled = value * kPowersOfTen[decimals];
    // Past 10^15 llround's result would not be exact, so the formatted text is read back instead;
    // if that fails the result stays NaN.
    if (std::fabs(scaled) < kPowersOfTen[kMostExactDigits])
        return static_cast<double>(std::llround(scaled)) / kPowersOfTen[decimals];
    double shown = Measurement::kNone;
    ReadDecimalText(FormatFixed(value, decimals), shown);
    return shown;
}

// The table's own decimal digits read straight: a full archive has 131 070
// of them; anything else through the toolkit's conversion.
std::int64_t ReadRecordNumber(const QString& text)
{
    // 18 nines still fit an int64, so the plain loop cannot overflow.
    constexpr qsizetype kMostPlainDigits = 18;
    if (!text.isEmpty() && text.size() <= kMostPlainDigits) {
        std::int64_t number = 0;
        bool plain = true;
        // Any blank, sign or other character drops to the toolkit path below.
        for (QChar ch : text) {
            if (!IsDigit(ch)) {
                plain = false;
                break;
            }
            number = number * 10 + Digit(ch);
        }
        if (plain)
            return number;
    }
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    // Negative or unreadable numbers give -1, the Measurement's "no number".
    return ok && number >= 0 ? number : -1;
}

bool IsNotANumberText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // "INF" and "-INF" count as "NAN" here, so they are not flagged as unreadable.
    return trimmed == kNotANumberText || trimmed == QLatin1String("INF") || trimmed == QLatin1String("-INF");
}

// "0.05 - 0.50" with either separator.
bool ReadRange(const QString& text, double& low, double& high)
{
    // The first " - " splits the text; "-0.05 - 0.50" still splits at position 5, so a leading
    // minus sign survives.
    const qsizetype join = text.indexOf(kRangeJoin);
    if (join < 0)
        return false;
    return ReadDecimalText(text.left(join), low) && ReadDecimalText(text.mid(join + kRangeJoin.size()), high);
}

// A number's text with the form's decimal separator, its digits as written:
// a text of more than four decimals keeps them.
QString WithSeparator(const QString& text, MeasuredTextForm form)
{
    // The Desktop form takes the separator from the current format settings.
    const QChar separator = form == MeasuredTextForm::Iso ? QLatin1Char('.') : Formats().DecimalSeparator;
    QString written = text.trimmed();
    // Only the separator changes, every digit stays: "0,12345" in Iso form becomes "0.12345",
    // keeping its fifth decimal.
    for (QChar& ch : written)
        if (ch == QLatin1Char('.') || ch == QLatin1Char(','))
            ch = separator;
    return written;
}

// Reads the cells of a table, remembering the last range and each date text:
// a measuring day and a material come in runs.
class TableReader {
public:
    explicit TableReader(const GridData& table) : table_(table), columns_(ArchiveColumnsOf(table))
    {
        // Five columns, or a value in column 2, mean the new meter; more than two columns
        // otherwise the old one; else Unknown, which reads no range.
        if (table.ColCount() == kFiveColumns || columns_.Value == 2)
            source_ = Generation::New;
        else if (table.ColCount() > kRangeColumn)
            source_ = Generation::Old;
        // All dates must be considered before the first Read, or DayFirst would decide on a
        // partial count.
        for (int row = kFirstRecordRow; row < table.RowCount(); ++row)
            if (HoldsMeasurement(table, row))
                ConsiderDate(table.Cell(columns_.Date, row));
    }

    Measurement Read(int row)
    {
        Measurement m;
        m.Source = source_;
        m.RecordNumber = ReadRecordNumber(table_.Cell(columns_.Number, row));
        m.Material = table_.Cell(columns_.Material, row);
        if (source_ == Generation::Old)
            ReadRangeCell(table_.Cell(kRangeColumn, row), m);
        const QString& value = table_.Cell(columns_.Value, row);
        // A failed parse leaves NaN; ValueUnreadable is set only when the text is not "NAN"/"INF".
        if (!ReadDecimalText(value, m.Value)) {
            m.Value = Measurement::kNone;
            m.ValueUnreadable = !IsNotANumberText(value);
        }
        m.Date = DateOf(table_.Cell(columns_.Date, row));
        m.Time = ReadTimeText(table_.Cell(columns_.Time, row));
        return m;
    }

private:
    void ConsiderDate(const QString& text)
    {
        // The pointer check catches implicitly shared copies before a full compare; skipping a
        // repeat changes nothing because Consider only sets flags.
        if (text.constData() == lastConsidered_.constData() || text == lastConsidered_)
            return;
        lastConsidered_ = text;
        forms_.Consider(text);
    }

    QDate DateOf(const QString& text)
    {
        // The last date answers runs of equal texts; the map then serves each distinct text once.
        if (lastDateValid_ && (text.constData() == lastDateText_.constData() || text == lastDateText_))
            return lastDate_;
        auto found = dates_.find(text);
        if (found == dates_.end())
            found = dates_.emplace(text, forms_.Read(text)).first;
        lastDateText_ = text;
        lastDate_ = found->second;
        lastDateValid_ = true;
        return lastDate_;
    }

    void ReadRangeCell(const QString& text, Measurement& m)
    {
        if (!(text.constData() == lastRangeText_.constData() || text == lastRangeText_)) {
            lastRangeText_ = text;
            // ReadRange may have set low before failing on high, so both are reset to NaN
            // together.
            if (!ReadRange(text, lastLow_, lastHigh_))
                lastLow_ = lastHigh_ = Measurement::kNone;
        }
        m.RangeLow = lastLow_;
        m.RangeHigh = lastHigh_;
    }

    const GridData& table_;
    ArchiveColumns columns_;
    Generation source_ = Generation::Unknown;
    DateForms forms_;
    QString lastConsidered_;
    std::unordered_map<QString, QDate> dates_;
    QString lastDateText_;
    QDate lastDate_;
    bool lastDateValid_ = false;
    // "\n" makes an empty first range cell differ from the cache, so it is parsed.
    QString lastRangeText_ = QStringLiteral("\n");
    double lastLow_ = Measurement::kNone;
    double lastHigh_ = Measurement::kNone;
};

} // namespace

// Trims spaces and tabs, takes one sign, one point or comma and an optional exponent; up to 15
// digits without an exponent are computed exactly here, all else goes through std::from_chars on
// an ASCII copy.
bool ReadDecimalText(const QString& text, double& value)
{
    const QChar* at = text.constData();
    const QChar* end = at + text.size();
    while (at != end && IsBlank(*at))
        ++at;
    while (end != at && IsBlank(end[-1]))
        --end;
    bool negative = false;
    if (at != end && (*at == QLatin1Char('-') || *at == QLatin1Char('+')))
        negative = *at++ == QLatin1Char('-');
    std::int64_t number = 0;
    int digits = 0;
    // Stays -1 until the separator, then counts the digits after it.
    int decimals = -1; // no separator yet
    // ASCII copy for from_chars; once it reaches 62 characters the conversion is refused and the
    // text fails.
    char plain[64];
    int length = 0;
    bool exponent = false;
    for (const QChar* p = at; p != end; ++p) {
        if (IsDigit(*p)) {
            // Extra digits are counted but not added, and that count sends the text to from_chars.
            if (digits < kMostExactDigits)
                number = number * 10 + Digit(*p);
            ++digits;
            if (decimals >= 0)
                ++decimals;
            if (length < 62)
                plain[length++] = static_cast<char>(p->unicode());
        } else if ((*p == QLatin1Char('.') || *p == QLatin1Char(',')) && decimals < 0) {
            decimals = 0;
            if (length < 62)
                plain[length++] = '.';
        } else if ((*p == QLatin1Char('e') || *p == QLatin1Char('E')) && digits > 0 && !exponent) {
            exponent = true;
            plain[length < 62 ? length++ : length] = 'e';
            if (p + 1 != end && (p[1] == QLatin1Char('-') || p[1] == QLatin1Char('+')))
                plain[length < 62 ? length++ : length] = static_cast<char>((++p)->unicode());
            // The exponent needs a digit after its optional sign: "1e" and "1e+" fail.
            if (p + 1 == end || !IsDigit(p[1]))
                return false;
        } else {
            return false;
        }
    }
    // Texts such as "", "-" or "." hold no digit and fail.
    if (digits == 0)
        return false;
    if (digits <= kMostExactDigits && !exponent) {
        // "0,1234": number 1234, decimals 4, so 1234 / 10^4 = 0.1234; without a separator the
        // divisor is 10^0.
        value = static_cast<double>(number) / kPowersOfTen[std::max(decimals, 0)];
    } else {
        // Past 15 digits, or with an exponent, only the correctly rounded
        // conversion gives the double the text means.
        if (length >= 62 || std::from_chars(plain, plain + length, value).ec != std::errc())
            return false;
    }
    // Skipping zero keeps "-0.00" from reading as -0.0.
    if (negative && value != 0)
        value = -value;
    return true;
}

QTime ReadTimeText(const QString& text)
{
    // Exactly eight characters: "9:07:03" fails.
    if (text.size() != 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return {};
    for (int at : {0, 1, 3, 4, 6, 7})
        if (!IsDigit(text.at(at)))
            return {};
    auto twoDigits = [&text](int at) { return Digit(text.at(at)) * 10 + Digit(text.at(at + 1)); };
    const int hour = twoDigits(0);
    const int minute = twoDigits(3);
    const int second = twoDigits(6);
    // Out-of-range fields such as "24:00:00" give an invalid time.
    return QTime::isValid(hour, minute, second) ? QTime(hour, minute, second) : QTime();
}

// Three fields of digits joined by one separator: ".", "/" or "-".
struct DateForms::Fields {
    int Value[3] = {0, 0, 0};
    int Width[3] = {0, 0, 0};
    QChar Separator;

    // A four-digit first field means yyyy-MM-dd order.
    bool YearFirst() const { return Width[0] == 4; }

    static bool Split(const QString& text, Fields& fields)
    {
        const QChar* at = text.constData();
        const QChar* const end = at + text.size();
        for (int k = 0; k < 3; ++k) {
            int width = 0;
            int value = 0;
            // The loop stops at five digits so a longer field fails the width check below.
            while (at != end && IsDigit(*at) && width < 5) {
                value = value * 10 + Digit(*at++);
                ++width;
            }
            if (width == 0 || width > 4)
                return false;
            fields.Value[k] = value;
            fields.Width[k] = width;
            if (k == 2)
                break;
            if (at == end)
                return false;
            // The first gap fixes the separator and the second must match: "05.03/2017" fails.
            const QChar separator = *at++;
            if (k == 0) {
                if (separator != QLatin1Char('.') && separator != QLatin1Char('/') && separator != QLatin1Char('-'))
                    return false;
                fields.Separator = separator;
            } else if (separator != fields.Separator) {
                return false;
            }
        }
        if (at != end)
            return false;
        // Year first allows at most two digits for month and day; otherwise day and month take at
        // most two and the year two or four: "5.3.201" fails.
        if (fields.YearFirst())
            return fields.Width[1] <= 2 && fields.Width[2] <= 2;
        return fields.Width[0] <= 2 && fields.Width[1] <= 2 && (fields.Width[2] == 2 || fields.Width[2] == 4);
    }
};

DateForms::DateForms(const FormatSettings& settings) : settings_(settings)
{}

const DateForms::Order* DateForms::OrderOf(QChar separator) const
{
    if (separator == QLatin1Char('.'))
        return &point_;
    if (separator == QLatin1Char('/'))
        return &slash_;
    // Split allows only three separators, so anything else here is the dash.
    return &dash_;
}

void DateForms::Consider(const QString& text)
{
    Fields fields;
    // Year-first dates are never ambiguous and add nothing to the order.
    if (!Fields::Split(text, fields) || fields.YearFirst())
        return;
    Order& order = fields.Separator == QLatin1Char('.')   ? point_
                   : fields.Separator == QLatin1Char('/') ? slash_
                                                          : dash_;
    // Flags only turn on, once for each separator, over the whole file.
    order.DayOverTwelve = order.DayOverTwelve || fields.Value[0] > 12;
    order.MonthOverTwelve = order.MonthOverTwelve || fields.Value[1] > 12;
}

bool DateForms::DayFirst(const Fields& fields) const
{
    // A date that can be read one way only is read that way.
    if (fields.Value[0] > 12)
        return true;
    if (fields.Value[1] > 12)
        return false;
    const Order& order = *OrderOf(fields.Separator);
    // A file with "25/03/17" sets the slash's DayOverTwelve, so its "05/03/17" reads as 5 March;
    // both flags or neither fall through.
    if (order.DayOverTwelve != order.MonthOverTwelve)
        return order.DayOverTwelve;
    const QString& own = settings_.ShortDateFormat;
    const qsizetype day = own.indexOf(QLatin1Char('d'));
    const qsizetype month = own.indexOf(QLatin1Char('M'));
    // The desktop's pattern counts only if it uses this separator and has both letters:
    // "dd.MM.yyyy" makes point dates day first.
    if (own.contains(fields.Separator) && day >= 0 && month >= 0)
        return day < month;
    // With no other evidence, point and dash dates are day first, slash dates month first.
    return fields.Separator != QLatin1Char('/');
}

QDate DateForms::Read(const QString& text) const
{
    Fields fields;
    if (Fields::Split(text, fields)) {
        // Impossible fields such as "2017-13-05" give an invalid QDate.
        if (fields.YearFirst())
            return QDate(fields.Value[0], fields.Value[1], fields.Value[2]);
        const bool dayFirst = DayFirst(fields);
        // "17" becomes 2017.
        const int year = fields.Width[2] == 2 ? 2000 + fields.Value[2] : fields.Value[2];
        return dayFirst ? QDate(year, fields.Value[1], fields.Value[0]) : QDate(year, fields.Value[0], fields.Value[1]);
    }
    // Texts that are not three digit fields go through the desktop's short date pattern in the C
    // locale.
    const QString& own = settings_.ShortDateFormat;
    QDate date = QLocale::c().toDate(text, own);
    // A year read through a two-digit pattern that lands before 2000 moves a century on.
    if (date.isValid() && own.contains(QLatin1String("yy")) && !own.contains(QLatin1String("yyyy")) &&
        date.year() < 2000)
        date = date.addYears(100);
    return date;
}

QString DateForms::PatternOf(const QString& text) const
{
    if (!Read(text).isValid())
        return {};
    Fields fields;
    if (!Fields::Split(text, fields))
        return settings_.ShortDateFormat;
    // Each field's width repeats its letter: "5.3.17" gives "d.M.yy".
    auto letters = [&fields](int k, QChar letter) { return QString(fields.Width[k], letter); };
    const QChar d = QLatin1Char('d');
    const QChar M = QLatin1Char('M');
    const QChar y = QLatin1Char('y');
    const QChar s = fields.Separator;
    if (fields.YearFirst())
        return letters(0, y) + s + letters(1, M) + s + letters(2, d);
    if (DayFirst(fields))
        return letters(0, d) + s + letters(1, M) + s + letters(2, y);
    return letters(0, M) + s + letters(1, d) + s + letters(2, y);
}

Measurements MeasurementsOfTable(const GridData& table, std::vector<int>* rows)
{
    Measurements measurements;
    // Reserves for every row from the first record row; rows is cleared so its entries match the
    // result one for one.
    measurements.reserve(static_cast<std::size_t>(std::max(table.RowCount() - kFirstRecordRow, 0)));
    if (rows)
        rows->clear();
    // The reader's constructor has already passed over every date before the loop reads any row.
    TableReader reader(table);
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row) {
        if (!HoldsMeasurement(table, row))
            continue;
        measurements.push_back(reader.Read(row));
        if (rows)
            rows->push_back(row);
    }
    return measurements;
}

Measurements MeasurementsOfRecords(const std::uint8_t* records, std::uint32_t count, const std::vector<bool>& missing,
                                   bool newGeneration, const QString* names, std::int8_t language)
{
    Measurements measurements;
    if (!records)
        return measurements;
    measurements.reserve(count);
    const Generation source = newGeneration ? Generation::New : Generation::Old;
    // Language 1 shows the English name, anything else the Russian.
    const int shown = language == 1 ? 1 : 0;
    for (std::uint32_t j = 0; j < count; ++j) {
        Measurement m;
        m.Source = source;
        // A record past the end of missing counts as present.
        if (j < missing.size() && missing[j]) {
            // The table's row of a record that did not come reads "NAN" throughout.
            m.Material = kNotANumberText;
            measurements.push_back(std::move(m));
            continue;
        }
        const ArchiveRecord record = ArchiveRecord::Decode(records + ArchiveRecord::kSize * j);
        m.RecordNumber = record.Number >= 0 ? record.Number : -1;
        m.MaterialIndex = record.Material;
        // Numbers 0..19 index the 40 names; any higher number is shown one-based as its number.
        if (record.Material <= 19) {
            m.MaterialRu = names[2 * record.Material];
            m.MaterialEn = names[2 * record.Material + 1];
            m.Material = shown == 0 ? m.MaterialRu : m.MaterialEn;
        } else {
            m.Material = QString::number(record.Material + 1);
        }
        if (!newGeneration) {
            m.RangeLow = AsShown(record.RangeLow, kRangeDecimals);
            m.RangeHigh = AsShown(record.RangeHigh, kRangeDecimals);
            // If either end is not finite both become NaN, so a range is whole or absent.
            if (!m.HasRange())
                m.RangeLow = m.RangeHigh = Measurement::kNone;
        }
        m.Value = AsShown(record.Value, kValueDecimals);
        m.Date = record.Date();
        m.Time = record.Time();
        measurements.push_back(std::move(m));
    }
    return measurements;
}

QString IsoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

QString IsoTime(const QTime& time)
{
    return time.toString(Qt::ISODate);
}

QString IsoMoment(const QDate& date, const QTime& time)
{
    return IsoDate(date) + QLatin1Char('T') + IsoTime(time);
}

GridData TableInForm(const GridData& table, MeasuredTextForm form)
{
    // Cells are written to the copy while texts are read from the unchanged table.
    GridData copy = table;
    std::vector<int> rows;
    const Measurements measurements = MeasurementsOfTable(table, &rows);
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    const bool iso = form == MeasuredTextForm::Iso;
    for (std::size_t k = 0; k < measurements.size(); ++k) {
        const Measurement& m = measurements[k];
        // rows[k] is the table row of measurements[k], both filled by the same loop.
        const int row = rows[k];
        if (m.HasRange())
            copy.SetCell(kRangeColumn, row, WithSeparator(table.Cell(kRangeColumn, row), form));
        if (m.HasValue())
            copy.SetCell(columns.Value, row, WithSeparator(table.Cell(columns.Value, row), form));
        if (m.Date.isValid())
            copy.SetCell(columns.Date, row, iso ? IsoDate(m.Date) : FormatShortDate(m.Date));
        if (m.Time.isValid())
            copy.SetCell(columns.Time, row, iso ? IsoTime(m.Time) : FormatLongTime(m.Time));
    }
    return copy;
}
