// The materials grid: what a read puts there on both desktops, and the table
// a write builds from it.

#include "tables/MaterialsGrid.h"

#include "link/Checksums.h"
#include "platform/GridData.h"
#include "tests/support/RecordSamples.h"
#include "texts/MainTexts.h"

#include <gtest/gtest.h>

namespace {

TEST_F(RecordTexts, OldMaterialsGridInBothLocales)
{
    // OldTable, NewTable, names, Lang and UseComma come from the RecordTexts fixture.
    const Bytes old = OldTable();
    // The names are taken from the table first, because FillMaterialsGrid reads the names of the
    // other language from them.
    TakeMaterialNames(old.data(), false, names);
    GridData grid(5, 21);
    FillMaterialsGrid(grid, old.data(), false, names);
    EXPECT_EQ(grid.RowCount(), 21);
    // Grid row 20 holds the record numbered 19, so names count from 0 while rows count from 1.
    // Without UseComma the numbers show a point.
    EXPECT_EQ((QStringList{grid.Cell(0, 20), grid.Cell(1, 20), grid.Cell(2, 20), grid.Cell(3, 20), grid.Cell(4, 20)}),
              (QStringList{"20", "Мат 19", "1.00", "19.50", "1.500"}));
    UseComma();
    // Lang 1 shows the English name ("Mat 0" against "Мат 19" above), and after UseComma the
    // numbers show a comma.
    Lang = 1;
    FillMaterialsGrid(grid, old.data(), false, names);
    EXPECT_EQ((QStringList{grid.Cell(1, 1), grid.Cell(2, 1), grid.Cell(3, 1), grid.Cell(4, 1)}),
              (QStringList{"Mat 0", "0,05", "0,50", "1,500"}));
}

TEST_F(RecordTexts, NewMaterialsGridShowsExpectedValues)
{
    const Bytes fresh = NewTable();
    TakeMaterialNames(fresh.data(), true, names);
    GridData grid(5, 21);
    // Text put in a row that the shaping removes does not come back when the fill adds the row
    // again (see row 14 below).
    grid.SetCell(1, 20, QStringLiteral("kept"));
    ShapeMaterialsGridForNewGeneration(grid);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 14);
    // The new grid's third column holds the expected thermal conductivity, in place of the old
    // range and power columns.
    EXPECT_EQ(grid.Cell(2, 0), QStringLiteral("Ожидаемое значение теплопроводности, Вт/(м*К)"));
    UseComma();
    FillMaterialsGrid(grid, fresh.data(), true, names);
    // The fill adds the rows back up to 21, although the new meter uses only rows 1 to 13.
    EXPECT_EQ(grid.RowCount(), 21);
    EXPECT_EQ(grid.Cell(0, 13), QStringLiteral("13"));
    EXPECT_EQ(grid.Cell(2, 13), QStringLiteral("0,13"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("0,01"));
    EXPECT_TRUE(grid.Cell(1, 14).isEmpty());
}

TEST_F(RecordTexts, WritingTakesTheShownLanguageFromTheGridAndTheOtherFromTheNames)
{
    Bytes table = OldTable();
    TakeMaterialNames(table.data(), false, names);
    GridData grid(5, 21);
    FillMaterialsGrid(grid, table.data(), false, names);
    Lang = 1;
    UseComma();
    // Row 2 is the second record. With Lang 1 its English name comes from the grid and its Russian
    // name from names.
    grid.SetCell(1, 2, QStringLiteral("Foam glass"));
    grid.SetCell(2, 2, QStringLiteral("0,03"));
    grid.SetCell(3, 2, QStringLiteral("abc"));
    grid.SetCell(4, 2, QStringLiteral("2,25"));
    BuildMaterialTable(table.data(), grid, false, names);
    // The second old record starts 48 bytes in.
    const auto material = MaterialRecordOld::Decode(table.data() + 48);
    EXPECT_EQ(material.NameEn, QStringLiteral("Foam glass"));
    EXPECT_EQ(material.NameRu, QStringLiteral("Мат 1"));
    EXPECT_EQ(material.RangeMin, 0.03f);
    // "abc" is written as 0 and does not stop the build.
    EXPECT_EQ(material.RangeMax, 0.0f); // not a number counts as 0
    EXPECT_EQ(material.HeatingPower, 2.25f);
    EXPECT_TRUE(MaterialRecordOld::IsValid(table.data() + 48));
    // The CRC-16 of the first 46 bytes is stored right after them.
    EXPECT_EQ(ReadU16(table.data() + 48 + 46), Crc16(table.data() + 48, 46));
    // names holds the Russian name of material k at index 2k and the English name at 2k + 1, so
    // index 3 is the English name of material 1.
    EXPECT_EQ(names[3], QStringLiteral("Mat 1")); // names are not changed by a write
}

TEST_F(RecordTexts, WritingTheNewTableCodesTheExpectedValue)
{
    Bytes table = NewTable();
    TakeMaterialNames(table.data(), true, names);
    GridData grid(3, 21);
    FillMaterialsGrid(grid, table.data(), true, names);
    grid.SetCell(1, 13, QStringLiteral("Газобетон"));
    // A point is accepted here even though the separator was never set to a comma.
    grid.SetCell(2, 13, QStringLiteral("0.5"));
    BuildMaterialTable(table.data(), grid, true, names);
    // Row 13 is the 13th record, 68 bytes each into the table.
    const std::uint8_t* last = table.data() + 68 * 12;
    const auto material = MaterialRecordNew::Decode(last);
    EXPECT_EQ(material.Coded, 0.9f);
    EXPECT_EQ(material.NameRu, QStringLiteral("Газобетон"));
    EXPECT_EQ(material.NameEn, QStringLiteral("Material number 12"));
    EXPECT_TRUE(MaterialRecordNew::IsValid(last));
    EXPECT_EQ(last[0], 0x5A);
}

// Values the grid cannot show exactly (an old 0.035 shows as "0.04", a new
// coded 0.25 as an expected "0.04", which would code as 0.26) go back as the
// meter sent them while their cells are untouched; an edited cell is written
// as typed.
TEST_F(RecordTexts, AnUnchangedTableGoesBackByteForByte)
{
    for (const bool newGeneration : {false, true}) {
        SCOPED_TRACE(newGeneration);
        // Record 1 (grid row 2) is altered to values that the grid can show only rounded.
        Bytes table = newGeneration ? NewTable() : OldTable();
        const int size = MaterialRecordSize(newGeneration);
        if (newGeneration) {
            MaterialRecordNew material = MaterialRecordNew::Decode(table.data() + size);
            material.Coded = 0.25f;
            MaterialRecordNew::Build(table.data() + size, material);
        } else {
            MaterialRecordOld material = MaterialRecordOld::Decode(table.data() + size);
            material.RangeMin = 0.035f;
            material.HeatingPower = 1.2345f;
            MaterialRecordOld::Build(table.data() + size, material);
        }
        // This keeps the bytes exactly as read, to compare with after a build from an untouched
        // grid.
        const Bytes read = table;
        TakeMaterialNames(table.data(), newGeneration, names);
        GridData grid(newGeneration ? 3 : 5, 21);
        FillMaterialsGrid(grid, table.data(), newGeneration, names);
        EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("0.04"));

        BuildMaterialTable(table.data(), grid, newGeneration, names);
        EXPECT_EQ(table, read);

        // After an edit the cell's text is written, so the original value is not kept.
        grid.SetCell(2, 2, QStringLiteral("0.05"));
        BuildMaterialTable(table.data(), grid, newGeneration, names);
        if (newGeneration)
            EXPECT_EQ(MaterialRecordNew::Decode(table.data() + size).Coded, ExpectedToCoded(0.05));
        else
            EXPECT_EQ(MaterialRecordOld::Decode(table.data() + size).RangeMin, 0.05f);
    }
}

} // namespace
