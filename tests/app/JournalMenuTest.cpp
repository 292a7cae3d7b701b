// The Journal menu after Analysis, and every opened project going to the
// journal without asking, with "N новых, M уже в журнале" in the status line;
// the settings window keeps a place the journal can be at and the switch.

#include "app/JournalMenu.h"
#include "app/AnalysisMenu.h"
#include "app/MainWindow.h"
#include "journal/JournalLocation.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/MeasurementReading.h"
#include "tables/ProjectFile.h"
#include "tests/support/Recorder.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TemporaryFolder.h"
#include "windows/JournalModel.h"
#include "windows/JournalSettingsWindow.h"
#include "windows/JournalWindow.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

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

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The small archive saved as a project in the folder, and the open dialog
// answering with it.
QString SmallProjectToOpen(PlatformServices& services, const QTemporaryDir& folder)
{
    const QString project = folder.filePath(QStringLiteral("archive.tl"));
    SaveProject(SmallArchive(), project);
    services.SetFileDialogHandler([project](TFileDialog& dialog) {
        dialog.FileName = project;
        return true;
    });
    return project;
}

// Reads and opened projects go to the journal at this place.
void JournalAt(const QString& place)
{
    JournalSettings::SetLocation(place);
    JournalSettings::SetAdding(true);
}

// The additions asked for are done (they run in a worker thread).
void WaitForTheJournal(TForm1& form)
{
    EXPECT_TRUE(RunUntil([&] { return form.JournalMenu1->AddsPending() == 0; }, 60000));
}

// The boxes shown through services and the yes/no questions asked there,
// each answered with `answer`; the journal's place is reset at the end.
struct JournalQuestions {
    std::vector<QString> boxes, questions;
    bool answer = false;
    explicit JournalQuestions(PlatformServices& services)
    {
        services.SetMessageBoxHandler(
            [this](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
        services.SetYesNoHandler([this](const QString& text, const QString&) {
            questions.push_back(text);
            return answer;
        });
    }
    ~JournalQuestions() { JournalSettings::SetLocation(QString()); }
    JournalQuestions(const JournalQuestions&) = delete;
    JournalQuestions& operator=(const JournalQuestions&) = delete;
};

const QByteArray kNoJournal = "Это не журнал.\n";

void WriteNoJournal(const QString& place)
{
    QFile file(place);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kNoJournal);
}

TEST(JournalMenu, StandsAfterAnalysisInTheCurrentLanguage)
{
    TestServices services;
    TForm1 form(services);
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
    TestServices services;
    SmallProjectToOpen(services, folder);
    JournalAt(folder.filePath(QStringLiteral("journal.sqlite")));
    std::vector<QString> boxes;
    services.SetMessageBoxHandler([&](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
    TForm1 form(services);
    form.N2->trigger();
    WaitForTheJournal(form);
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("2 новых, 0 уже в журнале"));
    form.N2->trigger();
    WaitForTheJournal(form);
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("0 новых, 2 уже в журнале"));
    form.ApplyLanguage(1);
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("0 new, 2 already in the journal"));
    form.ApplyLanguage(0);

    JournalSettings::SetAdding(false);
    JournalSettings::SetLocation(QStringLiteral("/proc/version")); // would fail, is not asked
    form.N2->trigger();
    WaitForTheJournal(form);
    EXPECT_TRUE(boxes.empty());

    // A journal that cannot take them says so (a file that is no journal in
    // the question offering another); the table stays.
    JournalSettings::SetAdding(true);
    std::vector<QString> questions;
    services.SetYesNoHandler([&](const QString& text, const QString&) {
        questions.push_back(text);
        return false;
    });
    form.N2->trigger();
    WaitForTheJournal(form);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("/proc/version"))) << questions[0].toStdString();
    EXPECT_EQ(form.StringGrid1->Data().Cell(1, 1), QStringLiteral("Кирпич"));
    EXPECT_EQ(JournalSettings::Location(), QStringLiteral("/proc/version"));
    JournalSettings::SetLocation(QString());
}

