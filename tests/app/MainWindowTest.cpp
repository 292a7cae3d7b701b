/*
 * Drives the main window through gtest while the application's platform services record message
 * boxes, file dialogs and shell opens instead of showing them, so each test can check what the
 * window asked for and in what order. SetUp resets the global language and sort direction,
 * installs the recorders and only then builds a fresh TForm1, which TearDown destroys before
 * clearing the handlers. Tests fill and read the grid through GridData and click cells at their
 * on-screen centres. An empty chosenName makes the recorded file dialog report a cancel, and a set
 * one is handed back as the chosen file. A derived fixture plays desktop drag and drop against a
 * temporary folder, and two tests at the end check the application object alone.
 */
#include "app/MainWindow.h"

#include "platform/Application.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "platform/Shell.h"
#include "platform/StringGrid.h"
#include "tables/ArchiveSort.h"
#include "tables/ProjectFile.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/TemporaryFolder.h"
#include "texts/MainTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

namespace {

// One recorded message box; boxes keeps them in the order the handler received them.
struct Box {
    QString text;
    QString caption;
    MessageIcon icon;
};

// The services object belongs to the application and outlives every test, so handlers that capture
// this must be cleared in TearDown, or a later window or error report would call into a destroyed
// fixture.
class MainWindowTest : public testing::Test {
protected:
    // The recorders are installed before the window is built, so anything its constructor reports
    // or opens already lands in boxes, events or opened.
    void SetUp() override
    {
        // Starting from 1 lets the Russian start test tell a constructor that sets Lang to 0 from
        // one that leaves the previous value.
        Lang = 1; // a start must set it back
        // Sort tests expect the first header click to give 1 and the next -1, so each test starts
        // from 0.
        SortDirection = 0;
        // Besides the box itself, "box" goes into events so a test can check that a dialog came
        // before the box.
        services.SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon icon) {
            events << QStringLiteral("box");
            boxes.push_back({text, caption, icon});
        });
        // Records the dialog's object name and filter; with chosenName empty it returns false,
        // which the window takes as a cancel, otherwise it writes the chosen name into the dialog
        // and accepts.
        services.SetFileDialogHandler([this](TFileDialog& dialog) {
            events << QStringLiteral("dialog:") + dialog.objectName();
            dialogFilter = dialog.Filter;
            if (chosenName.isEmpty())
                return false;
            dialog.FileName = chosenName;
            return true;
        });
        // Help tests count these URLs; returning true means no viewer is launched and no failure
        // is reported.
        services.SetShellOpenHandler([this](const QUrl& url) {
            opened << url;
            return true;
        });
        form = std::make_unique<TForm1>(services);
    }

    // The window goes first, while the recorders still exist, and then every handler is emptied so
    // none outlives this fixture.
    void TearDown() override
    {
        form.reset();
        services.SetMessageBoxHandler({});
        services.SetFileDialogHandler({});
        services.SetShellOpenHandler({});
    }

    // The grid's own data; FillArchive calls FlushChanges after writing through it before the
    // widget is clicked.
    GridData& Table() { return form->StringGrid1->Data(); }

    // Keyboard tests need this: shortcuts and focus changes only reach a window that the window
    // manager has activated.
    void ShowActive()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A six-column archive of three records with the given values.
    // Values are written with a point here and stored with the regional
    // separator, as a read on this desktop stores them.
    void FillArchive(const QStringList& values)
    {
        // One row per value plus the header row: three values give four rows, records in rows 1 to
        // 3, numbered 1 to 3 in column 0.
        GridData& table = Table();
        table.SetRowCount(static_cast<int>(values.size()) + 1);
        for (int i = 0; i < values.size(); ++i) {
            const int row = i + 1;
            table.SetCell(0, row, QString::number(row));
            table.SetCell(1, row, QStringLiteral("Объект %1").arg(row));
            table.SetCell(2, row, QStringLiteral("0.03 - 2.00"));
            // Under a comma locale "0.0345" is stored as "0,0345", the form a sort must parse.
            table.SetCell(3, row, QString(values.at(i)).replace(QLatin1Char('.'), Formats().DecimalSeparator));
            table.SetCell(4, row, QStringLiteral("01.06.2017"));
            // Row 2 gets "12:00:02", so each record has its own time.
            table.SetCell(5, row, QStringLiteral("12:00:0%1").arg(row));
        }
        // Passes the written cells on to the widget before the test clicks or sorts.
        form->StringGrid1->FlushChanges();
    }

    // Reads a column of the records, header row skipped, and turns the regional separator back
    // into a point so the expected lists read the same on every desktop.
    QStringList Column(int col)
    {
        QStringList texts;
        for (int row = 1; row < Table().RowCount(); ++row)
            texts << QString(Table().Cell(col, row)).replace(Formats().DecimalSeparator, QLatin1Char('.'));
        return texts;
    }

    // Clicks the deepest child under the cell's centre, with the point mapped into that child, so
    // a click on row 0 reaches whatever widget draws the header.
    void ClickCell(int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        TStringGrid* grid = form->StringGrid1;
        const QPoint point = grid->CellRect(col, row).center();
        QWidget* target = grid->childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, button, Qt::NoModifier, target->mapFrom(grid, point));
    }

    // Every text of the main window that follows the language.
    QStringList Texts()
    {
        // The order is fixed, so two calls compare item by item; the header cells of every column
        // follow, "№" included.
        QStringList texts = {form->windowTitle(),
                             form->File1->title(),
                             form->Save1->text(),
                             form->N1->text(),
                             form->N2->text(),
                             form->Print1->text(),
                             form->Exit1->text(),
                             form->Edit1->title(),
                             form->Copy1->text(),
                             form->Copy2->text(),
                             form->Copy3->text(),
                             form->Help1->title(),
                             form->Contents1->text(),
                             form->About1->text(),
                             form->Button1->text(),
                             form->Button2->text(),
                             form->SpeedButton1->toolTip(),
                             form->Language1->title(),
                             form->Lang0->text(),
                             form->Lang1->text()};
        for (int col = 0; col < Table().ColCount(); ++col)
            texts << Table().Cell(col, 0);
        return texts;
    }

    // The application object's, as main hands them to the main window: the
    // standard error report shows its boxes there too.
    PlatformServices& services = static_cast<TApplication*>(QCoreApplication::instance())->Services();
    std::unique_ptr<TForm1> form;
    std::vector<Box> boxes;
    // "box" and "dialog:<object name>" entries in the order they happened.
    QStringList events;
    // The name the recorded file dialog returns; empty means the dialog is cancelled.
    QString chosenName;
    QString dialogFilter;
    QList<QUrl> opened;
};

