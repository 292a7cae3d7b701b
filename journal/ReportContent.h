#pragma once
// What a test report says, as data: the sample's fields, the laboratory, the
// meters with their verification and last reference check, every measurement
// with its notes, exclusion and outlier mark, and the figures of those that
// count. A draft is made of it whenever asked; an issued report freezes it in
// the journal as canonical JSON beside its PDF, so what was reported stays
// readable without the PDF and a revision can say what changed since the one
// before. No database here: the journal fills it (JournalReports.h),
// output/protocol prints it.

#include "journal/Journal.h"
#include "journal/JournalChecks.h"
#include "journal/JournalLaboratory.h"
#include "tables/MeasurementUncertainty.h"
#include "tables/OutlierTest.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Grubbs' verdict on the measurement it tested, where not consistent.
enum class ReportMark { None, Straggler, Outlier };

struct ReportMeasurement {
    qint64 Id = -1; // the journal's number
    qint64 RecordNumber = -1;
    QDate Date; // by the meter's clock
    QTime Time;
    double Value = Measurement::kNone; // W/(m·K)
    QString MaterialRu;
    QString MaterialEn;
    QString MeterVersion; // empty where the import did not know it
    QString Notes;
    bool Excluded = false;   // left out of the figures by a person
    QString ExclusionReason; // why, when excluded
    ReportMark Mark = ReportMark::None;
};

// The last reference check of a meter done at or before the first of its
// measurements in the report: what a reader needs to trust the meter then.
struct ReportCheck {
    QDate Day;                             // of its last measurement, by the meter's clock
    QString Reference;                     // the reference material's name
    std::optional<double> NormalisedError; // E_n; none where it cannot be worked out
    bool Passed = false;                   // E_n ≤ 1
};

// A meter that made measurements of the report, as the register knows it.
struct ReportMeter {
    QString VersionText;                       // as the measurements' provenance names it; empty: not known
    std::optional<RegisteredMeter> Registered; // none: not in the register
    std::vector<QDate> TestDays;               // the days it measured the sample, in order
    std::optional<ReportCheck> LastCheck;      // none: no check of it before its measurements
};

struct ReportFigures {
    // The error limit the Type B part is taken from: the largest of the
    // meters' that measured the counted values, none where one of them has
    // none registered.
    std::optional<double> ErrorLimitPercent;
    UncertaintyBudget Budget;                 // of the counted (not excluded) values
    std::optional<ResultStatement> Statement; // only where the error limit is known
    GrubbsResult Grubbs;                      // of the counted values
    qint64 GrubbsMeasurement = -1;            // the journal's number of the value tested
    int Excluded = 0;
};

// One difference between a revision and the one it replaces.
struct ReportChange {
    enum class Kind {
        Language,
        SampleField,     // Field: the sample's field (SampleJson's key)
        LaboratoryField, // Field: the laboratory's field
        Meter,           // Subject: the version text; Field empty: the meter came or went
        MeasurementAdded,
        MeasurementLeft,      // left the sample
        MeasurementWithdrawn, // withdrawn from the journal; After: the reason
        MeasurementExcluded,  // After: the reason
        MeasurementIncluded,  // Before: the reason it was excluded for
        MeasurementField,     // Field: notes, value, material…
        Result,               // the result statement
        Check,                // Subject: the version text; the meter's last reference check before the measurements
    };
    Kind What = Kind::SampleField;
    QString Field;
    QString Subject;  // the meter's version text
    QJsonObject Item; // the measurement as the report shows it (record_number, moment, value)
    QJsonValue Before;
    QJsonValue After;
};

struct ReportRevisionReference {
    int Revision = 0;
    QDateTime IssuedAt; // UTC
};

struct ReportContent {
    std::int8_t Language = 0; // 0 Russian, 1 English
    // The issue; a draft has no number and revision 0.
    QString Number;
    int Revision = 0;
    QDateTime IssuedAt; // UTC
    QString IssuedBy;
    QString Reason; // why the revision
    std::optional<ReportRevisionReference> Replaces;
    std::vector<ReportChange> Changes; // since the revision replaced
    QDate Day;                         // of the issue, or the draft's, on the laboratory's own calendar
    // What it reports.
    JournalSample Sample;
    QString MaterialRu; // the sample's material in each language the journal knows it in
    QString MaterialEn;
    QString Method; // the sample's, else the laboratory's default
    LaboratoryDetails Laboratory;
    std::vector<ReportMeter> Meters;
    std::vector<ReportMeasurement> Measurements; // by moment, then record number
    ReportFigures Figures;

    bool Draft() const { return Number.isEmpty(); }
    // The sample's material in the report's language, else in the other.
    QString Material() const;
    // A measurement's material the same way.
    QString MaterialOf(const ReportMeasurement& m) const;
    // The first and last day tested.
    QDate FirstDay() const;
    QDate LastDay() const;
    // The moisture as given, else (m_wet − m_dry)/m_dry·100 from the masses.
    std::optional<double> Moisture() const;
};

// The figures of the measurements: the counted ones' budget with the error
// limit given, Grubbs' test and the marks it sets.
void FigureReport(ReportContent& content, std::optional<double> errorLimitPercent);

// What must be there before a report is issued.
enum class ReportField {
    SampleId,
    Material,
    Customer,
    Received,
    Operator,
    Method,
    Measurements, // none counted
    LaboratoryName,
    LaboratoryAddress,
    Accreditation,
    CheckedBy,
    Head,
};
std::vector<ReportField> MissingFor(const ReportContent& content);

// What a person should know before issuing it.
struct ReportWarning {
    enum class Kind {
        MeterUnknown,        // measurements whose meter the journal does not know
        MeterNotRegistered,  // a meter missing from the register
        VerificationUnknown, // registered without its verification's last day
        VerificationExpired, // tested after the verification's last day
        Check,               // the meter's reference checks before the measurements (Check says how)
    };
    Kind What = Kind::MeterUnknown;
    QString Meter;
    QDate ValidUntil;
    std::vector<QDate> Days;           // the test days concerned
    std::optional<CheckWarning> Check; // Kind::Check: a check failed, on an expired reference, or none in time
};
// The warnings of the meters' register entries and verification; the
// journal adds those of their checks (JournalReports.h), which need the
// journal's checks.
std::vector<ReportWarning> WarningsFor(const ReportContent& content);

// The report as the journal keeps it (keys sorted by Qt's JSON objects): the
// issue under "issue", what it reports under the other keys.
QJsonObject ReportJson(const ReportContent& content);

// What differs between two reports' JSON, apart from their issue: language,
// the sample's and the laboratory's fields, the meters and their last checks,
// measurements that came, left, were excluded or included or changed, and the
// result.
std::vector<ReportChange> ChangesBetween(const QJsonObject& before, const QJsonObject& after);

QJsonObject ReportChangeJson(const ReportChange& change);
