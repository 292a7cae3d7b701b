#include "tables/MaterialsGrid.h"

#include "link/Records.h"
#include "platform/GridData.h"
#include "platform/Locale.h"

namespace {

int LangIndex()
{
    return Lang == 1 ? 1 : 0;
}

// A cell's number with the regional separator; text that is not a number
// counts as 0, as the materials window reads it.
double CellNumber(const QString& text)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : 0.0;
}

} // namespace

void ShapeMaterialsGridForNewGeneration(GridData& grid)
{
    grid.SetCell(2, 0, Tr(kExpectedValueHeader));
    grid.SetColCount(3);
    grid.SetRowCount(14);
}

void FillMaterialsGrid(GridData& grid, const std::uint8_t* table, bool newGeneration, const MaterialNameTable& names)
{
    grid.SetRowCount(21);
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        const std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
        const int row = k + 1;
        grid.SetCell(0, row, QString::number(k + 1));
        grid.SetCell(1, row, names[static_cast<std::size_t>(2 * k + LangIndex())]);
        if (newGeneration) {
            const auto material = MaterialRecordNew::Decode(record);
            grid.SetCell(2, row,
                         FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(material.Coded))));
        } else {
            const auto material = MaterialRecordOld::Decode(record);
            grid.SetCell(2, row, FormatFloat(QStringLiteral("0.00"), material.RangeMin));
            grid.SetCell(3, row, FormatFloat(QStringLiteral("0.00"), material.RangeMax));
            grid.SetCell(4, row, FormatFloat(QStringLiteral("0.000"), material.HeatingPower));
        }
    }
}

namespace {

// A number left as the read showed it goes back as the meter sent it: the
// grid shows two or three decimals, and turning that text into a number again
// would move the meter's own value by up to half a step (a coded 0.25 shows
// as an expected "0.04", which codes as 0.26).
float KeptOrEntered(const QString& cell, float stored, const QString& storedText, float entered)
{
    return cell == storedText ? stored : entered;
}

void BuildNewMaterial(std::uint8_t* record, const GridData& grid, int row, const QString (&names)[2])
{
    const MaterialRecordNew read = MaterialRecordNew::Decode(record);
    const QString cell = grid.Cell(2, row);
    MaterialRecordNew material;
    material.Coded = KeptOrEntered(
        cell, read.Coded, FormatFloat(QStringLiteral("0.00"), static_cast<double>(CodedToExpected(read.Coded))),
        ExpectedToCoded(CellNumber(cell)));
    material.NameRu = names[0];
    material.NameEn = names[1];
    MaterialRecordNew::Build(record, material);
}

float OldNumber(const GridData& grid, int col, int row, float stored, const QString& pattern)
{
    const QString cell = grid.Cell(col, row);
    return KeptOrEntered(cell, stored, FormatFloat(pattern, stored), static_cast<float>(CellNumber(cell)));
}

void BuildOldMaterial(std::uint8_t* record, const GridData& grid, int row, const QString (&names)[2])
{
    const MaterialRecordOld read = MaterialRecordOld::Decode(record);
    MaterialRecordOld material;
    material.RangeMin = OldNumber(grid, 2, row, read.RangeMin, QStringLiteral("0.00"));
    material.RangeMax = OldNumber(grid, 3, row, read.RangeMax, QStringLiteral("0.00"));
    material.HeatingPower = OldNumber(grid, 4, row, read.HeatingPower, QStringLiteral("0.000"));
    material.NameRu = names[0];
    material.NameEn = names[1];
    MaterialRecordOld::Build(record, material);
}

} // namespace

void BuildMaterialTable(std::uint8_t* table, const GridData& grid, bool newGeneration, const MaterialNameTable& names)
{
    const int here = LangIndex();
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        std::uint8_t* record = table + MaterialRecordSize(newGeneration) * k;
        const int row = k + 1;
        QString both[2];
        both[here] = grid.Cell(1, row);
        both[1 - here] = names[static_cast<std::size_t>(2 * k + (1 - here))];
        if (newGeneration)
            BuildNewMaterial(record, grid, row, both);
        else
            BuildOldMaterial(record, grid, row, both);
    }
}