// Nine rows are the header and eight empty records; column 0 uses the default width of 40.
TEST_F(MainWindowTest, StartsInRussianWithAnEmptySixColumnArchive)
{
    EXPECT_EQ(Lang.load(), 0);
    EXPECT_TRUE(form->Lang0->isChecked());
    EXPECT_FALSE(form->Lang1->isChecked());
    const GridData& table = Table();
    EXPECT_EQ(table.ColCount(), 6);
    EXPECT_EQ(table.RowCount(), 9);
    EXPECT_EQ(table.FixedRows(), 1);
    EXPECT_EQ(table.FixedCols(), 1);
    EXPECT_EQ(table.DefaultColWidth(), 40);
    EXPECT_EQ(table.DefaultRowHeight(), 20);
    const int widths[] = {40, 99, 146, 123, 107, 111};
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(table.ColWidth(col), widths[col]);
    const QStringList header = {"№", "Материал", "Диапазон, Вт/(м*К)", "Величина, Вт/(м*К)", "Дата", "Время"};
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(table.Cell(col, 0), header.at(col));
    for (int row = 1; row < 9; ++row)
        for (int col = 0; col < 6; ++col)
            EXPECT_TRUE(table.Cell(col, row).isEmpty());
    EXPECT_TRUE(ArchiveIsEmpty(table));
}

TEST_F(MainWindowTest, EveryTextFollowsTheLanguage)
{
    // Reading through a function fetches the text anew after each switch; pair is indexed by
    // language, 0 Russian and 1 English.
    struct Shown {
        std::function<QString()> text;
        const TextPair& pair;
    };
    TForm1* f = form.get();
    GridData& table = Table();
    // f and table stay valid for the whole test since the form lives until TearDown.
    const std::vector<Shown> shown = {
        {[f] { return f->windowTitle(); }, MainTexts.Caption},
        {[f] { return f->File1->title(); }, MainTexts.File},
        {[f] { return f->Save1->text(); }, MainTexts.SaveToExcel},
        {[f] { return f->N1->text(); }, MainTexts.CreateProject},
        {[f] { return f->N2->text(); }, MainTexts.OpenProject},
        {[f] { return f->Print1->text(); }, MainTexts.Print},
        {[f] { return f->Exit1->text(); }, MainTexts.Exit},
        {[f] { return f->Edit1->title(); }, MainTexts.Edit},
        {[f] { return f->Copy1->text(); }, MainTexts.CopyTable},
        {[f] { return f->Copy2->text(); }, MainTexts.CopySelection},
        {[f] { return f->Copy3->text(); }, MainTexts.Screenshot},
        {[f] { return f->Help1->title(); }, MainTexts.Help},
        {[f] { return f->Contents1->text(); }, MainTexts.Contents},
        {[f] { return f->About1->text(); }, MainTexts.About},
        {[f] { return f->Button1->text(); }, MainTexts.ReadArchive},
        {[f] { return f->Button2->text(); }, MainTexts.MaterialsSettings},
        {[f] { return f->SpeedButton1->toolTip(); }, MainTexts.ClockHint},
        {[&table] { return table.Cell(1, 0); }, MainTexts.MaterialHeader},
        {[&table] { return table.Cell(2, 0); }, MainTexts.RangeHeader},
        {[&table] { return table.Cell(3, 0); }, MainTexts.ValueHeader},
        {[&table] { return table.Cell(4, 0); }, MainTexts.DateHeader},
        {[&table] { return table.Cell(5, 0); }, MainTexts.TimeHeader},
    };
    // 1, 0, 1 switches to English, back to Russian and to English again, so a switch that works
    // only once fails.
    for (int language : {1, 0, 1}) {
        SCOPED_TRACE(language);
        (language == 0 ? form->Lang0 : form->Lang1)->trigger();
        EXPECT_EQ(Lang.load(), language);
        EXPECT_EQ(form->Lang0->isChecked(), language == 0);
        EXPECT_EQ(form->Lang1->isChecked(), language == 1);
        for (const Shown& s : shown)
            EXPECT_EQ(s.text(), s.pair[language]);
        // The number header and the language menu's own texts are the same in both languages.
        EXPECT_EQ(table.Cell(0, 0), QStringLiteral("№"));
        EXPECT_EQ(form->Language1->title(), QStringLiteral("Language(Язык)"));
        EXPECT_EQ(form->Lang0->text(), QStringLiteral("русский"));
        EXPECT_EQ(form->Lang1->text(), QStringLiteral("english"));
    }
    // Checked after the loop, which ended on English.
    EXPECT_EQ(form->N1->text().at(0), QChar(0x0421)) << "the English item starts with the Cyrillic Es";
}

