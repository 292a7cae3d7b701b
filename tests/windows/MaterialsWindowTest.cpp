// The material settings window: typing with real keys into its grid on a
// comma and on a point system, the checks before a write, and a whole
// read-edit-write against the simulated meter through the real libusb 0.1.

#include "platform/MessageBoxWindow.h"
#include "tests/support/QuestionScript.h"
#include "tests/windows/WindowTestSupport.h"

#include "link/Checksums.h"
#include "link/Frames.h"
#include "link/Records.h"
#include "platform/CodePage1251.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "tables/MaterialCells.h"
#include "tables/MaterialsGrid.h"
#include "windows/MaterialsWindow.h"

#include "texts/WorkerTexts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

using tlmsim::Generation;
using tlmsim::SimulatedMeter;
using tlmsim::TransferDirection;

namespace {

QString Local(const QString& text)
{
    // Replaces every comma with the current decimal separator, so cases written with commas suit
    // both systems: "0,05" becomes "0.05" on a point system.
    return QString(text).replace(QLatin1Char(','), Formats().DecimalSeparator);
}

QString Local(const char* text)
{
    return Local(QString::fromUtf8(text));
}

// A valid table as a read leaves it.
void FillValidTable(GridData& grid, bool newGeneration)
{
    // The new meter's grid is reshaped to its own three columns, with 21 rows: the header plus
    // twenty.
    if (newGeneration) {
        ShapeMaterialsGridForNewGeneration(grid);
        grid.SetRowCount(21);
    }
    // Thirteen rows are filled for the new meter and twenty for the old. Each minimum of 0,05 lies
    // below its maximum of 0,50, so the table passes the checks run before a write.
    for (int row = 1; row <= (newGeneration ? 13 : 20); ++row) {
        grid.SetCell(mcNumber, row, QString::number(row));
        grid.SetCell(mcName, row, QStringLiteral("Object %1").arg(row));
        grid.SetCell(mcRangeMin, row, Local("0,05"));
        if (!newGeneration) {
            grid.SetCell(mcRangeMax, row, Local("0,50"));
            grid.SetCell(mcPower, row, Local("1,250"));
        }
    }
}

// Fixture that shows a filled materials window on the test port, set to the old or the new meter.
class MaterialWindow : public WindowTest {
protected:
    std::unique_ptr<TForm3> ShownForm(bool newGeneration)
    {
        // The port's generation is set before the window is built.
        TestPort().SetNewGeneration(newGeneration ? 1 : 0);
        auto form = std::make_unique<TForm3>(Services(), nullptr, &TestPort());
        FillValidTable(form->StringGrid1->Data(), newGeneration);
        form->show();
        // The window is made active and waited for, so that keys sent by Type reach the grid and
        // its editor.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->StringGrid1->FlushChanges();
        return form;
    }