// An open journal window shows what a project opened beside it brought, once
// the addition is done, and speaks the main window's language.
TEST(JournalMenu, TheOpenJournalWindowFollowsTheJournalAndTheLanguage)
{
    QTemporaryDir folder;
    TestServices services;
    SmallProjectToOpen(services, folder);
    JournalAt(folder.filePath(QStringLiteral("journal.sqlite")));
    TForm1 form(services);
    form.JournalMenu1->JournalWindow1->trigger();
    TJournalWindow* window = form.JournalMenu1->OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Model().FilteredCount(), 0);
    form.N2->trigger();
    WaitForTheJournal(form);
    EXPECT_EQ(window->Model().FilteredCount(), 2);
    EXPECT_EQ(window->Model().rowCount(), 2);
    // It follows the main window's language switch, as the windows beside it do.
    form.ApplyLanguage(1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Journal"));
    EXPECT_EQ(window->CountLabel->text(), QStringLiteral("Found: 2 of 2"));
    EXPECT_EQ(window->WithdrawButton->text(), QStringLiteral("Withdraw"));
    EXPECT_EQ(window->Model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Material"));
    form.ApplyLanguage(0);
    EXPECT_EQ(window->CountLabel->text(), QStringLiteral("Найдено: 2 из 2"));
    // "Журнал" → "Проверить": the journal of the settings against its history.
    std::vector<std::pair<QString, MessageIcon>> boxes;
    services.SetMessageBoxHandler(
        [&](const QString& text, const QString&, MessageIcon icon) { boxes.emplace_back(text, icon); });
    EXPECT_EQ(form.JournalMenu1->JournalVerify1->text(), QStringLiteral("Проверить"));
    form.JournalMenu1->JournalVerify1->trigger();
    services.SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].first.startsWith(QStringLiteral("Журнал сходится со своей историей")))
        << boxes[0].first.toStdString();
    EXPECT_EQ(boxes[0].second, MessageIcon::Information);
    window->close();
    JournalSettings::SetLocation(QString());
}

// The journal window is a window of its own: no parent, so the desktop does
// not keep it above the main window (a transient) nor on top of all; it can
// go behind. The program still ends with the main window: closing it closes
// the journal window, and no window is left to keep the program running.
TEST(JournalMenu, TheJournalWindowIsAWindowOfItsOwnThatGoesWithTheProgram)
{
    QTemporaryDir folder;
    JournalAt(folder.filePath(QStringLiteral("journal.sqlite")));
    QPointer<TJournalWindow> window;
    {
        TestServices services;
        TForm1 form(services);
        form.show();
        form.JournalMenu1->JournalWindow1->trigger();
        window = form.JournalMenu1->OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->parentWidget(), nullptr);
        EXPECT_EQ(window->windowType(), Qt::Window);
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->transientParent(), nullptr);
        EXPECT_FALSE(window->windowIcon().isNull()) << "the program's icon, as the main window's";

        EXPECT_TRUE(form.close());
        EXPECT_TRUE(window.isNull() || !window->isVisible()) << "closed with the main window";
        for (QWidget* shown : QApplication::topLevelWidgets())
            EXPECT_FALSE(shown->isVisible() && shown->isWindow() && shown->windowType() != Qt::ToolTip)
                << "left open: " << shown->metaObject()->className();
    }
    EXPECT_TRUE(window.isNull()) << "gone with the main window";
    JournalSettings::SetLocation(QString());
}

