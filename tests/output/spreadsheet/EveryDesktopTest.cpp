// The same project file, written on a Russian desktop, an English one, a C
// one or by both, read on the desktop this program runs on (ru_RU, en_US and
// C.UTF-8 in turn): its measurements, statistics, status line figures, chart
// points and the cells of its workbook are the ones the case states, so they
// are the same on every desktop.

#include "output/spreadsheet/SpreadsheetExport.h"
#include "platform/Locale.h"
#include "tables/Archive.h"
#include "tables/ArchiveChartPoints.h"
#include "tables/ArchiveStatistics.h"
#include "tables/MeasurementReading.h"
#include "tables/ProjectFile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// One row as its desktop wrote it, and what it means: the value with a
// point (empty: no number), the moment in ISO form.
struct CaseRow {
    QStringList Texts;
    // The text is also compared verbatim with the float openpyxl reads back, so it is written the
    // way the float prints, e.g. "0.125" for a cell written "0,1250".
    const char* Value;
    // The workbook test expects this date followed by " 00:00:00" as a datetime cell, e.g.
    // "2017-09-18 00:00:00" for a row written "9/18/17".
    const char* Date;
    // Empty where the file holds "NAN" in the time column: CaseTime then gives an invalid QTime,
    // the row gets no chart point, and its time cell is not checked.
    const char* Time;
};

// Name labels the instantiated tests and PrintTo output; Header is written as row 0 of the saved
// table and Rows follow from row 1.
struct DesktopCase {
    const char* Name;
    QStringList Header;
    std::vector<CaseRow> Rows;
};

// Six-column layout with a range column: the value is in column 3, and date and time follow it.
const QStringList kSix{"№", "Материал", "Диапазон, Вт/(м*К)", "Величина, Вт/(м*К)", "Дата", "Время"};
// Five-column layout: the value is in column 2. The header text is kept exactly as written, spaces
// included.
const QStringList kFive{"№", "Material", "Value,    W/(m*K)", "Date", "Time"};

// Each case mixes its own separators and date forms: Russian rows use commas and dd.MM.yyyy,
// English ones M/d/yy, C ones points with dd.MM.yyyy, and BothDesktops changes form from row to
// row. In every case the expected value, date and time are the same.
const std::vector<DesktopCase> kCases = {
    {"RussianDesktop",
     kSix,
     {{{"1", "Кирпич", "0,05 - 0,50", "0,0345", "05.03.2017", "09:07:03"}, "0.0345", "2017-03-05", "09:07:03"},
      {{"2", "Кирпич", "0,05 - 0,50", "0,0355", "18.09.2017", "10:00:00"}, "0.0355", "2017-09-18", "10:00:00"},
      {{"3", "Газобетон", "0,10 - 2,00", "0,1250", "18.09.2017", "11:30:00"}, "0.125", "2017-09-18", "11:30:00"},
      {{"4", "Газобетон", "0,10 - 2,00", "NAN", "18.09.2017", "11:31:00"}, "", "2017-09-18", "11:31:00"}}},
    {"EnglishDesktop",
     kFive,
     {{{"1", "Brick", "0.0345", "3/5/17", "09:07:03"}, "0.0345", "2017-03-05", "09:07:03"},
      {{"2", "Brick", "0.0355", "9/18/17", "10:00:00"}, "0.0355", "2017-09-18", "10:00:00"},
      {{"3", "Aerated concrete", "0.1250", "9/18/17", "11:30:00"}, "0.125", "2017-09-18", "11:30:00"},
      {{"4", "Aerated concrete", "NAN", "9/18/17", "11:31:00"}, "", "2017-09-18", "11:31:00"}}},
    {"CDesktop",
     kFive,
     {{{"1", "Brick", "0.0345", "05.03.2017", "09:07:03"}, "0.0345", "2017-03-05", "09:07:03"},
      {{"2", "Brick", "0.0355", "18.09.2017", "10:00:00"}, "0.0355", "2017-09-18", "10:00:00"}}},
    {"BothDesktops",
     kSix,
     {{{"1", "Кирпич", "0,05 - 0,50", "0,0345", "05.03.2017", "09:07:03"}, "0.0345", "2017-03-05", "09:07:03"},
      {{"2", "Кирпич", "0.05 - 0.50", "0.0355", "9/18/17", "10:00:00"}, "0.0355", "2017-09-18", "10:00:00"},
      {{"3", "Газобетон", "0.10 - 2.00", "0.1250", "3/5/17", "11:30:00"}, "0.125", "2017-03-05", "11:30:00"},
      {{"4", "Газобетон", "0,10 - 2,00", "1,5000", "2017-03-06", "NAN"}, "1.5", "2017-03-06", ""}}},
    // Nothing in the file says how day and month stand: the form's custom.
    {"EnglishDesktopEveryDayAmbiguous",
     kFive,
     {{{"1", "Brick", "0.0345", "3/5/17", "09:07:03"}, "0.0345", "2017-03-05", "09:07:03"},
      {{"2", "Brick", "0.0355", "4/6/17", "10:00:00"}, "0.0355", "2017-04-06", "10:00:00"}}},
    {"RussianDesktopShortDates",
     kFive,
     {{{"1", "Brick", "0,0345", "5.3.17", "09:07:03"}, "0.0345", "2017-03-05", "09:07:03"},
      {{"2", "Brick", "0,0355", "6.4.17", "10:00:00"}, "0.0355", "2017-04-06", "10:00:00"}}},
};

