#include "output/report/ReportLines.h"

#include "platform/Locale.h"
#include "texts/MainTexts.h"

#include <algorithm>
#include <vector>

namespace {

bool IsBlankOrControl(QChar ch)
{
    return ch.unicode() <= u' ';
}

constexpr int kNameColumn = 1;

// A field is followed by at least one blank, so "Пенополистирол ПСБ-С 25" and
// the range or value beside it never read as one text. The name is cut to
// keep the columns lined up; any other long field pushes the rest right.
QStringView FieldText(int col, QStringView cell)
{
    const qsizetype room = ReportColumnWidth(col) - 1;
    return col == kNameColumn && cell.size() > room ? cell.first(room) : cell;
}

qsizetype FieldLength(int col, QStringView text, bool last)
{
    return std::max<qsizetype>(text.size() + (last ? 0 : 1), ReportColumnWidth(col));
}

// Measured first, then written into a buffer of exactly that size: the report
// of a full archive has 131 070 of these lines.
QString ReportLine(const GridData& grid, int row, std::vector<QStringView>& fields)
{
    fields.clear();
    qsizetype length = 0;
    const int lastCol = grid.ColCount() - 1;
    for (int col = 0; col <= lastCol; ++col) {
        fields.push_back(FieldText(col, TrimReportCell(grid.Cell(col, row))));
        length += FieldLength(col, fields.back(), col == lastCol);
    }
    QString line(length, Qt::Uninitialized);
    QChar* out = line.data();
    for (int col = 0; col <= lastCol; ++col) {
        const QStringView field = fields[static_cast<std::size_t>(col)];
        out = std::copy(field.begin(), field.end(), out);
        out = std::fill_n(out, FieldLength(col, field, col == lastCol) - field.size(), QLatin1Char(' '));
    }
    return line;
}

} // namespace

int ReportColumnWidth(int col)
{
    if (col >= 0 && col < static_cast<int>(ReportColumnWidths.size()))
        return ReportColumnWidths[static_cast<std::size_t>(col)];
    return kExtraColumnWidth;
}

QStringView TrimReportCell(QStringView cell)
{
    qsizetype first = 0;
    qsizetype last = cell.size();
    while (first < last && IsBlankOrControl(cell[first]))
        ++first;
    while (last > first && IsBlankOrControl(cell[last - 1]))
        --last;
    return cell.sliced(first, last - first);
}

QString ReportTitle(const QDateTime& when)
{
    return Tr(MainTexts.ArchiveTitle) + QLatin1Char(' ') + DateTimeToStr(when);
}

ReportLineList ReportLines(const GridData& grid)
{
    ReportLineList lines;
    lines.reserve(grid.RowCount());
    std::vector<QStringView> fields;
    for (int row = 0; row < grid.RowCount(); ++row)
        lines.append(ReportLine(grid, row, fields));
    return lines;
}