// A file at the journal's place that cannot be a journal: the question offers
// a new journal beside it. "No" leaves the file, the settings and the table as
// they were; "Yes" starts journal-2.sqlite there, chosen from then on, and the
// project's measurements go into it. The file is never touched.
TEST(JournalMenu, AFileThatCannotBeAJournalOffersANewOneBesideIt)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"no SQLite database", WriteNoJournal},
        {"read-only journal",
         [](const QString& place) {
             OpenChosenJournal(place)->Import(MeasurementsOfTable(SmallArchive()), {});
             ASSERT_TRUE(QFile::setPermissions(place, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
         }},
    };
    for (const auto& situation : cases) {
        SCOPED_TRACE(situation.name);
        QTemporaryDir folder;
        TestServices services;
        JournalQuestions asked(services);
        SmallProjectToOpen(services, folder);
        const QString place = folder.filePath(QStringLiteral("journal.sqlite"));
        const QString beside = folder.filePath(QStringLiteral("journal-2.sqlite"));
        situation.make(place);
        const QByteArray before = FileBytes(place);
        JournalAt(place);
        auto& [boxes, questions, answer] = asked;
        TForm1 form(services);
        form.N2->trigger();
        WaitForTheJournal(form);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].contains(place)) << questions[0].toStdString();
        EXPECT_TRUE(questions[0].contains(beside)) << questions[0].toStdString();
        EXPECT_EQ(JournalSettings::Location(), place);
        EXPECT_FALSE(QFileInfo::exists(beside));
        EXPECT_EQ(form.StringGrid1->Data().Cell(1, 1), QStringLiteral("Кирпич"));
        EXPECT_TRUE(form.JournalMenu1->JournalCount1->text().isEmpty());

        answer = true;
        form.N2->trigger();
        WaitForTheJournal(form);
        EXPECT_EQ(questions.size(), 2u);
        EXPECT_EQ(JournalSettings::Location(), beside);
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("2 новых, 0 уже в журнале"));
        EXPECT_EQ(OpenChosenJournal(beside)->Count(), 2);
        EXPECT_EQ(FileBytes(place), before) << "the file that is no journal is left as it was";
        EXPECT_TRUE(boxes.empty());
    }
}

// The journal window on a file that is no journal: the same question; "No"
// opens nothing, "Yes" opens the window on a new journal beside the file.
TEST(JournalMenu, TheJournalWindowOnAFileThatIsNoJournalOffersANewOne)
{
    QTemporaryDir folder;
    const QString place = folder.filePath(QStringLiteral("journal.sqlite"));
    const QString beside = folder.filePath(QStringLiteral("journal-2.sqlite"));
    WriteNoJournal(place);
    JournalSettings::SetLocation(place);
    TestServices services;
    JournalQuestions asked(services);
    auto& [boxes, questions, answer] = asked;
    TForm1 form(services);
    form.JournalMenu1->JournalWindow1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(form.JournalMenu1->OpenWindow(), nullptr);
    EXPECT_EQ(JournalSettings::Location(), place);

    answer = true;
    form.JournalMenu1->JournalWindow1->trigger();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[1].contains(beside)) << questions[1].toStdString();
    ASSERT_NE(form.JournalMenu1->OpenWindow(), nullptr) << "the window opens on the new journal";
    form.JournalMenu1->OpenWindow()->close();
    EXPECT_EQ(JournalSettings::Location(), beside);
    EXPECT_TRUE(QFileInfo::exists(beside));
    EXPECT_EQ(FileBytes(place), kNoJournal);
    EXPECT_TRUE(boxes.empty());
}

