// "Save to Excel" with the save dialog: cancel, unread archive, success and
// failure, the name the dialog keeps, and the file-type rule in an open dialog.

#include "output/spreadsheet/AutomationRecorder.h"
#include "output/spreadsheet/SpreadsheetExportDialog.h"
#include "output/spreadsheet/XlsxServer.h"
#include "platform/FileDialog.h"
#include "platform/PlatformServices.h"
#include "tests/output/spreadsheet/WorkbookReadBack.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/SaveDialogScript.h"

#include "platform/Application.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every dialog "shows" through a script, the server is a recorder in front of
// our own, and boxes are collected.
class SaveToExcel : public ::testing::Test, public SaveDialogScript {
protected:
    void SetUp() override
    {
        recorder = std::make_shared<AutomationRecorder>(std::make_shared<XlsxServerFactory>());
        services.SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon) {
            boxes.push_back(caption + QStringLiteral(": ") + text);
        });
    }
    // "Save to Excel" as the main window runs it, through the recorder.
    void SaveArchiveToExcel(TFileDialog& dialog, const GridData& grid)
    {
        ::SaveArchiveToExcel(dialog, grid, recorder.get());
    }

    std::shared_ptr<AutomationRecorder> recorder;
    std::vector<QString> boxes;
    QTemporaryDir folder;
    TFileDialog SaveDialog1{TFileDialog::Kind::Save, services};
};

TEST_F(SaveToExcel, CancelDoesNothingAtAll)
{
    AnswerDialog({});
    SaveArchiveToExcel(SaveDialog1, GridData(6, 9));
    EXPECT_TRUE(boxes.empty()) << "not even the unread-archive check";
    EXPECT_TRUE(recorder->ProgIdsCreated().empty());
    EXPECT_EQ(proposed, std::vector<QString>{QStringLiteral("Arhive.xlsx")});
    EXPECT_EQ(SaveDialog1.FilterIndex, 2) << "the workbook's own type";
    EXPECT_EQ(filters, std::vector<QString>{QStringLiteral("Exel 2003 (*.xls);;Exel 2007 (*.xlsx);;All Files (*)")});
}

TEST_F(SaveToExcel, UnreadArchiveIsReportedAfterTheDialog)
{
    const QString path = folder.filePath(QStringLiteral("a.xls"));
    AnswerDialog(path);
    SaveArchiveToExcel(SaveDialog1, GridData(6, 9));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Ошибка: Архив не считан!")});
    EXPECT_TRUE(recorder->ProgIdsCreated().empty());
    EXPECT_EQ(SaveDialog1.FileName, path);
}

TEST_F(SaveToExcel, SuccessWritesTheFileAndLeavesNoProposedName)
{
    const QString path = folder.filePath(QStringLiteral("Arhive.xls"));
    AnswerDialog(path);
    SaveArchiveToExcel(SaveDialog1, SmallArchive());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(SaveDialog1.FileName.isEmpty());

    AnswerDialog({});
    SaveArchiveToExcel(SaveDialog1, SmallArchive());
    EXPECT_EQ(proposed, (std::vector<QString>{QStringLiteral("Arhive.xlsx"), QString()}));
}

// A read-only workbook is replaced only after a yes; a no contacts no server.
TEST_F(SaveToExcel, AReadOnlyWorkbookIsReplacedOnlyAfterAYes)
{
    const QString path = folder.filePath(QStringLiteral("read-only.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    int questions = 0;
    // The dialog asks first whether the file may be replaced at all.
    QuestionScript replace(services, {QStringLiteral("Да"), QStringLiteral("Да")});
    for (const bool yes : {false, true}) {
        services.SetYesNoHandler([&](const QString& text, const QString& caption) {
            ++questions;
            EXPECT_EQ(caption + QStringLiteral(": ") + text,
                      QStringLiteral("Внимание: Файл \"%1\" только для чтения. Заменить его?").arg(path));
            return yes;
        });
        AnswerDialog(path);
        SaveArchiveToExcel(SaveDialog1, SmallArchive());
        services.SetYesNoHandler({});
        EXPECT_EQ(recorder->ProgIdsCreated().size(), yes ? 1u : 0u);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll().startsWith("PK"), yes);
    }
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveToExcel, FailureKeepsTheChosenName)
{
    const QString path = folder.filePath(QStringLiteral("Arhive.xlsx"));
    AnswerDialog(path);
    recorder->FailAtCall(3);
    SaveArchiveToExcel(SaveDialog1, SmallArchive());
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Внимание: Экспорт данных - Ошибка !!!")});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(SaveDialog1.FileName, path);
}

// "Save to Excel" of a full archive on this desktop (the tests run under a
// Russian and a C process locale): the workbook must open in a real reader,
// which refuses a sheet whose margins or column widths carry a comma.
TEST_F(SaveToExcel, AFullArchiveReadsBackInARealReaderOnThisDesktop)
{
    const GridData grid = ArchiveGrid(131070);
    const QString path = folder.filePath(QStringLiteral("Arhive.xlsx"));
    AnswerDialog(path);
    SaveArchiveToExcel(SaveDialog1, grid);
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();

    const QJsonArray sheets = ReadWorkbook(path)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    for (int sheet = 0; sheet < 2; ++sheet) {
        const QJsonObject read = sheets[sheet].toObject();
        EXPECT_EQ(read[QStringLiteral("rows")].toInt(), 65535);
        EXPECT_EQ(read[QStringLiteral("sha256")].toString(), RowsDigest(grid, 65535 * sheet, 65535));
        EXPECT_GT(read[QStringLiteral("widths")].toObject()[QStringLiteral("B")].toDouble(), 8.43);
        ExpectArchiveColumnTypes(read, sheet == 0);
    }
}

// Saving over a private workbook, or through a link to one, keeps both: the
// link stays a link and the file keeps its permissions, as a saved project does.
TEST_F(SaveToExcel, ExportKeepsTheFilesModeAndLink)
{
    QDir(folder.path()).mkdir(QStringLiteral("real"));
    const QString real = folder.filePath(QStringLiteral("real/Arhive.xlsx"));
    {
        QFile old(real);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(real, privateMode));
    const QString link = folder.filePath(QStringLiteral("Arhive.xlsx"));
    ASSERT_TRUE(QFile::link(real, link));

    AnswerDialog(link);
    // Replacing the workbook is asked first; the user says yes.
    QuestionScript questions(services, {QStringLiteral("Да")});
    SaveArchiveToExcel(SaveDialog1, SmallArchive());
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::permissions(real), privateMode | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QFile written(real);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(2), QByteArray("PK"));
}