    // Keys as a user types them into cell (col, row). keepText: the editor is
    // opened on the cell's text first (F2, End), else typing replaces it.
    static void Type(TForm3& form, int col, int row, const QString& keys, bool keepText = false)
    {
        TStringGrid* grid = form.StringGrid1;
        // Selects the cell and focuses the grid. Without keepText, the first typed key then opens
        // the editor and replaces the cell's text.
        grid->SetCurrentCell(col, row);
        grid->setFocus();
        if (keepText) {
            // F2 opens the editor on the existing text, and End moves the caret to its end, so the
            // keys are appended.
            QTest::keyClick(grid, Qt::Key_F2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        }
        for (QChar ch : keys) {
            // The focus widget is looked up again for every key, because Enter closes the editor
            // and a refusal can move the focus.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (ch == QLatin1Char('\b'))
                QTest::keyClick(focus, Qt::Key_Backspace);
            else if (ch == QLatin1Char('\r'))
                QTest::keyClick(focus, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    int BoxesWith(const TextPair& text) const
    {
        // Counts the recorded boxes whose text is the pair's text in the current language.
        int n = 0;
        for (const auto& box : Boxes())
            n += box.Text == Tr(text);
        return n;
    }
};

// ---- Typing, on both systems --------------------------------------------------------

class MaterialTyping : public MaterialWindow, public ::testing::WithParamInterface<char> {
protected:
    void SetUp() override
    {
        MaterialWindow::SetUp();
        // Set after the base SetUp, so each test of the suite runs once with a comma and once with
        // a point.
        Formats().DecimalSeparator = QLatin1Char(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(CommaAndPoint, MaterialTyping, ::testing::Values(',', '.'), [](const auto& info) {
    // Names the two runs Comma and Point.
    return info.param == ',' ? std::string("Comma") : std::string("Point");
});

// Col is the cell's column. Keys are typed in order. Left is the cell text expected afterwards,
// written with commas. RangeMessages is how many range messages must appear.
struct TypingCase {
    int Col;
    const char* Start; // kept in the editor when not null
    const char* Keys;
    const char* Left;
    int RangeMessages;
};

TEST_P(MaterialTyping, TheOldMetersNumbersAreCheckedAtEveryKeystroke)
{
    // Each case goes to a fresh row, counted from 1. "2,5" in a minimum is refused at the last
    // key, which empties the cell and shows one message, while "2,00" is kept. "0,0" is kept but
    // "0,00" is refused.
    const std::vector<TypingCase> cases{
        {mcRangeMin, nullptr, "2,5", "", 1},      {mcRangeMin, nullptr, "2,00", "2,00", 0},
        {mcRangeMax, nullptr, "0,0", "0,0", 0},   {mcRangeMax, nullptr, "0,00", "", 1},
        {mcRangeMin, nullptr, "0,01", "0,01", 0}, {mcRangeMax, "1,25", "0", "", 1},
        {mcPower, nullptr, "3,700", "3,700", 0},  {mcPower, nullptr, "3,71", "", 1},
        {mcPower, nullptr, "0,000", "", 1},       {mcPower, nullptr, "0,001", "0,001", 0},
        {mcPower, "1,250", "\b\b5", "1,25", 0},
    };
    auto form = ShownForm(false);
    int row = 1;
    for (const auto& c : cases) {
        // Boxes are forgotten before each case, so the counts cover that case alone.
        ForgetBoxes();
        if (c.Start)
            form->StringGrid1->Data().SetCell(c.Col, row, Local(c.Start));
        Type(*form, c.Col, row, QString::fromLatin1(c.Keys), c.Start != nullptr);
        EXPECT_EQ(form->StringGrid1->Data().Cell(c.Col, row), Local(c.Left)) << c.Keys;
        EXPECT_EQ(BoxesWith(MaterialTexts.RangeMessage), c.RangeMessages) << c.Keys;
        // The range message must be the only box shown.
        EXPECT_EQ(Boxes().size(), static_cast<std::size_t>(c.RangeMessages)) << c.Keys;
        ++row;
    }
}

TEST_P(MaterialTyping, ARefusedTextIsGoneFromCellAndEditorBeforeTheMessage)
{
    auto form = ShownForm(false);
    // "unset" stays in place if no message comes, so a missing message shows up as a mismatch.
    QString cellAtBox = QStringLiteral("unset");
    QString editorAtBox = QStringLiteral("unset");
    Services().SetMessageBoxHandler([&](const QString& text, const QString& caption, MessageIcon icon) {
        EXPECT_EQ(text, Tr(MaterialTexts.RangeMessage));
        EXPECT_EQ(caption, QStringLiteral("Внимание"));
        EXPECT_EQ(icon, MessageIcon::Error);
        // Read inside the box handler, that is, at the moment the message is shown.
        cellAtBox = form->StringGrid1->Data().Cell(mcRangeMin, 4);
        QLineEdit* editor = form->StringGrid1->InplaceEditor();
        editorAtBox = editor ? editor->text() : QStringLiteral("no editor");
    });
    Type(*form, mcRangeMin, 4, QStringLiteral("3"));
    EXPECT_EQ(cellAtBox, QString());
    EXPECT_EQ(editorAtBox, QString());
}

// The real box runs its own event loop and takes the focus from the open
// editor; OK (or Enter) must come back to a live editor on the emptied cell.
TEST_P(MaterialTyping, TheRealRangeMessageClosedWithOkOrEnterLeavesTheEditorUsable)
{
    for (const bool withEnter : {false, true}) {
        auto form = ShownForm(false);
        // The real box windows, as the application object's services have them.
        Services().SetMessageBoxHandler({});
        UseMessageBoxWindows(Services());
        int boxesClosed = 0;
        QTimer closer;
        // Polled every 20 ms from inside the box's own event loop. It finds a visible QMessageBox
        // among the top-level windows and closes it with Enter or OK.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QMessageBox*>(window); shown && shown->isVisible())
                    box = shown;
            if (!box)
                return;
            EXPECT_EQ(box->text(), Tr(MaterialTexts.RangeMessage));
            if (withEnter)
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->button(QMessageBox::Ok)->click();
            ++boxesClosed;
        });
        closer.start(20);
        // Typing "2,5" into a minimum is refused at the last key, so exactly one box has to be
        // closed.
        Type(*form, mcRangeMin, 3, QStringLiteral("2,5"));
        EXPECT_EQ(boxesClosed, 1) << withEnter;
        EXPECT_EQ(form->StringGrid1->Data().Cell(mcRangeMin, 3), QString());
        // Stopped before the next round, so that no later box is closed by this timer.
        closer.stop();
        // The window gets the focus back, and the user types the value again
        // into the same open editor.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QLineEdit* editor = form->StringGrid1->InplaceEditor();
        ASSERT_NE(editor, nullptr) << withEnter;
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(editor->text(), QString());
        // Typed straight into the editor without reopening it. The cell follows, so the editor is
        // still live.
        for (QChar ch : QStringLiteral("1,5"))
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(form->StringGrid1->Data().Cell(mcRangeMin, 3), Local("1,5")) << withEnter;
    }
}

TEST_P(MaterialTyping, FullStopAndMinus)
{
    const bool pointSystem = GetParam() == '.';
    auto form = ShownForm(false);
    for (int col : {mcRangeMin, mcRangeMax, mcPower}) {
        ForgetBoxes();
        // The cell is given "1,2", and the minus is typed at the end of it.
        form->StringGrid1->Data().SetCell(col, 2, Local("1,2"));
        Type(*form, col, 2, QStringLiteral("-"), true);
        // A refused minus leaves the cell's text as it was and brings the digits message.
        EXPECT_EQ(form->StringGrid1->Data().Cell(col, 2), Local("1,2")) << col;
        EXPECT_EQ(BoxesWith(MaterialTexts.DigitsMessage), 1) << col;

        ForgetBoxes();
        // On a comma system the point is refused. The remaining "15" is then out of range and
        // empties the cell, so both messages appear.
        Type(*form, col, 3, QStringLiteral("1.5"));
        // A point system takes the full stop as its separator; elsewhere it is refused.
        EXPECT_EQ(form->StringGrid1->Data().Cell(col, 3), pointSystem ? QStringLiteral("1.5") : QString()) << col;
        EXPECT_EQ(BoxesWith(MaterialTexts.DigitsMessage), pointSystem ? 0 : 1) << col;
        EXPECT_EQ(BoxesWith(MaterialTexts.RangeMessage), pointSystem ? 0 : 1) << "15 is above the range";
    }
    ForgetBoxes();
    // The name column accepts points, minus signs and commas without any message.
    Type(*form, mcName, 5, QStringLiteral("A.-b,"));
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcName, 5), QStringLiteral("A.-b,"));
    EXPECT_TRUE(Boxes().empty());
}

// Keys that type nothing are no characters to check: Escape cancels the edit,
// Ctrl+A selects the text, and neither brings the digits message; a paste is
// still checked as the character Ctrl+V types.
TEST_P(MaterialTyping, ControlKeysAreNoCharactersToCheck)
{
    auto form = ShownForm(false);
    TStringGrid* grid = form->StringGrid1;
    for (int col : {mcRangeMin, mcRangeMax, mcPower}) {
        ForgetBoxes();
        const QString before = grid->Data().Cell(col, 4);
        // Backspace and then 1 replace the last character: row 4's "0,05" becomes "0,01", "0,50"
        // becomes "0,51", and "1,250" becomes "1,251".
        Type(*form, col, 4, QStringLiteral("\b1"), true);
        QLineEdit* editor = grid->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        const QString edited = before.chopped(1) + QLatin1Char('1');
        // The cell follows the editor while it is still open.
        EXPECT_EQ(grid->Data().Cell(col, 4), edited);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(editor->selectedText(), edited) << col;
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(grid->InplaceEditor(), nullptr) << col;
        // Escape in the editor restores the text the cell had before the edit.
        EXPECT_EQ(grid->Data().Cell(col, 4), before) << "the edit is cancelled";
        // Escape and Ctrl+A sent to the grid itself, with no editor open.
        QTest::keyClick(grid, Qt::Key_Escape);
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(Boxes().empty()) << col;
        EXPECT_TRUE(form->isVisible()) << "Escape outside an edit keeps the window";

        // Empty keys with keepText only open the editor on the cell's text.
        Type(*form, col, 4, QString(), true);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(BoxesWith(MaterialTexts.DigitsMessage), 1) << col;
        // The refused paste leaves the cell as it was before.
        EXPECT_EQ(grid->Data().Cell(col, 4), before);
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
    }
}

TEST_P(MaterialTyping, ACommaIsTheRegionalSeparator)
{
    auto form = ShownForm(false);
    // The keys are always typed with a comma, yet on a point system the cell must hold "2.25": a
    // typed comma is stored as the system's separator.
    Type(*form, mcPower, 6, QStringLiteral("2,25"));
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcPower, 6), Local("2,25"));
    // MaterialCellNumber reads the stored text back as 2.25 on either system.
    EXPECT_DOUBLE_EQ(MaterialCellNumber(form->StringGrid1->Data().Cell(mcPower, 6)), 2.25);
}

TEST_P(MaterialTyping, EnterMovesDownAndWrapsFromRow20ToRow1)
{
    auto form = ShownForm(false);
    // Enter stores the value and moves to the next row in the same column.
    Type(*form, mcRangeMax, 5, QStringLiteral("1\r"));
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcRangeMax, 5), QStringLiteral("1"));
    EXPECT_EQ(form->StringGrid1->Row(), 6);
    EXPECT_EQ(form->StringGrid1->Col(), mcRangeMax);
    // Row 20 is the last one, so Enter wraps to row 1.
    Type(*form, mcRangeMax, 20, QStringLiteral("1,5\r"));
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcRangeMax, 20), Local("1,5"));
    EXPECT_EQ(form->StringGrid1->Row(), 1);
    EXPECT_EQ(form->StringGrid1->Col(), mcRangeMax);
    EXPECT_TRUE(Boxes().empty());
}

