#pragma once
// The printed archive's texts: the title and one fixed-pitch line per table row,
// fields padded with blanks to their column's width. No widgets here.

#include "output/report/ReportLineList.h"
#include "platform/GridData.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// Field widths in characters, by column position.
inline constexpr std::array<int, 6> ReportColumnWidths = {6, 18, 23, 23, 17, 17};
// Columns beyond the sixth are as wide as the date and time fields.
inline constexpr int kExtraColumnWidth = 17;

int ReportColumnWidth(int col);

// Blanks and control characters (everything up to the space) cut at both ends.
QStringView TrimReportCell(QStringView cell);

// The archive title in the current language, a blank, then the date and time.
QString ReportTitle(const QDateTime& when);

// One line per table row, line 0 from the header row. At least one blank
// follows every field but the last: a material name is cut to its width less
// one, any other field as long as its width or longer is kept whole and
// pushes the rest of the line right.
ReportLineList ReportLines(const GridData& grid);
