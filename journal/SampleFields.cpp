// A sample's fields: what is required, what is possible, and their change
// with its history entry.

#include "journal/SampleFields.h"

#include "journal/HistoryLog.h"
#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"
#include "journal/SampleRows.h"

#include <QSqlQuery>

#include <cmath>

namespace {

namespace Texts {
// Holds one row for each SampleField value, in the enum's declaration order, because
// SampleFieldName indexes this array by the field's underlying number.
const TextPair FieldNames[] = {
    {QStringLiteral("Имя образца"), QStringLiteral("Sample's name")},
    {QStringLiteral("Шифр образца"), QStringLiteral("Sample ID")},
    {QStringLiteral("Материал"), QStringLiteral("Material")},
    {QStringLiteral("Заказчик"), QStringLiteral("Customer")},
    {QStringLiteral("Дата поступления"), QStringLiteral("Date received")},
    {QStringLiteral("Оператор"), QStringLiteral("Operator")},
    {QStringLiteral("Плотность"), QStringLiteral("Density")},
    {QStringLiteral("Влажность"), QStringLiteral("Moisture")},
    {QStringLiteral("Масса до сушки"), QStringLiteral("Mass before drying")},
    {QStringLiteral("Масса после сушки"), QStringLiteral("Mass after drying")},
    {QStringLiteral("Кондиционирование"), QStringLiteral("Conditioning")},
    {QStringLiteral("Температура воздуха при испытании"), QStringLiteral("Ambient temperature during the test")},
    {QStringLiteral("Влажность воздуха при испытании"), QStringLiteral("Ambient humidity during the test")},
    {QStringLiteral("Метод испытаний"), QStringLiteral("Test method")},
    {QStringLiteral("Отклонения от метода"), QStringLiteral("Deviations from the method")},
    {QStringLiteral("Примечания"), QStringLiteral("Notes")},
    {QStringLiteral("Прибор"), QStringLiteral("Meter")},
};
// %1 the field's name throughout.
const TextPair Empty = {QStringLiteral("%1: не заполнено"), QStringLiteral("%1: empty")};
// Raised for NaN or infinity in any numeric field, before any range check.
const TextPair NoNumber = {QStringLiteral("%1: не число"), QStringLiteral("%1: not a number")};
// %2, %3 the bounds.
const TextPair Density = {
    QStringLiteral("%1: допускается от %2 до %3 кг/м³ (строительные материалы, от пенополистирола до стали)"),
    QStringLiteral("%1: from %2 to %3 kg/m³ (building materials, from expanded polystyrene to steel)")};
// Applies to each mass on its own, so zero is refused as well.
const TextPair NotPositive = {QStringLiteral("%1: масса должна быть больше нуля"),
                              QStringLiteral("%1: the mass must be above zero")};
// %2 the other mass, given.
const TextPair OneMass = {QStringLiteral("%1: не указана, а %2 указана (влажность считается по обеим)"),
                          QStringLiteral("%1: missing, while the %2 is given (the moisture is worked out from both)")};
// Here %1 is the dry mass's name and %2 the wet mass's name in lowercase.
const TextPair DryHeavier = {QStringLiteral("%1 больше, чем %2: при сушке образец не тяжелеет"),
                             QStringLiteral("%1 is above %2: a specimen gets no heavier by drying")};
// Raised when a moisture percentage is given together with either mass, since MoistureOf would
// otherwise ignore the masses.
const TextPair MoistureTwice = {
    QStringLiteral("%1: укажите либо её в %, либо массы до и после сушки, не то и другое"),
    QStringLiteral("%1: give either the moisture in % or the masses before and after drying, not both")};
const TextPair Negative = {QStringLiteral("%1: не может быть меньше нуля"), QStringLiteral("%1: cannot be below zero")};
// Here %2 and %3 come from kLowestAmbientTemperature and kHighestAmbientTemperature, and the upper
// bound is shown with an explicit '+'.
const TextPair Temperature = {QStringLiteral("%1: допускается от %2 до %3 °C"), QStringLiteral("%1: from %2 to %3 °C")};
const TextPair Humidity = {QStringLiteral("%1: допускается от 0 до 100 %"), QStringLiteral("%1: from 0 to 100 %")};
// %2 the day received, %3 the first day tested.
const TextPair ReceivedAfterTest = {QStringLiteral("%1 (%2) позже первого дня испытаний образца (%3)"),
                                    QStringLiteral("%1 (%2) is after the first day the sample was tested (%3)")};
// Here %2 is the day received as DayText writes it.
const TextPair ReceivedInFuture = {QStringLiteral("%1 (%2) ещё не наступила"),
                                   QStringLiteral("%1 (%2) is in the future")};
// %2 the sample ID, %3 the sample that has it.
const TextPair TakenId = {QStringLiteral("%1 «%2» уже дан образцу «%3»"),
                          QStringLiteral("%1 '%2' is already given to the sample '%3'")};
// Raised when the sample names a meter id that has no row in the meters table.
const TextPair UnknownMeter = {QStringLiteral("%1: такого прибора нет в реестре"),
                               QStringLiteral("%1: no such meter in the register")};
// %1 the journal, %2 the sample's name.
const TextPair NoSample = {QStringLiteral("В журнале %1 нет образца «%2»."),
                           QStringLiteral("The journal %1 has no sample '%2'.")};
} // namespace Texts

// Fills %1 with the field's name in the current language; callers chain further arg calls for %2
// and %3.
QString Said(const TextPair& text, SampleField field)
{
    return Tr(text).arg(SampleFieldName(field));
}

QString DayText(const QDate& day)
{
    // English (Lang 1) gets year-month-day with dashes; any other language gets day.month.year
    // with dots.
    return day.toString(Lang == 1 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd.MM.yyyy"));
}

// Bounds as a person writes them: "−60", "8000".
QString BoundText(double bound)
{
    // Formats with 'g' and 15 significant digits, giving the shortest form without trailing zeros:
    // 8000 becomes "8000" and -60 becomes "-60".
    const QString text = QString::number(bound, 'g', 15);
    // Swaps the leading ASCII hyphen for the typographic minus U+2212, so "-60" becomes "−60".
    return bound < 0 ? QChar(0x2212) + text.mid(1) : text;
}

bool Blank(const QString& text)
{
    // A string of spaces alone counts as empty.
    return text.trimmed().isEmpty();
}

// The day of the sample's first measurement by the meter's clock; none
// without members.
QDate FirstTestDay(const JournalConnection& c, qint64 sampleId)
{
    // Aggregates over the sample's members; min() returns a single NULL row when there are none.
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT min(m.moment) FROM sample_members s JOIN measurements m ON "
                                               "m.id = s.measurement_id WHERE s.sample_id = ?"));
    query.addBindValue(sampleId);
    c.Run(query);
    // Returns an invalid QDate for a sample without members, and SampleProblems then skips the
    // received-after-test check.
    const QDate day =
        NextRow(query) && !query.value(0).isNull() ? MeterClock(query.value(0).toLongLong()).date() : QDate();
    // Releases the result set before the connection runs the next statement.
    query.finish();
    return day;
}

} // namespace