// Prints only the case name, so failure messages and parameter listings stay short instead of
// dumping the string lists.
void PrintTo(const DesktopCase& c, std::ostream* os)
{
    *os << c.Name;
}

// An empty Value maps to Measurement::kNone. The tests compare it through std::isfinite, so "no
// number" and "not finite" are treated as one case.
double CaseValue(const CaseRow& row)
{
    return *row.Value ? std::strtod(row.Value, nullptr) : Measurement::kNone;
}

// ISO parsing fixes what the row means: "2017-03-05" is 5 March 2017, however the row wrote it
// ("05.03.2017", "3/5/17" or "5.3.17").
QDate CaseDate(const CaseRow& row)
{
    return QDate::fromString(QLatin1String(row.Date), Qt::ISODate);
}

// An empty Time gives an invalid QTime, which is what a row without a readable time must load as.
QTime CaseTime(const CaseRow& row)
{
    return QTime::fromString(QLatin1String(row.Time), Qt::ISODate);
}

class EveryDesktop : public ::testing::TestWithParam<DesktopCase> {
protected:
    // The case's file as saved by its desktop, opened here.
    void SetUp() override
    {
        // Builds the grid with as many columns as the header has, and one row more than the case
        // rows for the header. It then saves it and loads it back, so table_ holds what the file
        // gives rather than the grid that was written.
        const DesktopCase& c = GetParam();
        GridData written(static_cast<int>(c.Header.size()), static_cast<int>(c.Rows.size()) + 1);
        for (int col = 0; col < c.Header.size(); ++col)
            written.SetCell(col, 0, c.Header[col]);
        for (std::size_t k = 0; k < c.Rows.size(); ++k)
            for (int col = 0; col < c.Rows[k].Texts.size(); ++col)
                written.SetCell(col, static_cast<int>(k) + 1, c.Rows[k].Texts[col]);
        // The same path is later handed to ReadTableArchive as the archive's source. The workbook
        // test writes archive.xlsx beside it in the same temporary folder.
        file_ = folder_.filePath(QStringLiteral("archive.tl"));
        SaveProject(written, file_);
        LoadProject(table_, file_);
    }

    QTemporaryDir folder_;
    QString file_;
    // Starts as a 6 x 2 grid; the tests read it only after SetUp has loaded the project into it.
    GridData table_{6, 2};
};

