/*
 * Opens the journal that the command line names and turns the journal's results and refusals into
 * lines on the tool's output. WithJournal runs a command's work on an opened journal and expands
 * --ids against the journal's largest number first. AddToChosenJournal adds measurements, says
 * what the queue sent before the count of the new addition, and maps each failure to a status.
 * JournalFailed is the one place a JournalError becomes ceJournal, and it adds a hint for a file
 * that cannot be a journal.
 */
#include "cli/JournalSession.h"

#include "journal/JournalLaboratory.h"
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
// The same pattern in both languages, because only the file name and the count text fill it.
const TextPair FileAdded = {QStringLiteral("%1: %2"), QStringLiteral("%1: %2")};
// %1 the counts of what was sent.
const TextPair SentFromQueue = {QStringLiteral("Отправлено из очереди: %1"), QStringLiteral("Sent from the queue: %1")};
// %1 --ids as given, %2 the journal's largest number.
const TextPair IdsBeyond = {QStringLiteral("номера \"%1\": в журнале нет измерений с номером больше %2"),
                            QStringLiteral("ids \"%1\": the journal has no measurement numbered above %2")};
} // namespace Texts

// The journal's message; for a file that cannot be a journal, how to go on
// with another one beside it.
int JournalFailed(const JournalError& error, const CliOptions& options, CliOutput& out)
{
    out.Say(error.Message());
    // Only a file that cannot be a journal gets the hint below; every other journal error ends
    // with its message alone.
    if (!dynamic_cast<const JournalFileUnusable*>(&error))
        return ceJournal;
    JournalLocation location;
    QString unused;
    // The hint is given only when the chosen location parses and names an SQLite file, since only
    // then is there a path to place a free file beside; a parse failure adds nothing.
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
        // Taken in right after opening, so the work below already sees the laboratory kept in the
        // settings.
        TakeLaboratoryFromSettings(*journal);
        if (!options.idRanges.empty()) {
            // The largest id bounds the ranges: a range reaching past it makes SpeltOutIds return
            // nothing, and the command stops with ceUsage before any work is done.
            const qint64 largest = journal->LargestId();
            const std::optional<std::vector<qint64>> ids = SpeltOutIds(options.idRanges, largest);
            if (!ids) {
                out.Say(Tr(Texts::IdsBeyond).arg(options.idsText).arg(largest));
                return ceUsage;
            }
            // The expanded list is stored on the options so that JournalFilterOf later passes it
            // on as filter.Ids.
            options.ids = *ids;
        }
        // Any JournalError thrown inside the work is caught below as well, so a refused change
        // during the work also ends as ceJournal.
        return work(*journal);
    } catch (const JournalError& error) {
        return JournalFailed(error, options, out);
    }
}

JournalFilter JournalFilterOf(const CliOptions& options)
{
    JournalFilter filter;
    // Without --material the filter's Material stays at its default, so no material restriction
    // applies.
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
    // The journal's count is narrowed to int to fit the table's statistics.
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
    // With an empty file name the count stands alone; otherwise it reads "FILE: count" with native
    // separators.
    out.Say(file.isEmpty() ? ImportCountText(count)
                           : Tr(Texts::FileAdded).arg(QDir::toNativeSeparators(file), ImportCountText(count)));
    // Rows left out are said separately, and only when there are any.
    if (count.LeftOut > 0)
        out.Say(Counted(JournalTexts::LeftOut, count.LeftOut));
}

void SaySent(const SendOutcome& sent, CliOutput& out)
{
    // The sent count is said only when something was sent, but each problem is said even when
    // nothing went out.
    if (sent.Additions > 0)
        out.Say(Tr(Texts::SentFromQueue).arg(ImportCountText(sent.Count)));
    for (const QString& problem : sent.Problems)
        out.Say(problem);
}

int AddToChosenJournal(const CliOptions& options, const Measurements& measurements, const JournalProvenance& source,
                       const QString& file, CliOutput& out, bool* queued)
{
    try {
        SendOutcome sent;
        const ImportCount count = AddToJournal(
            ChosenJournalText(options.journal, JournalSettings::Location()), measurements, source,
            [](Journal& journal) { TakeLaboratoryFromSettings(journal); }, &sent);
        // The queue's result is said before this addition's count, because the queued additions
        // were sent first.
        SaySent(sent, out);
        SayImportCount(count, file, out);
        return ceOk;
    } catch (const JournalAdditionQueued& error) {
        if (queued)
            *queued = true;
        out.Say(error.Message());
        return ceJournal;
    } catch (const JournalError& error) {
        return JournalFailed(error, options, out);
    }
}

int AddReadToJournal(const CliOptions& options, const Measurements& measurements, const QString& meterVersion,
                     CliOutput& out)
{
    if (options.noJournal)
        return ceOk;
    // Provenance is the moment of this call and the meter's version. The empty file name keeps the
    // count without a "FILE: " prefix.
    return AddToChosenJournal(options, measurements, {QDateTime::currentDateTime(), meterVersion, {}}, {}, out);
}
