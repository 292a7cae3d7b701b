/*
 * Stores report lines compactly: append encodes each line to UTF-8, adds its bytes to the last
 * block or to a fresh one, and records the block, offset and length. value, mid and the
 * QStringList conversion decode lines back only when asked.
 */
#include "output/report/ReportLineList.h"

#include <algorithm>

namespace {

// Blocks of this size are filled one after the other and never grow, so the
// list never holds a copy of itself while it is being built.
constexpr qsizetype kBlockBytes = qsizetype{1} << 20;

} // namespace

ReportLineList::ReportLineList(const QStringList& lines)
{
    reserve(lines.size());
    for (const QString& line : lines)
        append(line);
}

void ReportLineList::reserve(qsizetype lines)
{
    lines_.reserve(static_cast<std::size_t>(std::max<qsizetype>(lines, 0)));
}

void ReportLineList::append(QStringView line)
{
    const QByteArray bytes = line.toUtf8();
    // A line that would overflow the last block's capacity opens a new block. For example, a block
    // with 1 048 576 bytes of capacity already holding 1 048 570 bytes cannot take a 10-byte line,
    // so that line starts the next block at offset 0.
    if (blocks_.empty() || blocks_.back().size() + bytes.size() > blocks_.back().capacity()) {
        blocks_.emplace_back();
        // A line longer than a block gets a block reserved to its own size.
        blocks_.back().reserve(std::max(kBlockBytes, bytes.size()));
    }
    QByteArray& block = blocks_.back();
    lines_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                      static_cast<std::uint32_t>(bytes.size())});
    block.append(bytes);
}

QString ReportLineList::value(qsizetype index) const
{
    if (index < 0 || index >= size())
        return {};
    const Line& line = lines_[static_cast<std::size_t>(index)];
    return QString::fromUtf8(blocks_[line.Block].constData() + line.Offset, line.Length);
}

QStringList ReportLineList::mid(qsizetype first, qsizetype count) const
{
    first = std::clamp<qsizetype>(first, 0, size());
    const qsizetype end = count < 0 ? size() : std::min(size(), first + count);
    QStringList lines;
    lines.reserve(end - first);
    for (qsizetype i = first; i < end; ++i)
        lines << value(i);
    return lines;
}

ReportLineList::operator QStringList() const
{
    return mid(0);
}
