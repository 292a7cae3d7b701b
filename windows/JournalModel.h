#pragma once
// The journal's measurements as a table model that fetches as the view
// scrolls: one page of rows from the journal at a time, each page read after
// the last row of the one before in the current order (not by counting rows
// from the top), so a journal of a million measurements opens with its first
// screen and a page deep down comes as fast as the first. The columns are the
// archive table's (record number, material, value, date, time; numbers and
// dates in the regional forms) and the notes, which can be edited. Every
// column sorts; removed measurements can be put back while the model lives.
// Its changes (notes, removals, puttings back) are announced on the journal's
// notifier, as made through its journal.

#include "journal/Journal.h"
#include "journal/JournalChanges.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <optional>
#include <vector>

class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;
    enum Column { NumberColumn, MaterialColumn, ValueColumn, DateColumn, TimeColumn, NotesColumn, ColumnCount };

    // `changes` (may be none) hears of what the model changes in the journal.
    explicit JournalModel(Journal& journal, JournalChanges* changes = nullptr, QObject* parent = nullptr);

    // Starts over with another filter (its Limit, Offset, After and Order are
    // the model's: the order set by sort stays). A journal that fails throws
    // JournalError here and in the removals, the rows left as they were.
    void SetFilter(const JournalFilter& filter);
    const JournalFilter& Filter() const { return filter_; }
    const JournalEntry& Entry(int row) const { return rows_[static_cast<size_t>(row)]; }
    // All the filter finds, not only the rows fetched so far.
    long long FilteredCount() const;

    // Takes the measurements out of the journal, kept here to be put back;
    // their rows leave. False when none of them was in the journal any more;
    // a journal that cannot be changed throws JournalError, changing nothing.
    bool RemoveEntries(const std::vector<qint64>& ids);
    bool CanUndo() const { return !removals_.empty(); }
    // The last removal back, in its place in the order.
    void UndoRemoval();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The notes of a measurement, kept in the journal at once.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // What the view asked for (more rows, an order, notes) failed in the
    // journal (a server gone, no rights): its message, for the window to
    // show; the rows stay as they were.
    void Failed(const QString& message);

private:
    // kPageRows at least, as many as asked, after the row before them.
    std::vector<JournalEntry> Page(const JournalEntry* after, int rows) const;
    void Reload(int rows);
    void Announce(JournalChangeKind kind, std::vector<qint64> ids) const;

    Journal& journal_;
    QPointer<JournalChanges> changes_;
    JournalFilter filter_;
    std::vector<JournalEntry> rows_;
    bool complete_ = false;
    std::vector<JournalRemoval> removals_;
    mutable std::optional<long long> count_;
};
