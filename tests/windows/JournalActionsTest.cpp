// What the journal window does with a selection, over a real SQLite journal:
// the filters as the user sets them, the statistics of the chosen rows, the
// clipboard, the three files read back by their own readers (openpyxl for
// the workbook), and a sample's protocol read back by pdftotext.
#include "platform/FileDialog.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "tables/ProjectFile.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/QuestionScript.h"
#include "tests/windows/SampleFormSupport.h"
#include "windows/ChartWindow.h"
#include "windows/DayEdit.h"
#include "windows/HistoryPanel.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"
#include "windows/StatisticsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The second day holds records 960 to 999, since 08:00 plus 960 minutes is midnight; a filter from
// 2 March therefore keeps 40 rows.
constexpr int kMeasurements = 1000; // 1 March 08:00 to 2 March 00:39, a minute apart

// Reads the first sheet of a workbook with openpyxl: each row's values as texts.
QJsonArray WorkbookRows(const QString& path)
{
    // Python gets the script with -c and the workbook's path as its first argument. Each sheet row
    // becomes a JSON array of texts, with an empty cell as an empty string, so numbers arrive as
    // Python writes them and the caller parses them back.
    QProcess python;
    python.start(QStringLiteral(TLM_PYTHON3),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, openpyxl\n"
                                 "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                 "print(json.dumps([[('' if v is None else str(v)) for v in row]"
                                 " for row in sheet.iter_rows(values_only=True)]))"),
                  path});
    // The wait is capped at a minute. On failure the test is marked failed and an empty array
    // comes back, so the caller's size assertion stops the test before any cell is read.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QString PdfText(const QString& pdf)
{
    QProcess pdftotext;
    // -layout keeps the page's columns side by side, and the trailing - sends the text to standard
    // output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // An empty text after a failure makes each contains check that follows fail as well.
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Each save dialog "chooses" this path and, where given, this file type.
class ScriptedDialogs {
public:
    // Installs a handler that fills in the dialog as if the user had chosen the path and accepted
    // it; a filter index of 0 leaves the dialog's own choice of file type.
    ScriptedDialogs(PlatformServices& services, const QString& path, int filterIndex = 0) : services_(services)
    {
        services_.SetFileDialogHandler([path, filterIndex](TFileDialog& dialog) {
            dialog.FileName = path;
            if (filterIndex > 0)
                dialog.FilterIndex = filterIndex;
            return true;
        });
    }
    // Copying is barred: a copy's destructor would clear the handler the original still depends
    // on.
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    // The handler is cleared when the object leaves scope, which is why each export below sits in
    // a block of its own.
    ~ScriptedDialogs() { services_.SetFileDialogHandler({}); }

private:
    PlatformServices& services_;
};

class JournalActions : public testing::Test {
protected:
    void SetUp() override
    {
        // Boxes are collected so a test can count them; several tests expect none at all.
        services.SetMessageBoxHandler(
            [this](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
        JournalLocation location;
        QString error;
        ASSERT_TRUE(ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error));
        auto journal = std::make_unique<Journal>(location);
        // The archive is imported before the window opens, so the window's first query already
        // sees all 1000 records.
        journal->Import(archive, {});
        window = std::make_unique<TJournalWindow>(services, std::move(journal));
        window->show();
        // Making the window active lets key presses such as Delete, Ctrl+Z and Ctrl+C reach its
        // shortcuts.
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override { window.reset(); }

    // The model hands out rows a page at a time; fetching until canFetchMore turns false makes
    // rowCount cover the whole result.
    void FetchAll()
    {
        while (window->Model().canFetchMore({}))
            window->Model().fetchMore({});
    }
    // Adds the rows to the current selection without clearing it, so tests clear the selection
    // first when they mean a new one.
    void Select(std::initializer_list<int> rows)
    {
        for (const int row : rows)
            window->Table->selectionModel()->select(window->Model().index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Record numbers in the model's present order, after every page has been fetched.
    std::vector<qint64> ShownNumbers()
    {
        FetchAll();
        std::vector<qint64> numbers;
        for (int row = 0; row < window->Model().rowCount(); ++row)
            numbers.push_back(window->Model().Entry(row).Taken.RecordNumber);
        return numbers;
    }
    // Record numbers, in archive order, of the measurements that keep accepts; comparing the
    // result with ShownNumbers also checks the order of the rows.
    std::vector<qint64> NumbersWhere(const std::function<bool(const Measurement&)>& keep) const
    {
        std::vector<qint64> numbers;
        for (const Measurement& m : archive)
            if (keep(m))
                numbers.push_back(m.RecordNumber);
        return numbers;
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    // The tests below take each record's material to be its number modulo 4 (records 3, 7, 11 …
    // are Material 3, 250 per material) and the record numbers to equal the archive's indices.
    const Measurements archive = SampleArchive(0, kMeasurements, 4);
    TestServices services;
    std::unique_ptr<TJournalWindow> window;
    std::vector<QString> boxes;
};

struct FilterCase {
    const char* name;
    std::function<void(TJournalWindow&)> set;
    std::function<bool(const Measurement&)> keeps;
};

TEST_F(JournalActions, FiltersNarrowTheRowsAndTheCountSaysHowMany)
{
    // The desktop's decimal separator, so the value bounds are typed the way a user of that
    // desktop would type them.
    const QString point = QString(Formats().DecimalSeparator);
    const FilterCase cases[] = {
        {"material, either language", [](TJournalWindow& w) { w.MaterialEdit->setText(QStringLiteral("Материал 2")); },
         [](const Measurement& m) { return m.MaterialEn == QLatin1String("Material 2"); }},
        {"values from and to, the desktop's separator",
         [point](TJournalWindow& w) {
             // On a comma desktop this types 0,1 and 0,12; the expectation keeps both bounds
             // inclusive within 1e-9.
             w.MinEdit->setText(QStringLiteral("0") + point + QStringLiteral("1"));
             w.MaxEdit->setText(QStringLiteral("0") + point + QStringLiteral("12"));
         },
         [](const Measurement& m) { return m.Value >= 0.1 - 1e-9 && m.Value <= 0.12 + 1e-9; }},
        {"the second day only", [](TJournalWindow& w) { w.FromEdit->SetDay(QDate(2024, 3, 2)); },
         [](const Measurement& m) { return m.Date == QDate(2024, 3, 2); }},
        {"a part of a name, either language", [](TJournalWindow& w) { w.TextEdit->setText(QStringLiteral("ial 3")); },
         [](const Measurement& m) { return m.MaterialEn == QLatin1String("Material 3"); }},
        {"up to the first day, with a material",
         [](TJournalWindow& w) {
             w.ToEdit->SetDay(QDate(2024, 3, 1));
             w.MaterialEdit->setText(QStringLiteral("Material 1"));
         },
         [](const Measurement& m) {
             return m.Date == QDate(2024, 3, 1) && m.MaterialEn == QLatin1String("Material 1");
         }},
    };
    // Each case stands alone: after its check all six fields are cleared and the filter applied
    // again, so no case narrows the next.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*window);
        window->ApplyFilter();
        const std::vector<qint64> expected = NumbersWhere(c.keeps);
        // An empty expectation would let an empty table pass, so each case must find something.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ShownNumbers(), expected);
        EXPECT_TRUE(window->CountLabel->text().contains(QString::number(expected.size())))
            << window->CountLabel->text().toStdString();
        for (QLineEdit* edit : std::initializer_list<QLineEdit*>{window->MaterialEdit, window->MinEdit, window->MaxEdit,
                                                                 window->TextEdit, window->FromEdit, window->ToEdit})
            edit->clear();
        window->ApplyFilter();
        ASSERT_EQ(window->Model().Filter().From, QDate()) << "an empty day is \"any\"";
    }
    // With every field cleared, the window again shows all 1000 records.
    EXPECT_EQ(ShownNumbers().size(), static_cast<size_t>(kMeasurements));
}

TEST_F(JournalActions, TypingFiltersAfterAPauseAndASampleIsChosenByName)
{
    // keyClicks types the name one key at a time. The filter waits for a pause, so it is still
    // unset right after typing, and qWaitFor polls for up to five seconds until it is applied.
    QTest::keyClicks(window->MaterialEdit, QStringLiteral("Material 3"));
    EXPECT_FALSE(window->Model().Filter().Material) << "not at every key";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Model().Filter().Material.has_value(); }, 5000));
    EXPECT_EQ(ShownNumbers(), NumbersWhere([](const Measurement& m) { return m.RecordNumber % 4 == 3; }));

    // Under the Material 3 filter, rows 0, 1 and 4 are records 3, 7 and 19 (rows 2 and 3 are 11
    // and 15); those three measurements go into the sample.
    Select({0, 1, 4});
    EXPECT_EQ(SampleOfSelection(*window, QStringLiteral("Три \"в кавычках\"")), 3);
    window->MaterialEdit->clear();
    window->ApplyFilter();
    // The box holds one entry before the sample, so index 1 is the sample itself.
    ASSERT_EQ(window->SampleBox->count(), 2);
    window->SampleBox->setCurrentIndex(1); // applied at once
    EXPECT_EQ(ShownNumbers(), (std::vector<qint64>{3, 7, 19}));
    JournalLocation location;
    QString error;
    ASSERT_TRUE(ParseJournalLocation(Path("journal.sqlite"), location, error));
    // A second Journal over the same file reads what the window wrote.
    const auto sample = Journal(location).SampleNamed(QStringLiteral("Три \"в кавычках\""));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->Sample.Material, QStringLiteral("Материал 3")) << "one material: the sample's";

    // A name of 64 KiB is the sample's whole name, shown short: the window keeps its size.
    const QString huge(32 * 1024, QChar(0x0416));
    // The name is 32768 UTF-16 units. findData below matches it whole, while the text shown stays
    // under 100 characters and the widths stay bounded.
    window->Table->clearSelection();
    Select({0});
    EXPECT_EQ(SampleOfSelection(*window, huge), 1);
    const int item = window->SampleBox->findData(huge);
    ASSERT_GT(item, 0);
    EXPECT_LT(window->SampleBox->itemText(item).size(), 100);
    EXPECT_LT(window->SampleBox->sizeHint().width(), 400);
    EXPECT_LE(window->minimumSizeHint().width(), 720);
    window->SampleBox->setCurrentIndex(item);
    EXPECT_EQ(ShownNumbers(), (std::vector<qint64>{3}));
}

TEST_F(JournalActions, AHeaderClickSortsAndTheNotesAreEditedInPlaceAndFound)
{
    QHeaderView* header = window->Table->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    // The click lands 5 pixels inside the value column's header section, halfway down.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(JournalModel::ValueColumn) + 5, header->height() / 2));
    ASSERT_EQ(header->sortIndicatorSection(), JournalModel::ValueColumn);
    const std::vector<qint64> shown = ShownNumbers();
    ASSERT_EQ(shown.size(), archive.size());
    // Because record numbers equal archive indices, each shown number looks up its own value;
    // equal neighbours are allowed, the order being ascending.
    for (size_t i = 1; i < shown.size(); ++i)
        ASSERT_LE(archive[static_cast<size_t>(shown[i - 1])].Value, archive[static_cast<size_t>(shown[i])].Value);
    // After sorting, the first row holds the smallest value; its notes are edited next.
    const qint64 smallest = shown.front();

    // The notes of the first row, typed into its cell.
    const QModelIndex notes = window->Model().index(0, JournalModel::NotesColumn);
    // edit() opens the delegate's line editor inside the viewport, which is where findChild finds
    // it.
    window->Table->setCurrentIndex(notes);
    window->Table->edit(notes);
    auto* editor = window->Table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("трещина у края"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits after the editor has seen the key
    EXPECT_EQ(window->Model().Entry(0).Notes, QStringLiteral("трещина у края"));
    window->TextEdit->setText(QStringLiteral("трещина"));
    window->ApplyFilter();
    // The text filter searches notes as well, and no other row has this word.
    EXPECT_EQ(ShownNumbers(), std::vector<qint64>{smallest}) << "found by its notes";
}

TEST_F(JournalActions, NotesStillBeingEditedWhenTheWindowClosesAreKept)
{
    // Row 4's note is typed but never committed; the editor keeps focus as the window goes.
    const QModelIndex notes = window->Model().index(4, JournalModel::NotesColumn);
    window->Table->setCurrentIndex(notes);
    window->Table->edit(notes);
    auto* editor = window->Table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QCoreApplication::processEvents();
    // The editor must hold focus, so that the close really meets an editor in use.
    ASSERT_TRUE(editor->hasFocus());
    editor->setText(QStringLiteral("не дописано"));
    const qint64 id = window->Model().Entry(4).Id;
    window.reset(); // the editor's last word reaches the journal while it is open
    JournalLocation location;
    QString error;
    // A new Journal over the file reads the row by its Id after the window and its own journal are
    // gone.
    ASSERT_TRUE(ParseJournalLocation(Path("journal.sqlite"), location, error));
    JournalFilter one;
    one.Ids = {id};
    const std::vector<JournalEntry> kept = Journal(location).List(one);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Notes, QStringLiteral("не дописано"));
}

TEST_F(JournalActions, AWithdrawalAsksWhyAndCtrlZPutsItBackAskingWhyToo)
{
    Select({1, 2, 3});
    // The answers are used in turn: nullopt cancels the first withdrawal, the second text is the
    // withdrawal's reason and the third is the reason for putting back.
    std::vector<QString> asked;
    std::vector<std::optional<QString>> answers{std::nullopt, QStringLiteral("датчик не прогрет"),
                                                QStringLiteral("прогрет, проверено")};
    window->AskReasonFor = [&](const QString& question) {
        asked.push_back(question);
        const std::optional<QString> answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    window->WithdrawButton->click();
    ASSERT_EQ(asked.size(), 1u);
    // The question names how many rows are being withdrawn, here three.
    EXPECT_TRUE(asked[0].contains(QStringLiteral("(3)"))) << asked[0].toStdString();
    EXPECT_EQ(ShownNumbers().size(), archive.size()) << "cancelled";
    EXPECT_FALSE(window->UndoAction->isEnabled());

    // The table is given focus so that the Delete key reaches it.
    window->Table->setFocus();
    QTest::keyClick(window->Table, Qt::Key_Delete);
    ASSERT_EQ(asked.size(), 2u);
    // Records 1 to 3 are gone, leaving 997 rows.
    std::vector<qint64> left =
        NumbersWhere([](const Measurement& m) { return m.RecordNumber < 1 || m.RecordNumber > 3; });
    EXPECT_EQ(ShownNumbers(), left);
    EXPECT_TRUE(window->CountLabel->text().contains(QString::number(kMeasurements - 3)));
    EXPECT_TRUE(window->UndoAction->isEnabled());

    QTest::keyClick(window->Table, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(asked.size(), 3u) << "putting back asks why too";
    EXPECT_EQ(ShownNumbers().size(), archive.size()) << "back in their places";
    // Row 2 holds record 2 again, so the rows are back where they were.
    EXPECT_EQ(window->Model().Entry(2).Taken.RecordNumber, 2);
    EXPECT_TRUE(window->CountLabel->text().contains(QString::number(kMeasurements)));
    EXPECT_FALSE(window->UndoAction->isEnabled());

    // Both changes are in the history panel of the measurement, with their reasons.
    Select({2});
    // The panel shows the history of the chosen measurement, record 2: its import first, then the
    // two changes, with the reasons in rows 1 and 2.
    const QTableWidget* entries = window->History->Entries;
    ASSERT_EQ(entries->rowCount(), 3) << "import, withdrawal, putting back";
    EXPECT_EQ(entries->item(1, HistoryPanel::WhyColumn)->text(), QStringLiteral("датчик не прогрет"));
    EXPECT_EQ(entries->item(2, HistoryPanel::WhyColumn)->text(), QStringLiteral("прогрет, проверено"));
}

TEST_F(JournalActions, AWithdrawnMeasurementIsShownMarkedAndPutBackAnyTimeLater)
{
    Select({4});
    // Every question gets the same reason, so nothing is cancelled here.
    window->AskReasonFor = [](const QString&) { return std::optional<QString>(QStringLiteral("образец треснул")); };
    window->WithdrawButton->click();
    EXPECT_FALSE(window->PutBackButton->isEnabled()) << "nothing withdrawn is shown";
    // Listing withdrawn rows too brings the count back to 1000; the row of record 4 is then
    // searched for, because its place is not known in advance.
    window->WithdrawnBox->setChecked(true);
    EXPECT_EQ(ShownNumbers().size(), archive.size()) << "the withdrawn one listed again";
    int row = 0;
    while (window->Model().Entry(row).Taken.RecordNumber != 4)
        ++row;
    ASSERT_TRUE(window->Model().Entry(row).Withdrawal);
    window->Table->clearSelection();
    window->Table->selectionModel()->select(window->Model().index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // With a withdrawn row chosen, only putting back is offered.
    EXPECT_FALSE(window->WithdrawButton->isEnabled()) << "withdrawn already";
    ASSERT_TRUE(window->PutBackButton->isEnabled());
    window->AskReasonFor = [](const QString&) { return std::optional<QString>(QStringLiteral("трещина старая")); };
    window->PutBackButton->click();
    EXPECT_FALSE(window->Model().Entry(row).Withdrawal);
    // After the putting back nothing is withdrawn, so hiding withdrawn rows still shows all 1000.
    window->WithdrawnBox->setChecked(false);
    EXPECT_EQ(ShownNumbers().size(), archive.size());
}

TEST_F(JournalActions, TheStatisticsOfTheSelectionOrOfEveryRowFound)
{
    // The table is neither filtered nor sorted, so rows 2, 5, 6 and 9 are records of the same
    // numbers.
    Select({2, 5, 6, 9});
    EXPECT_TRUE(window->SelectionLabel->text().contains(QLatin1String("4")));
    window->StatisticsClick();
    auto* statistics = window->findChild<TStatisticsWindow*>();
    ASSERT_NE(statistics, nullptr);
    const MaterialStatistics& overall = statistics->Statistics().Overall;
    const double values[] = {archive[2].Value, archive[5].Value, archive[6].Value, archive[9].Value};
    double sum = 0;
    for (const double v : values)
        sum += v;
    // The mean, and the standard deviation with n − 1 = 3 in the denominator, are worked from the
    // archive independently of the window.
    const double mean = sum / 4;
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    EXPECT_EQ(overall.Values.Count, 4);
    EXPECT_NEAR(overall.Values.Mean, mean, 1e-9);
    EXPECT_NEAR(overall.StandardDeviation, std::sqrt(squares / 3), 1e-9);
    EXPECT_NEAR(overall.Values.Minimum, archive[2].Value, 1e-9);
    // First and Last are the earliest and latest times chosen; rows 2 and 9 are seven minutes
    // apart.
    EXPECT_EQ(overall.First, QDateTime(archive[2].Date, archive[2].Time));
    EXPECT_EQ(overall.Last, QDateTime(archive[9].Date, archive[9].Time));
    // Deleted so that the next findChild finds the new statistics window and not this one.
    delete statistics;

    window->Table->clearSelection();
    EXPECT_EQ(window->SelectionLabel->text().contains(QLatin1String("4")), false);
    // With nothing chosen, the statistics action's tooltip repeats the selection label's text,
    // which says what the statistics will cover.
    EXPECT_TRUE(window->StatisticsAction->toolTip().contains(window->SelectionLabel->text()));
    // Material 0 keeps 250 of the 1000 records, more than the model fetches at once.
    window->MaterialEdit->setText(QStringLiteral("Material 0"));
    window->ApplyFilter();
    window->StatisticsClick();
    statistics = window->findChild<TStatisticsWindow*>();
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->Statistics().Overall.Values.Count, kMeasurements / 4) << "every row found, not one page";
}

TEST_F(JournalActions, TheChartOfTheSelectionAndAClickOnItHarmsNothing)
{
    // Records 0, 4 and 5 have materials 0, 0 and 1, giving two points for Материал 0 and one for
    // Материал 1.
    Select({0, 4, 5});
    window->ChartClick();
    auto* chart = window->findChild<TChartWindow*>();
    ASSERT_NE(chart, nullptr);
    std::vector<std::pair<QString, size_t>> series;
    for (const MaterialPoints& material : chart->Points().Materials)
        series.emplace_back(material.Material, material.Points.size());
    EXPECT_EQ(series, (std::vector<std::pair<QString, size_t>>{{QStringLiteral("Материал 0"), 2},
                                                               {QStringLiteral("Материал 1"), 1}}));
    chart->SelectPointRow({0, 1}); // in the chart's own table, hidden
    delete chart;
}

// Enter finishes a filter's edit; it clicks no button of the window (a
// sample's name would be asked, rows removed).
TEST_F(JournalActions, EnterInAFilterClicksNoButton)
{
    // A row is chosen so that a button pressed by mistake would have something to act on.
    Select({1});
    window->MaterialEdit->setFocus();
    window->MaterialEdit->setText(QStringLiteral("Material 1"));
    QTest::keyClick(window->MaterialEdit, Qt::Key_Return);
    // Enter applies the filter at once, without the pause that typing waits for.
    EXPECT_EQ(window->Model().Filter().Material, QStringLiteral("Material 1"));
    // No button is default or auto-default, so Enter in any field has no button to press.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
}

TEST_F(JournalActions, NothingFoundIsSaidAndNothingOpens)
{
    // No record has this material, so the table is empty.
    window->MaterialEdit->setText(QStringLiteral("Нет такого"));
    window->ApplyFilter();
    window->StatisticsClick();
    window->ChartClick();
    // Statistics and chart each say so in one box, and no dialog opens.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(window->findChild<QDialog*>(), nullptr);
}

TEST_F(JournalActions, CopiesTheSelectionAsTheMainWindowDoesAndCtrlCToo)
{
    // Rows 1 and 3 are records 1 and 3. The text is a header line plus one line per row, separated
    // by CRLF.
    Select({1, 3});
    window->CopyClick();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    const QStringList lines = copied->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << copied->text().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Материал")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Материал 1")));
    // Values are written with four decimals, as FormatFixed writes them.
    EXPECT_TRUE(lines[2].contains(FormatFixed(archive[3].Value, 4)));
    EXPECT_TRUE(copied->html().contains(QLatin1String("<table")));

    // The clipboard is cleared so that the text read next can only have come from Ctrl+C.
    QGuiApplication::clipboard()->clear();
    window->Table->clearSelection();
    Select({7});
    window->Table->setFocus();
    QTest::keyClick(window->Table, Qt::Key_C, Qt::ControlModifier);
    const QString text = QGuiApplication::clipboard()->text();
    // The header and the single row of record 7.
    EXPECT_EQ(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(FormatShortDate(archive[7].Date))) << "the row, not the current cell";
}

TEST_F(JournalActions, ExportsTheSelectionToEachFormat)
{
    // Rows 0, 2 and 4 plus the header make the table's four rows.
    Select({0, 2, 4});
    const GridData expected = window->ChosenTable();
    ASSERT_EQ(expected.RowCount(), 4);
    {
        ScriptedDialogs dialogs(services, Path("chosen.xlsx"));
        window->ExportXlsxAction->trigger();
    }
    const QJsonArray rows = WorkbookRows(Path("chosen.xlsx"));
    ASSERT_EQ(rows.size(), 4);
    // Workbook row r holds the r-th row chosen, record 2·(r − 1), that is 0, 2 and 4. The first
    // two columns are compared as text, the third by its number.
    for (int row = 1; row < 4; ++row) {
        const QJsonArray cells = rows[row].toArray();
        EXPECT_EQ(cells[0].toString(), expected.Cell(0, row));
        EXPECT_EQ(cells[1].toString(), expected.Cell(1, row));
        EXPECT_NEAR(cells[2].toString().toDouble(), archive[static_cast<size_t>(2 * (row - 1))].Value, 1e-9);
    }
    {
        ScriptedDialogs dialogs(services, Path("chosen.csv"));
        window->ExportCsvAction->trigger();
    }
    QFile csv(Path("chosen.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString csvText = QString::fromUtf8(csv.readAll());
    // The header and three rows.
    EXPECT_EQ(csvText.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4);
    EXPECT_TRUE(csvText.contains(QStringLiteral("Материал 2")));
    {
        ScriptedDialogs dialogs(services, Path("chosen.tl"));
        window->ExportProjectAction->trigger();
    }
    GridData project;
    LoadProject(project, Path("chosen.tl"));
    ASSERT_EQ(project.RowCount(), expected.RowCount());
    // Cell takes the column first, then the row.
    for (int row = 0; row < expected.RowCount(); ++row)
        for (int col = 0; col < expected.ColCount(); ++col)
            EXPECT_EQ(project.Cell(col, row), expected.Cell(col, row));
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

// The notes go wherever the rows go as the journal's table (copy as text and
// HTML, workbook, CSV), in a last column; a project file stays the meter's
// table, which the statistics and the archive table read too.
TEST_F(JournalActions, NotesTravelWithTheCopyAndTheExportsButNotIntoAProject)
{
    // The note holds <, >, & and quotes, which HTML has to escape and CSV has to quote.
    const QString notes = QStringLiteral("скол <угол> & \"край\"");
    ASSERT_TRUE(window->Model().setData(window->Model().index(2, JournalModel::NotesColumn), notes));
    Select({1, 2});
    window->CopyClick();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    const QStringList lines = copied->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << copied->text().toStdString();
    // The notes column comes last, after a tab.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tПримечание"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QLatin1Char('\t') + notes)) << lines[2].toStdString();
    EXPECT_TRUE(copied->html().contains(notes.toHtmlEscaped())) << copied->html().toStdString();

    {
        ScriptedDialogs dialogs(services, Path("notes.xlsx"));
        window->ExportXlsxAction->trigger();
    }
    const QJsonArray rows = WorkbookRows(Path("notes.xlsx"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray().last().toString(), QStringLiteral("Примечание"));
    EXPECT_EQ(rows[2].toArray().last().toString(), notes);
    {
        ScriptedDialogs dialogs(services, Path("notes.csv"));
        window->ExportCsvAction->trigger();
    }
    QFile csv(Path("notes.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // In CSV the field is wrapped in quotes and each quote inside it is doubled.
    EXPECT_TRUE(QString::fromUtf8(csv.readAll()).contains(QStringLiteral("\"скол <угол> & \"\"край\"\"\"")));
    {
        ScriptedDialogs dialogs(services, Path("notes.tl"));
        window->ExportProjectAction->trigger();
    }
    GridData project;
    LoadProject(project, Path("notes.tl"));
    // The project gets exactly as many columns as ChosenTable, whatever the notes hold.
    EXPECT_EQ(project.ColCount(), window->ChosenTable().ColCount()) << "the meter's columns only";
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

TEST_F(JournalActions, APrintPreviewOfTheChosenRows)
{
    Select({0});
    QWidget* shown = nullptr;
    // The timer fires inside the preview's own event loop; it records the modal widget and closes
    // it so that PrintClick returns.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        if (shown)
            shown->close();
    });
    window->PrintClick();
    EXPECT_NE(shown, nullptr) << "the report's preview";
}

// With no sample chosen in the filter the protocol asks which; two long
// names that look alike where they are shown are still two choices. The
// report window of the one chosen saves its draft.
TEST_F(JournalActions, AProtocolOfASampleAskedForAmongNamesAlikeWhereShown)
{
    // The two names share an 80-letter prefix and would look alike when shortened; the dialog must
    // still offer two different items.
    const QString prefix(80, QLatin1Char('A'));
    Select({0});
    SampleOfSelection(*window, prefix + QStringLiteral("-first"));
    window->Table->clearSelection();
    Select({5});
    SampleOfSelection(*window, prefix + QStringLiteral("-second"));
    QStringList offered;
    // Answers the input dialog from inside its own loop by choosing the second name offered.
    QTimer::singleShot(0, [&] {
        auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!ask)
            return;
        offered = ask->comboBoxItems();
        ask->setTextValue(offered.value(1));
        ask->accept();
    });
    window->ProtocolClick();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_NE(offered[0], offered[1]);
    ASSERT_TRUE(window->ReportWindow);
    // The second name belongs to record 5, so its value appears in the PDF and record 0's does
    // not.
    EXPECT_EQ(window->ReportWindow->SampleName(), prefix + QStringLiteral("-second"));
    window->ReportWindow->LanguageBox->setCurrentIndex(1); // values with a point
    {
        ScriptedDialogs dialogs(services, Path("asked.pdf"));
        EXPECT_TRUE(window->ReportWindow->SaveDraftClick());
    }
    const QString text = PdfText(Path("asked.pdf"));
    // QString::number writes a point, which matches the report language chosen above.
    EXPECT_TRUE(text.contains(QString::number(archive[5].Value, 'f', 4))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::number(archive[0].Value, 'f', 4)));
}

// A journal nobody may write: nothing offers a removal or an issue, and what fails in
// the journal is said in a box, not thrown through the window.
TEST(JournalWindowReadOnly, OffersNoRemovalAndSaysWhatFails)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    JournalLocation location;
    QString error;
    ASSERT_TRUE(ParseJournalLocation(path, location, error));
    Journal(location).Import(SampleArchive(0, 10, 2), {});
    // The file is made read-only before the journal opens, so the journal opens read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    auto journal = std::make_unique<Journal>(location);
    ASSERT_TRUE(journal->ReadOnly());
    std::vector<QString> boxes;
    TestServices services;
    services.SetMessageBoxHandler([&](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
    {
        TJournalWindow window(services, std::move(journal));
        window.show();
        window.Table->selectionModel()->select(window.Model().index(1, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_FALSE(window.WithdrawButton->isEnabled());
        EXPECT_FALSE(window.WithdrawAction->isEnabled());
        EXPECT_FALSE(window.IssueAction->isEnabled());
        // A protocol only reads, so it stays on offer.
        EXPECT_TRUE(window.ProtocolAction->isEnabled());
        // Writing a note fails in the journal, and the window reports it in one box that names the
        // file.
        window.Model().setData(window.Model().index(1, JournalModel::NotesColumn), QStringLiteral("x"));
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("journal.sqlite"))) << boxes[0].toStdString();
}

TEST_F(JournalActions, ADraftOfTheChosenSampleInEitherLanguage)
{
    Select({0, 1, 2});
    SampleOfSelection(*window, QStringLiteral("Образец А"));
    {
        // A sample of no measurements, as tlm-cli makes one of a filter that finds none; the window
        // reads the samples again as at a language switch.
        JournalLocation location;
        // A second Journal writes to the same file the window has open.
        QString error;
        ASSERT_TRUE(ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error));
        JournalSample empty;
        empty.Name = empty.SampleId = QStringLiteral("Пустой");
        empty.Material = QStringLiteral("Кирпич");
        empty.Operator = QStringLiteral("Иванов И. И.");
        empty.Received = QDate(2024, 2, 28);
        // With no ids, AddSample reports 0 measurements added.
        ASSERT_EQ(Journal(location).AddSample(empty, std::vector<qint64>{}), 0);
        window->ApplyLanguage();
    }
    ASSERT_EQ(window->SampleBox->count(), 3);
    // Language 0 writes values with a comma and marks the page ПРОЕКТ; language 1 uses a point and
    // DRAFT.
    for (const std::int8_t language : {0, 1}) {
        SCOPED_TRACE(language);
        window->SampleBox->setCurrentIndex(window->SampleBox->findData(QStringLiteral("Образец А")));
        window->ProtocolClick();
        ASSERT_TRUE(window->ReportWindow);
        window->ReportWindow->LanguageBox->setCurrentIndex(language);
        const QString pdf = Path(language == 0 ? "ru.pdf" : "en.pdf");
        {
            ScriptedDialogs dialogs(services, pdf);
            EXPECT_TRUE(window->ReportWindow->SaveDraftClick());
        }
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Образец А"))) << text.toStdString();
        EXPECT_TRUE(text.contains(language == 0 ? QStringLiteral("ПРОЕКТ") : QStringLiteral("DRAFT")));
        for (int i = 0; i < 3; ++i) {
            // Rows 0 to 2 are records 0 to 2, the measurements of Образец А.
            QString value = QString::number(archive[static_cast<size_t>(i)].Value, 'f', 4);
            if (language == 0)
                value.replace(QLatin1Char('.'), QLatin1Char(','));
            EXPECT_TRUE(text.contains(value)) << value.toStdString();
        }
        window->SampleBox->setCurrentIndex(window->SampleBox->findData(QStringLiteral("Пустой")));
        window->ProtocolClick();
        ASSERT_TRUE(window->ReportWindow);
        EXPECT_EQ(window->ReportWindow->SampleName(), QStringLiteral("Пустой")) << "one report window at a time";
        window->ReportWindow->LanguageBox->setCurrentIndex(language);
        const QString empty = Path(language == 0 ? "empty-ru.pdf" : "empty-en.pdf");
        {
            ScriptedDialogs dialogs(services, empty);
            EXPECT_TRUE(window->ReportWindow->SaveDraftClick());
        }
        EXPECT_TRUE(PdfText(empty).simplified().contains(
            language == 0 ? QStringLiteral("В расчёт не вошло ни одного измерения.")
                          : QStringLiteral("No measurement is counted in the figures.")));
    }
    // None of the reports or saves needed a box.
    EXPECT_TRUE(boxes.empty());
}

} // namespace
