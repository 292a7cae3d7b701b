#pragma once
// The meter's material table in the materials window's grid: the texts a
// read puts there, and the table a write builds from them.

#include "link/Records.h"
#include "texts/Language.h"

#include <QString>

#include <cstdint>

class GridData;

// The new generation's materials grid: 3 columns, 14 rows, this header over
// column 2 (in the current language).
inline const TextPair kExpectedValueHeader = {QStringLiteral("Ожидаемое значение теплопроводности, Вт/(м*К)"),
                                              QStringLiteral("Expected value of thermal conductivity, W/(m*K)")};
void ShapeMaterialsGridForNewGeneration(GridData& grid);

// The materials grid after a read: 21 rows; old rows 1..20: k + 1, name,
// range minimum "0.00", maximum "0.00", power "0.000"; new rows 1..13: k + 1,
// name, expected value "0.00". Other rows keep their texts. Names are those
// the read brought with the table.
void FillMaterialsGrid(GridData& grid, const std::uint8_t* table, bool newGeneration, const MaterialNameTable& names);

// Builds the table for writing from grid rows 1..count on top of `table` as
// last read: the name in the current language from column 1, the other from
// names (as last read); numbers from the cells with the regional separator. A
// cell that still shows the text of the value read keeps that value exactly;
// a cell that is not a number counts as 0, as the materials window reads it.
void BuildMaterialTable(std::uint8_t* table, const GridData& grid, bool newGeneration, const MaterialNameTable& names);
