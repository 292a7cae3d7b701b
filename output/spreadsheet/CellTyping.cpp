#include "output/spreadsheet/CellTyping.h"

#include "tables/ArchiveMeasurements.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

// A spreadsheet keeps 15 significant digits: a longer number would show
// other digits than the text had.
constexpr int kMaxSignificantDigits = 15;

enum class Part { Literal, Day, Month, Year, Hour, Minute, Second };

struct PatternToken {
    Part part = Part::Literal;
    int width = 1; // 1: one or two digits without a leading zero; 2 or 4: exactly that many
    QChar literal;
};

// The first day the spreadsheet's serials count right from (its day 60 is a
// 29 February 1900 that never was).
const qint64 kFirstFaithfulDay = QDate(1900, 3, 1).toJulianDay();
const qint64 kSerialZero = QDate(1899, 12, 30).toJulianDay();

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The Qt pattern as tokens; empty when it holds anything but day, month,
// year, 24-hour hour, minute, second and literal characters.
std::vector<PatternToken> Tokenize(const QString& pattern)
{
    std::vector<PatternToken> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        PatternToken token;
        switch (c.unicode()) {
        case 'd':
            token.part = Part::Day;
            break;
        case 'M':
            token.part = Part::Month;
            break;
        case 'y':
            token.part = Part::Year;
            break;
        case 'h':
        case 'H':
            token.part = Part::Hour;
            break;
        case 'm':
            token.part = Part::Minute;
            break;
        case 's':
            token.part = Part::Second;
            break;
        default:
            if (c.isLetter() || c == QLatin1Char('\''))
                return {}; // names, AM/PM, milliseconds, time zones, quoted text
            for (qsizetype k = 0; k < run; ++k)
                tokens.push_back({Part::Literal, 1, c});
            i += run;
            continue;
        }
        const bool yearWidth = token.part == Part::Year ? (run == 2 || run == 4) : run <= 2;
        if (!yearWidth)
            return {};
        token.width = token.part == Part::Year ? static_cast<int>(run) : (run == 2 ? 2 : 1);
        tokens.push_back(token);
        i += run;
    }
    return tokens;
}

bool Has(const std::vector<PatternToken>& tokens, Part part)
{
    for (const PatternToken& token : tokens)
        if (token.part == part)
            return true;
    return false;
}

bool IsDatePattern(const std::vector<PatternToken>& tokens)
{
    return Has(tokens, Part::Day) && Has(tokens, Part::Month) && Has(tokens, Part::Year) && !Has(tokens, Part::Hour) &&
           !Has(tokens, Part::Minute) && !Has(tokens, Part::Second);
}

bool IsTimePattern(const std::vector<PatternToken>& tokens)
{
    return Has(tokens, Part::Hour) && Has(tokens, Part::Minute) && !Has(tokens, Part::Day) &&
           !Has(tokens, Part::Month) && !Has(tokens, Part::Year);
}

// The spreadsheet tells minutes from months by their neighbours: "m" right
// after an hour or right before a second is minutes.
bool MinutesAreClear(const std::vector<PatternToken>& tokens)
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].part != Part::Minute)
            continue;
        Part before = Part::Literal;
        for (std::size_t k = i; k-- > 0 && before == Part::Literal;)
            before = tokens[k].part;
        Part after = Part::Literal;
        for (std::size_t k = i + 1; k < tokens.size() && after == Part::Literal; ++k)
            after = tokens[k].part;
        if (before != Part::Hour && after != Part::Second)
            return false;
    }
    return true;
}

QString NumberFormatOfTokens(const std::vector<PatternToken>& tokens)
{
    QString format;
    for (const PatternToken& token : tokens) {
        const char* code = nullptr;
        switch (token.part) {
        case Part::Literal:
            // Characters the spreadsheet shows as they are; any other is
            // escaped (a bare "/" may stand for the regional date separator).
            if (!QStringLiteral(".- :").contains(token.literal))
                format += QLatin1Char('\\');
            format += token.literal;
            continue;
        case Part::Day:
            code = token.width == 2 ? "dd" : "d";
            break;
        case Part::Month:
        case Part::Minute:
            code = token.width == 2 ? "mm" : "m";
            break;
        case Part::Year:
            code = token.width == 4 ? "yyyy" : "yy";
            break;
        case Part::Hour:
            code = token.width == 2 ? "hh" : "h";
            break;
        case Part::Second:
            code = token.width == 2 ? "ss" : "s";
            break;
        }
        format += QLatin1String(code);
    }
    return format;
}