TEST_P(MaterialTyping, TheNewMeterChecksOnlyItsExpectedValue)
{
    auto form = ShownForm(true);
    // The new meter shows three columns.
    ASSERT_EQ(form->StringGrid1->Data().ColCount(), 3);
    Type(*form, mcRangeMin, 2, QStringLiteral("2,5"));
    // The one value column is still range-checked: "2,5" is refused and the cell emptied.
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcRangeMin, 2), QString());
    EXPECT_EQ(BoxesWith(MaterialTexts.RangeMessage), 1);
}

TEST_P(MaterialTyping, NamesStopAtWhatTheMeterKeeps)
{
    auto form = ShownForm(false);
    Type(*form, mcName, 1, QStringLiteral("Кирпич силикатный"));
    // The old meter keeps 14 characters: "Кирпич" (6) + space + "силикат" (7).
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcName, 1), QStringLiteral("Кирпич силикат"));
    form.reset();
    form = ShownForm(true);
    Type(*form, mcName, 1, QStringLiteral("Кирпич силикатный утолщённый"));
    // The new meter keeps 26 characters: 6 + 1 + 10 + 1 + 8 up to "утолщённ".
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcName, 1), QStringLiteral("Кирпич силикатный утолщённ"));
    EXPECT_TRUE(Boxes().empty());
}

