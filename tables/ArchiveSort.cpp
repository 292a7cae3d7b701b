#include "tables/ArchiveSort.h"

#include "platform/Locale.h"

#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

std::int32_t SortDirection = 0;

void FlipSortDirection()
{
    SortDirection = SortDirection == 0 ? 1 : SortDirection == 1 ? -1 : 1;
}

namespace {

enum class KeyRule { Integer, Range, Value, Text };

KeyRule RuleOfColumn(int column, bool fiveColumns)
{
    if (column == 0)
        return KeyRule::Integer;
    if (fiveColumns)
        return column == 2 ? KeyRule::Value : KeyRule::Text;
    if (column == 2)
        return KeyRule::Range;
    return column == 3 ? KeyRule::Value : KeyRule::Text;
}

// The meter's software ran where long is 32 bits and the C conversion saturates
// there; the key arithmetic wraps in 32 bits as it did.
std::int32_t LeadingInteger32(const QString& text)
{
    const long value = LeadingInteger(text);
    return static_cast<std::int32_t>(
        std::clamp<long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// "0.03 - 2.00" → 0 * 100 + 3: the integer before the point and the one after it.
std::int32_t RangeKey(const QString& text)
{
    const std::int32_t whole = LeadingInteger32(text);
    const std::int32_t fraction = text.size() < 3 ? 0 : LeadingInteger32(text.mid(2));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) * 100u + static_cast<std::uint32_t>(fraction));
}

// The common plain form, optional sign, digits, separator, at most four
// decimals, converted without the detour through floating point and text.
// For such texts the detour gives exactly this integer: the product is off by
// far less than the fifteenth significant digit. Anything else is left to it.
std::optional<std::int32_t> PlainValueKey(const QString& text, QChar separator)
{
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    const bool negative = at != end && *at == QLatin1Char('-');
    if (at != end && (*at == QLatin1Char('-') || *at == QLatin1Char('+')))
        ++at;
    auto isDigit = [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); };
    std::int64_t key = 0;
    int digits = 0;
    for (; at != end && isDigit(*at); ++at, ++digits) {
        key = key * 10 + (at->unicode() - '0');
        if (key > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    int decimals = 0;
    if (at != end && *at == separator)
        for (++at; at != end && isDigit(*at); ++at, ++decimals) {
            if (decimals == 4)
                return std::nullopt;
            key = key * 10 + (at->unicode() - '0');
        }
    if (at != end || digits + decimals == 0)
        return std::nullopt;
    for (; decimals < 4; ++decimals)
        key *= 10;
    if (negative)
        key = -key;
    if (key < std::numeric_limits<std::int32_t>::min() || key > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(key);
}

// Ten-thousandths as an integer. Going through the general text format makes a
// value with more than four decimals fail instead of being silently truncated.
std::int32_t ValueKey(const QString& text, QChar separator)
{
    if (const auto key = PlainValueKey(text, separator))
        return *key;
    return StrToInt(FloatToStr(StrToFloat(text) * 10000));
}

TMyData TakeRecord(const GridData& table, int column, int row, KeyRule rule, QChar separator)
{
    TMyData record{row, QString(), 0};
    const QString& text = table.Cell(column, row);
    switch (rule) {
    case KeyRule::Integer:
        record.Key = StrToInt(text);
        break;
    case KeyRule::Range:
        record.Key = RangeKey(text);
        break;
    case KeyRule::Value:
        record.Key = ValueKey(text, separator);
        break;
    case KeyRule::Text:
        record.Text = text;
        break;
    }
    return record;
}

// For text columns: each record's place in the collation order of the distinct
// texts, equal-collating texts sharing a place. Comparing places gives the sign
// the collation would, at the cost of one sort key per distinct text.
std::vector<std::int32_t> CollationRanks(const std::vector<TMyData>& records)
{
    QHash<QString, std::int32_t> indexOfText;
    indexOfText.reserve(static_cast<qsizetype>(std::min<size_t>(records.size(), 4096)));
    std::vector<std::int32_t> distinctOfRecord;
    distinctOfRecord.reserve(records.size());
    std::vector<QCollatorSortKey> keys;
    const TextCollator collator;
    for (const TMyData& record : records) {
        auto found = indexOfText.constFind(record.Text);
        if (found == indexOfText.constEnd()) {
            found = indexOfText.insert(record.Text, static_cast<std::int32_t>(keys.size()));
            keys.push_back(collator.SortKey(record.Text));
        }
        distinctOfRecord.push_back(found.value());
    }

    std::vector<std::int32_t> byCollation(keys.size());
    std::iota(byCollation.begin(), byCollation.end(), 0);
    std::sort(byCollation.begin(), byCollation.end(),
              [&keys](std::int32_t a, std::int32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::int32_t> rankOfDistinct(keys.size());
    std::int32_t rank = 0;
    for (size_t k = 0; k < byCollation.size(); ++k) {
        if (k > 0 && keys[byCollation[k - 1]].compare(keys[byCollation[k]]) != 0)
            ++rank;
        rankOfDistinct[byCollation[k]] = rank;
    }

    for (std::int32_t& distinct : distinctOfRecord)
        distinct = rankOfDistinct[distinct];
    return distinctOfRecord;
}

// The table's own time form, hh:mm:ss of a real time of day, two ASCII digits
// each: its number hhmmss, whose order is the order of the text's bytes.
std::optional<std::int32_t> ClockTimeKey(const QString& text)
{
    if (text.size() != 8 || text[2] != QLatin1Char(':') || text[5] != QLatin1Char(':'))
        return std::nullopt;
    std::int32_t parts[3] = {};
    for (int part = 0; part < 3; ++part) {
        const QChar tens = text[part * 3];
        const QChar units = text[part * 3 + 1];
        if (tens < QLatin1Char('0') || tens > QLatin1Char('9') || units < QLatin1Char('0') || units > QLatin1Char('9'))
            return std::nullopt;
        parts[part] = (tens.unicode() - '0') * 10 + (units.unicode() - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

// Times of a day in that form collate exactly as their bytes do (every one of
// the 86 400 is checked against the collator), so a time column needs no
// collation key per distinct text. One text in any other form and the whole
// column goes to the collator.
std::optional<std::vector<std::int32_t>> ClockTimeRanks(const std::vector<TMyData>& records)
{
    std::vector<std::int32_t> keys;
    keys.reserve(records.size());
    for (const TMyData& record : records) {
        const auto key = ClockTimeKey(record.Text);
        if (!key)
            return std::nullopt;
        keys.push_back(*key);
    }
    return keys;
}

// The most element visits the quicksort's partitions may make before the rest
// of the sort goes to a merge sort: eight per row and binary digit of the row
// count. The tables meters and this program write (sorted, reversed, equal,
// random or few distinct keys, ring archives: sorted keys rotated) take at
// most 2.5. The partition depth is no such measure: a ring archive's can go
// thirty times log2 n deep at twice the work of sorted keys.
std::int64_t VisitAllowance(std::size_t count)
{
    return 8 * static_cast<std::int64_t>(count) * std::bit_width(count);
}

// Keys ordered, the equal ones as they stand: the same result for the same
// input in every run.
template <class Compare>
void MergeSortSegment(std::vector<std::int32_t>& items, int left, int right, Compare compare)
{
    std::stable_sort(items.begin() + left, items.begin() + right + 1,
                     [&compare](std::int32_t a, std::int32_t b) { return compare(a, b) < 0; });
}

// The toolkit's list sort: Hoare partition around the middle element, the left
// part first, then the right. Equal keys land where this exact sequence puts
// them, so it is kept as is; pending ranges go on a heap stack instead of the
// call stack, which changes nothing in the result (the ranges are disjoint) but
// survives the deep splits of an unlucky 131 070-row table.
// Keys set against the middle pivot would make it quadratic (a minute and more
// for a crafted file of 600 000 rows): once the partitions have used up the visit
// allowance, the segment at hand and every one still pending are merge sorted.
// Returns how many were.
template <class Compare>
int ListQuickSort(std::vector<std::int32_t>& items, Compare compare)
{
    if (items.size() < 2)
        return 0;
    std::int64_t visitsLeft = VisitAllowance(items.size());
    int mergeSorted = 0;
    std::vector<std::pair<int, int>> pending{{0, static_cast<int>(items.size()) - 1}};
    while (!pending.empty()) {
        auto [left, right] = pending.back();
        pending.pop_back();
        int i = 0;
        do {
            visitsLeft -= right - left + 1;
            if (visitsLeft < 0) {
                MergeSortSegment(items, left, right, compare);
                ++mergeSorted;
                break;
            }
            i = left;
            int j = right;
            const std::int32_t pivot = items[(left + right) / 2];
            do {
                while (compare(items[i], pivot) < 0)
                    ++i;
                while (compare(items[j], pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(items[i], items[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (left < j)
                pending.emplace_back(left, j);
            left = i;
        } while (i < right);
    }
    return mergeSorted;
}

int CompareKeys(std::int32_t a, std::int32_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Row i of the sorted order takes the row its record came from. The position
// list says which original row sits at each place; the inverse index finds a
// row's place at once instead of searching the list for it.
void MoveRows(GridData& table, int firstRow, const std::vector<TMyData>& records,
              const std::vector<std::int32_t>& sorted)
{
    const int count = static_cast<int>(sorted.size());
    std::vector<std::int32_t> positions(count);
    std::iota(positions.begin(), positions.end(), firstRow);
    std::vector<std::int32_t> placeOfRow(count);
    std::iota(placeOfRow.begin(), placeOfRow.end(), 0);
    for (int i = 0; i < count; ++i) {
        const std::int32_t row = records[sorted[i]].Row;
        const std::int32_t j = placeOfRow[row - firstRow];
        table.SwapRows(firstRow + j, firstRow + i);
        const std::int32_t displaced = positions[i];
        positions[j] = displaced;
        positions[i] = row;
        placeOfRow[displaced - firstRow] = j;
        placeOfRow[row - firstRow] = i;
    }
}

} // namespace

SortReport SortByColumn(GridData& table, int column, int direction)
{
    const int firstRow = table.FixedRows();
    if (direction == 0 || firstRow == 0 || table.RowCount() <= firstRow)
        return {};

    // The table's own layout picks the rules: a five-column table opened from
    // a project after an old meter was read is still a five-column table.
    const KeyRule rule = RuleOfColumn(column, table.ColCount() == 5);
    const QChar separator = Formats().DecimalSeparator;
    std::vector<TMyData> records;
    records.reserve(static_cast<size_t>(table.RowCount() - firstRow));
    for (int row = firstRow; row < table.RowCount(); ++row)
        records.push_back(TakeRecord(table, column, row, rule, separator));

    std::vector<std::int32_t> keys;
    if (rule == KeyRule::Text) {
        auto times = ClockTimeRanks(records);
        keys = times ? std::move(*times) : CollationRanks(records);
    } else {
        keys.reserve(records.size());
        for (const TMyData& record : records)
            keys.push_back(record.Key);
    }

    const KeyOrder sorted = SortedKeyOrder(keys, direction);
    MoveRows(table, firstRow, records, sorted.Order);
    return {sorted.MergeSortedSegments};
}

KeyOrder SortedKeyOrder(const std::vector<std::int32_t>& keys, int direction)
{
    KeyOrder sorted;
    sorted.Order.resize(keys.size());
    std::iota(sorted.Order.begin(), sorted.Order.end(), 0);
    if (direction > 0)
        sorted.MergeSortedSegments = ListQuickSort(
            sorted.Order, [&keys](std::int32_t a, std::int32_t b) { return CompareKeys(keys[a], keys[b]); });
    else
        sorted.MergeSortedSegments = ListQuickSort(
            sorted.Order, [&keys](std::int32_t a, std::int32_t b) { return CompareKeys(keys[b], keys[a]); });
    return sorted;
}
