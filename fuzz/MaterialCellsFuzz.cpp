// The material grid's typing rules over any keys and any cell text: what the
// key filter lets through and the per-keystroke check leave in a number cell
// is always a number the meter can hold; a typed cell that is complete is
// within its column's range and survives the trip into the meter's record and
// back as the same "0.00" text; a new meter's write takes any number.

#include "fuzz/FuzzSupport.h"
#include "link/Records.h"
#include "platform/GridData.h"
#include "platform/Locale.h"
#include "tables/MaterialCells.h"

#include <cmath>

namespace {

constexpr QChar kBackspace(8);

double MaximumOf(int col)
{
    return col == mcPower ? 3.7 : 2.0;
}

// Whatever the check lets stand in a number column is a number in range or
// text that counts as 0.
void CheckAccepted(int col, const QString& text, bool newGeneration)
{
    if (!MaterialColumnIsNumeric(col, newGeneration))
        return;
    FUZZ_CHECK(text.size() <= (col == mcPower ? 5 : 4));
    const double value = MaterialCellNumber(text);
    FUZZ_CHECK(std::isfinite(value));
    FUZZ_CHECK(value >= 0 && value <= MaximumOf(col));
}

// Keys typed one by one into an empty cell, as the grid's editor does.
QString Type(int col, const QString& keys, bool newGeneration)
{
    QString cell;
    for (const QChar key : keys) {
        const KeyFilterResult filtered = FilterMaterialKey(col, key);
        if (filtered.Refused) {
            FUZZ_CHECK(filtered.Key.isNull());
            continue;
        }
        if (filtered.MoveDown || filtered.Key == QChar(9))
            break;
        if (filtered.Key == kBackspace)
            cell.chop(1);
        else
            cell.append(filtered.Key);
        if (MaterialCellRejected(col, cell, newGeneration))
            cell.clear();
        CheckAccepted(col, cell, newGeneration);
    }
    return cell;
}

int DecimalsOf(const QString& text)
{
    const QString number = text.trimmed();
    const auto separator = number.indexOf(Formats().DecimalSeparator);
    return separator < 0 ? 0 : static_cast<int>(number.size() - separator - 1);
}

// A complete value as typing leaves it: a number the check lets stand and
// above the column's floor (the old meter's rule before a write).
bool TypedValueIsComplete(int col, const QString& text)
{
    double value = 0;
    return TryStrToFloat(text, value) && !MaterialCellRejected(col, text, false) &&
           value > (col == mcPower ? 0.0009 : 0.009);
}

void CheckCompleteRoundTrip(int col, const QString& text, bool newGeneration)
{
    if (!MaterialColumnIsNumeric(col, newGeneration))
        return;
    double number = 0;
    if (newGeneration)
        FUZZ_CHECK(MaterialCellComplete(col, text, true) == TryStrToFloat(text, number));
    else
        FUZZ_CHECK(MaterialCellComplete(col, text, false) == TypedValueIsComplete(col, text));
    if (!TypedValueIsComplete(col, text))
        return;
    const double value = MaterialCellNumber(text);
    FUZZ_CHECK(value > 0 && value <= MaximumOf(col));
    const QString pattern = col == mcPower ? QStringLiteral("0.000") : QStringLiteral("0.00");
    const QString shown = FormatFloat(pattern, value);
    if (newGeneration) {
        // The meter keeps 1.4 x + 0.2 in steps of 0.01 and the value read
        // back is rounded to 0.01 again, so it comes back within those two
        // half steps; a value of two decimals comes back as itself.
        const long double back = CodedToExpected(ExpectedToCoded(value));
        FUZZ_CHECK(std::fabs(static_cast<double>(back) - value) <= 0.005 + 0.005 / 1.4 + 1e-6);
        if (DecimalsOf(text) <= 2) {
            if (FormatFloat(pattern, static_cast<double>(back)) != shown)
                std::fprintf(stderr, "cell \"%s\" shows %s, stored %.9g, reads back %s\n", qPrintable(text),
                             qPrintable(shown), static_cast<double>(ExpectedToCoded(value)),
                             qPrintable(FormatFloat(pattern, static_cast<double>(back))));
            FUZZ_CHECK(FormatFloat(pattern, static_cast<double>(back)) == shown);
        }
    } else if (DecimalsOf(text) <= (col == mcPower ? 3 : 2)) {
        // Single precision keeps every value the column shows.
        FUZZ_CHECK(FormatFloat(pattern, static_cast<float>(value)) == shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    ChooseLanguageAndSeparator(input);
    const bool newGeneration = input.Flag();
    const int col = input.Byte() % 5;
    const std::vector<std::uint8_t> rest = input.Rest();
    // Keys as UTF-16 units, so surrogates, controls and any letter can come.
    QString keys;
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
        keys.append(QChar(static_cast<char16_t>(rest[i] | rest[i + 1] << 8)));
    const QString latin =
        QString::fromLatin1(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));

    // Any text, not only typed: the check itself must hold its promise.
    for (const QString& text : {keys, latin, latin.left(4), latin.left(5)}) {
        if (!MaterialCellRejected(col, text, newGeneration))
            CheckAccepted(col, text, newGeneration);
        CheckCompleteRoundTrip(col, text, newGeneration);
    }
    for (const QString& typed : {Type(col, keys, newGeneration), Type(col, latin, newGeneration)})
        CheckCompleteRoundTrip(col, typed, newGeneration);

    const QString name = LimitMaterialName(keys, newGeneration);
    FUZZ_CHECK(name.size() <= keys.size());
    FUZZ_CHECK(keys.startsWith(name));
    return 0;
}
