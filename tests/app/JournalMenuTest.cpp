// The Journal menu after Analysis, and every opened project going to the
// journal without asking, with "N новых, M уже в журнале" in the status line;
// the settings window keeps a place the journal can be at and the switch.

#include "app/JournalMenu.h"
#include "app/AnalysisMenu.h"
#include "app/MainWindow.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/StringGrid.h"
#include "journal/JournalLocation.h"
#include "platform/MessageBox.h"
#include "tables/ProjectFile.h"
#include "tests/support/TableHelpers.h"
#include "windows/JournalSettingsWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

GridData SmallArchive()
{
    GridData table(5, 3);
    const QStringList rows[] = {{"№", "Материал", "Величина, Вт/(м*К)", "Дата", "Время"},
                                {"1", "Кирпич", "0.5000", "01.03.2024", "10:00:00"},
                                {"2", "Кирпич", "0.6000", "01.03.2024", "10:05:00"}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            table.SetCell(col, row, rows[row][col]);
    return table;
}

TEST(JournalMenu, StandsAfterAnalysisInTheCurrentLanguage)
{
    TForm1 form;
    const QList<QAction*> menus = form.MainMenu1->actions();
    const qsizetype journal = menus.indexOf(form.JournalMenu1->Journal1->menuAction());
    ASSERT_GE(journal, 1);
    EXPECT_EQ(menus[journal - 1], form.AnalysisMenu1->Analysis1->menuAction());
    EXPECT_EQ(menus[journal + 1], form.Language1->menuAction());
    EXPECT_EQ(form.JournalMenu1->Journal1->title(), QStringLiteral("Журнал"));
    form.ApplyLanguage(1);
    EXPECT_EQ(form.JournalMenu1->Journal1->title(), QStringLiteral("Journal"));
    EXPECT_EQ(form.JournalMenu1->JournalSettings1->text(), QStringLiteral("Journal settings…"));
    form.ApplyLanguage(0);
}

TEST(JournalMenu, OpenedProjectsGoToTheJournalOnceUnlessTurnedOff)
{
    QTemporaryDir folder;
    const QString project = folder.filePath(QStringLiteral("archive.tl"));
    SaveProject(SmallArchive(), project);
    JournalSettings::SetLocation(folder.filePath(QStringLiteral("journal.sqlite")));
    JournalSettings::SetAdding(true);
    std::vector<QString> boxes;
    SetMessageBoxHandler([&](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
    SetFileDialogHandler([&](TFileDialog& dialog) {
        dialog.FileName = project;
        return true;
    });
    TForm1 form;
    form.N2->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("2 новых, 0 уже в журнале"));
    form.N2->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("0 новых, 2 уже в журнале"));
    form.ApplyLanguage(1);
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("0 new, 2 already in the journal"));
    form.ApplyLanguage(0);

    JournalSettings::SetAdding(false);
    JournalSettings::SetLocation(QStringLiteral("/proc/version")); // would fail, is not asked
    form.N2->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty());

    // A journal that cannot take them says so; the table stays.
    JournalSettings::SetAdding(true);
    form.N2->trigger();
    QCoreApplication::processEvents();
    SetMessageBoxHandler({});
    SetFileDialogHandler({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("/proc/version"))) << boxes[0].toStdString();
    EXPECT_EQ(form.StringGrid1->Data().Cell(1, 1), QStringLiteral("Кирпич"));
    JournalSettings::SetLocation(QString());
}

TEST(JournalSettingsWindow, KeepsAPlaceTheJournalCanBeAtAndTheSwitch)
{
    JournalSettings::SetLocation(QString());
    JournalSettings::SetAdding(true);
    TJournalSettingsWindow window;
    EXPECT_EQ(window.Place1->text(), DefaultJournalPath());
    EXPECT_TRUE(window.Adding1->isChecked());
    window.Place1->setText(QStringLiteral("postgresql://lab:secret@db/tlm"));
    window.accept();
    EXPECT_TRUE(window.Problem1->isVisibleTo(&window));
    EXPECT_TRUE(JournalSettings::Location().isEmpty()) << "a password is never kept";
    window.Place1->setText(QStringLiteral("postgresql://lab@db/tlm?sslmode=require"));
    window.Adding1->setChecked(false);
    window.accept();
    EXPECT_EQ(JournalSettings::Location(), QStringLiteral("postgresql://lab@db/tlm?sslmode=require"));
    EXPECT_FALSE(JournalSettings::Adding());
    JournalSettings::SetLocation(QString());
    JournalSettings::SetAdding(true);
}

// The database takes the journal's file name as text: a name that is no
// UTF-8 would open another file, so it is refused and said, both from the
// file dialog and typed (as the dialog shows it, with U+FFFD).
TEST(JournalSettingsWindow, RefusesANameThatIsNoUtf8)
{
    JournalSettings::SetLocation(QString());
    QTemporaryDir dir;
    const QString chosen = FileNameText(QFile::encodeName(dir.path()) + "/\xea\xf3\xf0\xed\xe0\xeb.sqlite");
    SetFileDialogHandler([&](TFileDialog& dialog) {
        dialog.FileName = chosen;
        return true;
    });
    TJournalSettingsWindow window;
    const QString before = window.Place1->text();
    window.Browse1->click();
    SetFileDialogHandler({});
    EXPECT_EQ(window.Place1->text(), before) << "the name is not taken";
    EXPECT_TRUE(window.Problem1->isVisibleTo(&window));
    EXPECT_TRUE(window.Problem1->text().contains(QStringLiteral("UTF-8")));

    window.Problem1->hide();
    window.Place1->setText(dir.filePath(QStringLiteral("\uFFFD.sqlite")));
    window.accept();
    EXPECT_TRUE(window.Problem1->isVisibleTo(&window));
    EXPECT_TRUE(JournalSettings::Location().isEmpty());
}

} // namespace
