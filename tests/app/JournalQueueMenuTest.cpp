// The main window and a laboratory's journal server that does not answer: an
// opened project's measurements wait in the queue, a box says so in the
// interface's words (not libpq's), the status line counts them in either
// language until they are sent, by "Отправить ожидающие" / "Send waiting
// measurements" or at the program's next start. Against a real PostgreSQL
// server the tests stop and start.

#include "app/JournalMenu.h"
#include "app/MainWindow.h"
#include "journal/JournalLocation.h"
#include "journal/JournalQueue.h"
#include "platform/FileDialog.h"
#include "platform/PlatformServices.h"
#include "tables/ProjectFile.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/Recorder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

PostgresServer& Server()
{
    static PostgresServer server;
    return server;
}

// Stopped when the tests end, while the application object is still there
// for pg_ctl's process, not at the static's destruction.
class StopServer : public testing::Environment {
public:
    void TearDown() override { Server().Stop(); }
};
[[maybe_unused]] testing::Environment* const stopServer = testing::AddGlobalTestEnvironment(new StopServer);

// Three measurements as a project file, which the open dialog answers with.
void ProjectToOpen(PlatformServices& services, const QTemporaryDir& folder)
{
    GridData table(5, 4);
    const QStringList rows[] = {{"№", "Материал", "Величина, Вт/(м*К)", "Дата", "Время"},
                                {"1", "Кирпич", "0.5000", "01.03.2024", "10:00:00"},
                                {"2", "Кирпич", "0.6000", "01.03.2024", "10:05:00"},
                                {"3", "Бетон", "1.2000", "01.03.2024", "10:10:00"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col)
            table.SetCell(col, row, rows[row][col]);
    const QString project = folder.filePath(QStringLiteral("archive.tl"));
    SaveProject(table, project);
    services.SetFileDialogHandler([project](TFileDialog& dialog) {
        dialog.FileName = project;
        return true;
    });
}

class JournalQueueMenu : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
        Server().Start();
        uri_ = Server().Uri(Server().NewDatabase());
        Journal(Location()).Count(); // the journal made while the server answers
        JournalSettings::SetLocation(uri_);
        JournalSettings::SetAdding(true);
        ProjectToOpen(services_, home_);
        services_.SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon) {
            boxes_.push_back({text, caption});
        });
    }
    void TearDown() override
    {
        Server().Start();
        JournalSettings::SetLocation(QString());
    }

    JournalLocation Location() const
    {
        JournalLocation location;
        QString error;
        EXPECT_TRUE(ParseJournalLocation(uri_, location, error));
        return location;
    }
    long long InJournal() const { return Journal(Location()).Count(); }

    static void Wait(TForm1& form)
    {
        EXPECT_TRUE(RunUntil(
            [&] { return form.JournalMenu1->AddsPending() == 0 && form.JournalMenu1->SendsPending() == 0; }, 60000));
    }

    // The project opened while the server is stopped.
    void OpenWhileStopped(TForm1& form)
    {
        Server().Stop();
        form.N2->trigger();
        Wait(form);
    }

    QTemporaryDir home_;
    QString uri_;
    TestServices services_;
    std::vector<std::pair<QString, QString>> boxes_;
};

TEST_F(JournalQueueMenu, AnAdditionTheServerMissedWaitsAndIsSentFromTheMenu)
{
    TForm1 form(services_);
    TJournalMenu& menu = *form.JournalMenu1;
    EXPECT_FALSE(menu.JournalSend1->isEnabled());
    OpenWhileStopped(form);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, QStringLiteral("Журнал %1 недоступен: его сервер не отвечает.\n3 измерения ждут в "
                                              "очереди на этом компьютере и будут отправлены в журнал, когда сервер "
                                              "снова ответит.")
                                   .arg(uri_));
    EXPECT_EQ(boxes_[0].second, QStringLiteral("Внимание"));
    EXPECT_EQ(menu.JournalCount1->text(), QStringLiteral("3 измерения ждут отправки в журнал"));
    EXPECT_TRUE(menu.JournalSend1->isEnabled());
    form.ApplyLanguage(1);
    EXPECT_EQ(menu.JournalCount1->text(), QStringLiteral("3 measurements waiting for the journal"));
    EXPECT_EQ(menu.JournalSend1->text(), QStringLiteral("Send waiting measurements"));

    // Still stopped: the menu's sending says so, and nothing is lost.
    menu.JournalSend1->trigger();
    Wait(form);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_TRUE(boxes_[1].first.startsWith(QStringLiteral("The journal %1 cannot be reached").arg(uri_)))
        << boxes_[1].first.toStdString();
    EXPECT_EQ(menu.JournalCount1->text(), QStringLiteral("3 measurements waiting for the journal"));

    Server().Start();
    menu.JournalSend1->trigger();
    Wait(form);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(menu.JournalCount1->text(), QStringLiteral("3 new, 0 already in the journal"));
    EXPECT_FALSE(menu.JournalSend1->isEnabled());
    EXPECT_EQ(InJournal(), 3);
    form.ApplyLanguage(0);
    EXPECT_EQ(menu.JournalSend1->text(), QStringLiteral("Отправить ожидающие"));
    EXPECT_EQ(WaitingMeasurements(), 0);
}

TEST_F(JournalQueueMenu, WhatWaitedIsSentWhenTheProgramStartsAgain)
{
    {
        TForm1 form(services_);
        OpenWhileStopped(form);
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("3 измерения ждут отправки в журнал"));
    }
    Server().Start();
    EXPECT_EQ(InJournal(), 0);
    TForm1 form(services_);
    Wait(form);
    EXPECT_EQ(InJournal(), 3);
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("3 новых, 0 уже в журнале"));
    EXPECT_EQ(boxes_.size(), 1u) << "the start's sending says nothing in a box";
    EXPECT_EQ(WaitingMeasurements(), 0);
}

// The next opened project takes what waited into its journal first.
TEST_F(JournalQueueMenu, TheNextAdditionSendsWhatWaitedFirst)
{
    TForm1 form(services_);
    OpenWhileStopped(form);
    Server().Start();
    form.N2->trigger();
    Wait(form);
    EXPECT_EQ(InJournal(), 3);
    EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("0 новых, 3 уже в журнале"));
    EXPECT_EQ(WaitingMeasurements(), 0);
}

} // namespace