// A character the meter cannot keep is left out rather than written as "?",
// and the status text says why a name changed.
TEST_P(MaterialTyping, NamesKeepOnlyWhatTheMeterCanStoreAndSayWhy)
{
    auto form = ShownForm(true);
    Type(*form, mcName, 1, QStringLiteral("Пенобетон кг/м³"));
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcName, 1), QStringLiteral("Пенобетон кг/м"));
    // The status label quotes the character that was left out and names the Windows-1251 code
    // page.
    EXPECT_TRUE(form->Label1->text().contains(QStringLiteral("\"³\""))) << form->Label1->text().toStdString();
    EXPECT_TRUE(form->Label1->text().contains(QStringLiteral("Windows-1251")));
    Type(*form, mcName, 2, QStringLiteral("Кирпич силикатный утолщённый"));
    // The label gives 26, the length the name was cut to.
    EXPECT_TRUE(form->Label1->text().contains(QStringLiteral("26"))) << form->Label1->text().toStdString();
    EXPECT_TRUE(Boxes().empty());
}

TEST(MaterialNames, WhatTheMeterKeeps)
{
    struct Case {
        const char* typed;
        bool newGeneration;
        // kept is the text stored. leftOut lists the characters dropped as not storable. cut is
        // true only when the length limit shortened the name.
        const char* kept;
        const char* leftOut;
        bool cut;
    } cases[] = {
        {"Сосна", false, "Сосна", "", false},
        {"кг/м³ №5 — «ель»", true, "кг/м №5 — «ель»", "³", false},
        {"Кирпич силикатный", false, "Кирпич силикат", "", true},
        {"a😀b😀", true, "ab", "😀", false},
    };
    for (const Case& c : cases) {
        const StorableName name = KeepStorableName(QString::fromUtf8(c.typed), c.newGeneration);
        EXPECT_EQ(name.Kept, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(name.LeftOut, QString::fromUtf8(c.leftOut)) << c.typed;
        EXPECT_EQ(name.Cut, c.cut) << c.typed;
    }
}

// ---- Before a write ------------------------------------------------------------------

TEST_F(MaterialWindow, AnUnorderedRangeIsEmptiedAndNothingIsSent)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    auto form = ShownForm(false);
    GridData& grid = form->StringGrid1->Data();
    // Row 7's minimum equals its maximum, which is not below it, so the range is unordered.
    grid.SetCell(mcRangeMin, 7, Local("0,50"));
    grid.SetCell(mcRangeMax, 7, Local("0,50"));
    // Row 9's 1,50 lies above its 0,50 maximum. It stays untouched because the check stops at the
    // first bad row.
    grid.SetCell(mcRangeMin, 9, Local("1,50")); // a later bad row is not reached
    form->Button1->click();

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Нижняя граница измерений должна быть меньше верхней"));
    EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("Внимание"));
    EXPECT_EQ(Boxes()[0].Icon, MessageIcon::Error);
    // Both cells of the unordered row are emptied.
    EXPECT_EQ(grid.Cell(mcRangeMin, 7), QString());
    EXPECT_EQ(grid.Cell(mcRangeMax, 7), QString());
    EXPECT_EQ(grid.Cell(mcRangeMin, 9), Local("1,50"));
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(grid.Cell(mcRangeMin, row), Local("0,05"));
        EXPECT_EQ(grid.Cell(mcRangeMax, row), Local("0,50"));
    }
    EXPECT_FALSE(ExchangeIsRunning());
    EXPECT_TRUE(form->Button1->isEnabled());
    // Waits so that a request would have had time to reach the simulated meter.
    QTest::qWait(50);
    EXPECT_TRUE(sim.Meter().Requests().empty());
}

