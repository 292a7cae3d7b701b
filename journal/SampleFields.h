#pragma once
// A sample's fields as a laboratory is audited on them: which a test sample
// must have, which values no specimen can have, its moisture as given or
// worked out from its masses, and a change of its fields with the history
// entry (before → after) written in the same transaction. Every addition
// (Journal::AddSample) and change of a sample is checked here, inside its
// transaction, so nothing of a refused one is stored.

#include "journal/Journal.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

enum class SampleField {
    Name,
    SampleId,
    Material,
    Customer,
    Received,
    Operator,
    Density,
    Moisture,
    MassWet,
    MassDry,
    Conditioning,
    AmbientTemperature,
    AmbientHumidity,
    Method,
    Deviations,
    Notes,
    Meter,
};

// The field's name as the form and the messages say it, in the current language.
QString SampleFieldName(SampleField field);

// What is wrong with one field, said in the current language, the field named first.
struct SampleProblem {
    SampleField Field = SampleField::Name;
    QString Text;
};

// A sample refused for its fields: the message says every problem, one a line.
class SampleRefused : public JournalError {
public:
    explicit SampleRefused(std::vector<SampleProblem> problems);
    const std::vector<SampleProblem>& Problems() const { return problems_; }
    // The first field at fault, for the form to go to.
    SampleField Field() const { return problems_.front().Field; }

private:
    std::vector<SampleProblem> problems_;
};

// Densities of building materials lie between these, from the lightest
// expanded polystyrene (about 8 kg/m³) to steel (about 7 850 kg/m³); a value
// outside is a slip, such as g/cm³ typed for kg/m³.
inline constexpr double kLowestDensity = 5;
inline constexpr double kHighestDensity = 8000;
// Air about a specimen under test, in a laboratory or a climate chamber, °C.
inline constexpr double kLowestAmbientTemperature = -60;
inline constexpr double kHighestAmbientTemperature = 100;

// Whether a test sample must have the field: its name, sample ID, material,
// date received and operator. A check sample needs only its name.
bool SampleFieldRequired(SampleField field, SampleKind kind = SampleKind::Test);

// What is wrong with the fields by themselves: required ones empty (blanks
// are empty), densities, masses, moisture, ambient temperature and humidity
// out of their bounds, a day received after the first day the sample was
// tested or after today. None for a sample that may be stored (the journal
// checks on its own whether the sample ID is taken and the meter known).
std::vector<SampleProblem> SampleProblems(const JournalSample& sample, const QDate& firstTestDay = {},
                                          const QDate& today = QDate::currentDate());

// The moisture by mass in %: as given, else (m_wet − m_dry) / m_dry · 100
// from the masses before and after drying; none without either.
std::optional<double> MoistureOf(const JournalSample& sample);

// The sample of the name `name` takes the fields of `sample` (its name too,
// which may be a new one); one history entry with its fields before and
// after. False, and nothing written, where no field changes. An unknown
// name, a name or sample ID taken by another sample, or a field refused
// throws (SampleRefused for the fields), leaving the journal as it was.
bool SetSample(const Journal& journal, const QString& name, const JournalSample& sample);
