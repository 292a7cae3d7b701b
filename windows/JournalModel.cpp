#include "windows/JournalModel.h"

#include "platform/Locale.h"
#include "texts/MainTexts.h"

JournalModel::JournalModel(const Journal& journal, QObject* parent) : QAbstractTableModel(parent), journal_(journal)
{
    SetFilter({});
}

void JournalModel::SetFilter(const JournalFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    rows_ = Page(0);
    complete_ = rows_.size() < static_cast<size_t>(kPageRows);
    endResetModel();
}

std::vector<JournalEntry> JournalModel::Page(long long offset) const
{
    JournalFilter page = filter_;
    page.Limit = kPageRows;
    page.Offset = offset;
    return journal_.List(page);
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Measurement& m = Entry(index.row()).Taken;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return QString::number(m.RecordNumber);
    case 1: return m.Material;
    case 2: return FormatFixed(m.Value, 4);
    case 3: return FormatShortDate(m.Date);
    default: return FormatLongTime(m.Time);
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The new meter's five columns: no range.
    return ArchiveHeaders(1).value(section);
}

bool JournalModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !complete_;
}

void JournalModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || complete_)
        return;
    std::vector<JournalEntry> more = Page(static_cast<long long>(rows_.size()));
    complete_ = more.size() < static_cast<size_t>(kPageRows);
    if (more.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    for (JournalEntry& entry : more)
        rows_.push_back(std::move(entry));
    endInsertRows();
}