TEST_F(MaterialWindow, ACellWithoutANumberIsShownAndNothingIsSent)
{
    struct Case {
        bool NewGeneration;
        int Col;
        int Row;
        const char* Text;
    };
    // An empty cell, a lone separator, and a zero heating power each make the write stop. The new
    // meter is checked in its one value column.
    const std::vector<Case> cases{
        {false, mcPower, 9, ""},    {false, mcRangeMin, 12, ","}, {false, mcPower, 20, "0"},
        {true, mcRangeMin, 13, ""}, {true, mcRangeMin, 1, ","},
    };
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    for (const auto& c : cases) {
        ForgetBoxes();
        // A fresh window for each case, so only that case's cell is bad.
        auto form = ShownForm(c.NewGeneration);
        form->StringGrid1->Data().SetCell(c.Col, c.Row, Local(c.Text));
        form->Button1->click();
        ASSERT_EQ(Boxes().size(), 1u) << c.Row;
        EXPECT_EQ(Boxes()[0].Text, Tr(MaterialTexts.RangeMessage));
        EXPECT_EQ(form->StringGrid1->Col(), c.Col);
        // The current cell moves to the offending cell.
        EXPECT_EQ(form->StringGrid1->Row(), c.Row);
        EXPECT_FALSE(ExchangeIsRunning());
    }
    QTest::qWait(50);
    EXPECT_TRUE(sim.Meter().Requests().empty());
}

// ---- Read, edit, write against the meter -----------------------------------------------

std::vector<std::vector<std::uint8_t>> WritesOf(const SimulatedMeter& sim)
{
    // Keeps, in order, the outgoing transfers of the write-materials command: the command, the
    // length, then the data.
    std::vector<std::vector<std::uint8_t>> writes;
    for (const auto& t : sim.Meter().Transfers())
        if (t.Dir == TransferDirection::Out && t.Command == cmdWriteMaterials)
            writes.push_back(t.Bytes);
    return writes;
}

// Each int is truncated to a byte. This lets k be written straight into a byte list.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

float F32At(const std::uint8_t* at)
{
    float value = 0;
    // memcpy reads a float from a possibly unaligned byte position, in host byte order.
    std::memcpy(&value, at, sizeof value);
    return value;
}

