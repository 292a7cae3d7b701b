// The journal window over a real SQLite journal: the table fetches a page at
// a time as it scrolls, the filters start it over, and a sample is made of
// the selected rows.
#include "tests/journal/JournalSamples.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<Journal> JournalIn(const QTemporaryDir& folder, int measurements)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error));
    auto journal = std::make_unique<Journal>(location);
    journal->Import(SampleArchive(0, measurements, 4), {});
    return journal;
}

TEST(JournalModel, FetchesAPageAtATimeUntilTheEnd)
{
    QTemporaryDir folder;
    const auto journal = JournalIn(folder, 2 * JournalModel::kPageRows + 10);
    JournalModel model(*journal);
    EXPECT_EQ(model.rowCount(), JournalModel::kPageRows);
    int fetches = 0;
    while (model.canFetchMore({})) {
        model.fetchMore({});
        ++fetches;
    }
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(model.rowCount(), 2 * JournalModel::kPageRows + 10);
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_EQ(model.data(model.index(row, 0)).toString(), QString::number(row)) << "every row once, in order";
    EXPECT_EQ(model.data(model.index(5, 1)).toString(), QStringLiteral("Материал 1"));

    JournalFilter material;
    material.Material = QStringLiteral("Material 2");
    model.SetFilter(material);
    EXPECT_EQ(model.rowCount(), 130); // 2, 6, …, 518
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST(JournalWindow, FiltersAndMakesASampleOfTheSelection)
{
    QTemporaryDir folder;
    TJournalWindow window(JournalIn(folder, 1000));
    window.show();
    EXPECT_LE(window.Model().rowCount(), 2 * JournalModel::kPageRows) << "the first screen, not the journal";
    window.MaterialEdit->setText(QStringLiteral("Material 3"));
    window.MinEdit->setText(QStringLiteral("0,06"));
    window.ApplyFilter();
    const int rows = window.Model().rowCount();
    ASSERT_GT(rows, 3);
    for (int row = 0; row < rows; ++row)
        EXPECT_GE(window.Model().Entry(row).Taken.Value, 0.06);
    for (int row : {0, 2, 3})
        window.Table->selectionModel()->select(window.Model().index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(window.SampleOfSelection(QStringLiteral("Выбранные")), 3);
}

TEST(JournalWindow, ClosesWithAnEditStillBeingEdited)
{
    QTemporaryDir folder;
    auto window = std::make_unique<TJournalWindow>(JournalIn(folder, 10));
    window->show();
    QApplication::setActiveWindow(window.get());
    window->MaterialEdit->setFocus();
    QCoreApplication::processEvents();
    window->MaterialEdit->setText(QStringLiteral("Material 1"));
    ASSERT_TRUE(window->MaterialEdit->hasFocus());
    window.reset(); // the edit's focus-out must not reach the journal that went first
}

} // namespace
