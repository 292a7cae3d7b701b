#include "platform/Locale.h"

#include "platform/Exceptions.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

FormatSettings SystemFormats()
{
    const QLocale system = QLocale::system();
    FormatSettings settings;
    const QString point = system.decimalPoint();
    settings.DecimalSeparator = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    // A machine left in the C locale would otherwise write "5 Mar 2017"; the
    // meter's own day-first numeric form reads better in a measurement table.
    settings.ShortDateFormat =
        system.language() == QLocale::C ? QStringLiteral("dd.MM.yyyy") : system.dateFormat(QLocale::ShortFormat);
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss");
    settings.CollationLocale = system.name();
    return settings;
}

// One for the whole process on purpose: it stands for the process's locale,
// which the C library and Qt keep once per process; a test switches it as a
// desktop would be switched (tests/support/FormatsScope.h).
FormatSettings& Formats()
{
    static FormatSettings settings = SystemFormats();
    return settings;
}

void UseSystemFormats()
{
    Formats() = SystemFormats();
}

void KeepCNumericConversions()
{
    std::setlocale(LC_NUMERIC, "C");
}

namespace {

// Numbers are turned into text and back with std::to_chars and strtod_l on
// the C locale, never with the C library's process-wide locale: on a Russian
// desktop that one writes and reads a comma, and the texts here carry the
// separator of Formats() instead.
locale_t CNumericLocale()
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    return c;
}

// "d.ddd...e±XX" with the given digits after the point.
QByteArray ScientificText(double value, int precision)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
    return QByteArray(buf, static_cast<qsizetype>(result.ptr - buf));
}

int ExponentOf(const QByteArray& scientific)
{
    return std::atoi(scientific.constData() + scientific.indexOf('e') + 1);
}

// A non-negative value's decimal digits rounded half away from zero to some
// number of decimals: the significant digits kept, and where the point
// stands among them. Digits before the first and after the last kept one are
// zeros.
struct RoundedDigits {
    static constexpr int kSignificant = 18;
    char Digits[kSignificant + 1];
    int Count = 0;    // kept significant digits
    int PointPos = 0; // digits before the point; 0 or less below 0.1

    char At(int index) const { return index >= 0 && index < Count ? Digits[index] : '0'; }
};

// Eighteen significant digits are taken first, as the classic formatter does,
// so a float that prints as 0.125 rounds up like the decimal text suggests.
// Works in a fixed buffer: a fill of the archive table formats thousands.
RoundedDigits RoundDigits(double magnitude, int decimals)
{
    char scientific[40]; // "d.ddddddddddddddddde-308"
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                       std::chars_format::scientific, RoundedDigits::kSignificant - 1);
    RoundedDigits rounded;
    int count = 0;
    const char* at = scientific;
    for (; *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9')
            rounded.Digits[count++] = *at;
    int exponent = 0;
    std::from_chars(at + 1 + (at[1] == '+'), written.ptr, exponent);
    rounded.PointPos = exponent + 1;
    const int keep = rounded.PointPos + decimals;
    if (keep < 0)
        return rounded; // rounds to zero
    rounded.Count = std::min(keep, count);
    if (keep >= count || rounded.Digits[keep] < '5')
        return rounded;
    int i = keep - 1;
    for (; i >= 0 && rounded.Digits[i] == '9'; --i)
        rounded.Digits[i] = '0';
    if (i >= 0) {
        ++rounded.Digits[i];
        return rounded;
    }
    // All nines (or none kept): one more digit in front.
    std::memmove(rounded.Digits + 1, rounded.Digits, static_cast<size_t>(rounded.Count));
    rounded.Digits[0] = '1';
    ++rounded.Count;
    ++rounded.PointPos;
    return rounded;
}

QString SpecialValueText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

