#pragma once
// What the material settings window allows in its grid, with no widget in
// sight: the per-keystroke check of a cell's text, the key filter, the move
// of Enter, the order of the old meter's ranges and the check before a write.
//
// Grid layout: column 0 the material number, 1 the name, then the numbers:
// old meter 2 range minimum, 3 range maximum, 4 heating power; new meter
// 2 expected thermal conductivity only. Rows 1..20 (new meter: 1..13 used).

#include <QChar>
#include <QString>

#include <optional>

class GridData;

enum MaterialColumn {
    mcNumber = 0,
    mcName = 1,
    mcRangeMin = 2, // new meter: the expected value
    mcRangeMax = 3,
    mcPower = 4,
};

inline constexpr int kMaterialFirstRow = 1;
inline constexpr int kMaterialLastRow = 20;

// A cell's number with the regional decimal separator; text that is not a
// number counts as 0, as the meter's table is built from it.
double MaterialCellNumber(const QString& text);

// Whether the column holds a number the meter keeps (old: 2..4, new: 2).
bool MaterialColumnIsNumeric(int col, bool newGeneration);

// The check run after every keystroke. Works on partial input: a text is
// refused when it is too long, above the column's maximum, negative, or at
// full length too small (a conductivity at four characters <= 0.009, a
// heating power at five <= 0.0009). Names are never refused.
bool MaterialCellRejected(int col, const QString& text, bool newGeneration);

// The check before a write. A new meter takes back whatever it sent, so its
// cell only has to hold a number. An old meter's cell must hold a number it
// can take as a complete value (in range, not merely a beginning such as "0"
// or ",").
bool MaterialCellComplete(int col, const QString& text, bool newGeneration);

// Names longer than the meter keeps (old 14, new 26 characters) are cut
// while typing, so what the grid shows is what the meter will store.
int MaterialNameLimit(bool newGeneration);
QString LimitMaterialName(const QString& text, bool newGeneration);

// A name as the meter will keep it: characters code page 1251 cannot hold
// (the meter would show "?") left out, then cut at the meter's length; what
// was done is told so the window can say why the name changed.
struct StorableName {
    QString Kept;
    QString LeftOut;  // the characters left out, each once, in order
    bool Cut = false; // cut at the meter's length
};
StorableName KeepStorableName(const QString& text, bool newGeneration);

// The key filter. Digits, Backspace, Tab, Enter and the comma pass in every
// column, any character in columns 0 and 1. In a number column the regional
// decimal separator passes too, and a comma typed on a system whose
// separator is not the comma becomes that separator, so what is typed always
// reads back as the number it looks like. Anything else is refused there
// (the window shows the digits message).
struct KeyFilterResult {
    bool Refused = false;
    QChar Key;             // the character to let through (null when refused)
    bool MoveDown = false; // Enter: the current cell moves one row down
};
KeyFilterResult FilterMaterialKey(int col, QChar key);

// The row Enter moves to: the next one, from row 20 back to row 1.
int RowAfterEnter(int row);

struct MaterialCell {
    int Col = 0;
    int Row = 0;
    bool operator==(const MaterialCell&) const = default;
};

// Old meter: the first row 1..20 whose maximum is not above its minimum (read
// as single-precision numbers, text that is not a number as 0). Equal values
// and a row with both cells empty fail.
std::optional<int> FirstUnorderedRow(const GridData& grid);

// The first number cell, row by row, that is not complete (see
// MaterialCellComplete): old meter rows 1..20 columns 2..4, new meter rows
// 1..13 column 2.
std::optional<MaterialCell> FirstIncompleteCell(const GridData& grid, bool newGeneration);
