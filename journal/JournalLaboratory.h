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

LaboratoryDetails LaboratoryOf(const Journal& journal);
void SetLaboratory(const Journal& journal, const LaboratoryDetails& details);

// The register in the order of the version texts.
std::vector<RegisteredMeter> MetersOf(const Journal& journal);
std::optional<RegisteredMeter> MeterOfVersion(const Journal& journal, const QString& versionText);
// Adds the meter, or changes the one of the same version text; its id.
qint64 SetMeter(const Journal& journal, const RegisteredMeter& meter);

// In the order of their names.
std::vector<ReferenceMaterial> ReferenceMaterialsOf(const Journal& journal);
std::optional<ReferenceMaterial> ReferenceMaterialNamed(const Journal& journal, const QString& name);
// Adds the material, or changes the one of the same name; its id.
qint64 SetReferenceMaterial(const Journal& journal, const ReferenceMaterial& material);
