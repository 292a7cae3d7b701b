#pragma once
// The journal's measurements as a table model that fetches as the view
// scrolls: one page of rows from the journal at a time, each page read after
// the last row of the one before in the current order (not by counting rows
// from the top), so a journal of a million measurements opens with its first
// screen and a page deep down comes as fast as the first. The columns are the
// archive table's (record number, material, value, date, time; numbers and
// dates in the regional forms) and the notes, which can be edited. Every
// column sorts. Withdrawn measurements are shown, marked, only when the filter
// asks for them; any of them can be put back at any time, the last withdrawal
// made here with a shortcut. Its changes (notes, withdrawals, puttings back)
// are announced on the journal's notifier, as made through its journal.

#include "journal/Journal.h"
#include "journal/JournalChanges.h"
#include "tables/OutlierTest.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <map>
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
    // JournalError here and in the withdrawals, the rows left as they were.
    void SetFilter(const JournalFilter& filter);
    const JournalFilter& Filter() const { return filter_; }
    const JournalEntry& Entry(int row) const { return rows_[static_cast<size_t>(row)]; }
    // All the filter finds, not only the rows fetched so far.
    long long FilteredCount() const;

    // Withdraws the measurements with the reason: their rows leave, or stay
    // marked where the filter shows withdrawn ones. False when none of them
    // was left to withdraw; a journal that refuses (no reason, no right)
    // throws JournalError, changing nothing.
    bool WithdrawEntries(const std::vector<qint64>& ids, const QString& reason);
    // Puts withdrawn measurements back with the reason; false when none was withdrawn.
    bool PutBackEntries(const std::vector<qint64>& ids, const QString& reason);
    // The last withdrawal made here that is not put back yet.
    bool CanUndo() const { return !withdrawals_.empty(); }
    const std::vector<qint64>& LastWithdrawal() const { return withdrawals_.back(); }

    // Notes can be edited only where the journal lets this role (a read-only
    // file, a server's role without the right): the tip of their cells says why not.
    void SetNotesAllowed(bool allowed, const QString& whyNot);

    // Marks of a sample's rows, by measurement number, shown until set
    // again: one excluded from the sample's figures grey and in italics, the
    // one Grubbs' test finds a straggler (amber) or an outlier (red); the
    // tooltip says why.
    struct RowMark {
        bool Excluded = false;
        GrubbsVerdict Verdict = GrubbsVerdict::Consistent;
        QString Tip;
        bool operator==(const RowMark&) const = default;
    };
    void SetMarks(std::map<qint64, RowMark> marks);
    const std::map<qint64, RowMark>& Marks() const { return marks_; }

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
    QVariant MarkData(const RowMark& mark, int role) const;

    Journal& journal_;
    QPointer<JournalChanges> changes_;
    JournalFilter filter_;
    std::vector<JournalEntry> rows_;
    bool complete_ = false;
    std::vector<std::vector<qint64>> withdrawals_;
    mutable std::optional<long long> count_;
    std::map<qint64, RowMark> marks_;
    bool notesAllowed_ = true;
    QString notesWhyNot_;
};
