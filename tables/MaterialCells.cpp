/*
 * Checks the material settings grid's cells as the user types, filters keys, moves the current row
 * on Enter and checks the grid before a write. Number columns keep their limits: length, maximum,
 * and a floor that text at full length must pass. A name is cut to the meter's length after the
 * characters code page 1251 cannot hold are left out.
 */
#include "tables/MaterialCells.h"

#include "platform/CodePage1251.h"
#include "platform/GridData.h"
#include "platform/Locale.h"

namespace {

constexpr QChar kBackspace(8);
constexpr QChar kTab(9);
constexpr QChar kEnter(13);
constexpr QChar kComma(u',');

// Limits of a number column: the most characters the meter's display takes,
// the largest value, and the value a text of full length must be above.
struct NumberLimits {
    int MaxLength;
    double Maximum;
    double FullLengthFloor;
};

// Conductivity limits also cover the range maximum and the new meter's expected value. "0,01"
// passes, while "0,00" is refused because at full length it is not above 0.009.
constexpr NumberLimits kConductivity{4, 2.0, 0.009};
constexpr NumberLimits kHeatingPower{5, 3.7, 0.0009};

const NumberLimits& LimitsOf(int col)
{
    // Every column except heating power gets the conductivity limits.
    return col == mcPower ? kHeatingPower : kConductivity;
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

double MaterialCellNumber(const QString& text)
{
    double value = 0;
    // A failed parse, such as empty text or ",", reads 0.
    return TryStrToFloat(text, value) ? value : 0.0;
}

bool MaterialColumnIsNumeric(int col, bool newGeneration)
{
    // Column 2 is numeric for both generations, columns 3 and 4 only for the old meter.
    if (col == mcRangeMin)
        return true;
    return !newGeneration && (col == mcRangeMax || col == mcPower);
}

bool MaterialCellRejected(int col, const QString& text, bool newGeneration)
{
    if (!MaterialColumnIsNumeric(col, newGeneration))
        return false;
    const NumberLimits& limits = LimitsOf(col);
    const auto length = text.size();
    const double value = MaterialCellNumber(text);
    // Partial input is read as 0, so "," or "0" passes while typing. "2,5" is refused because it
    // is above 2.0.
    if (length > limits.MaxLength)
        return true;
    if (value > limits.Maximum)
        return true;
    if (value < 0)
        return true;
    return length == limits.MaxLength && value <= limits.FullLengthFloor;
}

bool MaterialCellComplete(int col, const QString& text, bool newGeneration)
{
    if (!MaterialColumnIsNumeric(col, newGeneration))
        return true;
    double value = 0;
    // The text must parse, so a bare "," fails here even though typing allowed it.
    if (!TryStrToFloat(text, value))
        return false;
    // A value the new meter sent, such as a coded 0.2 that reads as "0.00",
    // goes back as it came; the typing check already keeps edits in range.
    if (newGeneration)
        return true;
    // On the old meter "0" is incomplete because 0 is not above 0.009, while "0,5" is complete.
    return !MaterialCellRejected(col, text, newGeneration) && value > LimitsOf(col).FullLengthFloor;
}

int MaterialNameLimit(bool newGeneration)
{
    return newGeneration ? 26 : 14;
}

QString LimitMaterialName(const QString& text, bool newGeneration)
{
    // The meter counts code page 1251 bytes, one per character it can show;
    // cutting by those keeps a surrogate pair from being split in two.
    const int limit = MaterialNameLimit(newGeneration);
    if (ToCp1251(text).size() <= limit)
        return text;
    QString cut = text;
    while (ToCp1251(cut).size() > limit)
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    return cut;
}

namespace {
bool Storable1251(const QString& character)
{
    // A character counts as storable only if it comes back unchanged from a round trip through
    // 1251.
    return FromCp1251(ToCp1251(character)) == character;
}
} // namespace

StorableName KeepStorableName(const QString& text, bool newGeneration)
{
    StorableName result;
    QString storable;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is taken together with the next unit. A lone one at the end is taken
        // alone, and i skips the second half.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        if (Storable1251(character))
            storable += character;
        else if (!result.LeftOut.contains(character))
            result.LeftOut += character;
    }
    result.Kept = LimitMaterialName(storable, newGeneration);
    // For example, 20 storable characters on the old meter give a 14-character name with Cut set.
    result.Cut = result.Kept.size() < storable.size();
    return result;
}

KeyFilterResult FilterMaterialKey(int col, QChar key)
{
    KeyFilterResult result;
    result.Key = key;
    // Any column other than 0 and 1 counts, including columns 3 and 4 of the new meter.
    const bool numberColumn = col != mcNumber && col != mcName;
    const QChar separator = Formats().DecimalSeparator;
    if (numberColumn && key == kComma)
        result.Key = separator;
    const bool passesEverywhere =
        IsAsciiDigit(key) || key == kBackspace || key == kTab || key == kEnter || key == kComma;
    // The test uses the key as typed, so a comma passes. With a "." separator, a comma in column 2
    // becomes "." and an "a" is refused with a null key.
    if (!passesEverywhere && numberColumn && key != separator) {
        result.Refused = true;
        result.Key = QChar();
        return result;
    }
    // Enter moves down in name columns too.
    result.MoveDown = key == kEnter;
    return result;
}

int RowAfterEnter(int row)
{
    // Row 5 goes to 6, and row 20 wraps to 1.
    return row >= kMaterialLastRow ? kMaterialFirstRow : row + 1;
}

std::optional<int> FirstUnorderedRow(const GridData& grid)
{
    for (int row = kMaterialFirstRow; row <= kMaterialLastRow; ++row) {
        const auto low = static_cast<float>(MaterialCellNumber(grid.Cell(mcRangeMin, row)));
        const auto high = static_cast<float>(MaterialCellNumber(grid.Cell(mcRangeMax, row)));
        // The negated test also fails equal values, a NaN, and two empty cells, which both read 0.
        // Rows 1..20 are checked for both generations.
        if (!(high > low))
            return row;
    }
    return std::nullopt;
}

std::optional<MaterialCell> FirstIncompleteCell(const GridData& grid, bool newGeneration)
{
    const int lastRow = newGeneration ? 13 : kMaterialLastRow;
    const int lastCol = newGeneration ? mcRangeMin : mcPower;
    // Checked row by row, so the first gap found is the highest one, leftmost within its row.
    for (int row = kMaterialFirstRow; row <= lastRow; ++row)
        for (int col = mcRangeMin; col <= lastCol; ++col)
            if (!MaterialCellComplete(col, grid.Cell(col, row), newGeneration))
                return MaterialCell{col, row};
    return std::nullopt;
}
