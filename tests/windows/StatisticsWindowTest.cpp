/*
 * Tests the per-material statistics window built from the archive grid. It checks the ten-column
 * table with its bold closing row for the whole table, the notes under it and the copy button. It
 * also checks the box that limits the figures to the selected rows, and that a saved and reopened
 * project gives the same figures. Each test fills the shared grid with FillGrid and builds a
 * window from the archive and the grid's data. It then reads back the window's widgets and its
 * Statistics(). The suite runs once per desktop that AnalysisDesktops gives.
 */
#include "windows/StatisticsWindow.h"

#include "output/statistics/StatisticsText.h"
#include "tables/ProjectFile.h"
#include "tests/windows/AnalysisWindowSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StatisticsWindowTest : public AnalysisWindowTest {
protected:
    // Expects every cell of the row to hold an item, because it reads each item's text straight
    // away.
    static QStringList TableRow(const TStatisticsWindow& window, int row)
    {
        QStringList cells;
        for (int col = 0; col < window.Table->columnCount(); ++col)
            cells << window.Table->item(row, col)->text();
        return cells;
    }
};

TEST_P(StatisticsWindowTest, ListsEachMaterialAndTheWholeTable)
{
    FillGrid(Records());
    TStatisticsWindow window(archive, grid->Data());
    // The figures are written with the separator of the regional format the fixture set, so the
    // expected texts are built with it, not with a fixed comma.
    const QString v = QString(Formats().DecimalSeparator);
    // Columns follow the statistics headers: material, n, mean, deviation, variation, minimum,
    // maximum, first date, last date and NAN rows. That is why index 2 is the mean.
    ASSERT_EQ(window.Table->columnCount(), 10);
    EXPECT_EQ(window.Table->horizontalHeaderItem(2)->text(), QStringLiteral("Среднее, Вт/(м*К)"));
    // Three materials and the whole-table row, which comes last at index 3.
    ASSERT_EQ(window.Table->rowCount(), 4);
    // Газобетон: 0.1410, 0.1390, 0.1505; mean 0.14350, s 0.006144, CV 4.28 %.
    EXPECT_EQ(TableRow(window, 1), (QStringList{"Газобетон", "3", "0" + v + "1435", "0" + v + "0061", "4" + v + "3",
                                                "0" + v + "1390", "0" + v + "1505", "31.12.2016", "01.06.2017", "0"}));
    EXPECT_EQ(TableRow(window, 0).first(), QStringLiteral("Бетон"));
    // Бетон holds a single measurement, so its deviation cell holds kNoFigureText rather than a
    // number.
    EXPECT_EQ(TableRow(window, 0).at(3), kNoFigureText) << "no spread of one measurement";
    EXPECT_EQ(TableRow(window, 3).mid(0, 2), (QStringList{"Все материалы", "6"}));
    EXPECT_TRUE(window.Table->item(3, 0)->font().bold());
    // The notes label must show exactly the lines StatisticsNotes makes from the same statistics,
    // one per line.
    EXPECT_EQ(window.Notes->text(), StatisticsNotes(window.Statistics()).join('\n'));
    EXPECT_TRUE(window.CopyButton->isEnabled());
}

// Offered only with rows selected; the figures then are those of the rows
// selected when the window was opened, and the whole table's come back.
TEST_P(StatisticsWindowTest, OffersOnlyTheSelectedRows)
{
    FillGrid(Records());
    {
        // Built in its own block so this window is gone before the selection changes below.
        TStatisticsWindow window(archive, grid->Data());
        EXPECT_FALSE(window.SelectedOnlyBox->isEnabled()) << "one cell selected: nothing to choose";
    }
    // A rectangle covering two measured rows, so checking the box later counts 2 of the 6
    // measurements.
    grid->SelectCells(GridRect{1, 1, 2, 2});
    TStatisticsWindow window(archive, grid->Data());
    ASSERT_TRUE(window.SelectedOnlyBox->isEnabled());
    EXPECT_FALSE(window.SelectedOnlyBox->isChecked());
    EXPECT_EQ(window.Statistics().Overall.Values.Count, 6);
    window.SelectedOnlyBox->setChecked(true);
    EXPECT_EQ(window.Statistics().Overall.Values.Count, 2);
    // The closing row's n column follows the checked box, not only Statistics().
    EXPECT_EQ(window.Table->item(window.Table->rowCount() - 1, 1)->text(), QStringLiteral("2"));
    grid->SelectCells(GridRect{1, 1, 1, 1});
    EXPECT_EQ(window.Statistics().Overall.Values.Count, 2) << "the figures of the window's opening";
    // Unchecking brings back all six even though the grid's selection has changed since opening.
    window.SelectedOnlyBox->setChecked(false);
    EXPECT_EQ(window.Statistics().Overall.Values.Count, 6);
    EXPECT_EQ(window.SelectedOnlyBox->text(), QStringLiteral("Только выделенные строки"));
}

