#pragma once
// The points of the archive chart: thermal conductivity against the moment of
// measurement, one series per material. Each point keeps the index of its
// measurement, which the archive table's row carries wherever a sort has put
// it, the record number, date and time texts that row showed, and the date
// and time they were read as, which the window shows in the interface's own
// form.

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
    int MeasurementIndex = -1; // among the archive's measurements: its row's tag
    QString Number;
    QString Date;
    QString Time;
    QDate MeasuredDate;
    QTime MeasuredTime;
};

struct MaterialPoints {
    QString Material;
    int MaterialIndex = -1;         // as MaterialStatistics::MaterialIndex
    std::vector<ChartPoint> Points; // in the measurements' order
};

struct ArchiveChartPoints {
    std::vector<MaterialPoints> Materials; // in the order the statistics list them
    // Measurements whose value is a number but whose date or time cannot be
    // read: they have no place on the time axis.
    int UndatedRows = 0;
    QStringList UndatedRecords;
    // The archive's statistics (the means of the materials, the rows left
    // out), taken in the same walk.
    ArchiveStatistics Statistics;
};

// Every measurement whose value is a number and whose date and time can be
// read, grouped as the statistics group them, and the statistics. The texts
// of a point are those of the table's row that shows it (its tag); of a
// measurement no row shows, its own in the desktop's forms.
ArchiveChartPoints CollectChartPoints(const std::vector<Measurement>& measurements, const GridData& table);

// The row of the table that shows the point's measurement now, found by its
// tag and checked by its record number, date and time texts; where that row
// shows another (another archive in its place), the first row with the
// point's texts; -1 when there is none.
int FindPointRow(const GridData& table, const ChartPoint& point);
