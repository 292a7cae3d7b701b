#pragma once
// A sample's results as the window, tlm-cli and the report show them: its
// measurements, the ones a person excluded from its figures (each with the
// reason, who and when: they stay members, shown as excluded), the meter
// whose error limit gives the Type B part, and the figures of tables/ (value
// set, uncertainty budget, result statement, Grubbs' test) over the measurements
// left in. Excluding and including again are changes with their history entry.

#include "journal/Journal.h"
#include "journal/JournalLaboratory.h"
#include "tables/MeasurementUncertainty.h"
#include "tables/OutlierTest.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct SampleExclusion {
    qint64 MeasurementId = -1;
    QString Reason;
    QDateTime At; // UTC
    QString Who;
};

// The sample's exclusions, by measurement number; an unknown sample has none.
std::vector<SampleExclusion> ExclusionsOf(const Journal& journal, const QString& sampleName);

// The members of ids leave the sample's figures for the reason given (which
// may not be blank); the number that were not excluded already. Ids that are
// not the sample's members, an unknown sample or a blank reason throw
// JournalError, leaving the journal as it was. One history entry: the
// sample's exclusions before and after, the reason as why.
int ExcludeFromSample(const Journal& journal, const QString& sampleName, const std::vector<qint64>& ids,
                      const QString& reason);
// The members of ids count in the figures again; the number that were
// excluded. The same refusals and history entry as ExcludeFromSample.
int IncludeInSample(const Journal& journal, const QString& sampleName, const std::vector<qint64>& ids,
                    const QString& reason);

// Where the sample's error limit comes from.
enum class SampleMeterState {
    Registered,    // a meter of the register with its error limit
    NoErrorLimit,  // a meter of the register that has no error limit
    NotRegistered, // the measurements name a meter the register lacks
    Unknown,       // no meter named by the sample nor its measurements (imported files)
    Several,       // the measurements name several meters and the sample none
};

struct SampleResult {
    JournalSample Sample;
    std::vector<JournalEntry> Members; // by moment
    std::vector<SampleExclusion> Exclusions;
    std::vector<qint64> Included; // the members the figures take, by moment
    QDate FirstTestDay;           // of every member, by the meter's clock
    QDate LastTestDay;
    // The sample's meter: the one it names (Sample.MeterId), else the one
    // meter its measurements name (their meter's version text).
    SampleMeterState MeterState = SampleMeterState::Unknown;
    QStringList MeterVersions; // the measurements' own, each once
    std::optional<RegisteredMeter> Meter;
    UncertaintyBudget Budget; // its Figures: n, mean, s, CV, min, max of the included
    std::optional<ResultStatement> Statement;
    GrubbsResult Grubbs;
    qint64 GrubbsId = -1; // the measurement Grubbs' test took, where it was made

    bool Excluded(qint64 measurementId) const;
    const SampleExclusion* ExclusionOf(qint64 measurementId) const;
};

// None for an unknown sample.
std::optional<SampleResult> SampleResultOf(const Journal& journal, const QString& sampleName);
