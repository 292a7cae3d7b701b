/*
 * Builds the history side panel as a wrapped label above a read-only, row-selecting table, and
 * fills both from the entries it is handed. The constructor lays out the two widgets, then sets
 * the headers and the empty-state text. ApplyLanguage can run again later to retranslate the
 * headers and the accessible name. Clear and Show each replace the label text and every row. Show
 * turns each entry into one row of cells, each with a tooltip repeating its text, then sizes
 * columns and rows to their text and scrolls to the last row.
 */
#include "windows/HistoryPanel.h"

#include "journal/JournalHistory.h"
#include "platform/Locale.h"
#include "texts/Language.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const TextPair When = {QStringLiteral("Когда"), QStringLiteral("When")};
const TextPair Who = {QStringLiteral("Кто"), QStringLiteral("Who")};
const TextPair Kind = {QStringLiteral("Что"), QStringLiteral("What")};
const TextPair Change = {QStringLiteral("Было → стало"), QStringLiteral("Before → after")};
const TextPair Why = {QStringLiteral("Почему"), QStringLiteral("Why")};
const TextPair Nothing = {QStringLiteral("История: выберите измерения или образец"),
                          QStringLiteral("History: choose measurements or a sample")};
const TextPair Title = {QStringLiteral("История"), QStringLiteral("History")};
} // namespace

HistoryPanel::HistoryPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryPanel"));
    AboutLabel = new QLabel(this);
    AboutLabel->setWordWrap(true);
    // Starts with no rows; ColumnCount, the enum's last value, gives exactly the five columns When
    // through Why.
    Entries = new QTableWidget(0, ColumnCount, this);
    Entries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Entries->setSelectionBehavior(QAbstractItemView::SelectRows);
    Entries->verticalHeader()->hide();
    Entries->horizontalHeader()->setStretchLastSection(true);
    Entries->setWordWrap(true);
    AboutLabel->setBuddy(Entries);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AboutLabel);
    // Stretch factor 1 gives the table all the spare height, while the label keeps only what its
    // text needs.
    layout->addWidget(Entries, 1);
    ApplyLanguage();
    Clear();
}

void HistoryPanel::ApplyLanguage()
{
    // Only the headers and accessible name follow the language here; the label's text is set by
    // Clear or Show, so a label already shown keeps its language until one of them runs again.
    Entries->setHorizontalHeaderLabels({Tr(When), Tr(Who), Tr(Kind), Tr(Change), Tr(Why)});
    Entries->setAccessibleName(Tr(Title));
}

void HistoryPanel::Clear()
{
    AboutLabel->setText(Tr(Nothing));
    Entries->setRowCount(0);
}

void HistoryPanel::Show(const QString& about, const std::vector<HistoryEntry>& entries)
{
    AboutLabel->setText(Tr(Title) + QStringLiteral(": ") + about);
    // Emptying the table first drops every old item before the new count makes blank rows, so no
    // cell of an earlier selection survives into a shorter or longer list.
    Entries->setRowCount(0);
    Entries->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const HistoryEntry& entry = entries[static_cast<size_t>(row)];
        // Kept in UTC, shown in the desktop's own time.
        const QDateTime local = entry.At.toLocalTime();
        const QString change = HistoryChangeText(entry);
        // The array's order must follow the Column enum: date and time, who, the kind with its
        // subject in brackets, the change, and why.
        const QString cells[ColumnCount] = {
            FormatShortDate(local.date()) + QLatin1Char(' ') + FormatLongTime(local.time()), entry.Who,
            HistoryKindText(entry.Kind) + QStringLiteral(" (") + entry.Subject + QLatin1Char(')'), change, entry.Why};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The tooltip carries the whole text when a narrow column cuts it short.
            item->setToolTip(cells[column]);
            Entries->setItem(row, column, item);
        }
    }
    Entries->resizeColumnsToContents();
    Entries->resizeRowsToContents();
    // Entries appear in the order given, so scrolling to the bottom shows the last of them; an
    // empty list has nothing to scroll to.
    if (!entries.empty())
        Entries->scrollToBottom();
}
