// The main window's Analysis menu and the status line under its table.

#include "app/AnalysisMenu.h"
#include "app/ArchiveStatusLine.h"
#include "app/JournalMenu.h"
#include "app/MainWindow.h"

#include "platform/FileDialog.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "tables/ArchiveSort.h"
#include "tables/ProjectFile.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/QuestionScript.h"
#include "windows/ChartWindow.h"
#include "windows/StatisticsWindow.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a new main window with a decimal comma and a day-first short date. Its message
// boxes are collected in boxes, and its file dialogs answer with chosenName. SortDirection is
// reset to 0 before every test.
class AnalysisMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Formats().DecimalSeparator = QLatin1Char(',');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        SortDirection = 0;
        services.SetMessageBoxHandler([this](const QString& text, const QString&, MessageIcon) { boxes << text; });
        services.SetFileDialogHandler([this](TFileDialog& dialog) {
            dialog.FileName = chosenName;
            // An empty chosenName answers as a cancelled dialog.
            return !chosenName.isEmpty();
        });
        // The form is built only once both handlers are in place.
        form = std::make_unique<TForm1>(services);
    }
    void TearDown() override
    {
        // The form is destroyed before its handlers are cleared, so while closing it still meets
        // them.
        form.reset();
        services.SetMessageBoxHandler({});
        services.SetFileDialogHandler({});
        Lang = 0;
    }

    GridData& Table() { return form->StringGrid1->Data(); }

    // Six columns: number, material, range, value, date, time; into the
    // window with the typed archive of their texts, as a file's come.
    void FillArchive(const std::vector<QStringList>& records)
    {
        // The header row is copied from the window's own table, so the new table keeps its column
        // titles. Row r holds record r − 1, and a field a record lacks reads as an empty text
        // through QStringList::value.
        GridData table(6, static_cast<int>(records.size()) + 1);
        for (int col = 0; col < 6; ++col)
            table.SetCell(col, 0, Table().Cell(col, 0));
        for (int row = 1; row <= static_cast<int>(records.size()); ++row)
            for (int col = 0; col < 6; ++col)
                table.SetCell(col, row, records[static_cast<std::size_t>(row - 1)].value(col));
        form->ShowArchiveTable(table, ReadTableArchive(table, ArchiveSource::ProjectFile, {}));
    }

    // The line once the turn of the event loop that hands on the changes is over.
    QString StatusLine()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return form->StatusLine1->text();
    }

    TestServices services;
    std::unique_ptr<TForm1> form;
    QStringList boxes;
    QString chosenName;

private:
    FormatsScope formats_; // puts the regional formats back
};

// Three finite values and one NAN. The table's mean is (0,56 + 1,75 + 0,61) / 3 = 0,9733, with
// minimum 0,5600 and maximum 1,7500.
const std::vector<QStringList> kRecords = {
    {"1", "Кирпич", "0,03 - 2,00", "0,5600", "01.06.2017", "10:00:00"},
    {"2", "Бетон", "0,03 - 2,00", "1,7500", "01.06.2017", "10:05:00"},
    {"3", "Кирпич", "0,03 - 2,00", "NAN", "01.06.2017", "10:10:00"},
    {"4", "Кирпич", "0,03 - 2,00", "0,6100", "02.06.2017", "09:00:00"},
};

TEST_F(AnalysisMenuTest, StandsAfterEditAndFollowsTheLanguage)
{
    const QList<QAction*> menus = form->MainMenu1->actions();
    // The Analysis menu stands third, after File and Edit, and the Journal menu follows it.
    ASSERT_EQ(menus.size(), 6);
    EXPECT_EQ(menus[0]->menu(), form->File1);
    EXPECT_EQ(menus[1]->menu(), form->Edit1);
    EXPECT_EQ(menus[2]->menu(), form->AnalysisMenu1->Analysis1);
    EXPECT_EQ(menus[3]->menu(), form->JournalMenu1->Journal1);
    EXPECT_EQ(menus[4]->menu(), form->Language1);
    EXPECT_EQ(menus[5]->menu(), form->Help1);
    EXPECT_EQ(form->Edit1->actions(), (QList<QAction*>{form->Copy1, form->Copy2, form->Copy3})) << "Edit as it was";

    TAnalysisMenu& analysis = *form->AnalysisMenu1;
    auto texts = [&] {
        return QStringList{analysis.Analysis1->title(), analysis.Statistics1->text(), analysis.Chart1->text(),
                           StatusLine()};
    };
    const QStringList russian = {"Анализ", "Статистика по материалам", "График", "Таблица — измерений нет"};
    const QStringList english = {"Analysis", "Statistics by material", "Chart", "Table — no measurements"};
    EXPECT_EQ(texts(), russian);
    // Each language switch must change the menu texts and the status line together.
    form->Lang1->trigger();
    EXPECT_EQ(texts(), english);
    form->Lang0->trigger();
    EXPECT_EQ(texts(), russian);
    EXPECT_FALSE(analysis.Statistics1->icon().isNull());
    EXPECT_FALSE(analysis.Chart1->icon().isNull());
    EXPECT_TRUE(analysis.Chart1->shortcut().isEmpty());
}

