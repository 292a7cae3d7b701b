// The real file dialog (Qt's own, as the program shows it) on names whose
// bytes are no UTF-8: Qt shows such a byte as U+FFFD and would look for, or
// write, a file under that text; the name chosen must reach the file's own
// bytes, or be refused with a box.

#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/TemporaryFolder.h"
#include "texts/Language.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void MakeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
}

class ByteNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QFile::encodeName(dir.path());
        services.SetMessageBoxHandler([this](const QString& text, const QString&, MessageIcon) { boxes << text; });
    }
    TestServices services;

    // Once the dialog is up: its folder, the name in its name field in the
    // form Qt gives it (U+FFFD for each odd byte; its list leaves such a
    // file out), and Enter; then, if the dialog is still there, Escape.
    // Returns what Execute returned.
    bool ChooseWithTheDialog(TFileDialog& dialog, const QByteArray& nameBytes)
    {
        QTimer::singleShot(0, [this, nameBytes] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            shown->setDirectory(dir.path());
            shown->selectFile(QFile::decodeName(nameBytes));
            QMetaObject::invokeMethod(shown, "accept");
            if (QApplication::activeModalWidget() == shown) {
                stayedOpen = true;
                shown->reject();
            }
        });
        return dialog.Execute();
    }

    TemporaryFolder dir;
    QByteArray folder;
    QStringList boxes;
    bool stayedOpen = false;
};

struct NameCase {
    const char* name;
    TFileDialog::Kind kind;
};

class ByteNamesOfKind : public ByteNames, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ByteNamesOfKind, AChosenFileKeepsItsBytes)
{
    const QByteArray name = QByteArray::fromHex(GetParam().name);
    MakeFile(folder + '/' + name);
    TFileDialog dialog(GetParam().kind, services);
    dialog.Filter = QStringLiteral("Project (*.tl)");
    dialog.DefaultExt = QStringLiteral("tl");
    ASSERT_TRUE(ChooseWithTheDialog(dialog, name)) << boxes.join('\n').toStdString();
    EXPECT_EQ(FileNameBytes(dialog.FileName), folder + '/' + name);
    EXPECT_TRUE(boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ByteNamesOfKind,
    ::testing::Values(NameCase{"fffe2e746c", TFileDialog::Kind::Open},         // \xff\xfe.tl
                      NameCase{"c0e8f0f5e8e22e746c", TFileDialog::Kind::Open}, // "Архив" in code page 1251
                      NameCase{"d0902dff2e746c", TFileDialog::Kind::Save},     // a letter, a dash, \xff
                      NameCase{"efbfbd2e746c", TFileDialog::Kind::Open}),      // a real U+FFFD
    [](const auto& info) {
        return std::string(info.param.kind == TFileDialog::Kind::Open ? "Open_" : "Save_") + info.param.name;
    });

// Two names the dialog shows alike: neither may be taken for the other.
TEST_F(ByteNames, NamesShownAlikeAreRefusedWithABox)
{
    MakeFile(folder + "/\xff.tl");
    MakeFile(folder + "/\xfe.tl");
    for (const TFileDialog::Kind kind : {TFileDialog::Kind::Open, TFileDialog::Kind::Save}) {
        boxes.clear();
        stayedOpen = false;
        TFileDialog dialog(kind, services);
        dialog.Filter = QStringLiteral("Project (*.tl)");
        EXPECT_FALSE(ChooseWithTheDialog(dialog, "\xff.tl"));
        EXPECT_TRUE(stayedOpen) << "the dialog stays for another choice";
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.constFirst().contains(QStringLiteral("UTF-8"))) << boxes.constFirst().toStdString();
    }
}

// The dialog starts where the last choice was, showing that file: taken
// again unchanged, it is the same bytes.
TEST_F(ByteNames, TheLastChoiceShownAgainIsTheSameFile)
{
    const QByteArray name("\xff\xfe.tl");
    MakeFile(folder + '/' + name);
    TFileDialog dialog(TFileDialog::Kind::Save, services);
    dialog.Filter = QStringLiteral("Project (*.tl)");
    dialog.FileName = FileNameText(folder + '/' + name);
    QTimer::singleShot(0, [] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        QMetaObject::invokeMethod(shown, "accept");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(FileNameBytes(dialog.FileName), folder + '/' + name);
}

TEST(ExistingFileNameOf, TakesEachPartBackToItsBytes)
{
    TemporaryFolder dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir((folder + "/\xe0\xe1").constData(), 0755), 0);
    MakeFile(folder + "/\xe0\xe1/\xff.csv");
    const QString shown = QFile::decodeName(folder + "/\xe0\xe1/\xff.csv");
    const auto found = ExistingFileNameOf(shown);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(FileNameBytes(*found), folder + "/\xe0\xe1/\xff.csv");
    EXPECT_FALSE(ExistingFileNameOf(QFile::decodeName(folder + "/\xe0\xe1/\xff.txt")).has_value()) << "no such file";
    // What Qt itself makes of the name: U+FFFD for each odd byte, which is
    // another name's bytes.
    EXPECT_EQ(QFile::encodeName(shown), folder + "/\xef\xbf\xbd\xef\xbf\xbd/\xef\xbf\xbd.csv");
    EXPECT_EQ(ExistingFileNameOf(dir.filePath(QStringLiteral("plain.csv"))), dir.filePath(QStringLiteral("plain.csv")));
}

// A save gives a name typed without an extension the chosen type's, where
// the type names exactly one; otherwise the default extension.
TEST(ChosenTypeExtension, IsTheChosenTypesOnlyExtensionElseTheDefault)
{
    const struct {
        const char* filter;
        int index;
        const char* extension;
    } cases[] = {
        {"Exel 2003 (*.xls);;Exel 2007 (*.xlsx);;All Files (*)", 1, "xls"},
        {"Exel 2003 (*.xls);;Exel 2007 (*.xlsx);;All Files (*)", 2, "xlsx"},
        {"Exel 2003 (*.xls);;Exel 2007 (*.xlsx);;All Files (*)", 3, "dflt"},
        {"Exel 2003 (*.xls);;Exel 2007 (*.xlsx);;All Files (*)", 4, "dflt"},
        {"Exel 2003 (*.xls);;Exel 2007 (*.xlsx);;All Files (*)", 0, "dflt"},
        {"Pictures (*.png *.bmp)", 1, "dflt"},
        {"Backups (*.tl.*)", 1, "dflt"},
        {"Journals (journal*.sqlite)", 1, "dflt"},
        {"PDF, по-английски (*.pdf)", 1, "pdf"},
        {"*.csv", 1, "csv"},
    };
    TestServices services;
    for (const auto& c : cases) {
        TFileDialog dialog(TFileDialog::Kind::Save, services);
        dialog.Filter = QString::fromUtf8(c.filter);
        dialog.FilterIndex = c.index;
        dialog.DefaultExt = QStringLiteral("dflt");
        EXPECT_EQ(dialog.ChosenTypeExtension().toStdString(), c.extension) << c.filter << " " << c.index;
    }
}

} // namespace
