#pragma once
// Archive tables as the read fills them, for the clipboard, report and save tests.

#include "platform/GridData.h"
#include "texts/MainTexts.h"

#include <QStringList>

#include <cstdint>
#include <vector>

// Header row of the given layout in the current language, then one row per record.
inline GridData ArchiveTable(int newGeneration, const std::vector<QStringList>& records)
{
    const QStringList headers = ArchiveHeaders(newGeneration);
    GridData grid(static_cast<int>(headers.size()), static_cast<int>(records.size()) + 1);
    for (int col = 0; col < headers.size(); ++col)
        grid.SetCell(col, 0, headers[col]);
    for (int row = 0; row < static_cast<int>(records.size()); ++row)
        for (int col = 0; col < records[static_cast<std::size_t>(row)].size(); ++col)
            grid.SetCell(col, row + 1, records[static_cast<std::size_t>(row)][col]);
    return grid;
}

// Six-column records numbered from 1, distinct per row.
inline std::vector<QStringList> SixColumnRecords(int count)
{
    std::vector<QStringList> records;
    for (int i = 1; i <= count; ++i)
        records.push_back({QString::number(i), QStringLiteral("Объект %1").arg(i % 20 + 1),
                           QStringLiteral("0.03 - 2.00"),
                           QStringLiteral("0.%1").arg(i % 10000, 4, 10, QLatin1Char('0')), QStringLiteral("17.05.2016"),
                           QStringLiteral("12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))});
    return records;
}

// The old layout's header and two rows whose cells name their place ("row-col").
inline GridData SmallArchive()
{
    GridData grid(6, 3);
    const QStringList headers = ArchiveHeaders(0);
    for (int col = 0; col < 6; ++col)
        grid.SetCell(col, 0, headers[col]);
    for (int row = 1; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            grid.SetCell(col, row, QStringLiteral("%1-%2").arg(row).arg(col));
    return grid;
}

// Sets the interface language for one test and puts it back.
class LanguageScope {
public:
    explicit LanguageScope(std::int8_t language) : saved_(Lang) { Lang = language; }
    ~LanguageScope() { Lang = saved_; }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    std::int8_t saved_;
};