TEST_F(AnalysisMenuTest, StatusLineFollowsSelectionSortProjectAndLanguage)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->statusBar()->findChild<TArchiveStatusLine*>(), form->StatusLine1);
    // Adding the status bar must not shrink the area the table is laid out in. The bar sits
    // directly below that area and reaches the window's bottom edge.
    EXPECT_EQ(form->centralWidget()->size(), QSize(684, 212)) << "the client area keeps its laid-out size";
    EXPECT_EQ(form->statusBar()->height(), 20) << "one row under it";
    EXPECT_EQ(form->statusBar()->geometry().top(), form->centralWidget()->geometry().bottom() + 1);
    EXPECT_EQ(form->statusBar()->geometry().bottom(), form->rect().bottom());

    FillArchive(kRecords);
    // The NAN record is counted apart and enters none of the figures.
    EXPECT_EQ(StatusLine(),
              QStringLiteral("Таблица — измерений: 3, среднее: 0,9733, мин.: 0,5600, макс.: 1,7500 Вт/(м*К); NAN: 1"));

    // The selection covers rows 1 and 2, whose values are 0,5600 and 1,7500, so the mean is (0,56
    // + 1,75) / 2 = 1,1550.
    form->StringGrid1->SelectCells({1, 1, 3, 2});
    EXPECT_EQ(StatusLine(),
              QStringLiteral("Выделено — измерений: 2, среднее: 1,1550, мин.: 0,5600, макс.: 1,7500 Вт/(м*К)"));

    // Records 4, 3, 2, 1 from the top: the selection now covers 0,6100 and NAN.
    SortByColumn(Table(), 0, -1);
    // The selection keeps its cells while the sort moves the records beneath it, so the figures
    // follow the new contents.
    EXPECT_EQ(StatusLine(),
              QStringLiteral("Выделено — измерений: 1, среднее: 0,6100, мин.: 0,6100, макс.: 0,6100 Вт/(м*К); NAN: 1"));

    form->StringGrid1->SetCurrentCell(2, 1); // one cell: the whole table again
    EXPECT_TRUE(StatusLine().startsWith(QStringLiteral("Таблица — измерений: 3,")));

    // A five-column project written partly on a point desktop: its values
    // read here too; a text that is no number is counted apart.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Four rows: a header and three records. Only the header is no measurement.
    GridData project(5, 4);
    const QStringList cells[] = {{"№", "Материал", "Величина", "Дата", "Время"},
                                 {"1", "Бетон", "1.5000", "6/1/17", "10:00:00"},
                                 {"2", "Бетон", "2,5000", "01.06.2017", "10:00:00"},
                                 {"3", "Бетон", "—", "01.06.2017", "10:00:00"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col)
            project.SetCell(col, row, cells[row][col]);
    chosenName = folder.filePath(QStringLiteral("project.tl"));
    // The project is written first. N2's action then gets chosenName from the dialog handler and
    // loads it, replacing the six-column table with five columns.
    SaveProject(project, chosenName);
    form->N2->trigger();
    EXPECT_EQ(Table().ColCount(), 5);
    // "1.5000" and "2,5000" both read as numbers, giving mean (1,5 + 2,5) / 2 = 2,0000. The "—" is
    // counted under "не числа".
    EXPECT_EQ(
        StatusLine(),
        QStringLiteral("Таблица — измерений: 2, среднее: 2,0000, мин.: 1,5000, макс.: 2,5000 Вт/(м*К); не числа: 1"));

    form->Lang1->trigger();
    // The text is read directly, without the event-loop turns StatusLine runs, so the switch must
    // update the line immediately.
    EXPECT_EQ(form->StatusLine1->text(),
              QStringLiteral("Table — measurements: 2, mean: 2,0000, min: 1,5000, max: 2,5000 W/(m*K); not numbers: 1"))
        << "at once, with the other texts";
}

TEST_F(AnalysisMenuTest, WindowsOpenBesideTheTableAndAChartClickSelectsARow)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    FillArchive(kRecords);
    // The table's changes are handed on before the windows open, so both read all four records.
    form->StringGrid1->FlushChanges();

    form->AnalysisMenu1->Statistics1->trigger();
    form->AnalysisMenu1->Chart1->trigger();
    QPointer<TStatisticsWindow> statistics = form->findChild<TStatisticsWindow*>();
    QPointer<TChartWindow> chart = form->findChild<TChartWindow*>();
    ASSERT_TRUE(statistics && chart);
    EXPECT_TRUE(statistics->isVisible() && chart->isVisible());
    // Both windows open without a modal loop, so the main window still takes input.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the table stays usable";
    // The statistics window counts the three finite values and leaves out the NAN.
    EXPECT_EQ(statistics->Statistics().Overall.Values.Count, 3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));

    // Кирпич's second point is record 4; the table puts it in row 4.
    SortByColumn(Table(), 0, -1);
    form->StringGrid1->FlushChanges();
    // After the descending sort, record 4 stands in row 1.
    ASSERT_EQ(Table().Cell(0, 1), QStringLiteral("4"));
    const QPoint point = chart->PointPosition({1, 1});
    QTest::mouseClick(chart->ChartView->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    // The click selects row 1 from column 1 to 5. The status line then shows that row's single
    // value, 0,6100.
    EXPECT_EQ(Table().Selection(), (GridRect{1, 1, 5, 1}));
    EXPECT_EQ(StatusLine(),
              QStringLiteral("Выделено — измерений: 1, среднее: 0,6100, мин.: 0,6100, макс.: 0,6100 Вт/(м*К)"));

    statistics->close();
    chart->close();
    // Closed windows are deleted later. Sending the posted deferred deletes now lets the QPointers
    // become null within the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(statistics.isNull() && chart.isNull()) << "a closed window is gone";
}

} // namespace