[[noreturn]] void ThrowNotFloat(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

[[noreturn]] void ThrowNotInteger(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

QString FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return SpecialValueText(value);
    decimals = std::max(decimals, 0);
    const RoundedDigits rounded = RoundDigits(std::fabs(value), decimals);
    const int wholeDigits = std::max(rounded.PointPos, 1);
    const int firstWhole = rounded.PointPos - wholeDigits; // index of the first digit shown
    const int shown = wholeDigits + decimals;
    bool allZero = true;
    for (int k = 0; k < shown && allZero; ++k)
        allZero = rounded.At(firstWhole + k) == '0';
    const bool minus = value < 0 && !allZero;
    QString text(minus + wholeDigits + (decimals > 0 ? 1 + decimals : 0), Qt::Uninitialized);
    QChar* out = text.data();
    if (minus)
        *out++ = QLatin1Char('-');
    for (int k = 0; k < wholeDigits; ++k)
        *out++ = QLatin1Char(rounded.At(firstWhole + k));
    if (decimals > 0) {
        *out++ = Formats().DecimalSeparator;
        for (int k = wholeDigits; k < shown; ++k)
            *out++ = QLatin1Char(rounded.At(firstWhole + k));
    }
    return text;
}

QString FormatFloat(const QString& pattern, double value)
{
    const int point = pattern.indexOf(QLatin1Char('.'));
    return FormatFixed(value, point < 0 ? 0 : static_cast<int>(pattern.size() - point - 1));
}

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return SpecialValueText(value);
    if (value == 0)
        return QStringLiteral("0");
    const QByteArray scientific = ScientificText(value, 14); // 15 significant digits
    const double rounded = strtod_l(scientific.constData(), nullptr, CNumericLocale());
    const int exponent = ExponentOf(scientific);
    QString text;
    if (exponent >= 15 || std::fabs(rounded) < 1e-5) {
        QString mantissa = QString::fromLatin1(scientific.left(scientific.indexOf('e')));
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        text = mantissa + QStringLiteral("E") + QString::number(exponent);
    } else {
        char buf[64];
        const auto fixed =
            std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, std::max(0, 14 - exponent));
        text = QString::fromLatin1(buf, static_cast<qsizetype>(fixed.ptr - buf));
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    text.replace(QLatin1Char('.'), Formats().DecimalSeparator);
    return text;
}

QString FormatShortDate(const QDate& date)
{
    return QLocale::c().toString(date, Formats().ShortDateFormat);
}

QString FormatLongTime(const QTime& time)
{
    // The archive table's form, written straight: a fill writes thousands.
    if (time.isValid() && Formats().LongTimeFormat == QLatin1String("hh:mm:ss")) {
        QString text(8, Qt::Uninitialized);
        QChar* out = text.data();
        for (const int part : {time.hour(), time.minute(), time.second()}) {
            if (out != text.data())
                *out++ = QLatin1Char(':');
            *out++ = QLatin1Char(static_cast<char>('0' + part / 10));
            *out++ = QLatin1Char(static_cast<char>('0' + part % 10));
        }
        return text;
    }
    return QLocale::c().toString(time, Formats().LongTimeFormat);
}

QString DateTimeToStr(const QDateTime& dateTime)
{
    QString text = FormatShortDate(dateTime.date());
    if (dateTime.time() != QTime(0, 0))
        text += QLatin1Char(' ') + FormatLongTime(dateTime.time());
    return text;
}

bool TryStrToFloat(const QString& text, double& value)
{
    const QString trimmed = text.trimmed();
    const QChar separator = Formats().DecimalSeparator;
    QByteArray c;
    int i = 0;
    const int n = static_cast<int>(trimmed.size());
    auto at = [&](int k) { return k < n ? trimmed.at(k) : QChar(); };
    if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-'))
        c.append(static_cast<char>(trimmed.at(i++).unicode()));
    int mantissaDigits = 0;
    while (at(i).isDigit() && at(i).unicode() < 128) {
        c.append(static_cast<char>(at(i++).unicode()));
        ++mantissaDigits;
    }
    if (i < n && at(i) == separator) {
        c.append('.');
        ++i;
        while (at(i).isDigit() && at(i).unicode() < 128) {
            c.append(static_cast<char>(at(i++).unicode()));
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E')) {
        c.append('e');
        ++i;
        if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-'))
            c.append(static_cast<char>(trimmed.at(i++).unicode()));
        int exponentDigits = 0;
        while (at(i).isDigit() && at(i).unicode() < 128) {
            c.append(static_cast<char>(at(i++).unicode()));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    value = strtod_l(c.constData(), nullptr, CNumericLocale());
    return std::isfinite(value);
}

double StrToFloat(const QString& text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        ThrowNotFloat(text);
    return value;
}

bool TryStrToInt(const QString& text, int& value)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    if (i == n)
        return false;
    long long magnitude = 0;
    for (; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        magnitude = magnitude * 10 + (ch.unicode() - '0');
        if (magnitude > 2147483648LL)
            return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

int StrToInt(const QString& text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        ThrowNotInteger(text);
    return value;
}

long LeadingInteger(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    return strtol_l(latin.constData(), nullptr, 10, CNumericLocale());
}

struct TextCollator::Impl {
    QCollator collator;
};

TextCollator::TextCollator() : impl_(new Impl)
{
    impl_->collator = QCollator(QLocale(Formats().CollationLocale));
    impl_->collator.setCaseSensitivity(Qt::CaseSensitive);
}

TextCollator::~TextCollator()
{
    delete impl_;
}

int TextCollator::Compare(const QString& a, const QString& b) const
{
    return impl_->collator.compare(a, b);
}

QCollatorSortKey TextCollator::SortKey(const QString& text) const
{
    return impl_->collator.sortKey(text);
}
