#pragma once
// The laboratory's records in the journal, so every PC of a lab's shared
// journal prints the same header: its details, its register of meters and
// its reference materials. Each change writes its history entry (before and
// after) in the same transaction.

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Journal;

struct LaboratoryDetails {
    QString Name;
    QString Address;
    QString Accreditation;      // the accreditation certificate's number
    QString CheckedBy;          // the name under "checked by"
    QString Head;               // the head of the laboratory
    QString DefaultMethod;      // a new sample's method
    int CheckIntervalDays = 30; // a meter's reference checks are due this often
};

// A meter of the register, known by its version text as the meter reports
// it (the measurements' provenance names it the same way).
struct RegisteredMeter {
    qint64 Id = -1;
    QString VersionText;
    QString Serial;                          // the laboratory's serial number
    QString Certificate;                     // the verification certificate's number
    QDate ValidUntil;                        // the verification's last valid day
    std::optional<double> ErrorLimitPercent; // the meter's stated relative error limit
};

// A material of certified thermal conductivity the meters are checked on.
struct ReferenceMaterial {
    qint64 Id = -1;
    QString Name;
    double CertifiedValue = 0;      // W/(m·K)
    double ExpandedUncertainty = 0; // W/(m·K), k = 2
    QString Certificate;
    QDate ValidUntil;
};

// Ten years: a longer interval between reference checks is a slip.
inline constexpr int kLongestCheckInterval = 3650;

LaboratoryDetails LaboratoryOf(const Journal& journal);
// `why` goes into the history entry. An interval of checks outside 1 to
// kLongestCheckInterval days throws JournalError.
void SetLaboratory(const Journal& journal, const LaboratoryDetails& details, const QString& why = {});
// The name and address the settings kept for the protocols before the
// journal kept the laboratory go into a journal that has neither, once: the
// settings forget them when the journal has taken them or has its own. A
// journal that cannot be written leaves them for the next time.
void TakeLaboratoryFromSettings(const Journal& journal);

// The register in the order of the version texts.
std::vector<RegisteredMeter> MetersOf(const Journal& journal);
std::optional<RegisteredMeter> MeterOfVersion(const Journal& journal, const QString& versionText);
// Adds the meter, or changes the one of the same version text; its id. A
// blank version text, or an error limit not above 0 and below 100 %, throws
// JournalError.
qint64 SetMeter(const Journal& journal, const RegisteredMeter& meter);
// The meters' version texts the journal's measurements name, in their order;
// the register offers them.
std::vector<QString> MeterVersionsOfMeasurements(const Journal& journal);

// In the order of their names.
std::vector<ReferenceMaterial> ReferenceMaterialsOf(const Journal& journal);
std::optional<ReferenceMaterial> ReferenceMaterialNamed(const Journal& journal, const QString& name);
// Adds the material, or changes the one of the same name; its id.
qint64 SetReferenceMaterial(const Journal& journal, const ReferenceMaterial& material);