TEST_F(MaterialWindow, OldMeterReadEditWrite)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    const std::vector<std::uint8_t> before = sim.Meter().MaterialTable();
    // The read itself must find the old meter and switch the port to generation 0.
    TestPort().SetNewGeneration(1); // what the last connection left; the read finds the old meter
    auto form = std::make_unique<TForm3>(Services(), nullptr, &TestPort());
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->StartExchange(opReadMaterials);
    // The button stays disabled until the read's worker has finished.
    EXPECT_FALSE(form->Button1->isEnabled()) << "no write while the read runs";
    ASSERT_TRUE(RunToExchangeEnd());
    ASSERT_TRUE(RunUntil([&] { return form->Button1->isEnabled(); }));
    EXPECT_EQ(TestPort().NewGeneration(), 0);
    const GridData& grid = form->StringGrid1->Data();
    // Old records are 48 bytes each, so the third begins at 2 × 48.
    const MaterialRecordOld third = MaterialRecordOld::Decode(before.data() + 2 * 48);
    EXPECT_EQ(grid.Cell(mcName, 3), third.NameRu);
    // The maximum is shown formatted to two decimals.
    EXPECT_EQ(grid.Cell(mcRangeMax, 3), FormatFloat(QStringLiteral("0.00"), third.RangeMax));

    // The edits touch records 0 (name), 1 (power, then Enter) and 3 (minimum).
    Type(*form, mcName, 1, QStringLiteral("Сосна"));
    Type(*form, mcPower, 2, QStringLiteral("1,5\r"));
    Type(*form, mcRangeMin, 4, QStringLiteral("0,05"));
    EXPECT_TRUE(Boxes().empty());
    form->Button1->click();
    EXPECT_FALSE(form->Button1->isEnabled()) << "a second press cannot start another write";
    ASSERT_TRUE(RunToExchangeEnd());
    ASSERT_TRUE(RunUntil([&] { return form->Button1->isEnabled(); }));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Готово"));

    const auto writes = WritesOf(sim);
    // 17 = the command, the length, and 15 chunks of 64 bytes: 15 × 64 = 960 = 20 records × 48.
    ASSERT_EQ(writes.size(), 17u);
    EXPECT_EQ(writes[0], Bytes({0x05, 0xFA}));
    // 0x03C0 = 960, least significant byte first.
    EXPECT_EQ(writes[1], Bytes({0xC0, 0x03, 0x00, 0x00})) << "u32 960";
    std::vector<std::uint8_t> table;
    for (std::size_t i = 2; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].size(), 64u);
        table.insert(table.end(), writes[i].begin(), writes[i].end());
    }
    ASSERT_EQ(table.size(), 960u);
    EXPECT_EQ(sim.Meter().MaterialTable(), table);
    for (int k = 0; k < 20; ++k) {
        const std::uint8_t* record = table.data() + 48 * k;
        // Bytes 44 and 45 hold the 0xAAAA mark. Bytes 46 and 47 hold the CRC16 of the first 46
        // bytes.
        EXPECT_EQ(ReadU16(record + 44), 0xAAAA) << k;
        EXPECT_EQ(ReadU16(record + 46), Crc16(record, 46)) << k;
        // Names and the bytes the program does not interpret go back as read,
        // numbers left as the read showed them exactly as the meter sent them
        // (0.035 shows as "0.04" and stays 0.035), edited ones as typed.
        const std::uint8_t* old = before.data() + 48 * k;
        // Bytes 12 to 26 of the renamed record are excluded, so for record 0 only bytes 27 to 43
        // must match the read.
        const int from = k == 0 ? 27 : 12;
        EXPECT_TRUE(std::equal(record + from, record + 44, old + from)) << k;
        const bool numbersEdited = k == 1 || k == 3;
        if (!numbersEdited) {
            // Records whose numbers were not edited must send bytes 0 to 11 back exactly as read.
            EXPECT_TRUE(std::equal(record, record + 12, old)) << k;
        }
    }
    // The name begins at byte 12 with its length, 5, followed by the Windows-1251 bytes.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(table.data() + 12), 6),
              QByteArray("\x05", 1) + ToCp1251(QStringLiteral("Сосна")));
    // The power sits at byte 0 of record 1, and the other two numbers at bytes 4 to 11 are left as
    // read.
    EXPECT_EQ(F32At(table.data() + 48), 1.5f);
    EXPECT_TRUE(std::equal(table.data() + 48 + 4, table.data() + 48 + 12, before.data() + 48 + 4));
    // The minimum sits at byte 4 of record 3, and the number at bytes 8 to 11 is left as read.
    EXPECT_EQ(F32At(table.data() + 3 * 48 + 4), 0.05f);
    EXPECT_TRUE(std::equal(table.data() + 3 * 48 + 8, table.data() + 3 * 48 + 12, before.data() + 3 * 48 + 8));
}

