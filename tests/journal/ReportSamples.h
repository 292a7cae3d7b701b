#pragma once
// The worked example of the reports' tests: a laboratory, a meter of its
// register, and a sample of nine measurements of one day, the third excluded
// by a person, the last a straggler among the eight counted. Its figures are
// worked out by hand in the tests that print them.

#include "journal/Journal.h"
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

// The laboratory, the meter, the measurements and the sample of them with the
// third excluded; the sample's journal number.
// Another sample of the same journal takes another day.
inline qint64 SetUpWorkedSample(Journal& journal, const QString& name, std::optional<double> errorLimit = 1.0,
                                QDate validUntil = QDate(2025, 3, 1), QDate testDay = kWorkedDay)
{
    SetLaboratory(journal, WorkedLaboratory());
    SetMeter(journal, WorkedMeter(errorLimit, validUntil));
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