// Finds samples by DigestOf(name), the same digest that SetSample stores and checks for clashes.
std::optional<JournalSample> SampleOfName(const JournalConnection& c, const QString& name)
{
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT %1 FROM samples WHERE digest = ?").arg(kSampleColumns));
    query.addBindValue(DigestOf(name));
    c.Run(query);
    if (!NextRow(query))
        return std::nullopt;
    JournalSample sample = SampleOfRow(query);
    query.finish();
    return sample;
}

JournalSample RequiredSample(const JournalConnection& c, const QString& name)
{
    std::optional<JournalSample> sample = SampleOfName(c, name);
    if (!sample)
        throw JournalError(Tr(Texts::NoSample).arg(c.Location.Describe(), name));
    return *sample;
}

QString SampleFieldName(SampleField field)
{
    // Relies on FieldNames following SampleField's order.
    return Tr(Texts::FieldNames[static_cast<int>(field)]);
}

SampleRefused::SampleRefused(std::vector<SampleProblem> problems)
    : JournalError([&] {
          QStringList lines;
          for (const SampleProblem& problem : problems)
              lines << problem.Text;
          return lines.join(QLatin1Char('\n'));
      }()),
      problems_(std::move(problems))
{}

bool SampleFieldRequired(SampleField field, SampleKind kind)
{
    // A check sample needs only its name; every other kind needs a name, ID, material, day
    // received and operator, and the remaining fields are optional.
    if (kind == SampleKind::Check)
        return field == SampleField::Name;
    switch (field) {
    case SampleField::Name:
    case SampleField::SampleId:
    case SampleField::Material:
    case SampleField::Received:
    case SampleField::Operator:
        return true;
    default:
        return false;
    }
}

