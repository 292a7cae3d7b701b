// The main window's everyday paths where work could be lost or misread: the
// question before a file is replaced, the project proposed by Ctrl+S, a new
// table without a selection, the sort mark, the clipboard's HTML table, the
// folders the dialogs start in, the program's own help and its command line.

#include "tests/support/QuestionScript.h"

#include "app/MainWindow.h"
#include "app/StartOptions.h"
#include "platform/FileDialog.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/ArchiveSort.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"
#include "windows/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace {

class EverydayPaths : public testing::Test {
protected:
    void SetUp() override
    {
        // SortDirection is shared beyond the fixture, so it is set back to 0 before each test and
        // a direction left by an earlier test cannot change how this one sorts.
        SortDirection = 0;
        // Message boxes are recorded instead of shown, so a test can check that a path ran without
        // any box, and the text of any box can be printed on failure.
        services.SetMessageBoxHandler([this](const QString& text, const QString&, MessageIcon) { boxes << text; });
        // Every file dialog is recorded before it answers: the name it proposes and the folder it
        // starts in. An empty chosen cancels it by returning false; otherwise it answers with
        // chosen.
        services.SetFileDialogHandler([this](TFileDialog& dialog) {
            proposed << dialog.FileName;
            startFolders << dialog.StartFolder();
            if (chosen.isEmpty())
                return false;
            dialog.FileName = chosen;
            return true;
        });
        // The form is built after both handlers are set, so any dialog or box it raises while
        // starting already goes to them.
        form = std::make_unique<TForm1>(services);
    }
    void TearDown() override
    {
        // The form goes first, while the handlers are still set; only then are the handlers that
        // capture this removed, so none outlives the fixture.
        form.reset();
        services.SetMessageBoxHandler({});
        services.SetFileDialogHandler({});
    }

    GridData& Table() { return form->StringGrid1->Data(); }

