#include "output/statistics/StatisticsReport.h"

#include "output/statistics/StatisticsText.h"
#include "platform/Locale.h"
#include "texts/StatisticsTexts.h"

#include <algorithm>
#include <vector>

namespace {

// Lucida Console 8 pt fits some 110 characters in the 190 mm of the band; a
// name of 24 leaves the figures and dates their room.
constexpr qsizetype kMostNameCharacters = 24;

QString Fitted(const QString& cell, int column)
{
    // Only column 0, the material name, is cut. A 30-character name keeps its first 24 characters,
    // and every other cell passes unchanged.
    return column == 0 && cell.size() > kMostNameCharacters ? cell.left(kMostNameCharacters) : cell;
}

std::vector<QStringList> HeaderAndRows(const ArchiveStatistics& statistics)
{
    std::vector<QStringList> table{MaterialStatisticsHeaders()};
    for (const QStringList& row : MaterialStatisticsRows(statistics))
        table.push_back(row);
    for (QStringList& row : table)
        for (int col = 0; col < row.size(); ++col)
            row[col] = Fitted(row[col], col);
    return table;
}

} // namespace

QStringList StatisticsReportLines(const ArchiveStatistics& statistics)
{
    const std::vector<QStringList> table = HeaderAndRows(statistics);
    // There is one width slot per header cell, so each row is taken to have no more cells than the
    // header.
    std::vector<qsizetype> widths(static_cast<std::size_t>(table.front().size()), 0);
    for (const QStringList& row : table)
        for (int col = 0; col < row.size(); ++col)
            widths[static_cast<std::size_t>(col)] =
                std::max(widths[static_cast<std::size_t>(col)], row[col].size() + 1);
    QStringList lines;
    for (const QStringList& row : table) {
        QString line;
        for (int col = 0; col < row.size(); ++col)
            line += col + 1 < row.size() ? row[col].leftJustified(widths[static_cast<std::size_t>(col)]) : row[col];
        lines << line;
    }
    return lines;
}

TStatisticsReport::TStatisticsReport(const ArchiveStatistics& statistics, const QDateTime& now)
{
    HeaderLineExpr.OnPrint = [this](TQRExpr&, QString& value) { value = TableLines.value(0); };
    // Another layout pass (printing from the preview) starts again at the top.
    LineExpr.OnPrint = [this](TQRExpr&, QString& value) {
        value = BodyLines.value(nextLine_);
        // The counter wraps to 0 after the last body line. With 5 body lines the calls give 0, 1,
        // 2, 3, 4, and the sixth call starts over at 0.
        nextLine_ = nextLine_ + 1 < BodyLines.size() ? nextLine_ + 1 : 0;
    };
    TitleLabel.Caption = Tr(StatisticsTexts.ReportTitle) + QLatin1Char(' ') + DateTimeToStr(now);
    TableLines = StatisticsReportLines(statistics);
    // TableLines must be filled before BodyLines is taken from it. The header line is dropped here
    // because HeaderLineExpr prints it.
    BodyLines = TableLines.mid(1);
    BodyLines << QString();
    BodyLines << StatisticsNotes(statistics);
    LinesBand.Items = BodyLines;
}
