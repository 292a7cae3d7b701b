/*
 * Runs the journal table model. rows_ holds the entries fetched so far, filter_ the current query,
 * complete_ whether the last page came back short, and count_ a cached total. SetFilter and sort
 * rebuild the first page through Reload; fetchMore appends the next page, read after the last row
 * held; Page is the one place a query is built. RemoveEntries and setData change the journal first
 * and the rows second, removals are kept in removals_ for UndoRemoval, and each change goes out
 * through Announce. count_ is dropped or adjusted whenever a change could alter the total.
 */
#include "windows/JournalModel.h"

#include "platform/Locale.h"
#include "texts/Language.h"
#include "texts/MainTexts.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

const TextPair NotesHeader = {QStringLiteral("Примечание"), QStringLiteral("Notes")};

// A cell shows the start of long notes on one line; editing gets them whole.
constexpr int kShownNotes = 200;

QString NotesShown(const QString& notes)
{
    // Notes of 250 characters show their first 200 with line breaks as spaces and an ellipsis
    // added; notes of 200 or fewer show whole, with no ellipsis.
    QString shown = notes.left(kShownNotes);
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A NUL character is shown as the Unicode replacement character.
    shown.replace(QChar(0), QChar(0xfffd));
    return notes.size() > kShownNotes ? shown + QChar(0x2026) : shown;
}

// Maps a view column to the journal's sort key; DateColumn and TimeColumn both fall to Moment, so
// sorting either one orders by date and time together.
JournalColumn OrderColumnOf(int column)
{
    switch (column) {
    case JournalModel::NumberColumn:
        return JournalColumn::Number;
    case JournalModel::MaterialColumn:
        return JournalColumn::Material;
    case JournalModel::ValueColumn:
        return JournalColumn::Value;
    case JournalModel::NotesColumn:
        return JournalColumn::Notes;
    default:
        return JournalColumn::Moment; // the date and the time
    }
}

} // namespace

JournalModel::JournalModel(Journal& journal, JournalChanges* changes, QObject* parent)
    : QAbstractTableModel(parent), journal_(journal), changes_(changes)
{
    // Reads the first page with an empty filter, so the model holds rows from construction; a
    // failing journal throws out of the constructor.
    SetFilter({});
}

void JournalModel::Announce(JournalChangeKind kind, std::vector<qint64> ids) const
{
    // With no notifier given, or one since destroyed (changes_ is a QPointer), nothing is
    // announced.
    if (!changes_)
        return;
    JournalChange change;
    change.Kind = kind;
    change.Journal = JournalChanges::PlaceOf(journal_.Location());
    change.Ids = std::move(ids);
    change.Through = &journal_;
    changes_->Announce(change);
}

void JournalModel::SetFilter(const JournalFilter& filter)
{
    const JournalFilter before = filter_;
    filter_ = filter;
    // Order, Limit, Offset and After belong to the model: the order set earlier by sort survives a
    // new filter, and paging starts again from the top with no limit in the filter itself.
    filter_.Order = before.Order;
    filter_.Limit = -1;
    filter_.Offset = 0;
    filter_.After.reset();
    try {
        // On any failure the old filter comes back and the exception passes on; the rows stay
        // because Reload replaces them only after reading.
        Reload(kPageRows);
    } catch (...) {
        filter_ = before;
        throw;
    }
    // Reset only after a successful reload, so a failed filter keeps the count that matches the
    // rows still shown.
    count_.reset();
}

void JournalModel::sort(int column, Qt::SortOrder order)
{
    // Column numbers outside the table are ignored, leaving the order as it was.
    if (column < 0 || column >= ColumnCount)
        return;
    const JournalOrder before = filter_.Order;
    filter_.Order = {OrderColumnOf(column), order == Qt::DescendingOrder};
    try {
        // Only JournalError is caught: the old order comes back, the view hears of it through
        // Failed, and the rows are untouched.
        Reload(kPageRows);
    } catch (const JournalError& error) {
        filter_.Order = before;
        emit Failed(error.Message());
    }
}

// The rows are read before the view hears of a reset, so a journal that
// fails leaves them as they were.
void JournalModel::Reload(int rows)
{
    std::vector<JournalEntry> fresh = Page(nullptr, rows);
    beginResetModel();
    rows_ = std::move(fresh);
    // Fewer rows than asked means the journal has no more. Asking for 256 and getting 100 marks
    // the model complete; getting all 256 leaves it open for fetchMore. A request below kPageRows
    // is judged against kPageRows.
    complete_ = rows_.size() < static_cast<size_t>(std::max(rows, kPageRows));
    endResetModel();
}

std::vector<JournalEntry> JournalModel::Page(const JournalEntry* after, int rows) const
{
    JournalFilter page = filter_;
    // Never below kPageRows, so UndoRemoval's larger reload can span several pages while a small
    // request still reads a full page.
    page.Limit = std::max(rows, kPageRows);
    if (after)
        page.After = std::make_shared<const JournalEntry>(*after);
    return journal_.List(page);
}