// The additions run beside the window: the status line says one is under way
// as soon as the project is open, two in a row are taken in turn, and a window
// closed while they run ends only once they are whole in the journal.
TEST(JournalMenu, AdditionsRunBesideTheWindowAndClosingWaitsForThem)
{
    QTemporaryDir folder;
    const QString project = folder.filePath(QStringLiteral("big.tl"));
    GridData big(5, 20001);
    const QStringList header{"№", "Материал", "Величина, Вт/(м*К)", "Дата", "Время"};
    for (int col = 0; col < 5; ++col)
        big.SetCell(col, 0, header[col]);
    for (int row = 1; row < big.RowCount(); ++row) {
        big.SetCell(0, row, QString::number(row));
        big.SetCell(1, row, QStringLiteral("Кирпич"));
        big.SetCell(2, row, QStringLiteral("0.%1").arg(row, 4, 10, QLatin1Char('0')));
        big.SetCell(3, row, QStringLiteral("01.03.2024"));
        big.SetCell(4, row,
                    QStringLiteral("%1:%2:%3")
                        .arg(row / 3600 % 24, 2, 10, QLatin1Char('0'))
                        .arg(row / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(row % 60, 2, 10, QLatin1Char('0')));
    }
    SaveProject(big, project);
    const QString place = folder.filePath(QStringLiteral("journal.sqlite"));
    JournalAt(place);
    TestServices services;
    services.SetFileDialogHandler([&](TFileDialog& dialog) {
        dialog.FileName = project;
        return true;
    });
    {
        TForm1 form(services);
        form.N2->trigger();
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("Добавление в журнал…"));
        form.N2->trigger();
        WaitForTheJournal(form);
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("0 новых, 20000 уже в журнале"));
    }
    const QString other = folder.filePath(QStringLiteral("closed.sqlite"));
    JournalSettings::SetLocation(other);
    {
        TForm1 form(services);
        form.N2->trigger();
        ASSERT_GT(form.JournalMenu1->AddsPending(), 0);
        EXPECT_TRUE(form.close());
        EXPECT_EQ(OpenChosenJournal(other)->Count(), 20000) << "the addition ended whole before the window closed";
    }
    JournalSettings::SetLocation(QString());
}

TEST(JournalSettingsWindow, KeepsAPlaceTheJournalCanBeAtAndTheSwitch)
{
    JournalAt(QString());
    TestServices services;
    TJournalSettingsWindow window(services);
    EXPECT_EQ(window.Place1->text(), DefaultJournalPath());
    EXPECT_TRUE(window.Adding1->isChecked());
    window.Place1->setText(QStringLiteral("postgresql://lab:secret@db/tlm"));
    window.accept();
    EXPECT_TRUE(window.Problem1->isVisibleTo(&window));
    EXPECT_TRUE(JournalSettings::Location().isEmpty()) << "a password is never kept";
    // A server's address is tried before it is kept (tests/windows): here a socket folder with no server.
    TemporaryFolder nobody;
    window.Place1->setText(QStringLiteral("postgresql:///tlm?host=%1&sslmode=disable").arg(nobody.path()));
    window.accept();
    EXPECT_TRUE(RunUntil([&] { return !window.Trying(); }, 30000));
    EXPECT_TRUE(window.Problem1->isVisibleTo(&window));
    EXPECT_TRUE(JournalSettings::Location().isEmpty()) << "a server not reached is not kept";
    const QString file = nobody.filePath(QStringLiteral("journal.sqlite"));
    window.Place1->setText(file);
    window.Adding1->setChecked(false);
    window.accept();
    EXPECT_EQ(JournalSettings::Location(), file);
    EXPECT_FALSE(JournalSettings::Adding());
    JournalAt(QString());
}

// The database takes the journal's file name as text: a name that is no
// UTF-8 would open another file, so it is refused and said, both from the
// file dialog and typed (as the dialog shows it, with U+FFFD).
TEST(JournalSettingsWindow, RefusesANameThatIsNoUtf8)
{
    JournalSettings::SetLocation(QString());
    TemporaryFolder dir;
    const QString chosen = FileNameText(QFile::encodeName(dir.path()) + "/\xea\xf3\xf0\xed\xe0\xeb.sqlite");
    TestServices services;
    services.SetFileDialogHandler([&](TFileDialog& dialog) {
        dialog.FileName = chosen;
        return true;
    });
    TJournalSettingsWindow window(services);
    const QString before = window.Place1->text();
    window.Browse1->click();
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