TEST_F(MaterialWindow, NewMeterReadEditWrite)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    const std::vector<std::uint8_t> before = sim.Meter().MaterialTable();
    // Built without the test port, unlike ShownForm.
    auto form = std::make_unique<TForm3>(Services());
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->StartExchange(opReadMaterials);
    ASSERT_TRUE(RunToExchangeEnd());
    ASSERT_TRUE(RunUntil([&] { return form->Button1->isEnabled(); }));
    const GridData& grid = form->StringGrid1->Data();
    ASSERT_EQ(grid.ColCount(), 3);
    // On the new meter the value column's header is the expected conductivity.
    EXPECT_EQ(grid.Cell(mcRangeMin, 0), QStringLiteral("Ожидаемое значение теплопроводности, Вт/(м*К)"));

    // An unordered old-style pair would not matter: the new meter has no range check.
    Type(*form, mcRangeMin, 3, QStringLiteral("0,5"));
    form->Button1->click();
    ASSERT_TRUE(RunToExchangeEnd());
    EXPECT_TRUE(Boxes().empty());

    const auto writes = WritesOf(sim);
    // 39 = 13 records × (request, length, record).
    ASSERT_EQ(writes.size(), 39u);
    const std::vector<std::uint8_t> after = sim.Meter().MaterialTable();
    for (int k = 0; k < 13; ++k) {
        const auto& request = writes[static_cast<std::size_t>(3 * k)];
        // The request carries the record's index k as its third byte.
        EXPECT_EQ(request, Bytes({0x05, 0xFA, k, 0})) << k;
        EXPECT_EQ(writes[static_cast<std::size_t>(3 * k + 1)], Bytes({0x44, 0, 0, 0})) << "u32 68";
        const auto& record = writes[static_cast<std::size_t>(3 * k + 2)];
        ASSERT_EQ(record.size(), 68u);
        // A CRC32 over the first 64 bytes is stored at byte 64 of each 68-byte record.
        EXPECT_EQ(ReadU32(record.data() + 64), Crc32Words(record.data(), 64)) << k;
        EXPECT_TRUE(std::equal(record.begin(), record.end(), after.begin() + 68 * k));
        if (k != 2) {
            // Only record 2, on row 3, was edited. In every other record, bytes 8 to 63 go back as
            // read.
            EXPECT_TRUE(std::equal(record.begin() + 8, record.begin() + 64, before.begin() + 68 * k + 8)) << k;
        }
    }
    // writes[8] is record 2 (3 × 2 + 2). Its value at byte 4 is the typed 0.5 in coded form.
    EXPECT_EQ(F32At(writes[8].data() + 4), ExpectedToCoded(0.5));
}

// The table just read goes back as the meter sent it, on any desktop: a
// material whose coded 0.2 reads as "0.00" included, with no range message.
TEST_F(MaterialWindow, TheNewMetersOwnTableGoesBackUnchanged)
{
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(Generation::New);
    // Materials[4] appears on row 5 of the grid.
    scenario.Materials[4].Coded = 0.2f;
    SimulatedMeter sim(scenario);
    const std::vector<std::uint8_t> before = sim.Meter().MaterialTable();
    auto form = std::make_unique<TForm3>(Services());
    form->show();
    form->StartExchange(opReadMaterials);
    ASSERT_TRUE(RunToExchangeEnd());
    ASSERT_TRUE(RunUntil([&] { return form->Button1->isEnabled(); }));
    EXPECT_EQ(form->StringGrid1->Data().Cell(mcRangeMin, 5), Local("0,00"));

    form->Button1->click();
    ASSERT_TRUE(RunToExchangeEnd());
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    EXPECT_EQ(WritesOf(sim).size(), 39u);
    // Every byte of the written table equals what was read.
    EXPECT_EQ(sim.Meter().MaterialTable(), before);
}

// ---- Window ------------------------------------------------------------------------------

TEST_F(MaterialWindow, ClosingTheWindowStopsItsWorker)
{
    tlmsim::Scenario s = tlmsim::DefaultScenario(Generation::Old);
    // The meter never answers, so the write ends up in a link error.
    s.Fault.NeverAnswers = true;
    SimulatedMeter sim(s);
    auto form = ShownForm(false);
    form->Button1->click();
    // Waits up to 10 seconds for the link error in the status label.
    ASSERT_TRUE(RunUntil([&] { return form->Label1->text() == Tr(WorkerTexts::LinkError); }, 10000));
    form->close();
    EXPECT_TRUE(RunToExchangeEnd(10000)) << "the worker ended while the window still exists";
    // No payload ever reached the meter.
    EXPECT_TRUE(sim.Meter().Payloads().empty());
}