// In a real open dialog: the user types a name and picks another type. Qt's
// dialog swaps an extension of the typed name for the type's; the handler
// keeps the name the dialog now shows, which a cancelled dialog proposes the
// next time. "All Files" and a name without extension leave it as typed.
struct TypedChoice {
    const char* typed;
    int typeIndex;
    const char* shown;
};

TEST_F(SaveToExcel, TypeChangeInTheOpenDialogKeepsTheNameTheDialogShows)
{
    const TypedChoice choices[] = {{"Arhive.xls", 2, "Arhive.xlsx"},
                                   {"REPORT.XLS", 2, "REPORT.xlsx"},
                                   {"Arhive.xlsx", 1, "Arhive.xls"},
                                   {"ARHIVE.XLS", 3, "ARHIVE.XLS"},
                                   {"Arhive", 2, "Arhive"}};
    for (const TypedChoice& choice : choices) {
        SCOPED_TRACE(choice.typed);
        PrepareExportDialog(SaveDialog1);
        SaveDialog1.FileName = folder.filePath(QStringLiteral("start.xls"));
        SaveDialog1.OnTypeChange = [this] { ExportDialogTypeChanged(SaveDialog1); };
        std::string stored;
        std::string field;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(edit, nullptr);
            ASSERT_NE(types, nullptr);
            edit->setText(QString::fromUtf8(choice.typed));
            types->setCurrentIndex(choice.typeIndex - 1);
            // What the combo box sends when the user picks an entry.
            emit types->activated(choice.typeIndex - 1);
            emit types->textActivated(types->currentText());
            stored = SaveDialog1.FileName.toStdString();
            field = edit->text().toStdString();
            dialog->reject();
        });
        SaveArchiveToExcel(SaveDialog1, SmallArchive());
        EXPECT_EQ(field, choice.shown) << "what the dialog shows";
        EXPECT_EQ(stored, folder.filePath(QString::fromUtf8(choice.shown)).toStdString());
        EXPECT_EQ(SaveDialog1.FileName.toStdString(), stored) << "proposed at the next show after the cancel";
        EXPECT_TRUE(recorder->ProgIdsCreated().empty());
    }
}

// In a real open dialog: it starts on the workbook's own type and name, and
// a name typed without an extension gets the type chosen (the workbook is
// always an xlsx one, so the first show proposes that); under "All Files" the
// workbook's own extension.
struct TypedName {
    int typeIndex; // 0: the type the dialog starts on
    const char* written;
};

TEST_F(SaveToExcel, ANameTypedWithoutAnExtensionGetsTheChosenTypes)
{
    const TypedName cases[] = {
        {0, "Measurements.xlsx"}, {1, "Measurements.xls"}, {2, "Measurements.xlsx"}, {3, "Measurements.xlsx"}};
    for (const TypedName& c : cases) {
        SCOPED_TRACE(c.written);
        SCOPED_TRACE(c.typeIndex);
        TFileDialog dialog{TFileDialog::Kind::Save, services};
        dialog.OnTypeChange = [&dialog] { ExportDialogTypeChanged(dialog); };
        QString startType;
        QString startName;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = shown->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(edit, nullptr);
            ASSERT_NE(types, nullptr);
            startType = types->currentText();
            startName = edit->text();
            shown->setDirectory(folder.path());
            edit->setText(QStringLiteral("Measurements"));
            if (c.typeIndex > 0) {
                types->setCurrentIndex(c.typeIndex - 1);
                emit types->activated(c.typeIndex - 1);
                emit types->textActivated(types->currentText());
            }
            QMetaObject::invokeMethod(shown, "accept");
        });
        SaveArchiveToExcel(dialog, SmallArchive());
        EXPECT_EQ(startType, QStringLiteral("Exel 2007 (*.xlsx)"));
        EXPECT_EQ(startName, QStringLiteral("Arhive.xlsx"));
        ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();
        const QString written = folder.filePath(QString::fromUtf8(c.written));
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "nothing at " << written.toStdString();
        EXPECT_EQ(file.read(2), QByteArray("PK")) << "a workbook";
        file.close();
        QFile::remove(written);
    }
}

} // namespace