long long JournalModel::FilteredCount() const
{
    // When every row is fetched their number is the total; otherwise the journal counts once and
    // count_ keeps it until a change resets or adjusts it.
    if (complete_)
        return static_cast<long long>(rows_.size());
    if (!count_)
        count_ = journal_.Count(filter_);
    return *count_;
}

bool JournalModel::RemoveEntries(const std::vector<qint64>& ids)
{
    JournalRemoval removal = journal_.TakeOut(ids);
    // Rows lists only the measurements the journal actually took; when it took none the model is
    // left untouched.
    if (removal.Rows.empty())
        return false;
    std::set<qint64> gone;
    for (const JournalRemoval::Row& row : removal.Rows)
        gone.insert(row.Id);
    // A cached total drops by the number taken, saving a recount.
    if (count_)
        *count_ -= static_cast<long long>(gone.size());
    // From the bottom up, a run of neighbouring rows at a time, so the view
    // keeps its place and the selection of the rows that stay.
    for (int last = rowCount() - 1; last >= 0;) {
        if (!gone.count(Entry(last).Id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && gone.count(Entry(first - 1).Id))
            --first;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Kept as a stack, so UndoRemoval puts back the latest removal first.
    removals_.push_back(std::move(removal));
    // Listeners get each id once, in ascending order from the set.
    Announce(JournalChangeKind::Removed, std::vector<qint64>(gone.begin(), gone.end()));
    return true;
}

void JournalModel::UndoRemoval()
{
    if (removals_.empty())
        return;
    // Put back before the removal is popped, so if PutBack throws the removal stays to be undone
    // again.
    journal_.PutBack(removals_.back());
    std::vector<qint64> ids;
    for (const JournalRemoval::Row& row : removals_.back().Rows)
        ids.push_back(row.Id);
    removals_.pop_back();
    // The total is unknown again, since the rows put back may or may not match the filter.
    count_.reset();
    const int restored = static_cast<int>(ids.size());
    // The journal has them back whether or not this model can read them now.
    Announce(JournalChangeKind::PutBack, std::move(ids));
    // Reads as many rows as were shown plus those put back: 300 shown and 5 restored reload 305.
    // The restored rows land in their place in the order, and the view keeps its depth.
    Reload(rowCount() + restored);
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    // A row beyond those fetched gives no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const JournalEntry& entry = Entry(index.row());
    const Measurement& m = entry.Taken;
    const bool leftAligned = index.column() == MaterialColumn || index.column() == NotesColumn;
    // Material and notes are text and align left; the number, value, date and time align right.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(leftAligned ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    // The editor gets the notes whole, not the shortened display text.
    if (role == Qt::EditRole && index.column() == NotesColumn)
        return entry.Notes;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NumberColumn:
        return QString::number(m.RecordNumber);
    case MaterialColumn:
        return m.Material;
    case ValueColumn:
        // The value always shows four decimals.
        return FormatFixed(m.Value, 4);
    case DateColumn:
        return FormatShortDate(m.Date);
    case TimeColumn:
        return FormatLongTime(m.Time);
    default:
        return NotesShown(entry.Notes);
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == NotesColumn)
        return Tr(NotesHeader);
    // The new meter's five columns: no range.
    return ArchiveHeaders(1).value(section);
}

Qt::ItemFlags JournalModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Notes are editable only in a journal that can be changed; the other columns never are.
    if (index.isValid() && index.column() == NotesColumn && !journal_.ReadOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool JournalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Accepts only the EditRole of a notes cell in a fetched row; anything else returns false.
    if (!index.isValid() || index.column() != NotesColumn || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    JournalEntry& entry = rows_[static_cast<size_t>(index.row())];
    const qint64 id = entry.Id;
    const QString notes = value.toString();
    try {
        // The journal is written first: if it throws, the row keeps its old notes and Failed
        // carries the message.
        journal_.SetNotes(entry.Id, notes);
    } catch (const JournalError& error) {
        emit Failed(error.Message());
        return false;
    }
    entry.Notes = notes;
    // A text filter may find the measurement now, or no longer.
    count_.reset();
    // Both roles change: the cell shows the shortened text, the editor the whole notes.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    Announce(JournalChangeKind::Notes, {id});
    return true;
}

bool JournalModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level fetches, and only while the last page came back full.
    return !parent.isValid() && !complete_;
}

void JournalModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || complete_)
        return;
    std::vector<JournalEntry> more;
    try {
        // An empty model reads from the start; otherwise the page follows the last row held.
        more = Page(rows_.empty() ? nullptr : &rows_.back(), kPageRows);
    } catch (const JournalError& error) {
        // Not asked again at every scroll: a new filter or order starts over.
        complete_ = true;
        emit Failed(error.Message());
        return;
    }
    // A short page ends fetching. An empty one inserts nothing, since beginInsertRows needs a
    // first row no greater than the last.
    complete_ = more.size() < static_cast<size_t>(kPageRows);
    if (more.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    for (JournalEntry& entry : more)
        rows_.push_back(std::move(entry));
    endInsertRows();
}
