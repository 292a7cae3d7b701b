#include "cli/JournalSession.h"

#include "journal/JournalLocation.h"
#include "journal/JournalTexts.h"
#include "texts/Plural.h"

#include <QDateTime>
#include <QDir>

namespace {

namespace Texts {
// %1 a free file beside the journal.
const TextPair AnotherJournal = {
    QStringLiteral("Чтобы вести журнал в другом файле: tlm-cli --journal %1 … (или TLM_JOURNAL=%1)"),
    QStringLiteral("To keep the journal in another file: tlm-cli --journal %1 … (or TLM_JOURNAL=%1)")};
const TextPair FileAdded = {QStringLiteral("%1: %2"), QStringLiteral("%1: %2")};
} // namespace Texts

// The journal's message; for a file that cannot be a journal, how to go on
// with another one beside it.
int JournalFailed(const JournalError& error, const CliOptions& options, CliOutput& out)
{
    out.Say(error.Message());
    if (!dynamic_cast<const JournalFileUnusable*>(&error))
        return ceJournal;
    JournalLocation location;
    QString unused;
    if (ParseJournalLocation(ChosenJournalText(options.journal, JournalSettings::Location()), location, unused) &&
        location.Kind == JournalKind::Sqlite)
        out.Say(Tr(Texts::AnotherJournal).arg(QDir::toNativeSeparators(FreeJournalPathBeside(location.Path))));
    return ceJournal;
}

} // namespace

int WithJournal(const CliOptions& options, CliOutput& out, const std::function<int(Journal&)>& work)
{
    try {
        const std::unique_ptr<Journal> journal = OpenChosenJournal(options.journal, JournalSettings::Location());
        return work(*journal);
    } catch (const JournalError& error) {
        return JournalFailed(error, options, out);
    }
}

JournalFilter JournalFilterOf(const CliOptions& options)
{
    JournalFilter filter;
    if (options.materialGiven)
        filter.Material = options.material;
    filter.From = options.from;
    filter.To = options.to;
    filter.Min = options.minValue;
    filter.Max = options.maxValue;
    filter.Text = options.text;
    filter.Ids = options.ids;
    return filter;
}

MaterialStatistics StatisticsOf(const JournalFigures& figures, const QString& material)
{
    MaterialStatistics statistics;
    statistics.Material = material;
    statistics.Values.Count = static_cast<int>(figures.Count);
    statistics.Values.Mean = figures.Mean;
    statistics.Values.Minimum = figures.Minimum;
    statistics.Values.Maximum = figures.Maximum;
    statistics.StandardDeviation = figures.StandardDeviation;
    statistics.VariationPercent = figures.VariationPercent;
    statistics.First = figures.First;
    statistics.Last = figures.Last;
    return statistics;
}

void SayImportCount(const ImportCount& count, const QString& file, CliOutput& out)
{
    out.Say(file.isEmpty() ? ImportCountText(count)
                           : Tr(Texts::FileAdded).arg(QDir::toNativeSeparators(file), ImportCountText(count)));
    if (count.LeftOut > 0)
        out.Say(Counted(JournalTexts::LeftOut, count.LeftOut));
}

int AddReadToJournal(const CliOptions& options, const Measurements& measurements, const QString& meterVersion,
                     CliOutput& out)
{
    if (options.noJournal)
        return ceOk;
    return WithJournal(options, out, [&](Journal& journal) {
        SayImportCount(journal.Import(measurements, {QDateTime::currentDateTime(), meterVersion, {}}), {}, out);
        return ceOk;
    });
}
