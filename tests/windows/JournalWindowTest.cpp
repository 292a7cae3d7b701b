// The journal window over a real SQLite journal: the table fetches a page at
// a time as it scrolls, the filters start it over, a sample is made of the
// selected rows, and what one window changes another shows through the
// journal's notifier.
#include "windows/JournalWindow.h"
#include "journal/JournalChanges.h"
#include "platform/Locale.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/QuestionScript.h"
#include "tests/windows/SampleFormSupport.h"
#include "texts/Language.h"
#include "windows/DayEdit.h"
#include "windows/JournalModel.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens or creates journal.sqlite inside the given folder and imports a generated archive of the
// given number of measurements. A path that fails to parse is only recorded as a failure, and the
// journal is built anyway. The folder must outlive the returned journal, because the file lives in
// it.
std::unique_ptr<Journal> JournalIn(const QTemporaryDir& folder, int measurements)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error));
    auto journal = std::make_unique<Journal>(location);
    journal->Import(SampleArchive(0, measurements, 4), {});
    return journal;
}

TEST(JournalModel, FetchesAPageAtATimeUntilTheEnd)
{
    QTemporaryDir folder;
    // Two full pages and ten rows more, so the last fetch is shorter than a page and there is no
    // empty fetch after it.
    const auto journal = JournalIn(folder, 2 * JournalModel::kPageRows + 10);
    JournalModel model(*journal);
    EXPECT_EQ(model.rowCount(), JournalModel::kPageRows);
    int fetches = 0;
    // Each fetchMore adds one page to the rows. With 2 × kPageRows + 10 rows the loop runs twice:
    // a full second page, then the last ten.
    while (model.canFetchMore({})) {
        model.fetchMore({});
        ++fetches;
    }
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(model.rowCount(), 2 * JournalModel::kPageRows + 10);
    // Column 0 shows the row's number from 0. Matching the row index in every row proves that no
    // page boundary repeats or skips a row.
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_EQ(model.data(model.index(row, 0)).toString(), QString::number(row)) << "every row once, in order";
    EXPECT_EQ(model.data(model.index(5, 1)).toString(), QStringLiteral("Материал 1"));

    JournalFilter material;
    material.Material = QStringLiteral("Material 2");
    // SetFilter starts the rows over from a first page, whatever had been fetched before.
    model.SetFilter(material);
    // The listed numbers step by four, so (518 − 2) / 4 + 1 = 130. Because canFetchMore is false
    // afterwards, all 130 fit in the first page.
    EXPECT_EQ(model.rowCount(), 130); // 2, 6, …, 518
    EXPECT_FALSE(model.canFetchMore({}));
}

// Collects the ids of the rows fetched so far only, not everything the filter would find.
std::vector<qint64> ModelIds(const JournalModel& model)
{
    std::vector<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.Entry(row).Id);
    return ids;
}

// Fetches page after page until the model reports that nothing is left, so ModelIds then covers
// the whole filter.
void FetchAll(JournalModel& model)
{
    while (model.canFetchMore({}))
        model.fetchMore({});
}

TEST(JournalModel, SortsByEveryColumnAndFetchesOnInThatOrder)
{
    QTemporaryDir folder;
    const int total = 2 * JournalModel::kPageRows + 10;
    const auto journal = JournalIn(folder, total);
    JournalModel model(*journal);
    struct Case {
        int column;
        Qt::SortOrder order;
        JournalColumn expected;
    };
    const Case cases[] = {{JournalModel::ValueColumn, Qt::DescendingOrder, JournalColumn::Value},
                          {JournalModel::NumberColumn, Qt::DescendingOrder, JournalColumn::Number},
                          {JournalModel::MaterialColumn, Qt::AscendingOrder, JournalColumn::Material},
                          {JournalModel::TimeColumn, Qt::AscendingOrder, JournalColumn::Moment},
                          {JournalModel::NotesColumn, Qt::DescendingOrder, JournalColumn::Notes}};
    for (const Case& c : cases) {
        // Sorting starts the rows over from one page, just as a filter does. The check on the next
        // line proves it for every column.
        model.sort(c.column, c.order);
        EXPECT_EQ(model.rowCount(), JournalModel::kPageRows) << c.column;
        FetchAll(model);
        JournalFilter whole;
        // The journal's own List with the same column and direction is the reference order. The
        // model's paged fetches must add up to exactly this list.
        whole.Order = {c.expected, c.order == Qt::DescendingOrder};
        EXPECT_EQ(ModelIds(model),
                  [&] {
                      std::vector<qint64> ids;
                      for (const JournalEntry& entry : journal->List(whole))
                          ids.push_back(entry.Id);
                      return ids;
                  }())
            << "every row once, in the order: column " << c.column;
    }
    model.sort(JournalModel::ValueColumn, Qt::DescendingOrder);
    JournalFilter material;
    material.Material = QStringLiteral("Material 2");
    // The filter is changed after the sort. The order set by the sort must stay in the filter the
    // model now holds.
    model.SetFilter(material);
    EXPECT_EQ(model.Filter().Order.Column, JournalColumn::Value) << "the order outlives a filter";
    EXPECT_TRUE(model.Filter().Order.Descending);
    // Checks each pair of neighbouring rows, so the descending value order holds across the whole
    // filtered list.
    for (int row = 1; row < model.rowCount(); ++row)
        EXPECT_GE(model.Entry(row - 1).Taken.Value, model.Entry(row).Taken.Value);
}

