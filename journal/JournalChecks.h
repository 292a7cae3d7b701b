#pragma once
// The meter's checks on reference materials, which show between two
// verifications that it still measures right: a check is a sample of the kind
// Check, tied to a reference material and to a meter of the register; its
// figures are those of tables/ (the budget of its mean, U_lab its expanded
// uncertainty, E_n against the certified value); the checks of one meter on
// one reference make its control chart. Beside them, the warnings a
// laboratory must see before it trusts a meter's measurements: a verification
// run out, a last check failed, no check within the laboratory's interval.

#include "journal/Journal.h"
#include "journal/JournalLaboratory.h"
#include "tables/ControlChart.h"
#include "tables/ReferenceCheck.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What keeps a reference material's fields from being one, in the current
// language, naming the field; empty when nothing does. A name, a certified
// value above 0 and an expanded uncertainty above 0 and below the value are
// required; the certificate and its last valid day are not.
QString ReferenceMaterialProblem(const ReferenceMaterial& material);
// A new reference material (its history entry written with it); a taken
// name or a problem throws JournalError before anything is written.
qint64 AddReferenceMaterial(const Journal& journal, const ReferenceMaterial& material);
// The reference material of that name, changed; an unknown name or a problem
// throws JournalError before anything is written.
void ChangeReferenceMaterial(const Journal& journal, const ReferenceMaterial& material);

// One check of a meter on a reference material.
struct CheckRun {
    JournalSample Sample; // its name, number, operator, notes, reference and meter
    ReferenceMaterial Reference;
    RegisteredMeter Meter;
    // The values its figures take, in the order of their moments: withdrawn
    // measurements and those excluded from the check are left out.
    std::vector<double> Values;
    QDateTime First; // by the meter's clock
    QDateTime Last;  // the check's moment: it is done with its last measurement
    // x̄ and U_lab (the meter's error limit in the budget where the register
    // knows it) and E_n against the reference's certified value.
    ReferenceCheckFigures Figures;
    bool Measured() const { return !Values.empty(); }
    // E_n ≤ 1; a check whose E_n cannot be worked out has not passed.
    bool Passed() const { return Figures.Error.Value && Figures.Error.Pass; }
    // The reference's certificate had run out by the day of the check.
    bool ReferenceExpired() const
    {
        return Reference.ValidUntil.isValid() && Last.isValid() && Last.date() > Reference.ValidUntil;
    }
};

// Which checks: of the meter of this version text, on the reference of this
// name; empty for any.
struct CheckSelection {
    QString MeterVersion;
    QString ReferenceName;
};

// In the order of their moments (those not measured yet last, by name). A
// meter or reference named that the journal does not know throws JournalError.
std::vector<CheckRun> ChecksOf(const Journal& journal, const CheckSelection& selection = {});

struct NewCheck {
    QString Name;
    QString ReferenceName;
    QString MeterVersion; // a meter of the register
    QString Operator;
    QString Notes;
};

// A check of the measurements the filter finds (its Limit too) or of the
// given ids, as a sample (with its history entry); the check as it now stands.
// Refused with JournalError before anything is written: a taken name, an
// unknown reference, a meter not in the register, no measurements, or
// measurements that a read of another meter brought.
CheckRun AddCheck(Journal& journal, const NewCheck& check, const JournalFilter& members);
CheckRun AddCheck(Journal& journal, const NewCheck& check, const std::vector<qint64>& ids);

// The control chart of one meter on one reference material: every measured
// check a point at its moment, in the order of time.
struct CheckChart {
    RegisteredMeter Meter;
    ReferenceMaterial Reference;
    std::vector<CheckRun> Checks; // the points' checks, one for one
    ControlChart Chart;
};
// An unknown meter or reference throws JournalError.
CheckChart ControlChartOfChecks(const Journal& journal, const QString& meterVersion, const QString& referenceName);

enum class CheckWarningKind {
    VerificationExpired,   // the meter's verification had run out (on a day measured, or by today)
    LastCheckFailed,       // the check in force did not pass (E_n > 1, or none to be had)
    NoCheckWithinInterval, // no check within the laboratory's interval before
    ReferenceExpired,      // the check in force was made on a reference past its certificate
    UnregisteredMeter,     // measurements of a meter the register does not hold
    UnknownMeter,          // measurements whose meter the journal does not know (taken from files)
};

struct CheckWarning {
    CheckWarningKind Kind = CheckWarningKind::VerificationExpired;
    QString MeterVersion; // empty for UnknownMeter
    QString MeterSerial;  // the register's, where it has one
    // VerificationExpired: the verification's last valid day;
    // NoCheckWithinInterval: the first day measured without a check in force
    // (none for a meter's warnings of today).
    QDate Day;
    int IntervalDays = 0; // NoCheckWithinInterval: the laboratory's interval
    // LastCheckFailed, ReferenceExpired: the check; NoCheckWithinInterval:
    // the last check before, if there was one.
    std::optional<CheckRun> Check;
    // How many of the measurements asked about it concerns; 0 for a meter's
    // warnings of today.
    int Measurements = 0;
};

// Every meter of the register as of `today` (the program's start): its
// verification run out, its last check failed or made on an expired
// reference, its last check longer ago than the laboratory's interval.
std::vector<CheckWarning> MeterCheckWarnings(const Journal& journal, const QDate& today);
// The measurements of these numbers (a report's): each measured with a meter
// whose verification held on its day, with a passed check in force (the last
// check of its meter done at or before its moment) no longer ago than the
// laboratory's interval, made on a reference within its certificate. One
// warning per meter and kind (per check where checks differ), in the order of
// the meters' version texts.
std::vector<CheckWarning> MeasurementCheckWarnings(const Journal& journal, const std::vector<qint64>& ids);

// The last check of a meter done before the first of its measurements among
// a set (a report names it), or none.
struct LastCheck {
    QString MeterVersion; // empty for measurements whose meter is not known
    QDate FirstDay;       // the first of its measurements
    std::optional<CheckRun> Check;
};
// One per meter of the measurements, in the order of the version texts.
std::vector<LastCheck> LastChecksBefore(const Journal& journal, const std::vector<qint64>& ids);

// As a person reads them, in Russian (0) or English (1) whatever the
// interface language, days and numbers in that language's own forms
// ("01.03.2024", "0,42" / "2024-03-01", "0.42").
QString CheckWarningText(const CheckWarning& warning, std::int8_t language);
// "Последняя проверка прибора перед измерениями: 01.03.2024, эталон «…»,
// E_n = 0,42 — пройдена" / "… none before the measurements".
QString LastCheckText(const LastCheck& last, std::int8_t language);
// A check's day, E_n and result in those forms: "01.03.2024, E_n = 0,42 —
// пройдена".
QString CheckDayText(const QDate& day, std::int8_t language);
QString CheckResultText(const CheckRun& check, std::int8_t language);
