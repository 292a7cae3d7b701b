#pragma once
// The worked example of the reports' tests: a laboratory, a meter of its
// register checked on a reference material three days before, and a sample of
// nine measurements of one day, the third excluded by a person, the last a
// straggler among the eight counted. Its figures are worked out by hand in the
// tests that print them.

#include "journal/Journal.h"
#include "journal/JournalChecks.h"
#include "journal/JournalLaboratory.h"
#include "tests/journal/JournalSamples.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>

inline const double kWorkedValues[] = {0.0412, 0.0415, 0.0520, 0.0409, 0.0418, 0.0411, 0.0414, 0.0410, 0.0431};
inline constexpr int kWorkedCount = 9;
inline constexpr int kWorkedExcluded = 2; // its index
inline constexpr qint64 kWorkedFirstRecord = 101;
inline const QDate kWorkedDay(2024, 3, 4);
inline const QString kWorkedMeter = QStringLiteral("ТЛМ-1.1 v2.07 04.06.2019");
inline const QString kWorkedReason = QStringLiteral("трещина в зоне зонда");
// The reference the meter is checked on: λ_ref = 0.0340 ± 0.0005 W/(m·K).
inline const QString kWorkedReference = QStringLiteral("ПММА СО-3");
inline constexpr double kWorkedReferenceValue = 0.0340;
inline constexpr double kWorkedReferenceU = 0.0005;
// The check: the same reading three times, so no scatter: u_A = 0, ν_eff is
// infinite, k = 2 and U_lab = 2·u_B = 2·Δ·x̄/√3. With the meter's Δ = 1 %:
//   x̄ = 0.0343: U_lab = 2·0.01·0.0343/√3 = 0.000396059,
//   E_n = 0.0003/√(0.000396059² + 0.0005²) = 0.0003/0.000637860 = 0.4703 ≤ 1
inline const QDate kWorkedCheckDay(2024, 3, 1);
inline constexpr double kWorkedCheckValue = 0.0343;
inline const QString kWorkedCheck = QStringLiteral("Проверка 01.03.2024");

inline LaboratoryDetails WorkedLaboratory()
{
    LaboratoryDetails lab;
    lab.Name = QStringLiteral("Испытательная лаборатория «Стройтест»");
    lab.Address = QStringLiteral("443001, г. Самара, ул. Мичурина, 2");
    lab.Accreditation = QStringLiteral("RA.RU.21АБ12");
    lab.CheckedBy = QStringLiteral("Петров П. П.");
    lab.Head = QStringLiteral("Иванова И. И.");
    lab.DefaultMethod = QStringLiteral("ГОСТ 7076-99");
    return lab;
}

inline RegisteredMeter WorkedMeter(std::optional<double> errorLimit = 1.0, QDate validUntil = QDate(2025, 3, 1))
{
    RegisteredMeter meter;
    meter.VersionText = kWorkedMeter;
    meter.Serial = QStringLiteral("0420");
    meter.Certificate = QStringLiteral("С-ВЯ/01-03-2024/777");
    meter.ValidUntil = validUntil;
    meter.ErrorLimitPercent = errorLimit;
    return meter;
}

inline JournalSample WorkedSample(const QString& name)
{
    JournalSample sample;
    sample.Name = name;
    sample.Material = QStringLiteral("Газобетон D500");
    // Each sample its own id, as a laboratory's are: the worked example's,
    // another's after its name.
    sample.SampleId = name == QStringLiteral("Стена 1") ? QStringLiteral("ГБ-0042") : QStringLiteral("ГБ-") + name;
    sample.Operator = QStringLiteral("Сидорова А. В.");
    sample.Received = QDate(2024, 2, 28);
    sample.Customer = QStringLiteral("ООО «Тёплый дом»");
    sample.Density = 512.5;
    sample.MassWet = 250.4;
    sample.MassDry = 240.1;
    sample.Conditioning = QStringLiteral("48 ч при 23 °C и 50 %");
    sample.AmbientTemperature = 22.8;
    sample.AmbientHumidity = 48;
    sample.Method = QStringLiteral("ГОСТ 7076-99, зонд 60 мм");
    sample.Deviations = QStringLiteral("толщина 45 мм вместо 50 мм");
    sample.Notes = QStringLiteral("партия 5");
    return sample;
}

// The nine measurements, a minute apart from 09:00 of `day`, records from
// `firstRecord` on, of the material the journal knows in both languages.
inline Measurements WorkedMeasurements(qint64 firstRecord = kWorkedFirstRecord, QDate day = kWorkedDay)
{
    Measurements archive;
    for (int i = 0; i < kWorkedCount; ++i)
        archive.push_back(SampleMeasurement(firstRecord + i, QDateTime(day, QTime(9, i, 0)), kWorkedValues[i],
                                            QStringLiteral("Газобетон D500"), QStringLiteral("Aerated concrete D500")));
    return archive;
}