TEST(JournalModel, NotesAreTheLastColumnEditedIntoTheJournal)
{
    QTemporaryDir folder;
    const auto journal = JournalIn(folder, 10);
    JournalModel model(*journal);
    // The notes column must come last among the six columns, and the header is checked in
    // whichever language Lang selects.
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(JournalModel::NotesColumn, Qt::Horizontal).toString(),
              Lang == 0 ? QStringLiteral("Примечание") : QStringLiteral("Notes"));
    EXPECT_FALSE(model.flags(model.index(0, JournalModel::ValueColumn)) & Qt::ItemIsEditable);
    const QModelIndex notes = model.index(3, JournalModel::NotesColumn);
    ASSERT_TRUE(model.flags(notes) & Qt::ItemIsEditable);
    // Semicolon, quotes, a double dash, a percent sign and a newline. Each must be stored and
    // searched as literal text.
    const QString text = QStringLiteral("скол; 'угол' -- 5%\nвторая строка");
    EXPECT_TRUE(model.setData(notes, text));
    EXPECT_EQ(model.data(notes, Qt::EditRole).toString(), text);
    // The display role joins the lines with a space, while the edit role above keeps the newline.
    EXPECT_EQ(model.data(notes).toString(), QStringLiteral("скол; 'угол' -- 5% вторая строка"))
        << "one line in the cell";
    JournalFilter found;
    // A text search holding the quote, dash and percent characters must find exactly the one
    // edited row.
    found.Text = QStringLiteral("'угол' -- 5%");
    const auto entries = journal->List(found);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Id, model.Entry(3).Id);
    EXPECT_EQ(entries[0].Notes, text);
}

// A journal nobody may write: the notes are not offered for editing, and a
// change asked for all the same is refused with the journal's message, not
// thrown through the view.
TEST(JournalModel, NotesOfAJournalThatCannotBeChangedAreRefusedWithItsMessage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    // Creates the journal and releases it at once, so the file exists and is closed before its
    // permissions are changed.
    JournalIn(folder, 5).reset();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    JournalLocation location;
    QString error;
    ASSERT_TRUE(ParseJournalLocation(path, location, error));
    Journal journal(location);
    ASSERT_TRUE(journal.ReadOnly());
    JournalModel model(journal);
    const QModelIndex notes = model.index(0, JournalModel::NotesColumn);
    EXPECT_FALSE(model.flags(notes) & Qt::ItemIsEditable);
    QSignalSpy failed(&model, &JournalModel::Failed);
    // The refusal comes back as a false return plus one Failed signal, whose message names the
    // journal file.
    EXPECT_FALSE(model.setData(notes, QStringLiteral("x")));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.front().front().toString().contains(QStringLiteral("journal.sqlite")));
    // An empty edit text shows that nothing was stored for the refused change.
    EXPECT_TRUE(model.data(notes, Qt::EditRole).toString().isEmpty());
}