// Qt's own dialogs speak the interface language: Russian at start, English
// after the switch, Russian again after switching back.
TEST_F(MainWindowTest, QtsOwnDialogsFollowTheLanguage)
{
    // A non-native dialog is built so its labels and buttons exist as Qt children that can be
    // found by object name.
    const auto fileDialogTexts = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList texts;
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            texts << dialog.findChild<QLabel*>(QLatin1String(name))->text();
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
            texts << button->text();
        return texts;
    };
    const QStringList russian = fileDialogTexts();
    EXPECT_TRUE(russian.contains(QStringLiteral("&Имя файла:"))) << russian.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(russian.contains(QStringLiteral("Отмена"))) << russian.join(QLatin1Char('|')).toStdString();
    // translate returns what the installed Qt translator gives for this context.
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Просмотр печати"));

    form->Lang1Click(form->Lang1);
    const QStringList english = fileDialogTexts();
    EXPECT_TRUE(english.contains(QStringLiteral("File &name:"))) << english.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("Cancel")));
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Print Preview"));

    form->Lang0Click(form->Lang0);
    EXPECT_EQ(fileDialogTexts(), russian);
}

TEST_F(MainWindowTest, EnglishAndBackLeavesTheStartTexts)
{
    const QStringList atStart = Texts();
    form->Lang1Click(form->Lang1);
    EXPECT_NE(Texts(), atStart);
    form->Lang0Click(form->Lang0);
    EXPECT_EQ(Texts(), atStart);
}

// Both texts are spoiled first, so they can only match the start again if choosing the language
// already in force rewrites every text.
TEST_F(MainWindowTest, ChoosingTheLanguageInForceAppliesEveryTextAgain)
{
    const QStringList atStart = Texts();
    form->Button1->setText(QStringLiteral("stale"));
    Table().SetCell(3, 0, QStringLiteral("stale"));
    form->Lang0->trigger(); // already checked: the click unchecks it first
    EXPECT_TRUE(form->Lang0->isChecked());
    EXPECT_FALSE(form->Lang1->isChecked());
    EXPECT_EQ(Texts(), atStart);
}

TEST_F(MainWindowTest, FiveColumnArchiveGetsItsOwnHeadersAndKeepsItsBody)
{
    // The window is told a generation of meter before the table is cut to five columns; the
    // expected headers below are those of a five-column archive.
    form->Meter().SetNewGeneration(1);
    GridData& table = Table();
    table.SetColCount(5);
    table.SetRowCount(3);
    table.SetCell(1, 1, QStringLiteral("Object 1"));
    table.SetCell(2, 1, QStringLiteral("0.0345"));
    table.SetCell(1, 2, QStringLiteral("Объект 2"));
    // For both languages the headers change while the record cells, in any language they were
    // written, stay as they are.
    for (int language : {1, 0}) {
        form->ApplyLanguage(language);
        EXPECT_EQ(table.Cell(0, 0), QStringLiteral("№"));
        EXPECT_EQ(table.Cell(1, 0), MainTexts.MaterialHeader[language]);
        EXPECT_EQ(table.Cell(2, 0), MainTexts.ValueHeader[language]);
        EXPECT_EQ(table.Cell(3, 0), MainTexts.DateHeader[language]);
        EXPECT_EQ(table.Cell(4, 0), MainTexts.TimeHeader[language]);
        for (int col = 0; col < table.ColCount(); ++col)
            for (int i : {0, 1})
                EXPECT_NE(table.Cell(col, 0), MainTexts.RangeHeader[i]);
        EXPECT_EQ(table.Cell(1, 1), QStringLiteral("Object 1")) << "names are not translated";
        EXPECT_EQ(table.Cell(1, 2), QStringLiteral("Объект 2"));
        EXPECT_EQ(table.Cell(2, 1), QStringLiteral("0.0345"));
    }
}

