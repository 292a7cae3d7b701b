#pragma once
// What the statistics and chart window tests share: an archive table of a
// few records on the desktop under test (layout and decimal separator), and
// a look at the colours of a picture.

#include "platform/Locale.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/QuestionScript.h"
#include "texts/MainTexts.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct AnalysisDesktop {
    int Columns; // 6: the old meter's layout, 5: the new meter's
    char Separator;
};

inline auto AnalysisDesktops()
{
    return ::testing::Values(AnalysisDesktop{6, ','}, AnalysisDesktop{6, '.'}, AnalysisDesktop{5, ','},
                             AnalysisDesktop{5, '.'});
}

inline std::string AnalysisDesktopName(const ::testing::TestParamInfo<AnalysisDesktop>& info)
{
    return std::to_string(info.param.Columns) + "col_" + (info.param.Separator == ',' ? "comma" : "point");
}

// A record's texts; the value with a point, written with the desktop's separator.
struct Record {
    QString Number;
    QString Material;
    QString Value;
    QString Date;
    QString Time;
};

// Three materials out of order, over half a year.
inline std::vector<Record> Records()
{
    return {
        {"7", "Кирпич", "0.5600", "03.06.2017", "11:00:00"}, {"2", "Газобетон", "0.1410", "01.06.2017", "10:00:00"},
        {"5", "Кирпич", "0.6100", "02.06.2017", "08:30:00"}, {"1", "Газобетон", "0.1390", "31.12.2016", "23:59:59"},
        {"9", "Бетон", "1.7500", "04.06.2017", "12:00:00"},  {"3", "Газобетон", "0.1505", "15.01.2017", "00:00:00"}};
}

class AnalysisWindowTest : public ::testing::TestWithParam<AnalysisDesktop> {
protected:
    void SetUp() override
    {
        savedLang_ = Lang;
        Lang = 0;
        Formats().DecimalSeparator = QLatin1Char(GetParam().Separator);
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().CollationLocale = QStringLiteral("ru_RU");
        grid = std::make_unique<TStringGrid>();
        grid->SetRangeSelect(true);
    }
    void TearDown() override
    {
        grid.reset();
        Lang = savedLang_;
    }

    // The archive table as a read of these records leaves it in the layout
    // under test, and its typed archive (read of its texts, the rows tagged);
    // no records: the header and one blank row.
    void FillGrid(const std::vector<Record>& records)
    {
        GridData& data = grid->Data();
        const QStringList headers = ArchiveHeaders(GetParam().Columns == 5 ? 1 : 0);
        data.SetColCount(static_cast<int>(headers.size()));
        data.SetRowCount(std::max(2, static_cast<int>(records.size()) + 1));
        for (int col = 0; col < headers.size(); ++col)
            data.SetCell(col, 0, headers[col]);
        for (int i = 0; i < static_cast<int>(records.size()); ++i) {
            const Record& r = records[static_cast<std::size_t>(i)];
            QStringList cells{r.Number, r.Material};
            if (GetParam().Columns == 6)
                cells << QStringLiteral("0.03 - 2.00");
            cells << QString(r.Value).replace(QLatin1Char('.'), Formats().DecimalSeparator) << r.Date << r.Time;
            for (int col = 0; col < cells.size(); ++col)
                data.SetCell(col, i + 1, cells[col]);
        }
        archive = ReadTableArchive(data, ArchiveSource::ProjectFile, {});
        grid->FlushChanges();
    }

    // What the windows of the test are made with.
    TestServices services;
    std::unique_ptr<TStringGrid> grid;
    Archive archive;

private:
    FormatsScope formats_; // puts the regional formats back
    std::int8_t savedLang_ = 0;
};

// Whether a pixel within one of the point shows the colour (within a few
// levels, for the edges antialiasing softens).
inline bool ShowsColourAt(const QImage& picture, QPoint point, const QColor& colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint at = point + QPoint(dx, dy);
            if (!picture.rect().contains(at))
                continue;
            const QColor seen = picture.pixelColor(at);
            if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                    std::abs(seen.blue() - colour.blue()) <=
                12)
                return true;
        }
    return false;
}