TEST(JournalModel, WithdrawnRowsLeaveAndComeBackInTheirPlacesOrStayMarkedWhereShown)
{
    QTemporaryDir folder;
    // One page plus forty rows, so withdrawing from the first page must be followed by a correct
    // second fetch.
    const int total = JournalModel::kPageRows + 40;
    const auto journal = JournalIn(folder, total);
    JournalModel model(*journal);
    // FilteredCount is the whole number of matches, which here is larger than the single page
    // fetched.
    EXPECT_EQ(model.FilteredCount(), total) << "all the filter finds, not the rows fetched";
    const std::vector<qint64> before = ModelIds(model);
    EXPECT_FALSE(model.CanUndo());
    ASSERT_TRUE(model.WithdrawEntries({before[1], before[2], before[7]}, QStringLiteral("probe cold")));
    ASSERT_TRUE(model.WithdrawEntries({before[0]}, QStringLiteral("wrong specimen")));
    // An id that is already withdrawn yields false rather than a second withdrawal.
    EXPECT_FALSE(model.WithdrawEntries({before[0]}, QStringLiteral("again"))) << "withdrawn already";
    // An empty reason throws instead of returning false.
    EXPECT_THROW(model.WithdrawEntries({before[3]}, QString()), JournalError) << "no reason";
    // The four withdrawn rows leave the fetched page without a refetch, so it holds kPageRows − 4
    // rows.
    EXPECT_EQ(model.rowCount(), JournalModel::kPageRows - 4);
    EXPECT_EQ(model.FilteredCount(), total - 4);
    EXPECT_EQ(journal->Count(), total - 4);
    // Rows 0, 1 and 2 were all withdrawn, so the old row 3 moves up to the top.
    EXPECT_EQ(model.Entry(0).Id, before[3]);
    FetchAll(model);
    EXPECT_EQ(model.rowCount(), total - 4) << "the next pages follow on without a gap or a repeat";

    JournalFilter shown;
    shown.Withdrawn = true;
    // With Withdrawn set, withdrawn entries are listed again in their places and are only marked.
    model.SetFilter(shown);
    EXPECT_EQ(model.FilteredCount(), total) << "withdrawn ones listed too";
    ASSERT_TRUE(model.Entry(0).Withdrawal);
    EXPECT_EQ(model.Entry(0).Withdrawal->Reason, QStringLiteral("wrong specimen"));
    // A withdrawn row is struck out in the value column, and its tooltip carries the reason it was
    // given.
    EXPECT_TRUE(model.data(model.index(0, JournalModel::ValueColumn), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::ToolTipRole).toString().contains(QStringLiteral("wrong specimen")));
    // The old row 3 was never withdrawn, so it has no font role at all.
    EXPECT_FALSE(model.data(model.index(3, 0), Qt::FontRole).isValid()) << "one in the journal, unmarked";

    ASSERT_TRUE(model.CanUndo());
    // LastWithdrawal is the later, single-entry batch, before[0]. CanUndo stays true afterwards
    // because the earlier batch of three is still withdrawn.
    ASSERT_TRUE(model.PutBackEntries(model.LastWithdrawal(), QStringLiteral("the right one after all")));
    model.SetFilter({});
    EXPECT_EQ(model.Entry(0).Id, before[0]);
    EXPECT_EQ(model.FilteredCount(), total - 3);
    ASSERT_TRUE(model.CanUndo());
    // Put back some time later, not as the last withdrawal: the shortcut forgets them too.
    ASSERT_TRUE(model.PutBackEntries({before[2], before[7], before[1]}, QStringLiteral("probe checked")));
    EXPECT_FALSE(model.CanUndo());
    EXPECT_FALSE(model.PutBackEntries({before[2]}, QStringLiteral("again"))) << "in the journal already";
    FetchAll(model);
    std::vector<qint64> all = ModelIds(model);
    // Only the first len(before) rows are compared, since before held just the first page.
    all.resize(before.size());
    EXPECT_EQ(all, before);
    EXPECT_EQ(journal->Count(), total);
}