std::vector<SampleProblem> SampleProblems(const JournalSample& s, const QDate& firstTestDay, const QDate& today)
{
    std::vector<SampleProblem> problems;
    // Problems are gathered rather than thrown one at a time, so a person sees every problem at
    // once.
    const auto problem = [&](SampleField field, const QString& text) { problems.push_back({field, text}); };
    const std::pair<SampleField, const QString*> texts[] = {{SampleField::Name, &s.Name},
                                                            {SampleField::SampleId, &s.SampleId},
                                                            {SampleField::Material, &s.Material},
                                                            {SampleField::Operator, &s.Operator}};
    for (const auto& [field, text] : texts)
        if (SampleFieldRequired(field, s.Kind) && Blank(*text))
            problem(field, Said(Texts::Empty, field));
    // The day received is tested apart from the text fields because it is a QDate; invalid means
    // not given.
    if (SampleFieldRequired(SampleField::Received, s.Kind) && !s.Received.isValid())
        problem(SampleField::Received, Said(Texts::Empty, SampleField::Received));

    // Every figure a finite number first: NaN would pass every comparison below.
    const std::pair<SampleField, const std::optional<double>*> numbers[] = {
        {SampleField::Density, &s.Density},
        {SampleField::Moisture, &s.Moisture},
        {SampleField::MassWet, &s.MassWet},
        {SampleField::MassDry, &s.MassDry},
        {SampleField::AmbientTemperature, &s.AmbientTemperature},
        {SampleField::AmbientHumidity, &s.AmbientHumidity}};
    bool finite = true;
    for (const auto& [field, number] : numbers)
        if (*number && !std::isfinite(**number)) {
            problem(field, Said(Texts::NoNumber, field));
            finite = false;
        }
    // Only the not-a-number problems are returned, so range messages do not pile up on values that
    // are not numbers.
    if (!finite)
        return problems;

    // The bounds are inclusive: a density equal to either bound passes.
    if (s.Density && (*s.Density < kLowestDensity || *s.Density > kHighestDensity))
        problem(SampleField::Density,
                Said(Texts::Density, SampleField::Density).arg(BoundText(kLowestDensity), BoundText(kHighestDensity)));
    // Gives at most one moisture problem: a negative percentage is reported only when no mass is
    // given alongside it.
    if (s.Moisture && (s.MassWet || s.MassDry))
        problem(SampleField::Moisture, Said(Texts::MoistureTwice, SampleField::Moisture));
    else if (s.Moisture && *s.Moisture < 0)
        problem(SampleField::Moisture, Said(Texts::Negative, SampleField::Moisture));
    for (const auto& [field, mass] : {std::pair{SampleField::MassWet, &s.MassWet}, {SampleField::MassDry, &s.MassDry}})
        if (*mass && **mass <= 0)
            problem(field, Said(Texts::NotPositive, field));
    // A single mass is reported against the missing one, naming the given one: a wet mass without
    // a dry mass puts the problem on MassDry. Equal masses pass and give a moisture of 0 %.
    if (s.MassWet && !s.MassDry)
        problem(SampleField::MassDry,
                Said(Texts::OneMass, SampleField::MassDry).arg(SampleFieldName(SampleField::MassWet).toLower()));
    else if (s.MassDry && !s.MassWet)
        problem(SampleField::MassWet,
                Said(Texts::OneMass, SampleField::MassWet).arg(SampleFieldName(SampleField::MassDry).toLower()));
    else if (s.MassWet && s.MassDry && *s.MassWet > 0 && *s.MassDry > *s.MassWet)
        problem(SampleField::MassDry,
                Said(Texts::DryHeavier, SampleField::MassDry).arg(SampleFieldName(SampleField::MassWet).toLower()));
    if (s.AmbientTemperature &&
        (*s.AmbientTemperature < kLowestAmbientTemperature || *s.AmbientTemperature > kHighestAmbientTemperature))
        problem(SampleField::AmbientTemperature, Said(Texts::Temperature, SampleField::AmbientTemperature)
                                                     .arg(BoundText(kLowestAmbientTemperature),
                                                          QLatin1Char('+') + BoundText(kHighestAmbientTemperature)));
    // Both ends of the 0 to 100 range are allowed.
    if (s.AmbientHumidity && (*s.AmbientHumidity < 0 || *s.AmbientHumidity > 100))
        problem(SampleField::AmbientHumidity, Said(Texts::Humidity, SampleField::AmbientHumidity));

    // Reports a day received in the future first; otherwise a day received later than the first
    // test day is reported, and a day equal to the first test day passes. Either check is skipped
    // when its date is invalid.
    if (s.Received.isValid() && today.isValid() && s.Received > today)
        problem(SampleField::Received, Said(Texts::ReceivedInFuture, SampleField::Received).arg(DayText(s.Received)));
    else if (s.Received.isValid() && firstTestDay.isValid() && s.Received > firstTestDay)
        problem(SampleField::Received,
                Said(Texts::ReceivedAfterTest, SampleField::Received).arg(DayText(s.Received), DayText(firstTestDay)));
    return problems;
}

