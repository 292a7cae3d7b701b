#pragma once
// The journal's measurements as a table model that fetches as the view
// scrolls: one page of rows from the journal at a time, so a journal of a
// million measurements opens with its first screen, not all of it. The
// columns are the archive table's: record number, material, value, date,
// time; numbers and dates in the regional forms.

#include "journal/Journal.h"

#include <QAbstractTableModel>

#include <vector>

class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;

    explicit JournalModel(const Journal& journal, QObject* parent = nullptr);

    // Starts over with another filter (its Limit and Offset are the model's).
    void SetFilter(const JournalFilter& filter);
    const JournalFilter& Filter() const { return filter_; }
    const JournalEntry& Entry(int row) const { return rows_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    std::vector<JournalEntry> Page(long long offset) const;

    const Journal& journal_;
    JournalFilter filter_;
    std::vector<JournalEntry> rows_;
    bool complete_ = false;
};