TEST_P(EveryDesktop, MeasurementsAreWhatTheRowsMean)
{
    const std::vector<CaseRow>& rows = GetParam().Rows;
    const Measurements measurements = MeasurementsOfTable(table_);
    // Asserting the count first keeps measurements[k] in range in the loop below.
    ASSERT_EQ(measurements.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        const Measurement& m = measurements[k];
        EXPECT_EQ(m.RecordNumber, static_cast<std::int64_t>(k) + 1);
        EXPECT_EQ(m.Material, rows[k].Texts[1]);
        const double value = CaseValue(rows[k]);
        // A NAN row must load as having no value; only rows that have one compare the number.
        EXPECT_EQ(m.HasValue(), std::isfinite(value));
        if (m.HasValue()) {
            // Exact equality: parsing the desktop's text must give the same double as strtod of
            // the point form, e.g. "0,1250" must become 0.125.
            EXPECT_EQ(m.Value, value);
        }
        EXPECT_EQ(m.Date, CaseDate(rows[k]));
        EXPECT_EQ(m.Time, CaseTime(rows[k]));
    }
}

TEST_P(EveryDesktop, StatisticsStatusLineAndChartAreTheRowsOwn)
{
    const std::vector<CaseRow>& rows = GetParam().Rows;
    // Count and Sum cover every row with a value, while First, Last and Points cover only those
    // that also have a valid time.
    struct Figures {
        int Count = 0;
        double Sum = 0;
        QDateTime First;
        QDateTime Last;
        std::vector<std::pair<std::int64_t, double>> Points;
    };
    // Keyed by material; operator[] creates an entry the first time a material has a value, so
    // materials whose rows are all valueless never appear.
    std::map<QString, Figures> byMaterial;
    Figures all;
    for (const CaseRow& row : rows) {
        const double value = CaseValue(row);
        // A row without a number counts in no figure at all.
        if (!std::isfinite(value))
            continue;
        // Each valued row updates both its material's figures and the overall ones.
        for (Figures* f : {&byMaterial[row.Texts[1]], &all}) {
            ++f->Count;
            f->Sum += value;
            const QDateTime moment(CaseDate(row), CaseTime(row));
            // The row has already been counted and summed. For example, BothDesktops row 4 adds
            // 1.5 to Газобетон (Count 2, Sum 1.625), but its First and Last stay 2017-03-05
            // 11:30:00 and it gives no point.
            if (!CaseTime(row).isValid())
                continue;
            if (!f->First.isValid() || moment < f->First)
                f->First = moment;
            if (!f->Last.isValid() || f->Last < moment)
                f->Last = moment;
            // Points are kept in row order and compared index by index with the chart's.
            f->Points.emplace_back(moment.toMSecsSinceEpoch(), value);
        }
    }

    const ArchiveStatistics statistics = ComputeArchiveStatistics(table_);
    // The statistics must list exactly the materials that have a value; the lookups below rely on
    // this.
    ASSERT_EQ(statistics.Materials.size(), byMaterial.size());
    for (const MaterialStatistics& material : statistics.Materials) {
        SCOPED_TRACE(material.Material.toStdString());
        const Figures& expected = byMaterial[material.Material];
        EXPECT_EQ(material.Values.Count, expected.Count);
        // Compared within 1e-12 because the code under test may sum in a different order.
        EXPECT_NEAR(material.Values.Mean, expected.Sum / expected.Count, 1e-12);
        // Zero unreadable rows means every row's text parsed on the desktop running the test.
        EXPECT_EQ(material.Values.UnreadableRows, 0);
        EXPECT_EQ(material.First, expected.First);
        EXPECT_EQ(material.Last, expected.Last);
    }
    EXPECT_EQ(statistics.Overall.Values.Count, all.Count);

    const Archive archive = ReadTableArchive(table_, ArchiveSource::ProjectFile, file_);
    // StatusRows picks the rows the status line covers; the expected figures here are those of all
    // rows.
    const ValueFigures status = SummarizeValues(archive.Taken, table_, StatusRows(table_));
    EXPECT_EQ(status.Count, all.Count);
    EXPECT_EQ(status.UnreadableRows, 0);
    EXPECT_NEAR(status.Mean, all.Sum / all.Count, 1e-12);

    const ArchiveChartPoints chart = CollectChartPoints(archive.Taken, table_);
    ASSERT_EQ(chart.Materials.size(), byMaterial.size());
    for (const MaterialPoints& material : chart.Materials) {
        SCOPED_TRACE(material.Material.toStdString());
        const auto& expected = byMaterial[material.Material].Points;
        ASSERT_EQ(material.Points.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Both sides turn local date and time into milliseconds the same way, so the instants
            // agree on any time zone.
            EXPECT_EQ(material.Points[k].MSecsSinceEpoch, expected[k].first);
            EXPECT_EQ(material.Points[k].Value, expected[k].second);
        }
    }
}

