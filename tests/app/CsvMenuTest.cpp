// The File menu's "Сохранить в CSV" / "Save as CSV": right after "Save to
// Excel", in the current language, and it saves the table shown.

#include "app/MainWindow.h"
#include "output/csv/CsvText.h"
#include "platform/FileDialog.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tests/support/QuestionScript.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

// Save1 comes first in the File menu and SaveCsv1 right after it; the item's text follows
// ApplyLanguage, with 0 giving the Russian text and 1 the English one, and switching back restores
// the Russian.
TEST(CsvMenu, StandsAfterSaveToExcelInTheCurrentLanguage)
{
    TestServices services;
    TForm1 form(services);
    const QList<QAction*> items = form.File1->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0], form.Save1);
    EXPECT_EQ(items[1], form.SaveCsv1);
    EXPECT_EQ(form.SaveCsv1->text(), QStringLiteral("Сохранить в CSV"));
    form.ApplyLanguage(1);
    EXPECT_EQ(form.SaveCsv1->text(), QStringLiteral("Save as CSV"));
    form.ApplyLanguage(0);
    EXPECT_EQ(form.SaveCsv1->text(), QStringLiteral("Сохранить в CSV"));
}

TEST(CsvMenu, SavesTheTableShownOrRefusesAnUnreadArchive)
{
    TestServices services;
    TForm1 form(services);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.csv"));
    std::vector<QString> boxes;
    services.SetMessageBoxHandler([&](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
    // Every save dialog picks path and is accepted, so each trigger reaches the write.
    services.SetFileDialogHandler([&](TFileDialog& dialog) {
        dialog.FileName = path;
        return true;
    });

    // With no data row in the table, the command shows the "Архив не считан!" box and writes
    // nothing.
    form.SaveCsv1->trigger();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Архив не считан!")});
    EXPECT_FALSE(QFile::exists(path));

    GridData& table = form.StringGrid1->Data();
    table.SetCell(0, 1, QStringLiteral("1"));
    // The material name holds a semicolon and quotes, so the file shows how cells with separators
    // are quoted; it is compared byte for byte with CsvBytes for the current separator.
    table.SetCell(1, 1, QStringLiteral("Кирпич; \"М100\""));
    form.SaveCsv1->trigger();
    // boxes and path are destroyed before services, which was declared first; clearing the
    // handlers leaves nothing that could reach them after that.
    services.SetFileDialogHandler({});
    services.SetMessageBoxHandler({});
    // The second save showed no box.
    EXPECT_EQ(boxes.size(), 1u);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), CsvBytes(table, CsvSeparator()));
}
