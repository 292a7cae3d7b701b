#pragma once
// The points of the archive chart: thermal conductivity against the moment of
// measurement, one series per material. Each point keeps the record number,
// date and time texts of its row, which name the row again after the table
// has been sorted, and the date and time they were read as, which the
// window shows in the interface's own form.

#include "platform/GridData.h"
#include "tables/ArchiveStatistics.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <vector>

struct ChartPoint {
    std::int64_t MSecsSinceEpoch = 0; // local time of the measurement
    double Value = 0;
    QString Number;
    QString Date;
    QString Time;
    QDate MeasuredDate;
    QTime MeasuredTime;
};

struct MaterialPoints {
    QString Material;
    std::vector<ChartPoint> Points; // in table order
};

struct ArchiveChartPoints {
    std::vector<MaterialPoints> Materials; // by name in the user's text order, as the statistics list them
    // Rows whose value is a number but whose date or time cannot be read:
    // they have no place on the time axis.
    int UndatedRows = 0;
    QStringList UndatedRecords;
    // The table's statistics (the means of the materials, the rows left
    // out), taken in the same walk.
    ArchiveStatistics Statistics;
};

// Every row of the table whose value is a number and whose date and time can
// be read (tables/ArchiveMeasurements.h), and the table's statistics.
ArchiveChartPoints CollectChartPoints(const GridData& table);

// The row of the table that holds the point's record now: the one with its
// record number, date and time; -1 when there is none.
int FindPointRow(const GridData& table, const ChartPoint& point);
