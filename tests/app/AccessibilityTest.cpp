// What a screen reader meets: every window's accessibility tree, as the
// desktop's accessibility bridge walks it (QAccessible interfaces), in both
// languages. Every control has a name: a button of a picture alone, an edit
// beside its label, a table's column headers (their texts, not "1", "2"...).

#include "app/MainWindow.h"
#include "journal/Journal.h"
#include "journal/JournalLocation.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TemporaryFolder.h"
#include "texts/Language.h"
#include "windows/AboutBox.h"
#include "windows/ChartWindow.h"
#include "windows/HelpWindow.h"
#include "windows/JournalSettingsWindow.h"
#include "windows/JournalWindow.h"
#include "windows/MaterialsWindow.h"
#include "windows/ProgressWindow.h"
#include "windows/ScreenshotWindow.h"
#include "windows/StatisticsWindow.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// The roles of what a user works: what a screen reader names when it gets
// the focus or is pointed at.
const std::set<QAccessible::Role> kControls = {
    QAccessible::PushButton,   QAccessible::CheckBox,       QAccessible::RadioButton,    QAccessible::ComboBox,
    QAccessible::EditableText, QAccessible::SpinBox,        QAccessible::Slider,         QAccessible::Dial,
    QAccessible::ButtonMenu,   QAccessible::ButtonDropDown, QAccessible::ButtonDropGrid, QAccessible::MenuItem,
    QAccessible::PageTab,      QAccessible::Table,          QAccessible::List,           QAccessible::Tree,
    QAccessible::Link,         QAccessible::HotkeyField,    QAccessible::ColumnHeader};

QString Describe(QAccessibleInterface* item)
{
    QObject* object = item->object();
    QString what = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(item)");
    if (object && !object->objectName().isEmpty())
        what += QLatin1Char(' ') + object->objectName();
    return what + QStringLiteral(" [role 0x%1]").arg(int(item->role()), 0, 16);
}

// A table's column header cells: they come first among its children (after
// the corner where the rows have headers too), hidden headers included.
QList<QAccessibleInterface*> ColumnHeaders(QAccessibleInterface* table)
{
    QList<QAccessibleInterface*> headers;
    const int columns = table->tableInterface() ? table->tableInterface()->columnCount() : 0;
    for (int i = 0; i <= columns && i < table->childCount(); ++i)
        if (QAccessibleInterface* child = table->child(i); child && child->role() == QAccessible::ColumnHeader)
            headers << child;
    return headers;
}

// The controls under item that have no name, each with the path to it. A
// table or list names its column headers; its cells are data. A combo box's
// own popup list is the combo box's.
void FindNameless(QAccessibleInterface* item, const QString& path, QStringList& nameless, int depth = 0)
{
    ASSERT_LT(depth, 64) << path.toStdString();
    const QAccessible::Role role = item->role();
    const QString here = path + QStringLiteral(" / ") + Describe(item);
    if (kControls.count(role) && item->text(QAccessible::Name).trimmed().isEmpty())
        nameless << here;
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree) {
        for (QAccessibleInterface* header : ColumnHeaders(item))
            FindNameless(header, here, nameless, depth + 1);
        return;
    }
    if (role == QAccessible::ComboBox)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        if (QAccessibleInterface* child = item->child(i))
            FindNameless(child, here, nameless, depth + 1);
}

void ExpectEveryControlNamed(QWidget* window)
{
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(root, nullptr);
    QStringList nameless;
    FindNameless(root, QString(), nameless);
    EXPECT_TRUE(nameless.isEmpty()) << "without a name in " << window->metaObject()->className() << ":\n"
                                    << nameless.join(QLatin1Char('\n')).toStdString();
}

// The texts a screen reader gives a table's columns.
QStringList ColumnNames(QWidget* tableView)
{
    QStringList names;
    for (QAccessibleInterface* header : ColumnHeaders(QAccessible::queryAccessibleInterface(tableView)))
        names << header->text(QAccessible::Name);
    return names;
}