// Runs the workbook reader script with --cells and waits up to 300000 ms. On a timeout or a
// nonzero exit it records a failure and returns an empty array, so the caller's row-count
// assertion stops the test.
QJsonArray WorkbookRows(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral(TLM_WORKBOOK_READER), QStringLiteral("--cells"), path});
    if (!reader.waitForFinished(300000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << reader.readAllStandardError().toStdString();
        return {};
    }
    const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // Only the first sheet's rows are used. Each row is an array of cells, and each cell is a
    // [type, value] pair.
    return book[QStringLiteral("sheets")].toArray().at(0).toObject()[QStringLiteral("rows")].toArray();
}

// A cell as openpyxl reads it: its type and value.
std::pair<QString, QString> CellOf(const QJsonArray& rows, int row, int col)
{
    const QJsonArray cell = rows.at(row).toArray().at(col).toArray();
    return {cell.at(0).toString(), cell.at(1).toString()};
}

TEST_P(EveryDesktop, WorkbookCellsAreValuesDatesAndTimes)
{
    const DesktopCase& c = GetParam();
    const QString path = folder_.filePath(QStringLiteral("archive.xlsx"));
    QStringList errors;
    // The message handler collects each box text, so a failed export reports its reasons in the
    // assertion message.
    const ExportServices services{nullptr, [&errors](const QString& text, const QString&) { errors << text; }};
    ASSERT_TRUE(ExportArchive(table_, path, services)) << errors.join(QLatin1Char(' ')).toStdString();
    const QJsonArray rows = WorkbookRows(path);
    // One header row plus one sheet row per case row.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(c.Rows.size()) + 1);
    // The value column follows the layout (2 for five columns, 3 for six), with date and time
    // right after it.
    const int valueColumn = c.Header.size() == 5 ? 2 : 3;
    using Cell = std::pair<QString, QString>;
    for (std::size_t k = 0; k < c.Rows.size(); ++k) {
        SCOPED_TRACE(k);
        const CaseRow& row = c.Rows[k];
        const int sheetRow = static_cast<int>(k) + 1;
        // Record numbers become integer cells, e.g. ("int", "1") for the first row.
        EXPECT_EQ(CellOf(rows, sheetRow, 0), Cell("int", QString::number(k + 1)));
        const double value = CaseValue(row);
        if (std::isfinite(value)) {
            EXPECT_EQ(CellOf(rows, sheetRow, valueColumn), Cell("float", QString::fromLatin1(row.Value)));
        } else {
            // A valueless row keeps a string cell; its text is not checked.
            EXPECT_EQ(CellOf(rows, sheetRow, valueColumn).first, QStringLiteral("str"));
        }
        EXPECT_EQ(CellOf(rows, sheetRow, valueColumn + 1),
                  Cell("datetime", QString::fromLatin1(row.Date) + QStringLiteral(" 00:00:00")));
        // A row without a time has no time cell to check.
        if (*row.Time) {
            EXPECT_EQ(CellOf(rows, sheetRow, valueColumn + 2), Cell("time", QString::fromLatin1(row.Time)));
        }
    }
}

// Test names end in the case name, e.g.
// Files/EveryDesktop.MeasurementsAreWhatTheRowsMean/RussianDesktop.
INSTANTIATE_TEST_SUITE_P(Files, EveryDesktop, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