// Reads the digits of one token at text[at]; -1 when they are not there in
// the token's exact form (so the value would show other digits).
int ReadField(const QString& text, qsizetype& at, const PatternToken& token)
{
    const qsizetype start = at;
    const qsizetype most = token.width == 1 ? 2 : token.width;
    while (at < text.size() && at - start < most && IsDigit(text[at]))
        ++at;
    const qsizetype digits = at - start;
    if (digits == 0 || (token.width > 1 && digits != token.width) ||
        (token.width == 1 && digits == 2 && text[start] == QLatin1Char('0')))
        return -1;
    int value = 0;
    for (qsizetype k = start; k < at; ++k)
        value = value * 10 + (text[k].unicode() - '0');
    return value;
}

} // namespace

namespace {

// Day, month, year, hour, minute, second as read (-1 where the pattern has
// no such part); false when the text does not follow the pattern.
bool ReadPattern(const QString& text, const std::vector<PatternToken>& tokens, int fields[6])
{
    for (int k = 0; k < 6; ++k)
        fields[k] = -1;
    qsizetype at = 0;
    for (const PatternToken& token : tokens) {
        if (token.part == Part::Literal) {
            if (at >= text.size() || text[at] != token.literal)
                return false;
            ++at;
            continue;
        }
        const int value = ReadField(text, at, token);
        if (value < 0)
            return false;
        int& field = fields[static_cast<int>(token.part) - 1];
        if (field >= 0 && field != value)
            return false;
        field = value;
    }
    return at == text.size();
}

// Years written with two digits are read as the spreadsheet reads them:
// 00..29 in this century, 30..99 in the last.
int FullYear(int year, const std::vector<PatternToken>& tokens)
{
    for (const PatternToken& token : tokens)
        if (token.part == Part::Year && token.width == 2)
            return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

} // namespace

struct CellTyping::Patterns {
    std::vector<PatternToken> date; // empty when dates stay text
    std::vector<PatternToken> time; // empty when times stay text
};

CellTyping::CellTyping(const FormatSettings& settings, const DateForms& forms) : CellTyping(settings)
{
    measured_ = true;
    forms_ = std::make_shared<const DateForms>(forms);
    formatsOfPatterns_ = std::make_shared<std::map<QString, QString>>();
}

CellTyping::CellTyping(const FormatSettings& settings) : settings_(settings), separator_(settings.DecimalSeparator)
{
    auto patterns = std::make_shared<Patterns>();
    dateFormat_ = NumberFormatOfPattern(settings.ShortDateFormat);
    if (!dateFormat_.isEmpty() && IsDatePattern(Tokenize(settings.ShortDateFormat)))
        patterns->date = Tokenize(settings.ShortDateFormat);
    else
        dateFormat_.clear();
    timeFormat_ = NumberFormatOfPattern(settings.LongTimeFormat);
    if (!timeFormat_.isEmpty() && IsTimePattern(Tokenize(settings.LongTimeFormat)))
        patterns->time = Tokenize(settings.LongTimeFormat);
    else
        timeFormat_.clear();
    patterns_ = std::move(patterns);
    decimalFormats_[0] = QStringLiteral("0");
    for (int decimals = 1; decimals < 16; ++decimals)
        decimalFormats_[decimals] = QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

QString CellTyping::NumberFormatOfPattern(const QString& pattern)
{
    const std::vector<PatternToken> tokens = Tokenize(pattern);
    if (tokens.empty() || !MinutesAreClear(tokens) || !(IsDatePattern(tokens) || IsTimePattern(tokens)))
        return {};
    return NumberFormatOfTokens(tokens);
}

bool CellTyping::TypeNumber(const QString& text, TypedCell& cell) const
{
    const qsizetype size = text.size();
    qsizetype at = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype wholeStart = at;
    while (at < size && IsDigit(text[at]))
        ++at;
    const qsizetype wholeDigits = at - wholeStart;
    if (wholeDigits == 0 || (wholeDigits > 1 && text[wholeStart] == QLatin1Char('0')))
        return false;
    qsizetype decimals = 0;
    const QChar separator = measured_ && at < size && (text[at] == QLatin1Char('.') || text[at] == QLatin1Char(','))
                                ? text[at]
                                : separator_;
    if (at < size && text[at] == separator) {
        const qsizetype decimalStart = ++at;
        while (at < size && IsDigit(text[at]))
            ++at;
        decimals = at - decimalStart;
        if (decimals == 0)
            return false;
    }
    if (at != size)
        return false;
    const bool wholeIsZero = wholeDigits == 1 && text[wholeStart] == QLatin1Char('0');
    if ((wholeIsZero ? 0 : wholeDigits) + decimals > kMaxSignificantDigits)
        return false;

    char digits[40];
    qsizetype n = 0;
    bool allZero = true;
    for (qsizetype k = 0; k < size; ++k) {
        const QChar c = text[k];
        digits[n++] = c == separator ? '.' : static_cast<char>(c.unicode());
        allZero = allZero && (c == separator || c == QLatin1Char('-') || c == QLatin1Char('0'));
    }
    if (allZero && wholeStart == 1)
        return false; // "-0" would show without its sign
    double value = 0;
    if (std::from_chars(digits, digits + n, value).ec != std::errc())
        return false;
    cell.kind = TypedCell::Kind::Number;
    cell.value = value;
    cell.numberFormat = decimalFormats_[decimals];
    return true;
}

bool CellTyping::TypeDate(const QString& text, TypedCell& cell) const
{
    const std::vector<PatternToken>& tokens = patterns_->date;
    int fields[6];
    if (tokens.empty() || !ReadPattern(text, tokens, fields))
        return false;
    const QDate date(FullYear(fields[2], tokens), fields[1], fields[0]);
    if (!date.isValid() || date.toJulianDay() < kFirstFaithfulDay || date.year() > 9999)
        return false;
    cell.kind = TypedCell::Kind::Date;
    cell.value = static_cast<double>(date.toJulianDay() - kSerialZero);
    cell.numberFormat = dateFormat_;
    return true;
}

// The date as the measurements read it, shown in the form it was written in.
bool CellTyping::TypeMeasuredDate(const QString& text, TypedCell& cell) const
{
    const QDate date = forms_->Read(text);
    if (!date.isValid() || date.toJulianDay() < kFirstFaithfulDay || date.year() > 9999)
        return false;
    const QString pattern = forms_->PatternOf(text);
    auto found = formatsOfPatterns_->find(pattern);
    if (found == formatsOfPatterns_->end())
        found = formatsOfPatterns_->emplace(pattern, NumberFormatOfPattern(pattern)).first;
    if (found->second.isEmpty() || QLocale::c().toString(date, pattern) != text)
        return false;
    cell.kind = TypedCell::Kind::Date;
    cell.value = static_cast<double>(date.toJulianDay() - kSerialZero);
    cell.numberFormat = found->second;
    return true;
}

bool CellTyping::TypeTime(const QString& text, TypedCell& cell) const
{
    const std::vector<PatternToken>& tokens = patterns_->time;
    int fields[6];
    if (tokens.empty() || !ReadPattern(text, tokens, fields))
        return false;
    const int hour = fields[3];
    const int minute = fields[4];
    const int second = std::max(fields[5], 0);
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    cell.kind = TypedCell::Kind::Time;
    cell.value = (hour * 3600 + minute * 60 + second) / 86400.0;
    cell.numberFormat = timeFormat_;
    return true;
}

bool CellTyping::TypesColumn(int column) const
{
    // Both layouts keep the name in the same column.
    return !measured_ || column != ArchiveColumns{}.Material;
}

TypedCell CellTyping::Type(const QString& text) const
{
    TypedCell cell;
    // Nothing the forms take is longer; a long text is no candidate.
    if (text.isEmpty() || text.size() > 32)
        return cell;
    if (TypeNumber(text, cell) || (measured_ ? TypeMeasuredDate(text, cell) : TypeDate(text, cell)) ||
        TypeTime(text, cell))
        return cell;
    return {};
}