TEST(JournalWindow, FiltersAndMakesASampleOfTheSelection)
{
    QTemporaryDir folder;
    TestServices services;
    // The window owns the journal it is handed. 1000 measurements are far more than a page.
    TJournalWindow window(services, JournalIn(folder, 1000));
    window.show();
    // The view may ask for a further page while laying out, so up to two pages are allowed, but
    // never the whole journal.
    EXPECT_LE(window.Model().rowCount(), 2 * JournalModel::kPageRows) << "the first screen, not the journal";
    window.MaterialEdit->setText(QStringLiteral("Material 3"));
    // The minimum is typed with a decimal comma.
    window.MinEdit->setText(QStringLiteral("0,06"));
    window.ApplyFilter();
    const int rows = window.Model().rowCount();
    ASSERT_GT(rows, 3);
    for (int row = 0; row < rows; ++row)
        EXPECT_GE(window.Model().Entry(row).Taken.Value, 0.06);
    // Rows 0, 2 and 3 are selected one by one. The gap at row 1 shows that only the selected rows
    // go into the sample.
    for (int row : {0, 2, 3})
        window.Table->selectionModel()->select(window.Model().index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(SampleOfSelection(window, QStringLiteral("Выбранные")), 3);
}

// Two windows on one journal and one on another, all following the program's
// notifier: what the first changes (notes, a withdrawal and its putting back, a
// sample) the second shows without a call between them; the third, on
// another journal, and the first, which made the change, are not read again.
TEST(JournalWindow, WhatOneWindowChangesTheOtherOnTheSameJournalShows)
{
    QTemporaryDir folder, elsewhere;
    JournalChanges changes;
    TestServices services;
    TJournalWindow changing(services, JournalIn(folder, 10), &changes);
    // Both windows open the same journal file in the same folder. The third window uses a separate
    // folder.
    TJournalWindow following(services, JournalIn(folder, 10), &changes); // adds nothing: the same ten
    TJournalWindow other(services, JournalIn(elsewhere, 10), &changes);
    const std::vector<qint64> ids = ModelIds(following.Model());
    ASSERT_EQ(ModelIds(changing.Model()), ids);
    // modelReset counts how often each model reread its rows. These two spies are checked at the
    // end.
    QSignalSpy changingReset(&changing.Model(), &QAbstractItemModel::modelReset);
    QSignalSpy otherReset(&other.Model(), &QAbstractItemModel::modelReset);

    const QString notes = QStringLiteral("трещина по углу");
    ASSERT_TRUE(changing.Model().setData(changing.Model().index(3, JournalModel::NotesColumn), notes));
    // The second window gets the new notes through the shared JournalChanges, with no call made to
    // it.
    EXPECT_EQ(following.Model().Entry(3).Notes, notes) << "the notes set beside it";

    ASSERT_TRUE(changing.Model().WithdrawEntries({ids[1], ids[2]}, QStringLiteral("cracked")));
    EXPECT_EQ(following.Model().FilteredCount(), 8);
    EXPECT_EQ(ModelIds(following.Model()), ModelIds(changing.Model())) << "the withdrawal, seen beside it";
    EXPECT_EQ(following.CountLabel->text(),
              Lang == 0 ? QStringLiteral("Найдено: 8 из 8") : QStringLiteral("Found: 8 of 8"));
    ASSERT_TRUE(changing.Model().PutBackEntries(changing.Model().LastWithdrawal(), QStringLiteral("not cracked")));
    EXPECT_EQ(ModelIds(following.Model()), ids) << "put back, seen beside it";

    changing.Table->selectionModel()->select(changing.Model().index(5, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(SampleOfSelection(changing, QStringLiteral("Стена 1")), 1);
    // findData returns the index of the sample name in the box, so any index from 1 up counts as
    // offered.
    EXPECT_GE(following.SampleBox->findData(QStringLiteral("Стена 1")), 1) << "the new sample, offered beside it";

    EXPECT_EQ(otherReset.size(), 0) << "another journal's changes are none of its own";
    EXPECT_EQ(changingReset.size(), 1)
        << "its own changes it showed itself; only the putting back reads the rows again";
    // The window on the other journal still has all ten of its own rows.
    EXPECT_EQ(other.Model().FilteredCount(), 10);
}

TEST(JournalWindow, ClosesWithAnEditStillBeingEdited)
{
    QTemporaryDir folder;
    TestServices services;
    auto window = std::make_unique<TJournalWindow>(services, JournalIn(folder, 10));
    window->show();
    QApplication::setActiveWindow(window.get());
    window->MaterialEdit->setFocus();
    // Lets activation and focus take effect before the focus is checked.
    QCoreApplication::processEvents();
    window->MaterialEdit->setText(QStringLiteral("Material 1"));
    ASSERT_TRUE(window->MaterialEdit->hasFocus());
    window.reset(); // the edit's focus-out must not reach the journal that went first
}

// Three materials over two and a half years: the calendars open on the
// journal's first and last months, not on today's.
std::unique_ptr<Journal> MaterialsJournalIn(const QTemporaryDir& folder)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error));
    auto journal = std::make_unique<Journal>(location);
    // The first two measurements are a day apart, on 5 and 6 March 2017. The third is on 30
    // November 2019, so a From of 6 March finds two of the three.
    const QDateTime first(QDate(2017, 3, 5), QTime(9, 7, 3));
    journal->Import(
        {SampleMeasurement(1, first, 0.11, QStringLiteral("Газобетон D500"), QStringLiteral("Aerated concrete D500")),
         SampleMeasurement(2, first.addDays(1), 0.14, QStringLiteral("Газобетон D600"),
                           QStringLiteral("Aerated concrete D600")),
         SampleMeasurement(3, QDateTime(QDate(2019, 11, 30), QTime(12, 0)), 0.5, QStringLiteral("Кирпич"),
                           QStringLiteral("Brick"))},
        {});
    return journal;
}