// Closing asks only when edits would be lost: Write / Discard / Cancel.
TEST_F(MaterialWindow, ClosingWithUnwrittenEditsAsksFirst)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    auto form = std::make_unique<TForm3>(Services());
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->StartExchange(opReadMaterials);
    ASSERT_TRUE(RunToExchangeEnd());
    ASSERT_TRUE(RunUntil([&] { return form->Button1->isEnabled(); }));
    EXPECT_FALSE(form->HasUnwrittenEdits()) << "as read";
    // The names are shown whole, not cut by the laid-out width.
    const GridData& grid = form->StringGrid1->Data();
    const QFontMetrics metrics(form->StringGrid1->font());
    for (int row = 1; row < grid.RowCount(); ++row)
        EXPECT_GE(grid.ColWidth(mcName), metrics.horizontalAdvance(grid.Cell(mcName, row))) << row;
    for (int col = 1; col < grid.ColCount(); ++col)
        EXPECT_GE(grid.ColWidth(col), metrics.horizontalAdvance(grid.Cell(col, 0))) << "header " << col;

    Type(*form, mcName, 1, QStringLiteral("Сосна"));
    ASSERT_TRUE(form->HasUnwrittenEdits());
    {
        // Cancel keeps the window open with the edits.
        QuestionScript questions(Services(), {QStringLiteral("Отмена")});
        form->close();
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0].Buttons,
                  (QStringList{QStringLiteral("Записать"), QStringLiteral("Не записывать"), QStringLiteral("Отмена")}));
        EXPECT_TRUE(form->isVisible());
    }
    {
        QuestionScript questions(Services(), {QStringLiteral("Записать")});
        // Write starts the write, and the window stays open until it ends.
        form->close();
        EXPECT_TRUE(form->isVisible()) << "the window stays to show the write";
        ASSERT_TRUE(RunToExchangeEnd());
        ASSERT_TRUE(RunUntil([&] { return form->Button1->isEnabled(); }));
        EXPECT_FALSE(form->HasUnwrittenEdits());
    }
    form->close();
    EXPECT_FALSE(form->isVisible()) << "nothing unwritten: no question";

    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Type(*form, mcName, 2, QStringLiteral("Ель"));
    // Discard closes the window without writing.
    QuestionScript questions(Services(), {QStringLiteral("Не записывать")});
    form->close();
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MaterialWindow, TextsOfTheLanguageAtCreation)
{
    for (int lang : {0, 1}) {
        Lang = static_cast<std::int8_t>(lang);
        // The texts are taken from the language set when the window is created.
        TForm3 form(Services());
        const GridData& grid = form.StringGrid1->Data();
        EXPECT_EQ(form.windowTitle(),
                  lang ? QStringLiteral("Material Settings") : QStringLiteral("Настройка Материалов"));
        EXPECT_EQ(form.Button1->text(),
                  lang ? QStringLiteral("Load into the device") : QStringLiteral("Загрузить в прибор"));
        EXPECT_EQ(grid.Cell(0, 0), QStringLiteral("№"));
        EXPECT_EQ(grid.Cell(1, 0), lang ? QStringLiteral("Material") : QStringLiteral("Материал"));
        EXPECT_EQ(grid.Cell(2, 0),
                  lang ? QStringLiteral("Range minimum, W/(m*K)") : QStringLiteral("Минимум диапазона, Вт/(м*К)"));
        EXPECT_EQ(grid.Cell(3, 0),
                  lang ? QStringLiteral("Range maximum, W/(m*K)") : QStringLiteral("Максимум диапазона, Вт/(м*К)"));
        EXPECT_EQ(grid.Cell(4, 0),
                  lang ? QStringLiteral("Capacity of heating, W") : QStringLiteral("Мощность нагрева, Вт"));
    }
    Lang = 1;
    auto form = ShownForm(false);
    // A minus typed with English selected brings the English digits message.
    Type(*form, mcRangeMin, 1, QStringLiteral("-"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("To enter only figures!"));
    EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("Warning"));
}

TEST_F(MaterialWindow, LayoutAndGrowth)
{
    TForm3 form(Services());
    form.show();
    const GridData& grid = form.StringGrid1->Data();
    // The status label's own row below the button: the grid keeps its size.
    EXPECT_EQ(form.size(), QSize(409, 453));
    EXPECT_EQ(form.StringGrid1->geometry(), QRect(0, 0, 406, 372));
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 21);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.DefaultColWidth(), 20);
    EXPECT_EQ(grid.DefaultRowHeight(), 20);
    // The widths of the five columns, from the number column to the heating power.
    const int widths[] = {20, 94, 253, 273, 157};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(grid.ColWidth(col), widths[col]);
    EXPECT_TRUE(form.StringGrid1->Editing());
    EXPECT_TRUE(form.StringGrid1->tabKeyNavigation());
    EXPECT_TRUE(form.CGauge1->isVisible());
    EXPECT_EQ(form.CGauge1->height(), 7);
    EXPECT_FALSE(form.CGauge1->isTextVisible());
    EXPECT_EQ(form.Button1->size(), QSize(234, 25));
    // The button is centred: (409 − 234) / 2 = 87.
    EXPECT_EQ(form.Button1->x(), (409 - 234) / 2);
    EXPECT_GT(form.Label1->y(), form.Button1->geometry().bottom());
    EXPECT_LE(form.Label1->geometry().bottom(), form.height());
    EXPECT_EQ(form.Label1->width(), 409 - 6);
    EXPECT_GT(form.Button1->y(), form.CGauge1->geometry().bottom());

    form.resize(600, 500);
    // Resizing by 191 × 47 makes the grid grow by exactly that much: 406 + 191 = 597 and 372 + 47
    // = 419.
    EXPECT_EQ(form.StringGrid1->size(), QSize(597, 419));
    // The button keeps its distance of 453 − 388 = 65 from the bottom edge and stays centred: (600
    // − 234) / 2 = 183.
    EXPECT_EQ(form.height() - form.Button1->y(), 453 - 388);
    EXPECT_EQ(form.Button1->x(), (600 - 234) / 2);
}

} // namespace