// The table's cells as a read leaves them, through the grid's own changes
// (which its views and their accessible tables follow).
void Fill(TStringGrid& grid, const GridData& table)
{
    GridData& data = grid.Data();
    data.SetColCount(table.ColCount());
    data.SetRowCount(table.RowCount());
    data.SetFixedRows(1);
    for (int row = 0; row < table.RowCount(); ++row)
        for (int col = 0; col < table.ColCount(); ++col)
            data.SetCell(col, row, table.Cell(col, row));
    grid.FlushChanges();
}

// The header texts as a reader says them: runs of blanks as one.
QStringList Spoken(QStringList texts)
{
    for (QString& text : texts)
        text = text.simplified();
    return texts;
}

class Accessibility : public ::testing::TestWithParam<std::int8_t> {
protected:
    void SetUp() override
    {
        savedLang_ = Lang;
        Lang = GetParam();
    }
    void TearDown() override { Lang = savedLang_; }

    // Walks the modal window that opens while run runs, then closes it.
    void ExpectModalWindowNamed(const std::function<void()>& run)
    {
        bool walked = false;
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            ExpectEveryControlNamed(shown);
            walked = true;
            if (shown)
                shown->close();
        });
        run();
        EXPECT_TRUE(walked);
    }

    TestServices services;
    TemporaryFolder folder;

private:
    std::int8_t savedLang_ = 0;
};

TEST_P(Accessibility, TheMainWindowsControlsAndColumnsHaveNames)
{
    TForm1 form(services);
    form.ApplyLanguage(GetParam());
    Fill(*form.StringGrid1, ArchiveTable(0, SixColumnRecords(3)));
    form.show();
    ExpectEveryControlNamed(&form);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.SpeedButton1)->text(QAccessible::Name),
              Tr(MainTexts.ClockHint));
    EXPECT_EQ(ColumnNames(form.StringGrid1), Spoken(ArchiveHeaders(0)));
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(form.StringGrid1)->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnDescription(3), ArchiveHeaders(0).at(3).simplified()) << "the bridge's column description";

    ExpectModalWindowNamed([&] { form.Print1->trigger(); });
    ExpectModalWindowNamed([&] { form.About1->trigger(); });

    // Without a screen reader Qt keeps the accessible cells of a table's
    // shape gone (a reader's bridge has them renewed): the other layout in a
    // window of its own.
    TForm1 other(services);
    other.ApplyLanguage(GetParam());
    Fill(*other.StringGrid1, ArchiveTable(1, {{"1", "Кирпич", "0.5600", "05.03.2017", "09:07:03"}}));
    EXPECT_EQ(ColumnNames(other.StringGrid1), Spoken(ArchiveHeaders(1))) << "the new meter's layout";
}

TEST_P(Accessibility, TheExchangeWindowsHaveNames)
{
    TForm2 progress;
    ExpectEveryControlNamed(&progress);
    TForm3 materials(services);
    ExpectEveryControlNamed(&materials);
    TForm5 screenshot(services);
    ExpectEveryControlNamed(&screenshot);
}

TEST_P(Accessibility, TheAnalysisAndHelpWindowsHaveNames)
{
    TStringGrid table;
    Fill(table, ArchiveTable(0, SixColumnRecords(12)));
    const Archive archive = ReadTableArchive(table.Data(), ArchiveSource::ProjectFile, QString());
    TStatisticsWindow statistics(archive, table.Data());
    ExpectEveryControlNamed(&statistics);
    TChartWindow chart(services, table, archive);
    ExpectEveryControlNamed(&chart);
    THelpWindow help(services);
    ExpectEveryControlNamed(&help);
}

TEST_P(Accessibility, TheJournalWindowsHaveNames)
{
    JournalLocation location;
    QString error;
    ASSERT_TRUE(ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error))
        << error.toStdString();
    TJournalWindow journal(services, std::make_unique<Journal>(location));
    ExpectEveryControlNamed(&journal);
    TJournalSettingsWindow settings(services);
    ExpectEveryControlNamed(&settings);
}

INSTANTIATE_TEST_SUITE_P(Languages, Accessibility, ::testing::Values(std::int8_t(0), std::int8_t(1)),
                         [](const auto& info) { return std::string(info.param == 0 ? "Russian" : "English"); });

} // namespace
