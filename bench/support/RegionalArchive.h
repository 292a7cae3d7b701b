#pragma once
// A six-column archive as a read leaves it on this desktop: the Russian
// header, numbers and dates in the regional format.

#include "platform/GridData.h"
#include "platform/Locale.h"
#include "texts/MainTexts.h"

#include <QDate>

inline GridData RegionalArchiveGrid(int rowCount)
{
    const QString range = FormatFixed(0.03, 2) + QStringLiteral(" - ") + FormatFixed(2, 2);
    GridData grid(6, rowCount);
    const QStringList headers = ArchiveHeaders(0);
    for (int col = 0; col < 6; ++col)
        grid.SetCell(col, 0, headers[col]);
    for (int row = 1; row < rowCount; ++row) {
        grid.SetCell(0, row, QString::number(row));
        grid.SetCell(1, row, QStringLiteral("Объект %1").arg(row % 20 + 1));
        grid.SetCell(2, row, range);
        grid.SetCell(3, row, FormatFixed((row % 10000) / 10000.0, 4));
        grid.SetCell(4, row, FormatShortDate(QDate(2016, 5, row % 28 + 1)));
        grid.SetCell(5, row, QStringLiteral("12:%1:07").arg(row % 60, 2, 10, QLatin1Char('0')));
    }
    return grid;
}
