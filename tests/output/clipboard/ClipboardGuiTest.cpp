/*
 * Drives the two clipboard copy commands and the table's key handler against the real system
 * clipboard, with message boxes caught by the test services instead of shown. SetUp puts a known
 * text on the clipboard before each test and records every box in boxes_, so a test that expects
 * nothing copied checks that this text is still there. The cases cover copying the whole table,
 * copying a selected block, the empty-table warning in both languages, and which key presses the
 * handler takes.
 */
#include "output/clipboard/ClipboardCopy.h"
#include "platform/PlatformServices.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/QuestionScript.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// One message box as the handler received it, kept so a test can compare text, caption and icon
// after the command has run.
struct ShownBox {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Information;
};

class ClipboardCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replaces the message box with a recorder, so a warning needs no real dialog; the lambda
        // captures this and so lives only as long as the fixture.
        services.SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon icon) {
            boxes_.push_back({text, caption, icon});
        });
        // The clipboard starts from a known text, which is how the tests tell a clipboard left
        // alone from one overwritten.
        QGuiApplication::clipboard()->setText(kPrevious);
    }
    TestServices services;

    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

    const QString kPrevious = QStringLiteral("left by another program");
    std::vector<ShownBox> boxes_;
};

TEST_F(ClipboardCopy, WholeTableLandsOnTheSystemClipboard)
{
    LanguageScope russian(0);
    const GridData grid = ArchiveTable(0, SixColumnRecords(2));
    // The expected text follows the alignment rule: "Объект 2" is as long as the "Материал" header
    // and gets one tab, while each range and value cell gets two extra tabs.
    ACopyTableExecute(services, grid);
    EXPECT_EQ(ClipboardText(),
              QStringLiteral("№\tМатериал\tДиапазон, Вт/(м*К)\t\tВеличина, Вт/(м*К)\tДата\t\tВремя\t\r\n"
                             "1\tОбъект 2\t0.03 - 2.00\t\t\t0.0001\t\t\t17.05.2016\t12:01:00\r\n"
                             "2\tОбъект 3\t0.03 - 2.00\t\t\t0.0002\t\t\t17.05.2016\t12:02:00\r\n"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ClipboardCopy, SelectionLandsOnTheSystemClipboard)
{
    GridData grid = ArchiveTable(0, SixColumnRecords(3));
    // Selection is left, top, right, bottom; {3, 2, 4, 3} takes the value and date columns of
    // records 2 and 3, both ends included, with no header and no padding tabs.
    grid.SetSelection({3, 2, 4, 3});
    ACopyBlockTableExecute(services, grid);
    EXPECT_EQ(ClipboardText(), QStringLiteral("0.0002\t17.05.2016\r\n0.0003\t17.05.2016\r\n"));
}

struct GuardCase {
    std::int8_t language;
    const char* text;
    const char* caption;
};

// Runs the warning case once per language, reusing the fixture's clipboard text and box recorder.
class EmptyTableGuard : public ClipboardCopy, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(EmptyTableGuard, WarnsAndLeavesTheClipboardAlone)
{
    LanguageScope language(GetParam().language);
    const GridData grid = ArchiveTable(0, {{QStringLiteral("1")}}); // number but no material
    // Each command shows its own error box, hence two boxes, and neither may touch the clipboard.
    ACopyTableExecute(services, grid);
    ACopyBlockTableExecute(services, grid);
    EXPECT_EQ(ClipboardText(), kPrevious);
    ASSERT_EQ(boxes_.size(), 2u);
    for (const ShownBox& box : boxes_) {
        EXPECT_EQ(box.text, QString::fromUtf8(GetParam().text));
        EXPECT_EQ(box.caption, QString::fromUtf8(GetParam().caption));
        EXPECT_EQ(box.icon, MessageIcon::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EmptyTableGuard,
                         ::testing::Values(GuardCase{0, "Таблтца пуста", "Внимание"},
                                           GuardCase{1, "The table is empty", "Warning"}));

TEST_F(ClipboardCopy, CtrlCCopiesTheWholeTableFromOneCellAndTheBlockOtherwise)
{
    GridData grid = ArchiveTable(0, SixColumnRecords(3));
    // A one-cell selection makes Ctrl+C copy the whole table: the header plus three records gives
    // four CRLF ends.
    grid.SetSelection({2, 2, 2, 2});
    EXPECT_TRUE(StringGrid1KeyDown(services, grid, Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(ClipboardText().count(QStringLiteral("\r\n")), 4);

    // A selection of several cells copies just the block, here the material column of records 1
    // and 2.
    grid.SetSelection({1, 1, 1, 2});
    constexpr int kCyrillicEs = 0x0421; // the C key under a Russian layout
    EXPECT_TRUE(StringGrid1KeyDown(services, grid, kCyrillicEs, Qt::ControlModifier));
    EXPECT_EQ(ClipboardText(), QStringLiteral("Объект 2\r\nОбъект 3\r\n"));
}

TEST_F(ClipboardCopy, OtherKeysAreLeftToTheTable)
{
    GridData grid = ArchiveTable(0, SixColumnRecords(3));
    // Returning false leaves the key to the table; C without Ctrl and Ctrl+V copy nothing, so
    // kPrevious stays.
    EXPECT_FALSE(StringGrid1KeyDown(services, grid, Qt::Key_C, Qt::NoModifier));
    EXPECT_FALSE(StringGrid1KeyDown(services, grid, Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(ClipboardText(), kPrevious);
}

} // namespace
