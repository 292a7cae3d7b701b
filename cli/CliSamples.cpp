#include "cli/CliSamples.h"

#include "cli/CliTexts.h"
#include "cli/JournalSession.h"
#include "journal/Journal.h"
#include "journal/JournalLaboratory.h"
#include "journal/JournalReports.h"
#include "journal/ReportTexts.h"
#include "journal/SampleFields.h"
#include "journal/SampleResults.h"
#include "output/protocol/TestProtocol.h"
#include "output/statistics/SampleFiguresText.h"
#include "output/statistics/StatisticsText.h"
#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "texts/Plural.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>
#include <optional>
#include <unistd.h>

namespace {

namespace Texts {
// The count stands after its noun in Russian ("измерений 5"), before it in English.
const CountedText Added = {
    QStringLiteral("Образец \"%1\": измерений %2"), QStringLiteral("Образец \"%1\": измерений %2"),
    QStringLiteral("Образец \"%1\": измерений %2"), QStringLiteral("Sample \"%1\": %2 measurement"),
    QStringLiteral("Sample \"%1\": %2 measurements")};
const CountedText Excluded = {QStringLiteral("Образец \"%1\": исключено из расчёта измерений %2"),
                              QStringLiteral("Образец \"%1\": исключено из расчёта измерений %2"),
                              QStringLiteral("Образец \"%1\": исключено из расчёта измерений %2"),
                              QStringLiteral("Sample \"%1\": %2 measurement excluded from its figures"),
                              QStringLiteral("Sample \"%1\": %2 measurements excluded from its figures")};
const CountedText Included = {QStringLiteral("Образец \"%1\": возвращено в расчёт измерений %2"),
                              QStringLiteral("Образец \"%1\": возвращено в расчёт измерений %2"),
                              QStringLiteral("Образец \"%1\": возвращено в расчёт измерений %2"),
                              QStringLiteral("Sample \"%1\": %2 measurement back in its figures"),
                              QStringLiteral("Sample \"%1\": %2 measurements back in its figures")};
const TextPair Changed = {QStringLiteral("Образец \"%1\": поля изменены"),
                          QStringLiteral("Sample \"%1\": its fields changed")};
const TextPair Unchanged = {QStringLiteral("Образец \"%1\": ничего не изменилось"),
                            QStringLiteral("Sample \"%1\": nothing changed")};
const TextPair NoSample = {QStringLiteral("В журнале %1 нет образца \"%2\"."),
                           QStringLiteral("The journal %1 has no sample \"%2\".")};
// %1 the field's name, %2 the version text given.
const TextPair UnknownMeter = {
    QStringLiteral("%1: прибора \"%2\" нет в реестре (tlm-cli lab meter list, tlm-cli lab meter add)."),
    QStringLiteral("%1: the meter \"%2\" is not in the register (tlm-cli lab meter list, tlm-cli lab meter add).")};
const TextPair Headers = {QStringLiteral("Образец\tМатериал образца\tШифр\tОператор\tПоступил"),
                          QStringLiteral("Sample\tSample's material\tSample ID\tOperator\tReceived")};
const TextPair MoreHeaders = {QStringLiteral("u_c, Вт/(м·К)\tk\tU, Вт/(м·К)\tРезультат"),
                              QStringLiteral("u_c, W/(m·K)\tk\tU, W/(m·K)\tResult")};
const TextPair Tested = {QStringLiteral("Даты испытаний"), QStringLiteral("Days tested")};
const TextPair MeterLabel = {QStringLiteral("Прибор"), QStringLiteral("Meter")};
const TextPair MoistureFromMasses = {QStringLiteral("%1 (по массам: (m_wet − m_dry)/m_dry·100)"),
                                     QStringLiteral("%1 (from the masses: (m_wet − m_dry)/m_dry·100)")};
const TextPair Figures = {QStringLiteral("Результаты"), QStringLiteral("Results")};
const TextPair Measurements = {QStringLiteral("Измерения"), QStringLiteral("Measurements")};
const TextPair MeasurementHeaders = {QStringLiteral("Номер в журнале\t№\tДата и время\tЗначение, Вт/(м·К)\tОтметки"),
                                     QStringLiteral("Journal id\tNo.\tDate and time\tValue, W/(m·K)\tMarks")};
const TextPair Warning = {QStringLiteral("Предупреждение: %1"), QStringLiteral("Warning: %1")};
const TextPair AskDespite = {QStringLiteral("Выпустить протокол несмотря на это? [д/Н] "),
                             QStringLiteral("Issue the report all the same? [y/N] ")};
const TextPair UseDespite = {
    QStringLiteral("Протокол не выпущен. Чтобы выпустить его несмотря на предупреждения, добавьте --despite-warnings."),
    QStringLiteral("The report was not issued. To issue it despite the warnings, add --despite-warnings.")};
const TextPair UseReason = {QStringLiteral("Укажите причину: --reason ТЕКСТ."),
                            QStringLiteral("Give the reason: --reason TEXT.")};
// %1 the number, %2 the revision, %3 the hash.
const TextPair Issued = {QStringLiteral("Выпущен протокол № %1, редакция %2 (SHA-256 %3)."),
                         QStringLiteral("Issued report No. %1, revision %2 (SHA-256 %3).")};
const TextPair IssuedNotWritten = {
    QStringLiteral("Протокол выпущен и хранится в журнале, но файл \"%1\" не записан (%2); получите его командой "
                   "journal protocol get %3 --revision %4 -o ФАЙЛ.pdf"),
    QStringLiteral("The report was issued and is kept in the journal, but the file \"%1\" was not written (%2); "
                   "get it with journal protocol get %3 --revision %4 -o FILE.pdf")};
// %1 the number, %2 the revision.
const TextPair Damaged = {
    QStringLiteral("Хранимый PDF протокола № %1, редакция %2, не совпадает с хешем, с которым он выпущен: журнал "
                   "изменён в обход программы."),
    QStringLiteral("The stored PDF of report No. %1, revision %2, does not match the hash it was issued with: the "
                   "journal was changed behind the program's back.")};
// %1 the file, %2 the number, %3 the revision.
const TextPair Matches = {QStringLiteral("%1: протокол № %2, редакция %3, байт в байт."),
                          QStringLiteral("%1: report No. %2, revision %3, byte for byte.")};
const TextPair NoMatch = {QStringLiteral("%1: не совпадает ни с одной выпущенной редакцией протокола № %2."),
                          QStringLiteral("%1: matches no issued revision of report No. %2.")};
const TextPair NoMatchRevision = {QStringLiteral("%1: не совпадает с редакцией %3 протокола № %2."),
                                  QStringLiteral("%1: is not revision %3 of report No. %2.")};
const TextPair CannotRead = {QStringLiteral("Не удаётся прочитать файл \"%1\" (%2)."),
                             QStringLiteral("Cannot read the file \"%1\" (%2).")};
const TextPair ReportHeaders = {QStringLiteral("Номер\tРедакция\tВыпущен\tКем\tЯзык\tОбразец\tПричина\tSHA-256"),
                                QStringLiteral("Number\tRevision\tIssued\tBy\tLanguage\tSample\tReason\tSHA-256")};
} // namespace Texts

// Tabs and line ends inside a field would break the line into cells.
QString Cell(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

const QString* Given(const CliOptions& options, const char* option)
{
    const auto at = options.fields.find(QLatin1String(option));
    return at == options.fields.end() ? nullptr : &at->second;
}

// The fields given on the line over `sample`; the meter by its version text
// (an empty one clears it). False, with the message said, for a meter the
// register lacks.
bool TakeFields(const CliOptions& options, const Journal& journal, JournalSample& sample, CliOutput& out)
{
    const std::pair<const char*, QString JournalSample::*> texts[] = {{"--sample-id", &JournalSample::SampleId},
                                                                      {"--operator", &JournalSample::Operator},
                                                                      {"--notes", &JournalSample::Notes},
                                                                      {"--customer", &JournalSample::Customer},
                                                                      {"--conditioning", &JournalSample::Conditioning},
                                                                      {"--method", &JournalSample::Method},
                                                                      {"--deviations", &JournalSample::Deviations},
                                                                      {"--new-name", &JournalSample::Name}};
    for (const auto& [option, field] : texts)
        if (const QString* value = Given(options, option))
            sample.*field = option == std::string_view("--notes") ? *value : value->trimmed();
    const std::pair<const char*, std::optional<double> JournalSample::*> numbers[] = {
        {"--density", &JournalSample::Density},
        {"--moisture", &JournalSample::Moisture},
        {"--mass-wet", &JournalSample::MassWet},
        {"--mass-dry", &JournalSample::MassDry},
        {"--ambient-temperature", &JournalSample::AmbientTemperature},
        {"--ambient-humidity", &JournalSample::AmbientHumidity}};
    for (const auto& [option, field] : numbers)
        if (const QString* value = Given(options, option))
            CliNumberOf(*value, sample.*field);
    // The moisture is given one way: a percentage given takes the place of
    // the masses a sample had, masses given take the place of its percentage.
    const bool massesGiven = Given(options, "--mass-wet") || Given(options, "--mass-dry");
    if (Given(options, "--moisture") && !massesGiven && sample.Moisture) {
        sample.MassWet.reset();
        sample.MassDry.reset();
    } else if (massesGiven && !Given(options, "--moisture")) {
        sample.Moisture.reset();
    }
    if (const QString* day = Given(options, "--received"))
        CliDateOf(*day, sample.Received);
    if (const QString* material = Given(options, "--sample-material"))
        sample.Material = material->trimmed();
    else if (options.materialGiven)
        sample.Material = options.material.trimmed();
    if (const QString* version = Given(options, "--meter")) {
        if (version->trimmed().isEmpty()) {
            sample.MeterId = -1;
        } else if (const std::optional<RegisteredMeter> meter = MeterOfVersion(journal, *version)) {
            sample.MeterId = meter->Id;
        } else {
            out.Say(Tr(Texts::UnknownMeter).arg(SampleFieldName(SampleField::Meter), *version));
            return false;
        }
    }
    return true;
}

int Add(const CliOptions& options, Journal& journal, CliOutput& out)
{
    JournalSample sample;
    sample.Name = options.sampleName;
    // A new sample follows the laboratory's method unless told otherwise.
    sample.Method = LaboratoryOf(journal).DefaultMethod;
    if (!TakeFields(options, journal, sample, out))
        return ceJournal;
    const int members = journal.AddSample(sample, JournalFilterOf(options));
    out.Say(Tr(Texts::Added, members).arg(sample.Name).arg(members));
    return ceOk;
}

int Set(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const std::optional<JournalSampleFigures> before = journal.SampleNamed(options.sampleName);
    if (!before)
        return out.Fail(ceJournal, Tr(Texts::NoSample).arg(journal.Location().Describe(), options.sampleName));
    JournalSample sample = before->Sample;
    if (!TakeFields(options, journal, sample, out))
        return ceJournal;
    const bool changed = SetSample(journal, options.sampleName, sample);
    out.Say(Tr(changed ? Texts::Changed : Texts::Unchanged).arg(sample.Name));
    return ceOk;
}

int Exclusion(const CliOptions& options, Journal& journal, bool exclude, CliOutput& out)
{
    const int count = exclude ? ExcludeFromSample(journal, options.sampleName, options.ids, options.reason)
                              : IncludeInSample(journal, options.sampleName, options.ids, options.reason);
    out.Say(Tr(exclude ? Texts::Excluded : Texts::Included, count).arg(options.sampleName).arg(count));
    return ceOk;
}

QJsonValue NumberJson(std::optional<double> number)
{
    return number && std::isfinite(*number) ? QJsonValue(*number) : QJsonValue();
}

QJsonValue DayJson(const QDate& day)
{
    return day.isValid() ? QJsonValue(day.toString(Qt::ISODate)) : QJsonValue();
}

const char* GrubbsWord(const GrubbsResult& g)
{
    if (g.State == GrubbsState::TooFewValues)
        return "too few values";
    if (g.State == GrubbsState::NoSpread)
        return "no spread";
    return g.Verdict == GrubbsVerdict::Outlier     ? "outlier"
           : g.Verdict == GrubbsVerdict::Straggler ? "straggler"
                                                   : "consistent";
}

// For programs: numbers as numbers, days in ISO 8601, whatever the desktop
// and the language; the texts a person reads (the statement, the meter) in
// the language asked for.
QJsonObject JsonOf(const SampleResult& r, bool members)
{
    const JournalSample& s = r.Sample;
    const UncertaintyBudget& b = r.Budget;
    const ValueSetFigures& f = b.Figures;
    const bool budget = b.State == UncertaintyState::Budget;
    const auto figure = [&](double value) { return budget ? NumberJson(value) : QJsonValue(); };
    QJsonObject figures{{QStringLiteral("n"), f.Count},
                        {QStringLiteral("mean"), NumberJson(f.Mean)},
                        {QStringLiteral("s"), NumberJson(f.StandardDeviation)},
                        {QStringLiteral("cv_percent"), NumberJson(f.VariationPercent)},
                        {QStringLiteral("min"), NumberJson(f.Minimum)},
                        {QStringLiteral("max"), NumberJson(f.Maximum)},
                        {QStringLiteral("u_a"), NumberJson(b.TypeA)},
                        {QStringLiteral("u_b"), NumberJson(b.TypeB)},
                        {QStringLiteral("error_limit_known"), b.ErrorLimitKnown},
                        {QStringLiteral("u_c"), figure(b.Combined)},
                        // JSON has no infinity: "nu_eff_infinite" says so beside a null.
                        {QStringLiteral("nu_eff"), figure(b.EffectiveDegrees)},
                        {QStringLiteral("nu_eff_infinite"), budget && std::isinf(b.EffectiveDegrees)},
                        {QStringLiteral("k"), figure(b.CoverageFactor)},
                        {QStringLiteral("U"), figure(b.Expanded)}};
    QJsonObject statement{{QStringLiteral("text"), SampleStatementText(r, QLatin1Char('.'))}};
    if (r.Statement) {
        statement.insert(QStringLiteral("value"), r.Statement->Value);
        statement.insert(QStringLiteral("U"), r.Statement->Expanded);
        statement.insert(QStringLiteral("k"), r.Statement->CoverageFactor);
    }
    QJsonObject grubbs{{QStringLiteral("result"), QLatin1String(GrubbsWord(r.Grubbs))}};
    if (r.Grubbs.State == GrubbsState::Tested) {
        grubbs.insert(QStringLiteral("id"), r.GrubbsId);
        grubbs.insert(QStringLiteral("G"), r.Grubbs.Statistic);
        grubbs.insert(QStringLiteral("critical_5"), r.Grubbs.Critical5);
        grubbs.insert(QStringLiteral("critical_1"), r.Grubbs.Critical1);
    }
    QJsonObject meter{{QStringLiteral("text"), SampleMeterText(r)}};
    if (r.Meter) {
        meter.insert(QStringLiteral("version_text"), r.Meter->VersionText);
        meter.insert(QStringLiteral("serial"), r.Meter->Serial);
        meter.insert(QStringLiteral("error_limit_percent"), NumberJson(r.Meter->ErrorLimitPercent));
    }
    QJsonObject object{{QStringLiteral("name"), s.Name},
                       {QStringLiteral("sample_id"), s.SampleId},
                       {QStringLiteral("material"), s.Material},
                       {QStringLiteral("customer"), s.Customer},
                       {QStringLiteral("received"), DayJson(s.Received)},
                       {QStringLiteral("operator"), s.Operator},
                       {QStringLiteral("density"), NumberJson(s.Density)},
                       {QStringLiteral("moisture"), NumberJson(MoistureOf(s))},
                       {QStringLiteral("moisture_from_masses"), !s.Moisture && MoistureOf(s).has_value()},
                       {QStringLiteral("mass_wet"), NumberJson(s.MassWet)},
                       {QStringLiteral("mass_dry"), NumberJson(s.MassDry)},
                       {QStringLiteral("conditioning"), s.Conditioning},
                       {QStringLiteral("ambient_temperature"), NumberJson(s.AmbientTemperature)},
                       {QStringLiteral("ambient_humidity"), NumberJson(s.AmbientHumidity)},
                       {QStringLiteral("method"), s.Method},
                       {QStringLiteral("deviations"), s.Deviations},
                       {QStringLiteral("notes"), s.Notes},
                       {QStringLiteral("first_test_day"), DayJson(r.FirstTestDay)},
                       {QStringLiteral("last_test_day"), DayJson(r.LastTestDay)},
                       {QStringLiteral("meter"), meter},
                       {QStringLiteral("figures"), figures},
                       {QStringLiteral("statement"), statement},
                       {QStringLiteral("grubbs"), grubbs}};
    if (!members)
        return object;
    QJsonArray measurements;
    for (const JournalEntry& entry : r.Members) {
        const Measurement& m = entry.Taken;
        QJsonObject item{{QStringLiteral("id"), entry.Id},
                         {QStringLiteral("number"), static_cast<qint64>(m.RecordNumber)},
                         {QStringLiteral("value"), NumberJson(m.Value)},
                         {QStringLiteral("moment"), QDateTime(m.Date, m.Time).toString(Qt::ISODate)},
                         {QStringLiteral("excluded"), QJsonValue()},
                         {QStringLiteral("grubbs"), QJsonValue()}};
        if (const SampleExclusion* exclusion = r.ExclusionOf(entry.Id))
            item.insert(QStringLiteral("excluded"),
                        QJsonObject{{QStringLiteral("reason"), exclusion->Reason},
                                    {QStringLiteral("who"), exclusion->Who},
                                    {QStringLiteral("at"), exclusion->At.toUTC().toString(Qt::ISODate)}});
        if (entry.Id == r.GrubbsId && r.Grubbs.State == GrubbsState::Tested)
            item.insert(QStringLiteral("grubbs"), QLatin1String(GrubbsWord(r.Grubbs)));
        measurements.append(item);
    }
    object.insert(QStringLiteral("measurements"), measurements);
    return object;
}

QString NumberText(std::optional<double> number)
{
    return number && std::isfinite(*number) ? FloatToStr(*number) : QString();
}

QString ShowText(const SampleResult& r)
{
    const JournalSample& s = r.Sample;
    const QChar separator = Formats().DecimalSeparator;
    QString moisture = NumberText(MoistureOf(s));
    if (!s.Moisture && MoistureOf(s))
        moisture = Tr(Texts::MoistureFromMasses).arg(SignificantText(MoistureOf(s), 3, separator));
    const std::pair<SampleField, QString> fields[] = {
        {SampleField::Name, s.Name},
        {SampleField::SampleId, s.SampleId},
        {SampleField::Material, s.Material},
        {SampleField::Customer, s.Customer},
        {SampleField::Received, s.Received.toString(Qt::ISODate)},
        {SampleField::Operator, s.Operator},
        {SampleField::Density, NumberText(s.Density)},
        {SampleField::Moisture, moisture},
        {SampleField::MassWet, NumberText(s.MassWet)},
        {SampleField::MassDry, NumberText(s.MassDry)},
        {SampleField::Conditioning, s.Conditioning},
        {SampleField::AmbientTemperature, NumberText(s.AmbientTemperature)},
        {SampleField::AmbientHumidity, NumberText(s.AmbientHumidity)},
        {SampleField::Method, s.Method},
        {SampleField::Deviations, s.Deviations},
        {SampleField::Notes, s.Notes}};
    // The units the form shows beside its fields.
    const std::pair<SampleField, TextPair> units[] = {
        {SampleField::Density, {QStringLiteral(", кг/м³"), QStringLiteral(", kg/m³")}},
        {SampleField::Moisture, {QStringLiteral(", %"), QStringLiteral(", %")}},
        {SampleField::MassWet, {QStringLiteral(", г"), QStringLiteral(", g")}},
        {SampleField::MassDry, {QStringLiteral(", г"), QStringLiteral(", g")}},
        {SampleField::AmbientTemperature, {QStringLiteral(", °C"), QStringLiteral(", °C")}},
        {SampleField::AmbientHumidity, {QStringLiteral(", %"), QStringLiteral(", %")}}};
    QStringList lines;
    for (const auto& [field, value] : fields) {
        QString label = SampleFieldName(field);
        for (const auto& [unitField, unit] : units)
            if (unitField == field)
                label += Tr(unit);
        lines << label + QLatin1Char('\t') + Cell(value);
    }
    QString days = r.FirstTestDay.toString(Qt::ISODate);
    if (r.LastTestDay.isValid() && r.LastTestDay != r.FirstTestDay)
        days += QStringLiteral(" – ") + r.LastTestDay.toString(Qt::ISODate);
    lines << Tr(Texts::Tested) + QLatin1Char('\t') + days;
    lines << Tr(Texts::MeterLabel) + QLatin1Char('\t') + Cell(SampleMeterText(r));
    lines << QString() << Tr(Texts::Figures);
    for (const FigureLine& line : SampleFigureLines(r, separator))
        lines << line.Label + QLatin1Char('\t') + line.Value;
    lines << SampleStatementText(r, separator) << GrubbsText(r.Grubbs, separator);
    lines << QString() << Tr(Texts::Measurements) << Tr(Texts::MeasurementHeaders);
    for (const JournalEntry& entry : r.Members) {
        const Measurement& m = entry.Taken;
        QStringList marks;
        if (const SampleExclusion* exclusion = r.ExclusionOf(entry.Id))
            marks << ExclusionText(*exclusion);
        if (entry.Id == r.GrubbsId)
            if (const QString verdict = GrubbsVerdictText(r.Grubbs); !verdict.isEmpty())
                marks << verdict;
        lines << QStringList{QString::number(entry.Id), QString::number(m.RecordNumber),
                             DateTimeToStr(QDateTime(m.Date, m.Time)), FormatFixed(m.Value, 4),
                             Cell(marks.join(QStringLiteral("; ")))}
                     .join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int Show(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const std::optional<SampleResult> result = SampleResultOf(journal, options.sampleName);
    if (!result)
        return out.Fail(ceJournal, Tr(Texts::NoSample).arg(journal.Location().Describe(), options.sampleName));
    if (options.json)
        return out.Json(QJsonDocument(JsonOf(*result, true)));
    return out.Result(ShowText(*result).toUtf8());
}

int List(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const QChar separator = Formats().DecimalSeparator;
    QJsonArray array;
    // n, mean, s, CV, min, max by their labels; then u_c, k, U and the statement.
    QStringList headers{Tr(Texts::Headers)};
    const std::vector<FigureLine> labels = SampleFigureLines(SampleResult{}, separator);
    for (int i = 0; i < 6; ++i)
        headers << labels[static_cast<size_t>(i)].Label;
    headers << Tr(Texts::MoreHeaders);
    std::vector<QStringList> rows;
    for (const JournalSampleFigures& item : journal.Samples()) {
        const std::optional<SampleResult> result = SampleResultOf(journal, item.Sample.Name);
        if (!result)
            continue; // gone between the two reads
        if (options.json) {
            array.append(JsonOf(*result, false));
            continue;
        }
        const JournalSample& s = result->Sample;
        const std::vector<FigureLine> figures = SampleFigureLines(*result, separator);
        QStringList cells{Cell(s.Name), Cell(s.Material), Cell(s.SampleId), Cell(s.Operator),
                          s.Received.toString(Qt::ISODate)};
        for (int i = 0; i < 6; ++i)
            cells << figures[static_cast<size_t>(i)].Value;
        cells << figures[8].Value << figures[10].Value << figures[11].Value << SampleStatementText(*result, separator);
        rows.push_back(cells);
    }
    if (options.json)
        return out.Json(QJsonDocument(array));
    QStringList lines{headers.join(QLatin1Char('\t'))};
    for (const QStringList& cells : rows)
        lines << cells.join(QLatin1Char('\t'));
    return out.Lines(lines);
}

// A draft: no number taken, "ПРОЕКТ" / "DRAFT" on every page.
int Protocol(const CliOptions& options, Journal& journal, CliOutput& out)
{
    ReportContent draft = ReportDraftOf(journal, options.sampleName, options.language);
    if (!options.laboratory.isEmpty())
        draft.Laboratory.Name = options.laboratory;
    if (!options.laboratoryAddress.isEmpty())
        draft.Laboratory.Address = options.laboratoryAddress;
    const QByteArray pdf = ProtocolPdf(draft);
    if (pdf.isEmpty())
        return out.Fail(ceFailure, Tr(ReportTexts::NoPdf));
    return out.Deliver(pdf, options.output);
}

// A question on the terminal; no terminal, no answer.
bool Agreed(const TextPair& question)
{
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO))
        return false;
    const QByteArray asked = Tr(question).toUtf8();
    if (write(STDERR_FILENO, asked.constData(), static_cast<size_t>(asked.size())) < 0)
        return false;
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QStringLiteral("д") ||
           answer == QStringLiteral("да");
}

int Issue(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const ReportReadiness readiness = ReportReadinessOf(journal, options.sampleName, options.language);
    bool despite = options.despiteWarnings;
    if (readiness.Missing.empty() && !readiness.Unchanged) {
        for (const ReportWarning& warning : readiness.Warnings)
            out.Say(Tr(Texts::Warning).arg(ReportWarningText(warning, Lang)));
        if (!readiness.Warnings.empty() && !despite) {
            despite = Agreed(Texts::AskDespite);
            if (!despite)
                return out.Fail(ceJournal, Tr(Texts::UseDespite));
        }
    }
    IssuedReport issued;
    try {
        issued = IssueReport(journal, {options.sampleName, options.language, options.reason, despite}, ProtocolPdf);
    } catch (const ReportRefused& refused) {
        out.Say(QString::fromStdString(refused.what()));
        if (readiness.Revision > 1 && !readiness.Unchanged && options.reason.trimmed().isEmpty())
            out.Say(Tr(Texts::UseReason));
        return ceJournal;
    }
    out.Say(
        Tr(Texts::Issued).arg(issued.Number).arg(issued.Revision).arg(QString::fromLatin1(issued.PdfSha256.toHex())));
    const int printed = out.Result(QStringLiteral("%1\t%2\n").arg(issued.Number).arg(issued.Revision).toUtf8());
    if (options.output.isEmpty())
        return printed;
    // Written only now: a number leaves the journal only once it is issued.
    const int error = SaveProtocolPdf(issued.Pdf, options.output, out.ReadOnlyOutput());
    if (error != 0)
        return out.Fail(ceBadFile, Tr(Texts::IssuedNotWritten)
                                       .arg(options.output, SystemErrorText(error, Lang == 0), issued.Number)
                                       .arg(issued.Revision));
    return printed;
}

int Get(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const std::optional<IssuedReport> report = IssuedReportOf(journal, options.reportNumber, options.revision);
    if (!report)
        return out.Fail(ceJournal,
                        options.revision > 0
                            ? Tr(ReportTexts::NoRevision)
                                  .arg(journal.Location().Describe(), options.reportNumber)
                                  .arg(options.revision)
                            : Tr(ReportTexts::NoReport).arg(journal.Location().Describe(), options.reportNumber));
    if (!PdfIntact(*report))
        return out.Fail(ceJournal, Tr(Texts::Damaged).arg(report->Number).arg(report->Revision));
    return out.Deliver(report->Pdf, options.output);
}

int Verify(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const QString fileName = options.inputs.value(0);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return out.Fail(ceBadFile, Tr(Texts::CannotRead).arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    const ReportVerification v = VerifyReportFile(journal, options.reportNumber, options.revision, bytes);
    for (const int revision : v.Damaged)
        out.Say(Tr(Texts::Damaged).arg(options.reportNumber).arg(revision));
    if (v.Matches > 0)
        return out.Lines({Tr(Texts::Matches).arg(fileName, options.reportNumber).arg(v.Matches)});
    const QString text = options.revision > 0
                             ? Tr(Texts::NoMatchRevision).arg(fileName, options.reportNumber).arg(options.revision)
                             : Tr(Texts::NoMatch).arg(fileName, options.reportNumber);
    const int printed = out.Lines({text});
    return printed == ceOk ? ceJournal : printed;
}

int ListReports(const CliOptions& options, Journal& journal, CliOutput& out)
{
    QStringList lines{Tr(Texts::ReportHeaders)};
    const std::optional<QString> sample =
        options.sampleName.isEmpty() ? std::nullopt : std::optional<QString>(options.sampleName);
    for (const IssuedReport& r : IssuedReportsOf(journal, sample))
        lines << QStringList{r.Number,
                             QString::number(r.Revision),
                             r.IssuedAt.toString(Qt::ISODate),
                             Cell(r.IssuedBy),
                             r.Language == 1 ? QStringLiteral("en") : QStringLiteral("ru"),
                             Cell(r.SampleName),
                             Cell(r.Reason),
                             QString::fromLatin1(r.PdfSha256.toHex())}
                     .join(QLatin1Char('\t'));
    return out.Lines(lines);
}

} // namespace

int AddSample(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Add(options, journal, out); });
}

int SetSampleFields(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Set(options, journal, out); });
}

int ListSamples(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return List(options, journal, out); });
}

int ShowSample(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Show(options, journal, out); });
}

int ExcludeSampleMeasurements(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Exclusion(options, journal, true, out); });
}

int IncludeSampleMeasurements(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Exclusion(options, journal, false, out); });
}

int WriteProtocol(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Protocol(options, journal, out); });
}

int IssueProtocol(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Issue(options, journal, out); });
}

int GetProtocol(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Get(options, journal, out); });
}

int VerifyProtocol(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Verify(options, journal, out); });
}

int ListProtocols(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return ListReports(options, journal, out); });
}