TEST_F(MainWindowTest, LayoutFollowsTheWindowSize)
{
    form->show();
    QWidget* client = form->centralWidget();
    EXPECT_EQ(client->size(), QSize(684, 212));
    EXPECT_EQ(form->StringGrid1->geometry(), QRect(0, 0, 684, 163));
    EXPECT_EQ(form->Button1->geometry(), QRect(52, 175, 138, 25));
    EXPECT_EQ(form->Button2->geometry(), QRect(489, 175, 139, 26));
    EXPECT_EQ(form->SpeedButton1->geometry(), QRect(339, 176, 23, 23));
    EXPECT_EQ(form->minimumWidth(), 400);

    // After growing 100 by 50 the client is 784 by 262, the grid 213 high (163 + 50), and the
    // buttons move down by 50: 175 to 225 and 176 to 226.
    form->resize(form->width() + 100, form->height() + 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(client->size(), QSize(784, 262));
    EXPECT_EQ(form->StringGrid1->geometry(), QRect(0, 0, 784, 213)) << "the table grows with the window";
    EXPECT_EQ(form->Button1->y(), 225) << "the buttons stay on the bottom edge";
    EXPECT_EQ(form->Button2->y(), 225);
    EXPECT_EQ(form->SpeedButton1->y(), 226);
    // The clock button's centre keeps its share of the width: (339 + 11) * 784 / 684 is 401 in
    // integer arithmetic, so its x must be 390.
    EXPECT_EQ(form->SpeedButton1->x() + 23 / 2, (339 + 23 / 2) * 784 / 684);
}

// The usual keys stand beside their commands, in both languages; Ctrl+C and
// F1 belong to the table and the window, so their items only show them.
TEST_F(MainWindowTest, MenuItemsCarryPicturesAndTheShortcutsUsersExpect)
{
    // items and keys run in parallel, and item i also shows picture i of ImageList1; an empty key
    // means no shortcut.
    const QList<QAction*> items = {form->Save1, form->N1,    form->N2,    form->Print1, form->Exit1,     form->Copy1,
                                   form->Copy2, form->Copy3, form->Lang0, form->Lang1,  form->Contents1, form->About1};
    const QStringList keys = {"", "Ctrl+S", "Ctrl+O", "Ctrl+P", "Ctrl+Q", "", "Ctrl+C", "", "", "", "F1", ""};
    ASSERT_EQ(form->ImageList1->Count(), 12);
    for (int language : {1, 0}) {
        form->ApplyLanguage(language);
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->shortcut().toString(QKeySequence::PortableText), keys[i])
                << items[i]->objectName().toStdString() << " in language " << language;
    }
    // With Qt::WidgetShortcut the key only fires while the action's own widget has the focus, so
    // the menu item just displays it.
    EXPECT_EQ(form->Copy2->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(form->Contents1->shortcutContext(), Qt::WidgetShortcut);
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_FALSE(items[i]->icon().isNull()) << items[i]->objectName().toStdString();
        // Asking for 16 by 16 at device pixel ratio 2 must give 32 by 32 pixels.
        const QPixmap doubled = items[i]->icon().pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(doubled.size(), QSize(32, 32))
            << items[i]->objectName().toStdString() << ": drawn for twice the pixels too, sharp at scale 2";
        EXPECT_EQ(items[i]->icon().cacheKey(), form->ImageList1->Icon(i).cacheKey())
            << items[i]->objectName().toStdString() << " shows picture " << i;
    }
    EXPECT_TRUE(form->N9->isSeparator());
    EXPECT_TRUE(form->N8->isSeparator());
    EXPECT_FALSE(form->SpeedButton1->icon().isNull());
    // The clock button shows its picture alone.
    EXPECT_TRUE(form->SpeedButton1->text().isEmpty() ||
                form->SpeedButton1->toolButtonStyle() == Qt::ToolButtonIconOnly);
}