// The day as typed in the desktop's own order without separators: 05032017 on
// a Russian desktop.
QString DigitsOf(const QDate& day)
{
    QString digits;
    QString seen;
    // Walks the desktop's short date format one character at a time.
    for (const QChar c : Formats().ShortDateFormat) {
        // Only M stays upper case, because lower-case m in Qt's formats means minutes. Every other
        // letter is lowered.
        const QChar field = c == QLatin1Char('M') ? c : c.toLower();
        // Repeated letters such as the second d of dd are skipped, and so are separators. For
        // dd.MM.yyyy the fields are d, M, y, giving "06" + "03" + "2017" = 06032017.
        if (seen.contains(field) || !QStringLiteral("dMy").contains(field))
            continue;
        seen += field;
        // The year is always written with four digits, and day and month with two, whatever widths
        // the format uses.
        digits += field == QLatin1Char('y')   ? QString::number(day.year())
                  : field == QLatin1Char('d') ? QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'))
                                              : QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
    }
    return digits;
}

TEST(JournalFilters, ADayIsTypedInAnyFormTheTablesTakeAndClearedBackToAny)
{
    QTemporaryDir folder;
    TestServices services;
    TJournalWindow window(services, MaterialsJournalIn(folder));
    window.show();
    const QDate day(2017, 3, 6);
    // The same day in three forms: the desktop's own short date, ISO, and the bare digits.
    const QString forms[] = {FormatShortDate(day), QStringLiteral("2017-03-06"), DigitsOf(day)};
    for (const QString& typed : forms) {
        SCOPED_TRACE(typed.toStdString());
        QTest::keyClicks(window.FromEdit, typed);
        // The edit must hold exactly the typed text, with nothing filled in or reformatted.
        EXPECT_EQ(window.FromEdit->text(), typed) << "nothing else in the edit";
        window.ApplyFilter();
        EXPECT_EQ(window.Model().Filter().From, day);
        // From 6 March 2017 finds the second and third measurements.
        EXPECT_EQ(window.Model().FilteredCount(), 2);
        window.FromEdit->selectAll();
        // Select all and then Backspace empties the edit, as a user would.
        QTest::keyClick(window.FromEdit, Qt::Key_Backspace);
        window.ApplyFilter();
        EXPECT_FALSE(window.Model().Filter().From.isValid()) << "an emptied day is any day again";
        EXPECT_EQ(window.FromEdit->placeholderText(), Lang == 0 ? QStringLiteral("любая") : QStringLiteral("any"));
        EXPECT_EQ(window.Model().FilteredCount(), 3);
    }
    // 31 February does not exist, and a trailing letter is added as well.
    QTest::keyClicks(window.ToEdit, QStringLiteral("31.02.2017x"));
    window.ApplyFilter();
    EXPECT_FALSE(window.ToEdit->Readable());
    EXPECT_FALSE(window.Model().Filter().To.isValid()) << "a text that is no day bounds nothing";
}