// A statement run beside the journal with its values bound (texts as UTF-8
// bytes, as the journal keeps them): what another program, or a part of this
// one not on main yet, writes.
inline void BoundSql(const JournalLocation& location, const QString& sql, const QVariantList& values)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(location.Kind == JournalKind::Postgres ? QStringLiteral("QPSQL")
                                                                                           : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("bound"));
        if (location.Kind == JournalKind::Postgres) {
            db.setDatabaseName(location.Database);
            db.setUserName(location.User);
            db.setConnectOptions(location.Options);
        } else {
            db.setDatabaseName(location.Path);
        }
        EXPECT_TRUE(db.open());
        {
            QSqlQuery query(db);
            EXPECT_TRUE(query.prepare(sql)) << sql.toStdString();
            for (const QVariant& value : values)
                query.addBindValue(value);
            EXPECT_TRUE(query.exec()) << sql.toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bound"));
}

inline void ExcludeFromSample(const JournalLocation& location, qint64 sampleId, qint64 measurementId,
                              const QString& reason)
{
    BoundSql(location,
             QStringLiteral("INSERT INTO sample_exclusions (sample_id, measurement_id, reason, excluded_at, who) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {sampleId, measurementId, reason.toUtf8(), QDateTime::currentSecsSinceEpoch(), QByteArray("test")});
}

inline void IncludeInSample(const JournalLocation& location, qint64 sampleId, qint64 measurementId)
{
    BoundSql(location, QStringLiteral("DELETE FROM sample_exclusions WHERE sample_id = ? AND measurement_id = ?"),
             {sampleId, measurementId});
}

inline void WithdrawMeasurement(const JournalLocation& location, qint64 measurementId, const QString& reason)
{
    BoundSql(location,
             QStringLiteral("INSERT INTO withdrawals (measurement_id, reason, withdrawn_at, who) VALUES (?, ?, ?, ?)"),
             {measurementId, reason.toUtf8(), QDateTime::currentSecsSinceEpoch(), QByteArray("test")});
}

// A check of the worked meter on the worked reference (added once): three
// readings of `value` from 10:00 of `day`, records from `firstRecord` on.
inline CheckRun AddWorkedCheck(Journal& journal, const QString& name, QDate day, double value, qint64 firstRecord)
{
    if (!ReferenceMaterialNamed(journal, kWorkedReference)) {
        ReferenceMaterial reference;
        reference.Name = kWorkedReference;
        reference.CertifiedValue = kWorkedReferenceValue;
        reference.ExpandedUncertainty = kWorkedReferenceU;
        reference.Certificate = QStringLiteral("ГСО 1234-78");
        reference.ValidUntil = QDate(2026, 1, 1);
        AddReferenceMaterial(journal, reference);
    }
    Measurements readings;
    for (int i = 0; i < 3; ++i)
        readings.push_back(SampleMeasurement(firstRecord + i, QDateTime(day, QTime(10, i, 0)), value,
                                             QStringLiteral("ПММА"), QStringLiteral("PMMA")));
    journal.Import(readings, {QDateTime(day, QTime(18, 0)), kWorkedMeter, {}});
    JournalFilter taken;
    taken.From = taken.To = day;
    taken.Material = QStringLiteral("ПММА");
    return AddCheck(journal, {name, kWorkedReference, kWorkedMeter, QStringLiteral("Сидорова А. В."), {}}, taken);
}

// The laboratory, the meter (checked on kWorkedCheckDay unless `checked` is
// false), the measurements and the sample of them with the third excluded;
// the sample's journal number. Another sample of the same journal takes
// another day.
inline qint64 SetUpWorkedSample(Journal& journal, const QString& name, std::optional<double> errorLimit = 1.0,
                                QDate validUntil = QDate(2025, 3, 1), QDate testDay = kWorkedDay, bool checked = true)
{
    SetLaboratory(journal, WorkedLaboratory());
    SetMeter(journal, WorkedMeter(errorLimit, validUntil));
    if (checked && !journal.SampleNamed(kWorkedCheck))
        AddWorkedCheck(journal, kWorkedCheck, kWorkedCheckDay, kWorkedCheckValue, 91);
    const qint64 firstRecord = kWorkedFirstRecord + 100 * kWorkedDay.daysTo(testDay);
    journal.Import(WorkedMeasurements(firstRecord, testDay), {QDateTime(testDay, QTime(12, 0)), kWorkedMeter, {}});
    JournalFilter day;
    day.From = testDay;
    day.To = testDay;
    journal.AddSample(WorkedSample(name), day);
    const auto sample = journal.SampleNamed(name);
    EXPECT_TRUE(sample);
    JournalFilter members;
    members.Sample = name;
    const std::vector<JournalEntry> entries = journal.List(members);
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(kWorkedCount));
    ExcludeFromSample(journal.Location(), sample->Sample.Id, entries.at(kWorkedExcluded).Id, kWorkedReason);
    return sample->Sample.Id;
}