    // Records with the value written with a point here and stored with this
    // desktop's separator, as a read stores it.
    void FillArchive(const QStringList& values)
    {
        // Row 0 is the header and the records take rows 1 to n, so two values give three rows.
        Table().SetRowCount(static_cast<int>(values.size()) + 1);
        for (int i = 0; i < values.size(); ++i) {
            const int row = i + 1;
            Table().SetCell(0, row, QString::number(row));
            Table().SetCell(1, row, QStringLiteral("Объект %1").arg(row));
            Table().SetCell(2, row, QStringLiteral("0.03 - 2.00"));
            // For example, "0.0345" is stored as "0,0345" where the desktop uses a comma, and
            // unchanged where it uses a point.
            Table().SetCell(3, row, QString(values.at(i)).replace(QLatin1Char('.'), Formats().DecimalSeparator));
            Table().SetCell(4, row, QStringLiteral("01.06.2017"));
            // Each row gets its own second: row 1 gives "12:00:01" and row 2 gives "12:00:02". The
            // pattern holds only for rows 1 to 9.
            Table().SetCell(5, row, QStringLiteral("12:00:0%1").arg(row));
        }
        // The cells are written through Data() one by one. FlushChanges follows once, after all of
        // them, before any command reads the grid.
        form->StringGrid1->FlushChanges();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        // The QFile closes when it leaves scope, so the bytes are on disk by the time the returned
        // path is used.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file gives an empty array, which never equals "keep me".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    TestServices services;
    std::unique_ptr<TForm1> form;
    QStringList boxes;
    QStringList proposed;
    QStringList startFolders;
    // Empty means every file dialog is cancelled; a path means every dialog answers with it.
    QString chosen;
};

// "Create Project" and "Save to Excel" ask as "Save as CSV" does; "no" leaves
// the file as it was, "yes" replaces it.
TEST_F(EverydayPaths, ReplacingAFileIsAskedFirst)
{
    FillArchive({"0.0500", "0.0345"});
    struct Case {
        QAction* command;
        const char* name;
    };
    // Each case pairs a command with the name of a file that already exists when the command's
    // dialog answers.
    for (const Case& c : {Case{form->N1, "old.tl"}, Case{form->Save1, "old.xlsx"}, Case{form->SaveCsv1, "old.csv"}}) {
        SCOPED_TRACE(c.name);
        chosen = WriteFile(QLatin1String(c.name), "keep me");
        {
            // The braces end this script before the next one is set on the same services. Within
            // them the single question is answered "Нет".
            QuestionScript questions(services, {QStringLiteral("Нет")});
            c.command->trigger();
            // Exactly one question per trigger. It names the file and offers "Да" then "Нет" in
            // that order.
            ASSERT_EQ(questions.asked.size(), 1u);
            EXPECT_TRUE(questions.asked[0].Text.contains(QLatin1String(c.name)));
            EXPECT_EQ(questions.asked[0].Buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
            EXPECT_EQ(Contents(chosen), QByteArray("keep me"));
        }
        // Answered "Да", the file must have changed. Only the difference from "keep me" is
        // checked, not the new contents.
        QuestionScript questions(services, {QStringLiteral("Да")});
        c.command->trigger();
        EXPECT_EQ(questions.asked.size(), 1u);
        EXPECT_NE(Contents(chosen), QByteArray("keep me"));
    }
    // Over all six triggers no box appeared; any that did are printed, one per line.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    // A new name is not asked about.
    chosen = dir.filePath(QStringLiteral("new.tl"));
    form->N1->trigger();
    EXPECT_TRUE(QFile::exists(chosen));
}

TEST_F(EverydayPaths, CtrlSProposesTheOpenProjectsNameAndFolder)
{
    // A header row and one record, with the value in column 3.
    GridData saved(6, 2);
    saved.SetCell(0, 1, QStringLiteral("1"));
    saved.SetCell(3, 1, QStringLiteral("0.0345"));
    // Cyrillic folder and file names make the path have to pass through unchanged.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("лаборатория")));
    const QString project = dir.filePath(QStringLiteral("лаборатория/замеры.tl"));
    SaveProject(saved, project);
    // N2 runs while dialogs answer with the project. Then chosen is cleared, so the N1 dialog only
    // records its proposal and is cancelled.
    chosen = project;
    form->N2->trigger();
    chosen.clear();
    form->N1->trigger();
    EXPECT_EQ(proposed.last(), project);
    EXPECT_EQ(startFolders.last(), QFileInfo(project).absolutePath());
}

// Within a run a dialog starts in the folder last chosen for its kind of file;
// other kinds keep their own.
TEST_F(EverydayPaths, DialogsStartInTheFolderLastUsedForTheirKind)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("проекты")));
    const QString project = dir.filePath(QStringLiteral("проекты/a.tl"));
    // These kind names are used only here. The open dialog's answer records its folder for
    // test-kind-a alone.
    TFileDialog open(TFileDialog::Kind::Open, services);
    open.FileKind = QStringLiteral("test-kind-a");
    chosen = project;
    ASSERT_TRUE(open.Execute());
    TFileDialog save(TFileDialog::Kind::Save, services);
    save.FileKind = QStringLiteral("test-kind-a");
    save.FileName = QStringLiteral("b.tl");
    TFileDialog other(TFileDialog::Kind::Save, services);
    other.FileKind = QStringLiteral("test-kind-b");
    // The save dialog of the same kind starts in the project's folder even though its FileName is
    // a bare name. The other kind has no folder recorded, so it gets an empty one.
    EXPECT_EQ(save.StartFolder(), QFileInfo(project).absolutePath());
    EXPECT_TRUE(other.StartFolder().isEmpty());
    // The project dialogs of the window share theirs.
    form->N2->trigger();
    chosen.clear();
    form->N1->trigger();
    EXPECT_EQ(startFolders.last(), QFileInfo(project).absolutePath());
}

TEST_F(EverydayPaths, AnOpenedProjectStartsWithNoSelectionAndNoSortMark)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    FillArchive({"0.0500", "0.0345", "1.2000"});
    chosen = dir.filePath(QStringLiteral("a.tl"));
    form->N1->trigger();
    // A block selection and a sort mark set on purpose, to be discarded when the project is opened
    // again.
    form->StringGrid1->SelectCells(GridRect{1, 2, 4, 3});
    form->StringGrid1->SetSortIndicator(3, Qt::AscendingOrder);
    form->N2->trigger();
    // After opening, the selection is the single cell at column 1, row 1, and no column carries
    // the mark (-1).
    EXPECT_EQ(Table().Selection(), (GridRect{1, 1, 1, 1}));
    EXPECT_EQ(form->StringGrid1->SortIndicatorColumn(), -1);
}