TEST(JournalFilters, TheCalendarsOpenOnTheJournalsMonthsAndAPickedDayFilters)
{
    QTemporaryDir folder;
    TestServices services;
    TJournalWindow window(services, MaterialsJournalIn(folder));
    window.show();
    // The From calendar opens on the month of the journal's first measurement, March 2017.
    window.FromEdit->ShowCalendar();
    EXPECT_EQ(window.FromEdit->Calendar->yearShown(), 2017);
    EXPECT_EQ(window.FromEdit->Calendar->monthShown(), 3);
    window.FromEdit->CalendarMenu->hide();
    window.ToEdit->ShowCalendar();
    // The To calendar opens on the month of the last measurement, November 2019.
    EXPECT_EQ(window.ToEdit->Calendar->yearShown(), 2019);
    EXPECT_EQ(window.ToEdit->Calendar->monthShown(), 11);
    // Clicking a day closes the calendar menu and writes the day in short-date form into the edit.
    emit window.ToEdit->Calendar->clicked(QDate(2017, 3, 5));
    EXPECT_FALSE(window.ToEdit->CalendarMenu->isVisible());
    EXPECT_EQ(window.ToEdit->text(), FormatShortDate(QDate(2017, 3, 5)));
    window.ApplyFilter();
    // To 5 March 2017 leaves only the first measurement.
    EXPECT_EQ(window.Model().FilteredCount(), 1);
}

// Typed as a keyboard of that language sends it: QTest's key clicks take
// ASCII alone.
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        // Key_unknown with the character as the event text makes the edit insert any character,
        // Cyrillic included.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

TEST(JournalFilters, AMaterialInPartInEitherCaseFromTheJournalsListAndResetBringsAllBack)
{
    QTemporaryDir folder;
    TestServices services;
    TJournalWindow window(services, MaterialsJournalIn(folder));
    window.show();
    const auto* list = qobject_cast<QStringListModel*>(window.MaterialEdit->completer()->model());
    ASSERT_NE(list, nullptr);
    for (const char* name : {"Газобетон D500", "Aerated concrete D600", "Кирпич", "Brick"})
        EXPECT_TRUE(list->stringList().contains(QString::fromUtf8(name))) << name;
    // Three materials with a Russian and an English name each make six entries.
    EXPECT_EQ(list->stringList().size(), 6);
    struct Case {
        const char* typed;
        int found;
    };
    // "газо" in lower case and "CONCRETE" in upper case show that matching ignores case. "рпи"
    // matches inside "Кирпич", so part of a name is enough. "%" finds 0 rather than all 3, so it
    // is matched as itself.
    const Case cases[] = {{"Газо", 2}, {"газо", 2}, {"d600", 1}, {"CONCRETE", 2}, {"рпи", 1}, {"%", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clear before typing so that each case starts from an empty edit.
        window.MaterialEdit->clear();
        TypeText(window.MaterialEdit, QString::fromUtf8(c.typed));
        window.ApplyFilter();
        EXPECT_EQ(window.Model().FilteredCount(), c.found);
    }
    window.MaterialEdit->clear();
    TypeText(window.MaterialEdit, QStringLiteral("газо"));
    // The completer must offer both Russian names for "газо", even with the lower case.
    window.MaterialEdit->completer()->complete();
    EXPECT_EQ(window.MaterialEdit->completer()->completionCount(), 2) << "the Russian names of both aerated concretes";

    window.MinEdit->setText(QStringLiteral("0"));
    window.FromEdit->SetDay(QDate(2017, 3, 6));
    window.TextEdit->setText(QStringLiteral("D"));
    window.ApplyFilter();
    // The minimum, the day and the text together narrow the three measurements down to one.
    EXPECT_EQ(window.Model().FilteredCount(), 1);
    EXPECT_EQ(window.ResetButton->text(),
              Lang == 0 ? QStringLiteral("Сбросить фильтры") : QStringLiteral("Reset filters"));
    window.ResetButton->click();
    EXPECT_EQ(window.Model().FilteredCount(), 3);
    const JournalFilter& now = window.Model().Filter();
    // After the reset no criterion is left in the filter, and each of the four edits is empty.
    EXPECT_FALSE(now.Material || now.Min || now.Text || now.From.isValid());
    for (QLineEdit* edit :
         std::initializer_list<QLineEdit*>{window.MaterialEdit, window.MinEdit, window.TextEdit, window.FromEdit})
        EXPECT_TRUE(edit->text().isEmpty());
}

} // namespace
