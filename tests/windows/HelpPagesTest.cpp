// F1 in each window opens that window's own page of the help, in the
// interface's language (the pages copied beside the test program, where the
// installed program finds them beside itself; left there, in the build tree,
// as the test runs on two desktops at once).

#include "journal/Journal.h"
#include "tests/support/QuestionScript.h"
#include "texts/Language.h"
#include "windows/AboutBox.h"
#include "windows/HelpWindow.h"
#include "windows/JournalSettingsWindow.h"
#include "windows/JournalWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class HelpPages : public testing::Test {
protected:
    void SetUp() override
    {
        // The pages go to a help folder beside the test program, keeping the subfolders they have
        // under the source.
        target = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
        const QDir source(QStringLiteral(TLM_HELP_SOURCE));
        // Every HTML page under the source folder is copied, however deep. QFile::copy leaves an
        // existing file untouched, so a page left by an earlier run stays.
        QDirIterator pages(source.path(), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (pages.hasNext()) {
            const QString page = pages.next();
            const QString copy = QDir(target).filePath(source.relativeFilePath(page));
            // The page's folder is made first, because QFile::copy creates no folders.
            QDir().mkpath(QFileInfo(copy).absolutePath());
            QFile::copy(page, copy);
        }
    }
    // Language 0 is put back so the tests after this one see the Russian texts again.
    void TearDown() override { Lang = 0; }
    QString target;
};

TEST_F(HelpPages, F1InEachWindowOpensItsOwnPage)
{
    QTemporaryDir folder;
    TestServices services;
    const struct {
        const char* page;
        std::function<std::unique_ptr<QWidget>()> make;
    } windows[] = {
        {"journal.html",
         [&] {
             // The journal window opens the same journal file in both languages.
             JournalLocation location;
             QString error;
             ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error);
             return std::make_unique<TJournalWindow>(services, std::make_unique<Journal>(location));
         }},
        {"journal-settings.html", [&] { return std::make_unique<TJournalSettingsWindow>(services); }},
        {"about.html", [&] { return std::make_unique<TAboutBox>(services); }},
    };
    // Each window is built afresh in each language, after Lang is set.
    for (const std::int8_t language : {std::int8_t(0), std::int8_t(1)}) {
        Lang = language;
        for (const auto& w : windows) {
            SCOPED_TRACE(w.page);
            const std::unique_ptr<QWidget> window = w.make();
            window->show();
            // The window must be active for the F1 key to reach it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            EXPECT_EQ(HelpPageOf(window.get()), QLatin1String(w.page));
            QTest::keyClick(window.get(), Qt::Key_F1);
            // The help window the window keeps, its child.
            THelpWindow* help = window->findChild<THelpWindow*>();
            ASSERT_NE(help, nullptr);
            EXPECT_TRUE(help->isVisible());
            // The page shown must lie under help/ru for language 0 and under help/en for language
            // 1.
            const QString shown = help->Browser->source().toLocalFile();
            EXPECT_TRUE(shown.endsWith(
                QStringLiteral("help/%1/%2")
                    .arg(language == 0 ? QStringLiteral("ru") : QStringLiteral("en"), QLatin1String(w.page))))
                << shown.toStdString();
        }
    }
}

} // namespace