TEST_F(MainWindowTest, ShortcutsRunTheirCommands)
{
    ShowActive();
    FillArchive({"0.0500", "0.0345"});
    form->StringGrid1->SetCurrentCell(3, 1);
    form->StringGrid1->setFocus();
    // chosenName is empty, so both dialogs are recorded and cancelled.
    QTest::keyClick(form->StringGrid1, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(form->StringGrid1, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(events, (QStringList{"dialog:SaveDialog2", "dialog:OpenDialog1"}));

    QString modal;
    // The zero timer fires inside the preview's modal loop, records which dialog is modal and
    // closes it so keyClick returns.
    QTimer::singleShot(0, [&modal] {
        QWidget* shown = QApplication::activeModalWidget();
        modal = shown ? QString::fromLatin1(shown->metaObject()->className()) : QStringLiteral("none");
        if (shown)
            shown->close();
    });
    QTest::keyClick(form->StringGrid1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(modal, QStringLiteral("ReportPreviewDialog"));

    // Ctrl+C is the table's: one cell selected copies the whole table, which
    // the item "copy selection" would not.
    QApplication::clipboard()->clear();
    QTest::keyClick(form->StringGrid1, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Объект 1")) && copied.contains(QStringLiteral("Объект 2")))
        << copied.toStdString();

    // Activation is waited for again after the modal preview has closed, since Ctrl+Q only reaches
    // an active window.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->StringGrid1, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, TabGoesThroughTheControlsAndCtrlTabThroughTheCells)
{
    ShowActive();
    form->StringGrid1->SetCurrentCell(1, 1);
    form->StringGrid1->setFocus();
    // As they lie on screen: the buttons left to right, then the table again.
    const std::vector<QWidget*> order = {form->Button1, form->SpeedButton1, form->Button2, form->StringGrid1};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Ctrl+Tab moves the current cell from column 1 to column 2 in the same row and leaves the
    // focus on the table.
    QTest::keyClick(form->StringGrid1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->StringGrid1);
    EXPECT_EQ(form->StringGrid1->Col(), 2);
    EXPECT_EQ(form->StringGrid1->Row(), 1);
}

TEST_F(MainWindowTest, TheCaptionNamesTheOpenProject)
{
    QTemporaryDir dir;
    FillArchive({"0.0500"});
    // The name does not exist yet: the first trigger fails to open it and shows a box, then the
    // next one writes the file under that name.
    chosenName = dir.filePath(QStringLiteral("Arhive.tl"));
    form->N2->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТЛМ")) << "a file that cannot be opened names nothing";
    form->N1->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТЛМ — Arhive.tl")) << "a saved table is that project";

    chosenName = dir.filePath(QStringLiteral("второй.tl"));
    // A copy under a Cyrillic name, so opening it changes the project the caption names.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("Arhive.tl")), chosenName));
    form->N2->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТЛМ — второй.tl"));
    form->Lang1Click(form->Lang1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Mobile measuring of heat conductivity — второй.tl"));
    form->Lang0Click(form->Lang0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТЛМ — второй.tl"));

    QFile damaged(dir.filePath(QStringLiteral("damaged.tl")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A file that is not a valid project, written on purpose so that opening it fails.
    damaged.write(QByteArray::fromHex("0600000009000000ff"));
    damaged.close();
    chosenName = damaged.fileName();
    form->N2->trigger();
    // One box from the failed first open and one from this file.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТЛМ — второй.tl")) << "the table is still the one opened";
}

// Drag and drop as the desktop delivers it: the enter decides whether the
// window takes the drop, the drop opens the file once the drag has ended.
class DroppedFiles : public MainWindowTest {
protected:
    // Drags the files over the table and lets go; true when the window took
    // them (only then does the desktop drop them).
    bool DragAndDrop(const QList<QUrl>& urls)
    {
        // The enter event starts ignored, so only the window accepting it counts; the drop is sent
        // only then, as a desktop does.
        QMimeData data;
        data.setUrls(urls);
        QWidget* table = form->StringGrid1->viewport();
        QDragEnterEvent enter(QPoint(100, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(table, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(100, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &drop);
        // The open runs after the drop has been delivered, so queued events are processed before
        // the result is checked.
        QCoreApplication::processEvents();
        return true;
    }

    QString SavedProject(const QString& name)
    {
        // A six-column, three-row project with two records and one value, saved into the temporary
        // folder.
        GridData saved(6, 3);
        saved.SetCell(0, 1, QStringLiteral("1"));
        saved.SetCell(3, 1, QStringLiteral("0.0345"));
        saved.SetCell(0, 2, QStringLiteral("2"));
        const QString path = dir.filePath(name);
        SaveProject(saved, path);
        return path;
    }

    TemporaryFolder dir;
};

TEST_F(DroppedFiles, AProjectFileOpensAsOpenProjectWouldOpenIt)
{
    // The upper-case extension is accepted too, and no dialog is recorded.
    const QString project = SavedProject(QStringLiteral("Архив замеров.TL"));
    form->show();
    EXPECT_TRUE(DragAndDrop({QUrl::fromLocalFile(project)}));
    EXPECT_TRUE(events.isEmpty()) << "no dialog";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Table().RowCount(), 3);
    EXPECT_EQ(Table().Cell(3, 1), QStringLiteral("0.0345"));
    // The dropped path becomes the open dialog's file name, as opening from the menu would leave
    // it.
    EXPECT_EQ(form->OpenDialog1->FileName, project);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТЛМ — Архив замеров.TL"));
}

// A file manager sends the name's bytes percent-encoded; bytes that are no
// UTF-8 must open that very file, not one named with U+FFFD.
TEST_F(DroppedFiles, ANameThatIsNoUtf8OpensThatFile)
{
    const QByteArray name = QByteArray::fromHex("c0f0f5e8e22e746c"); // "Архив.tl" in code page 1251
    // FileNameText gives the QString Qt uses for those raw bytes and FileNameBytes turns a path
    // back into bytes; the assertion checks that the round trip kept the bytes.
    const QString project = SavedProject(FileNameText(name));
    const QByteArray bytes = FileNameBytes(project);
    ASSERT_TRUE(bytes.endsWith(name));
    form->show();
    // The raw bytes are percent-encoded with "/" kept, as a file manager sends them.
    EXPECT_TRUE(DragAndDrop({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"))}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Table().RowCount(), 3);
    EXPECT_EQ(Table().Cell(3, 1), QStringLiteral("0.0345"));
    EXPECT_EQ(FileNameBytes(form->OpenDialog1->FileName), bytes);
}

TEST_F(DroppedFiles, OtherFilesAreRefused)
{
    const QString project = SavedProject(QStringLiteral("a.tl"));
    const QString other = SavedProject(QStringLiteral("a.txt"));
    // Refused in turn: a file without the project extension, two files at once even when both are
    // the same project, and a URL that is no local file.
    const std::vector<QList<QUrl>> refused = {
        {QUrl::fromLocalFile(other)},
        {QUrl::fromLocalFile(project), QUrl::fromLocalFile(project)},
        {QUrl(QStringLiteral("https://example.org/a.tl"))},
    };
    form->show();
    for (const QList<QUrl>& urls : refused)
        EXPECT_FALSE(DragAndDrop(urls)) << urls.constFirst().toString().toStdString();
    // Nine rows are still the empty archive of the start.
    EXPECT_EQ(Table().RowCount(), 9) << "nothing was opened";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DroppedFiles, ADamagedProjectIsReportedAsWhenOpenedFromTheMenu)
{
    QFile damaged(dir.filePath(QStringLiteral("damaged.tl")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray::fromHex("0600000009000000ff"));
    damaged.close();
    form->show();
    EXPECT_TRUE(DragAndDrop({QUrl::fromLocalFile(damaged.fileName())}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ТЛМ"));
}

TEST_F(MainWindowTest, WideningAColumnDoesNotSortButAClickStillDoes)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    FillArchive({"0.0500", "0.0345", "1.2000"});
    TStringGrid* grid = form->StringGrid1;
    const QRect header = grid->CellRect(3, 0);
    // The right edge of the value column's header cell, where a drag resizes the column.
    const QPoint border(header.right(), header.center().y());
    QWidget* target = grid->childAt(border);
    ASSERT_NE(target, nullptr);
    const QPoint local = target->mapFrom(grid, border);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
    // The move is sent as its own event with the left button held, as a drag delivers it.
    QMouseEvent move(QEvent::MouseMove, local + QPoint(40, 0), target->mapToGlobal(local + QPoint(40, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local + QPoint(40, 0));
    // 123 is the column's width at start, so the drag of 40 pixels gives 163 and must not count as
    // a header click.
    EXPECT_EQ(Table().ColWidth(3), 123 + 40);
    EXPECT_EQ(SortDirection, 0);
    EXPECT_EQ(Column(3), (QStringList{"0.0500", "0.0345", "1.2000"}));

    // A plain click on the same header still sorts, ascending first.
    ClickCell(3, 0);
    EXPECT_EQ(SortDirection, 1);
    EXPECT_EQ(Column(3), (QStringList{"0.0345", "0.0500", "1.2000"}));
}

// The window keeps the place it was laid out for where that lies on the
// screen; this screen is narrower than place and width together. A Wayland
// compositor places windows itself and tells a client nothing of where: there
// the window keeps the size it was laid out for.
TEST_F(MainWindowTest, OpensOnTheScreen)
{
    ShowActive();
    QCoreApplication::processEvents();
    const QRect screen = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    // On Wayland only the size and the fit in width are checked, since the client cannot learn its
    // position.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        EXPECT_EQ(form->centralWidget()->size(), QSize(684, 212));
        EXPECT_LE(frame.width(), screen.width());
        return;
    }
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
                                        << frame.height() << " on " << screen.width() << 'x' << screen.height();
    // The laid-out position is kept when it plus the frame width fits the screen; otherwise only x
    // may change.
    if (screen.width() >= 289 + frame.width())
        EXPECT_EQ(form->pos(), QPoint(289, 132));
    else
        EXPECT_EQ(form->y(), 132) << "the height fits: only moved sideways";
    EXPECT_EQ(form->centralWidget()->size(), QSize(684, 212));
}

TEST_F(MainWindowTest, HeaderClickSortsUpThenDown)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Rows 1 to 3 hold 0.0500, 0.0345 and 1.2000, so ascending order is rows 2, 1, 3.
    FillArchive({"0.0500", "0.0345", "1.2000"});
    ClickCell(3, 0);
    EXPECT_EQ(SortDirection, 1);
    EXPECT_EQ(Column(3), (QStringList{"0.0345", "0.0500", "1.2000"}));
    EXPECT_EQ(Column(0), (QStringList{"2", "1", "3"})) << "record numbers move with their rows";
    ClickCell(3, 0);
    // A second click on the same header reverses the order.
    EXPECT_EQ(SortDirection, -1);
    EXPECT_EQ(Column(3), (QStringList{"1.2000", "0.0500", "0.0345"}));
}

TEST_F(MainWindowTest, OnlyALeftClickOnTheHeaderRowSorts)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    FillArchive({"0.0500", "0.0345", "1.2000"});
    // Clicks on record rows, on a record's number and a right click on the header all leave the
    // order and direction alone.
    ClickCell(3, 1);
    ClickCell(3, 2);
    ClickCell(0, 3);
    ClickCell(3, 0, Qt::RightButton);
    EXPECT_EQ(SortDirection, 0);
    EXPECT_EQ(Column(3), (QStringList{"0.0500", "0.0345", "1.2000"}));
}

TEST_F(MainWindowTest, HeaderClickOnAnEmptyTableOnlyFlipsTheDirection)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // With no records the direction still flips to 1, and no box is shown.
    ClickCell(1, 0);
    EXPECT_EQ(SortDirection, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, UnconvertibleValueReachesTheErrorReportAndMovesNoRow)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Row 2 holds a value that cannot be read as a number; the error box must name it and the
    // column stays as filled.
    FillArchive({"0.0500", "NAN", "1.2000"});
    ClickCell(3, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("NAN"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(Column(3), (QStringList{"0.0500", "NAN", "1.2000"}));
}

TEST_F(MainWindowTest, SavingAnEmptyArchiveAsksForTheNameFirstThenRefuses)
{
    QTemporaryDir dir;
    chosenName = dir.filePath(QStringLiteral("Arhive.tl"));
    // The name is asked for before the empty archive is refused, and no file is created.
    form->N1->trigger();
    EXPECT_EQ(events, (QStringList{"dialog:SaveDialog2", "box"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Архив не считан!"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_FALSE(QFile::exists(chosenName));

    // A null sender is accepted; the second box uses the English texts.
    form->Lang1Click(nullptr);
    form->N1Click(form->N1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Archive not read!"));
    EXPECT_EQ(boxes[1].caption, QStringLiteral("Error"));
}

TEST_F(MainWindowTest, SaveDialogIsSetForProjects)
{
    EXPECT_EQ(form->SaveDialog2->FileName, QStringLiteral("Arhive.tl"));
    EXPECT_EQ(form->SaveDialog2->DefaultExt, QStringLiteral("tl"));
    EXPECT_TRUE(form->SaveDialog2->OverwritePrompt) << "replacing a project is asked first";
    // Both dialogs offer project files first and then all files.
    EXPECT_EQ(form->SaveDialog2->Filter, QStringLiteral("TLM 1.1 (*.tl);;All Files (*)"));
    EXPECT_EQ(form->OpenDialog1->Filter, form->SaveDialog2->Filter);
    EXPECT_TRUE(form->OpenDialog1->FileName.isEmpty());
}

TEST_F(MainWindowTest, CancelledDialogsDoNothing)
{
    // chosenName stays empty, so both dialogs are cancelled and the record is untouched.
    FillArchive({"0.0500"});
    form->N1->trigger();
    form->N2->trigger();
    EXPECT_EQ(events, (QStringList{"dialog:SaveDialog2", "dialog:OpenDialog1"}));
    EXPECT_EQ(Column(3), QStringList{"0.0500"});
}

TEST_F(MainWindowTest, SavedProjectOpensAgainFromTheMenu)
{
    QTemporaryDir dir;
    FillArchive({"0.0500", "0.0345", "1.2000"});
    chosenName = dir.filePath(QStringLiteral("Arhive.tl"));
    form->N1->trigger();
    ASSERT_TRUE(QFile::exists(chosenName));
    EXPECT_TRUE(boxes.empty());

    // The table is cut to one record and blanked, so only the open can bring back four rows:
    // header and three records.
    Table().SetRowCount(2);
    Table().SetCell(3, 1, QString());
    form->N2->trigger();
    EXPECT_EQ(events.last(), QStringLiteral("dialog:OpenDialog1"));
    EXPECT_EQ(Table().RowCount(), 4);
    EXPECT_EQ(Column(3), (QStringList{"0.0500", "0.0345", "1.2000"}));
    EXPECT_EQ(form->OpenDialog1->FileName, chosenName);
}

TEST_F(MainWindowTest, DamagedProjectIsReportedAndLeavesTheTable)
{
    QTemporaryDir dir;
    chosenName = dir.filePath(QStringLiteral("damaged.tl"));
    QFile file(chosenName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The same unreadable file as in the caption test, opened here with English texts.
    file.write(QByteArray::fromHex("0600000009000000ff"));
    file.close();
    FillArchive({"0.0500"});
    form->Lang1Click(nullptr);
    form->N2->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(Column(3), QStringList{"0.0500"});
}

TEST_F(MainWindowTest, CommandLineArgumentsNameOneProjectJoinedByBlanks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("My data")));
    const QString name = dir.filePath(QStringLiteral("My data/Arhive.tl"));
    GridData saved(6, 3);
    saved.SetCell(0, 0, QStringLiteral("№"));
    saved.SetCell(0, 1, QStringLiteral("1"));
    saved.SetCell(3, 1, QStringLiteral("0.0345"));
    saved.SetCell(0, 2, QStringLiteral("2"));
    SaveProject(saved, name);

    // The command line is split at the blank in the folder name; joined with one blank the parts
    // give ".../My data/Arhive.tl".
    form->CommandLine = {dir.filePath(QStringLiteral("My")), QStringLiteral("data/Arhive.tl")};
    form->Action1Execute(nullptr);
    EXPECT_TRUE(events.filter(QStringLiteral("dialog")).isEmpty()) << "no dialog at start-up";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->OpenDialog1->FileName, name);
    EXPECT_EQ(Table().RowCount(), 3);
    EXPECT_EQ(Table().Cell(3, 1), QStringLiteral("0.0345"));
}

TEST_F(MainWindowTest, MissingStartUpProjectIsReported)
{
    form->CommandLine = {QStringLiteral("/nonexistent/folder/x.tl")};
    // The start action runs with a null sender and must open the project without any dialog.
    form->Action1Execute(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
    // A missing file shows one Russian error box and leaves the nine-row empty archive.
    EXPECT_EQ(Table().RowCount(), 9);
}

TEST_F(MainWindowTest, F1OpensHelpWhateverControlHasTheFocus)
{
    // An empty help file next to the executable is enough for the window to hand its URL to the
    // shell.
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("TLM11.chm"));
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ShowActive();
    for (QWidget* control : std::initializer_list<QWidget*>{form->Button1, form->Button2, form->StringGrid1}) {
        control->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), control);
        QTest::keyClick(control, Qt::Key_F1);
    }
    // F2 must open nothing: three F1 presses and the menu item give four opens.
    QTest::keyClick(form.get(), Qt::Key_F2);
    form->Contents1->trigger();
    // Removed before the assertions, so a failing one does not leave the file behind.
    QFile::remove(help);
    ASSERT_EQ(opened.size(), 4);
    for (const QUrl& url : opened)
        EXPECT_EQ(url, QUrl::fromLocalFile(help));
    EXPECT_TRUE(boxes.empty());
}

// A real box has a loop of its own and takes the focus away with it; F1 in
// the table still brings one box, not a second once the first has gone.
TEST_F(MainWindowTest, OneF1OneMissingHelpBox)
{
    // The test depends on no help file being found anywhere FindDataFile looks.
    ASSERT_TRUE(FindDataFile(QStringLiteral("TLM11.chm")).isEmpty());
    ShowActive();
    // This handler runs a real modal dialog, closed by a zero timer, so the focus leaves and
    // returns as with a real box.
    services.SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon icon) {
        boxes.push_back({text, caption, icon});
        QDialog box;
        QPushButton ok(QStringLiteral("OK"), &box);
        QTimer::singleShot(0, &box, [&box] { box.accept(); });
        box.exec();
    });
    // One F1 from the table and one from a button give exactly two boxes.
    for (QWidget* control : std::initializer_list<QWidget*>{form->StringGrid1, form->Button1}) {
        control->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(control, Qt::Key_F1);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(MainWindowTest, MissingHelpFileSaysWhereItWasLookedFor)
{
    ASSERT_TRUE(FindDataFile(QStringLiteral("TLM11.chm")).isEmpty());
    form->Contents1Click(form->Contents1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("TLM11.chm")));
    // The box names the file and the folder of the executable.
    EXPECT_TRUE(boxes[0].text.contains(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(MainWindowTest, ExitClosesTheWindow)
{
    form->show();
    ASSERT_TRUE(form->isVisible());
    form->Exit1->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, ComponentsCarryTheirNames)
{
    // Every named component must be findable as a child of the window by object name.
    for (const char* name : {"Button1",     "Button2",     "MainMenu1", "File1",      "Save1",       "N9",
                             "Print1",      "N8",          "Exit1",     "Edit1",      "Copy1",       "Copy2",
                             "Language1",   "Lang0",       "Lang1",     "Help1",      "Contents1",   "About1",
                             "StringGrid1", "SaveDialog1", "Copy3",     "N1",         "SaveDialog2", "OpenDialog1",
                             "N2",          "ActionList1", "Action1",   "ImageList1", "SpeedButton1"})
        EXPECT_NE(form->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
}

// The application object keeps the C library's numbers in the C locale on
// every desktop (these tests run under ru_RU.UTF-8 too), while the texts the
// user sees still carry the desktop's separator.
TEST(ApplicationObject, TheCLibraryWritesAndReadsAPointOnEveryDesktop)
{
    // The C library writes and reads a point even on a desktop whose separator is a comma.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_STREQ(text, "0.5");
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    // The window's own formats still carry the desktop's separator.
    EXPECT_EQ(SystemFormats().DecimalSeparator, QLocale::system().decimalPoint().at(0));
}

TEST(ApplicationObject, AnAllocationFailureIsReportedInTheInterfaceLanguage)
{
    // The same exception gives the Russian message under Lang 0 and the English one under Lang 1;
    // Lang goes back to 0 at the end.
    const auto error = std::make_exception_ptr(std::bad_alloc());
    Lang = 0;
    EXPECT_EQ(TApplication::ExceptionMessage(error), QStringLiteral("Недостаточно памяти для этого действия."));
    Lang = 1;
    EXPECT_EQ(TApplication::ExceptionMessage(error), QStringLiteral("There is not enough memory for this."));
    Lang = 0;
}

} // namespace
