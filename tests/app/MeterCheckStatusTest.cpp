// What the register's meters need, said once at the start at the status
// line's right end without holding up the window: read from a real SQLite
// journal in a thread of its own; nothing said, and no journal made, where
// its file is not there.

#include "app/MeterCheckStatus.h"
#include "app/MainWindow.h"
#include "journal/JournalChecks.h"
#include "tests/support/QuestionScript.h"
#include "texts/Language.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Checks TMeterCheckStatus end to end. Start hands it a journal path and a check day, and the Read
// signal marks the end of its background read. Only after that signal are the label, its tooltip
// and its click checked. The first run points at a path with no file. The second points at a
// journal written here with one registered meter.
TEST(MeterCheckStatus, SaysEachWarningOfTheRegisterAndNothingWithoutAJournal)
{
    // Lang is shared by every text, and 0 gives the Russian wording that the checks below expect.
    Lang = 0;
    QTemporaryDir folder;
    const QString place = folder.filePath(QStringLiteral("journal.sqlite"));
    TestServices services;
    TForm1 form(services);
    {
        // The spy exists before Start, so a Read emitted early by the reading thread is still
        // caught.
        QSignalSpy read(form.MeterCheckStatus1, &TMeterCheckStatus::Read);
        form.MeterCheckStatus1->Start(place, QDate(2025, 6, 1));
        ASSERT_TRUE(read.wait(30000));
        EXPECT_FALSE(form.MeterCheckStatus1->MeterChecks1->isVisibleTo(&form));
        EXPECT_FALSE(QFileInfo::exists(place)) << "no journal made to look into";
    }
    {
        // The journal object lives only in this block, so it is gone before the status reads the
        // same file.
        JournalLocation location;
        QString error;
        ASSERT_TRUE(ParseJournalLocation(place, location, error));
        Journal journal(location);
        RegisteredMeter meter;
        meter.VersionText = QStringLiteral("TLM-1.1 v2.03");
        // The validity ends before the check day given to Start, which is what produces the
        // expired-verification warning.
        meter.ValidUntil = QDate(2025, 3, 31);
        SetMeter(journal, meter);
    }
    TMeterCheckStatus status(services, form.statusBar(), &form);
    QSignalSpy read(&status, &TMeterCheckStatus::Read);
    status.Start(place, QDate(2025, 6, 1));
    ASSERT_TRUE(read.wait(30000));
    ASSERT_EQ(status.Warnings().size(), 2u) << "verification run out, never checked";
    EXPECT_TRUE(status.MeterChecks1->isVisibleTo(&form));
    EXPECT_EQ(status.MeterChecks1->text(), QStringLiteral("⚠ Приборы — предупреждения: 2"));
    EXPECT_TRUE(
        status.MeterChecks1->toolTip().contains(QStringLiteral("срок поверки истёк (действовала по 31.03.2025)")))
        << status.MeterChecks1->toolTip().toStdString();
    QStringList boxes;
    // Message box texts are collected rather than shown. The handler is cleared right after the
    // click, since its lambda holds references to locals.
    services.SetMessageBoxHandler([&](const QString& text, const QString&, MessageIcon) { boxes << text; });
    status.MeterChecks1->click();
    services.SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("ни разу не проверялся по эталону")));
    // Changing Lang alone redraws nothing; ApplyLanguage rebuilds the label from the same two
    // warnings.
    Lang = 1;
    status.ApplyLanguage();
    EXPECT_EQ(status.MeterChecks1->text(), QStringLiteral("⚠ Meters — warnings: 2"));
    // Restored so that later tests start with Russian texts.
    Lang = 0;
}

} // namespace