TEST_F(EverydayPaths, TheSortedColumnCarriesTheSortMark)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    FillArchive({"0.0500", "0.0345", "1.2000"});
    // Clicks the middle of the header cell in row 0, on whatever child widget lies there, in that
    // child's coordinates. The ASSERT leaves only the lambda, not the test.
    const auto clickHeader = [this](int col) {
        const QPoint point = form->StringGrid1->CellRect(col, 0).center();
        QWidget* target = form->StringGrid1->childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(form->StringGrid1, point));
    };
    EXPECT_EQ(form->StringGrid1->SortIndicatorColumn(), -1);
    clickHeader(3);
    EXPECT_EQ(form->StringGrid1->SortIndicatorColumn(), 3);
    EXPECT_EQ(form->StringGrid1->SortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same column turns the order to descending; a click on another column
    // moves the mark there.
    clickHeader(3);
    EXPECT_EQ(form->StringGrid1->SortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(4);
    EXPECT_EQ(form->StringGrid1->SortIndicatorColumn(), 4);
    // The mark is drawn: the header cell looks different with it.
    const QRect cell = form->StringGrid1->CellRect(4, 0);
    // The header cell is grabbed with the mark on column 4 and again after the mark is cleared
    // with -1. Different images show the mark is painted, not only stored.
    const QImage marked = form->StringGrid1->grab(cell).toImage();
    form->StringGrid1->SetSortIndicator(-1, Qt::AscendingOrder);
    EXPECT_NE(form->StringGrid1->grab(cell).toImage(), marked);
}

// The specified text stays as it is; the HTML beside it has one field per
// cell and carries the numbers as numbers, whatever the separator.
TEST_F(EverydayPaths, TheClipboardCarriesAnHtmlTableBesideTheText)
{
    // Three rows (header plus two records) of six fields give 3 <tr> and 18 <td>.
    FillArchive({"0.0500", "0.0345"});
    form->Copy1->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasText());
    ASSERT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->text().startsWith(QStringLiteral("№\tМатериал\tДиапазон, Вт/(м*К)\t\t")));
    const QString html = data->html();
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 3);
    EXPECT_EQ(html.count(QStringLiteral("<td")), 18) << "one cell per field, no alignment cells";
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Дата</td><td>Время</td></tr>")));
    // The value as the table shows it, with this desktop's separator, e.g. "0,0345". The sdval and
    // x:num attributes must still carry "0.0345" with a point.
    const QString value = QStringLiteral("0") + Formats().DecimalSeparator + QStringLiteral("0345");
    EXPECT_TRUE(html.contains(QStringLiteral("sdval=\"0.0345\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("x:num=\"0.0345\"")));
    EXPECT_TRUE(html.contains(QStringLiteral(">%1</td>").arg(value))) << "shown as the table shows it";
    EXPECT_TRUE(html.contains(QStringLiteral("<td>01.06.2017</td>")));

    // Columns 3 to 4 of row 2, the second record: its value and its date, so one row of two cells.
    // The text is tab-separated and ends in CRLF.
    form->StringGrid1->SelectCells(GridRect{3, 2, 4, 2});
    form->Copy2->trigger();
    const QString block = QApplication::clipboard()->mimeData()->html();
    EXPECT_EQ(block.count(QStringLiteral("<tr>")), 1);
    EXPECT_EQ(block.count(QStringLiteral("<td")), 2);
    EXPECT_EQ(QApplication::clipboard()->text(), value + QStringLiteral("\t01.06.2017\r\n"));
}

