#pragma once
// Measurements as reads and files bring them, for the journal's tests,
// benchmarks and the importing child process.

#include "tables/Measurement.h"

#include <QDate>
#include <QString>

inline Measurement SampleMeasurement(qint64 number, const QDateTime& moment, double value, const QString& ru,
                                     const QString& en, Generation generation = Generation::New)
{
    Measurement m;
    m.RecordNumber = number;
    m.MaterialIndex = 0;
    m.MaterialRu = ru;
    m.MaterialEn = en;
    m.Material = ru;
    m.Value = value;
    m.Date = moment.date();
    m.Time = moment.time();
    m.Source = generation;
    if (generation == Generation::Old) {
        m.RangeLow = 0.05;
        m.RangeHigh = 0.5;
    }
    return m;
}

// count measurements numbered from `first`, a minute apart from 1 March 2024
// on, cycling through `materials` materials named "Материал k" / "Material k".
inline Measurements SampleArchive(qint64 first, int count, int materials = 4)
{
    Measurements archive;
    archive.reserve(static_cast<size_t>(count));
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0, 0));
    for (int i = 0; i < count; ++i) {
        const qint64 number = first + i;
        const int material = static_cast<int>(number % materials);
        archive.push_back(SampleMeasurement(number, start.addSecs(60 * number), 0.05 + (number % 997) / 10000.0,
                                            QStringLiteral("Материал %1").arg(material),
                                            QStringLiteral("Material %1").arg(material)));
    }
    return archive;
}