std::optional<double> MoistureOf(const JournalSample& sample)
{
    // A moisture given directly wins; SampleProblems refuses saving it alongside masses.
    if (sample.Moisture)
        return sample.Moisture;
    // Needs a positive dry mass, so there is no division by zero. For example, a wet mass of 110
    // and a dry mass of 100 give (110 − 100) / 100 · 100 = 10 %.
    if (sample.MassWet && sample.MassDry && *sample.MassDry > 0)
        return (*sample.MassWet - *sample.MassDry) / *sample.MassDry * 100;
    return std::nullopt;
}

// Adds the checks that need the journal to SampleProblems' field rules, and throws all problems
// together as SampleRefused.
void CheckSampleFields(const JournalConnection& c, const JournalSample& sample, qint64 id)
{
    std::vector<SampleProblem> problems = SampleProblems(sample, FirstTestDay(c, id));
    if (!Blank(sample.SampleId)) {
        // Leaves out the sample's own row (id <> ?), so saving a sample under its unchanged ID
        // does not clash with itself; IDs are compared as stored UTF-8 bytes, so the match is
        // exact.
        QSqlQuery taken = c.Prepare(QStringLiteral("SELECT name FROM samples WHERE sample_code = ? AND id <> ?"));
        taken.addBindValue(sample.SampleId.toUtf8());
        taken.addBindValue(id);
        c.Run(taken);
        if (NextRow(taken))
            problems.push_back(
                {SampleField::SampleId,
                 Said(Texts::TakenId, SampleField::SampleId).arg(sample.SampleId, TextOfBytes(taken.value(0)))});
        taken.finish();
    }
    // A negative MeterId means no meter is chosen, and nothing is looked up.
    if (sample.MeterId >= 0) {
        QSqlQuery meter = c.Prepare(QStringLiteral("SELECT count(*) FROM meters WHERE id = ?"));
        meter.addBindValue(sample.MeterId);
        c.Run(meter);
        if (!NextRow(meter) || meter.value(0).toLongLong() == 0)
            problems.push_back({SampleField::Meter, Said(Texts::UnknownMeter, SampleField::Meter)});
        meter.finish();
    }
    if (!problems.empty())
        throw SampleRefused(std::move(problems));
}

// Returns false and writes nothing when SampleJson shows no difference; fields that SampleJson
// leaves out never count as a change.
bool SetSample(const Journal& journal, const QString& name, const JournalSample& sample)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Change([&] {
        const JournalSample before = RequiredSample(c, name);
        JournalSample after = sample;
        // Takes the Id from the stored sample, so an Id set by the caller is ignored.
        after.Id = before.Id;
        if (SampleJson(after) == SampleJson(before))
            return false;
        // Looks for a name clash only on a rename, since the unchanged name would match its own
        // row.
        if (after.Name != before.Name) {
            QSqlQuery taken = c.Prepare(QStringLiteral("SELECT count(*) FROM samples WHERE digest = ?"));
            taken.addBindValue(DigestOf(after.Name));
            c.Run(taken);
            if (NextRow(taken) && taken.value(0).toLongLong() > 0)
                throw JournalError(Tr(JournalTexts::SampleExists).arg(c.Location.Describe(), after.Name));
            taken.finish();
        }
        // Every check throws before the UPDATE, so a refused sample leaves the row untouched.
        CheckSampleFields(c, after, after.Id);
        QSqlQuery update =
            c.Prepare(QStringLiteral("UPDATE samples SET name = ?, digest = ?, %1, updated_at = ? WHERE id = ?")
                          .arg(SampleFieldAssignments()));
        update.addBindValue(after.Name.toUtf8());
        update.addBindValue(DigestOf(after.Name));
        BindSampleFields(update, after);
        // Records updated_at as whole seconds since the Unix epoch.
        update.addBindValue(QDateTime::currentSecsSinceEpoch());
        update.addBindValue(after.Id);
        c.Run(update);
        update.finish();
        // Files the history entry under the old name, with the sample's JSON before and after.
        AppendHistory(c, {HistoryKind::SampleSet,
                          QStringLiteral("sample %1").arg(before.Name),
                          SampleJson(before),
                          SampleJson(after),
                          {}});
        return true;
    });
}