// The pages as the package installs them, put where the program looks.
class HelpPages : public EverydayPaths {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the form exists before the pages are placed.
        EverydayPaths::SetUp();
        target = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
        // Each .html under TLM_HELP_SOURCE keeps its relative path, so ru/index.html is copied to
        // target/ru/index.html.
        QDirIterator pages(QStringLiteral(TLM_HELP_SOURCE), {QStringLiteral("*.html")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (pages.hasNext()) {
            const QString page = pages.next();
            const QString copy = target + QDir(QStringLiteral(TLM_HELP_SOURCE)).relativeFilePath(page).prepend('/');
            // QFile::copy does not create folders, so each page's folder is made first.
            QDir().mkpath(QFileInfo(copy).absolutePath());
            QFile::copy(page, copy);
        }
    }
    void TearDown() override
    {
        // An opened help window is deleted before its pages are removed and before the form goes.
        if (form->HelpWindow())
            delete form->HelpWindow();
        // The copied pages are removed so none stays beside the executable for later runs.
        QDir(target).removeRecursively();
        EverydayPaths::TearDown();
    }
    QString target;
};

TEST_F(HelpPages, F1OpensTheProgramsOwnHelpInTheInterfacesLanguage)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Language 0 must load help/ru/index.html and language 1 help/en/index.html, each with its own
    // title and text.
    for (int lang : {0, 1}) {
        form->ApplyLanguage(lang);
        form->StringGrid1->setFocus();
        QTest::keyClick(form->StringGrid1, Qt::Key_F1);
        THelpWindow* help = form->HelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        const QString page = help->Browser->source().toLocalFile();
        EXPECT_TRUE(
            page.endsWith(lang == 0 ? QStringLiteral("help/ru/index.html") : QStringLiteral("help/en/index.html")))
            << page.toStdString();
        EXPECT_EQ(help->windowTitle(), lang == 0 ? QStringLiteral("Справка ТЛМ") : QStringLiteral("TLM help"));
        EXPECT_TRUE(help->Browser->toPlainText().contains(lang == 0 ? QStringLiteral("Таблица архива")
                                                                    : QStringLiteral("The archive table")));
    }
    form->Contents1->trigger();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(HelpPages, EveryPageTheContentsNameIsThereInBothLanguages)
{
    for (const char* lang : {"ru", "en"}) {
        const QString index = QDir(target).filePath(QLatin1String(lang) + QStringLiteral("/index.html"));
        const QString text = QString::fromUtf8(Contents(index));
        // Only double-quoted href values made of lowercase letters and ending in .html are
        // counted. Each must exist beside index.html.
        const QRegularExpression link(QStringLiteral("href=\"([a-z]+\\.html)\""));
        int pages = 0;
        // The loop's increment counts every match, found or not, so the total of 18 is checked
        // separately from the existence checks.
        for (auto match = link.globalMatch(text); match.hasNext(); ++pages) {
            const QString page = QFileInfo(index).dir().filePath(match.next().captured(1));
            EXPECT_TRUE(QFile::exists(page)) << page.toStdString();
        }
        EXPECT_EQ(pages, 18) << lang; // with samples, the laboratory, the checks, reports and the history
    }
}

TEST(StartOptions, HelpAndVersionAnswerAndAnythingElseNamesAProject)
{
    // StartOptionAnswer gives text only for help and version requests. A project name gives none,
    // and so does "--help" after "--", since "--" ends the options.
    EXPECT_TRUE(StartOptionAnswer({QStringLiteral("--help")})->contains(QStringLiteral("tlm [")));
    EXPECT_TRUE(StartOptionAnswer({QStringLiteral("-h")}).has_value());
    EXPECT_TRUE(StartOptionAnswer({QStringLiteral("--version")})->startsWith(QStringLiteral("tlm 1.")));
    EXPECT_FALSE(StartOptionAnswer({QStringLiteral("архив.tl")}).has_value());
    EXPECT_FALSE(StartOptionAnswer({QStringLiteral("--"), QStringLiteral("--help")}).has_value());
    // ProjectArguments drops the "--", keeps what follows as a name, and keeps separate arguments
    // separate rather than joining "My" and "data.tl".
    EXPECT_EQ(ProjectArguments({QStringLiteral("--"), QStringLiteral("--help")}),
              QStringList{QStringLiteral("--help")});
    EXPECT_EQ(ProjectArguments({QStringLiteral("My"), QStringLiteral("data.tl")}),
              (QStringList{QStringLiteral("My"), QStringLiteral("data.tl")}));
}

} // namespace
