// "Save as CSV" with its dialog: cancel, unread archive, success, failure.

#include "output/csv/CsvSaveDialog.h"
#include "output/csv/CsvText.h"
#include "platform/FileDialog.h"
#include "platform/PlatformServices.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/SaveDialogScript.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// SaveDialogScript scripts the dialog's answer through AnswerDialog and records the names and
// filters the dialog was offered in proposed and filters.
class SaveAsCsv : public ::testing::Test, public SaveDialogScript {
protected:
    void SetUp() override
    {
        // Each box is kept as "caption: text", so one string comparison checks both.
        services.SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon) {
            boxes.push_back(caption + QStringLiteral(": ") + text);
        });
    }

    std::vector<QString> boxes;
    QTemporaryDir folder;
    // The dialog is built on the fixture's services, so its questions and boxes reach the handlers
    // the test installs.
    TFileDialog SaveDialog{TFileDialog::Kind::Save, services};
};

TEST_F(SaveAsCsv, CancelDoesNothingAtAll)
{
    // An empty answer acts as Cancel; SaveArchiveToCsv must then return before it checks the
    // table.
    AnswerDialog({});
    SaveArchiveToCsv(SaveDialog, GridData(6, 9));
    EXPECT_TRUE(boxes.empty()) << "not even the unread-archive check";
    EXPECT_EQ(proposed, std::vector<QString>{QStringLiteral("Arhive.csv")});
    EXPECT_EQ(filters, std::vector<QString>{QStringLiteral("CSV (*.csv);;All Files (*)")});
    EXPECT_EQ(SaveDialog.DefaultExt, QStringLiteral("csv"));
}

TEST_F(SaveAsCsv, UnreadArchiveIsReportedAfterTheDialogAndNothingIsWritten)
{
    const QString path = folder.filePath(QStringLiteral("a.csv"));
    AnswerDialog(path);
    // A blank 6x9 grid counts as an unread archive; the error comes only after a name was chosen,
    // and the expected text is the Russian one.
    SaveArchiveToCsv(SaveDialog, GridData(6, 9));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Ошибка: Архив не считан!")});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SaveAsCsv, WritesTheTableAndProposesTheChosenNameNextTime)
{
    const QString path = folder.filePath(QStringLiteral("Архив.csv"));
    AnswerDialog(path);
    SaveArchiveToCsv(SaveDialog, SmallArchive());
    EXPECT_TRUE(boxes.empty());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file bytes must equal CsvBytes with the desktop separator, so the dialog path adds
    // nothing of its own.
    EXPECT_EQ(written.readAll(), CsvBytes(SmallArchive(), CsvSeparator()));

    // Cancelling a second time still records the proposed name: the path chosen before.
    AnswerDialog({});
    SaveArchiveToCsv(SaveDialog, SmallArchive());
    EXPECT_EQ(proposed.back(), path);
}

TEST_F(SaveAsCsv, AFileThatCannotBeWrittenIsReportedWithTheReason)
{
    LanguageScope language(1);
    // The folder "missing" does not exist, so the write fails; only the start of the message is
    // compared, as the reason in parentheses is not fixed by the test.
    const QString path = folder.filePath(QStringLiteral("missing/a.csv"));
    AnswerDialog(path);
    SaveArchiveToCsv(SaveDialog, SmallArchive());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error: Cannot write the file \"%1\" (").arg(path)))
        << boxes[0].toStdString();
}

// A read-only file is replaced only after the user said yes; a no leaves it
// and says nothing more.
TEST_F(SaveAsCsv, AReadOnlyFileIsReplacedOnlyAfterAYes)
{
    LanguageScope language(1);
    const QString path = folder.filePath(QStringLiteral("read-only.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    std::vector<QString> questions;
    // The dialog asks first whether the file may be replaced at all.
    const QString replaceIt = Lang == 0 ? QStringLiteral("Да") : QStringLiteral("Yes");
    // Two Yes answers to the dialog's replace question, one for each pass of the loop; the
    // read-only question then goes through the yes/no handler.
    QuestionScript replace(services, {replaceIt, replaceIt});
    for (const bool yes : {false, true}) {
        // The handler holds yes by reference to the loop variable, which is why it is cleared at
        // the end of each pass.
        services.SetYesNoHandler([&](const QString& text, const QString& caption) {
            questions.push_back(caption + QStringLiteral(": ") + text);
            return yes;
        });
        AnswerDialog(path);
        SaveArchiveToCsv(SaveDialog, SmallArchive());
        services.SetYesNoHandler({});
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // After a no the old bytes remain; after a yes the file holds the new CSV.
        EXPECT_EQ(written.readAll(), yes ? CsvBytes(SmallArchive(), CsvSeparator()) : QByteArray("old"));
    }
    const QString question = QStringLiteral("Warning: The file \"%1\" is read-only. Replace it?").arg(path);
    EXPECT_EQ(questions, (std::vector<QString>{question, question}));
    EXPECT_TRUE(boxes.empty());
    // Replacing the content does not make the file writable: no write bit is set afterwards.
    EXPECT_EQ(QFile::permissions(path) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions())
        << "still read-only";
}

} // namespace