TEST_P(StatisticsWindowTest, CopiesTheTableAsTabSeparatedLines)
{
    FillGrid(Records());
    TStatisticsWindow window(archive, grid->Data());
    // Cleared first so that text left by an earlier test cannot make the comparison pass.
    QGuiApplication::clipboard()->clear();
    window.CopyButton->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, MaterialStatisticsClipboardText(window.Statistics()));
    const QStringList lines = copied.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6); // header, four rows, and nothing after the last line end
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[2], TableRow(window, 1).join('\t'));
}

TEST_P(StatisticsWindowTest, SaysWhenTheTableIsEmptyOrRowsAreNan)
{
    // An empty grid gives no rows, the empty-table sentence and a disabled copy button.
    FillGrid({});
    TStatisticsWindow empty(archive, grid->Data());
    EXPECT_EQ(empty.Table->rowCount(), 0);
    EXPECT_EQ(empty.Notes->text(), QStringLiteral("Таблица пуста: в ней нет ни одного измерения."));
    EXPECT_FALSE(empty.CopyButton->isEnabled());

    std::vector<Record> records = Records();
    records[0].Value = "NAN";
    // A record that is NAN in every field, added to the first record made NAN, makes two NAN rows.
    records.push_back({"NAN", "NAN", "NAN", "NAN", "NAN"});
    FillGrid(records);
    TStatisticsWindow window(archive, grid->Data());
    // The NAN note comes first in the notes, before the other lines.
    EXPECT_TRUE(
        window.Notes->text().startsWith(QStringLiteral("Строк со значением NAN: 2 (№ 7). Они не вошли в расчёт.\n")));
    // Кирпич keeps one number and one NAN row; the missing record is a material "NAN" of no number.
    QStringList bricks;
    // Searched by name because the added NAN material can shift the row indexes.
    for (int row = 0; row < window.Table->rowCount(); ++row)
        if (TableRow(window, row).first() == QStringLiteral("Кирпич"))
            bricks = TableRow(window, row);
    ASSERT_FALSE(bricks.isEmpty());
    // n counts only Кирпич's number; the last column counts its NAN row.
    EXPECT_EQ(bricks.at(1), QStringLiteral("1"));
    EXPECT_EQ(bricks.last(), QStringLiteral("1"));
}

TEST_P(StatisticsWindowTest, ATableOpenedFromAProjectFileGivesTheSameFigures)
{
    FillGrid(Records());
    // The temporary folder and the saved file are removed when folder goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Arhive.tl"));
    SaveProject(grid->Data(), path);
    GridData opened;
    // Loaded into a fresh grid and archive, so nothing from the original grid can leak into the
    // reopened figures.
    const Archive openedArchive = LoadProjectArchive(opened, path);
    // The clipboard text holds every figure and header, so comparing it compares the whole table
    // at once.
    EXPECT_EQ(MaterialStatisticsClipboardText(TStatisticsWindow(openedArchive, opened).Statistics()),
              MaterialStatisticsClipboardText(TStatisticsWindow(archive, grid->Data()).Statistics()));
}

// Names each instance with AnalysisDesktopName.
INSTANTIATE_TEST_SUITE_P(Desktops, StatisticsWindowTest, AnalysisDesktops(), AnalysisDesktopName);

} // namespace
