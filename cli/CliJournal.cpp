/*
 * Runs the journal subcommands that bring files into the journal and get measurements out of it.
 * Import reads each file through the project, workbook or CSV reader that its extension selects
 * and adds it through AddToChosenJournal. List, stats, export, check and note run inside
 * WithJournal on the opened journal, while send pushes queued additions to their journal without
 * opening one here. Results go to standard output or to a table file through WriteTableFile, JSON
 * where asked, and messages go to standard error through CliOutput.
 */
#include "cli/CliJournal.h"

#include "cli/JournalSession.h"
#include "cli/TableOutput.h"
#include "journal/Journal.h"
#include "journal/JournalArchive.h"
#include "journal/JournalIntegrity.h"
#include "journal/JournalLocation.h"
#include "journal/JournalQueue.h"
#include "journal/JournalTable.h"
#include "journal/JournalTexts.h"
#include "output/csv/CsvReading.h"
#include "output/spreadsheet/WorkbookReading.h"
#include "output/statistics/StatisticsText.h"
#include "tables/ArchiveTable.h"
#include "tables/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <optional>

namespace {

namespace Texts {
// Said when the file's extension names none of the three formats import reads, an unknown
// extension included.
const TextPair OnlyProjects = {
    QStringLiteral("%1: в журнал добавляются файлы проекта (.tl), книги Excel (.xlsx) и CSV (.csv) этой программы"),
    QStringLiteral("%1: the journal takes this program's project files (.tl), workbooks (.xlsx) and CSV (.csv)")};
const TextPair NotOurCsv = {QStringLiteral("%1: не CSV архива этой программы"),
                            QStringLiteral("%1: no archive CSV of this program")};
const TextPair NotOurWorkbook = {QStringLiteral("%1: не книга архива этой программы (первая ячейка не «№»)"),
                                 QStringLiteral("%1: no archive workbook of this program (its first cell is not '№')")};
// %2 what is wrong, in English as the check gives it.
const TextPair DamagedWorkbook = {QStringLiteral("%1: книга Excel повреждена (%2)"),
                                  QStringLiteral("%1: the workbook is damaged (%2)")};
const TextPair CannotRead = {QStringLiteral("%1: файл не читается (%2)"),
                             QStringLiteral("%1: cannot read the file (%2)")};
const TextPair Noted = {QStringLiteral("Примечание изменено у измерений: %1"),
                        QStringLiteral("Notes changed of measurements: %1")};
const TextPair NotFound = {QStringLiteral("Нет в журнале: %1"), QStringLiteral("Not in the journal: %1")};
const TextPair NothingWaits = {QStringLiteral("Ничего не ждёт отправки в журнал."),
                               QStringLiteral("Nothing waits to be sent to the journal.")};
} // namespace Texts

// A workbook "Сохранить в Excel" or tlm-cli wrote; false with the message said.
bool ArchiveOfWorkbook(const QString& file, const QByteArray& bytes, GridData& table, Archive& archive, CliOutput& out)
{
    QString cause;
    // The reader fills the table, the typed archive and, for a damaged workbook, the cause; each
    // of its three outcomes is handled.
    switch (ReadArchiveWorkbook(bytes, file, table, archive, cause)) {
    case WorkbookReading::Read:
        return true;
    case WorkbookReading::Damaged:
        out.Say(Tr(Texts::DamagedWorkbook).arg(QDir::toNativeSeparators(file), cause));
        break;
    case WorkbookReading::NotArchive:
        out.Say(Tr(Texts::NotOurWorkbook).arg(QDir::toNativeSeparators(file)));
        break;
    }
    // Both failures arrive here after their message; the caller counts the file as bad and goes
    // on.
    return false;
}

// A project file, a workbook or the program's CSV as the archive table and its
// typed archive, each through its reader; false with the message said.
bool LoadArchive(const QString& file, GridData& table, Archive& archive, CliOutput& out)
{
    // The format comes from the file name alone; an empty optional fails both tests below and gets
    // the OnlyProjects message.
    const std::optional<TableFormat> format = TableFormatOf(file);
    if (format == TableFormat::Project) {
        try {
            // The project reader fills the table and returns the typed archive in one step; its
            // errors become a message and false rather than an exit.
            archive = LoadProjectArchive(table, file);
            return true;
        } catch (const ProjectFileError& error) {
            out.Say(error.Message());
            return false;
        }
    }
    if (format != TableFormat::Csv && format != TableFormat::Workbook) {
        out.Say(Tr(Texts::OnlyProjects).arg(QDir::toNativeSeparators(file)));
        return false;
    }
    QFile input(file);
    // A file larger than kMaxProjectFileBytes is refused before readAll pulls it whole into
    // memory.
    if (!input.open(QIODevice::ReadOnly) || input.size() > kMaxProjectFileBytes) {
        out.Say(Tr(Texts::CannotRead).arg(QDir::toNativeSeparators(file), input.errorString()));
        return false;
    }
    if (format == TableFormat::Workbook)
        return ArchiveOfWorkbook(file, input.readAll(), table, archive, out);
    // Any CSV outcome other than Read gets the same message, whatever the reader found wrong.
    if (ReadArchiveCsv(input.readAll(), file, table, archive) != CsvReading::Read) {
        out.Say(Tr(Texts::NotOurCsv).arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

// An addition from a file is named by that file; one read from the meter is named by "read ", the
// moment of the read and the meter's version when known.
QString SourceOf(const JournalEntry& entry)
{
    if (!entry.Source.File.isEmpty())
        return entry.Source.File;
    QString source = QStringLiteral("read ") +
                     entry.Source.ReadAt.toOffsetFromUtc(entry.Source.ReadAt.offsetFromUtc()).toString(Qt::ISODate);
    if (!entry.Source.MeterVersion.isEmpty())
        source += QLatin1Char(' ') + entry.Source.MeterVersion;
    return source;
}

QByteArray JsonOf(const std::vector<JournalEntry>& entries)
{
    QJsonArray array;
    for (const JournalEntry& entry : entries) {
        const Measurement& m = entry.Taken;
        // The range is the pair [low, high] or null without one; the moment joins date and time
        // with no zone; the record number goes in as qint64 so QJsonValue takes it whole.
        QJsonObject object{{QStringLiteral("id"), entry.Id},
                           {QStringLiteral("number"), static_cast<qint64>(m.RecordNumber)},
                           {QStringLiteral("material"), m.Material},
                           {QStringLiteral("material_ru"), m.MaterialRu},
                           {QStringLiteral("material_en"), m.MaterialEn},
                           {QStringLiteral("range"), m.HasRange() ? QJsonValue(QJsonArray{m.RangeLow, m.RangeHigh})
                                                                  : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("value"), m.Value},
                           {QStringLiteral("moment"), QDateTime(m.Date, m.Time).toString(Qt::ISODate)},
                           {QStringLiteral("source"), SourceOf(entry)},
                           {QStringLiteral("notes"), entry.Notes}};
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray StatisticsText(const JournalStatistics& journal)
{
    ArchiveStatistics statistics;
    for (const JournalFigures& figures : journal.Materials) {
        // Lang 1 selects the English name, any other value the Russian one; an empty name falls
        // back to the other language, so a material with only a Russian name still has one.
        const QString& first = Lang == 1 ? figures.MaterialEn : figures.MaterialRu;
        statistics.Materials.push_back(
            StatisticsOf(figures, first.isEmpty() ? (Lang == 1 ? figures.MaterialRu : figures.MaterialEn) : first));
    }
    // The overall figures get an empty name.
    statistics.Overall = StatisticsOf(journal.Overall, {});
    QStringList lines{MaterialStatisticsHeaders().join(QLatin1Char('\t'))};
    for (const QStringList& row : MaterialStatisticsRows(statistics))
        lines << row.join(QLatin1Char('\t'));
    // Joined with LF and ending in one, the same line form as the other text results.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// A project file is the meter's archive table, read back as one: it takes no
// notes. The other files are the journal's own table, notes last.
CliExit WriteEntries(const std::vector<JournalEntry>& entries, const QString& output, CliOutput& out)
{
    // The choice rests only on the output's extension: a project file gets the archive rebuilt
    // from the entries, notes dropped, and every other format gets the journal table with notes.
    const bool project = TableFormatOf(output) == TableFormat::Project;
    return WriteTableFile(project ? ArchiveTableOf(ArchiveOfEntries(entries).Taken) : JournalTableOf(entries), output,
                          MeasuredTextForm::Desktop, out);
}

} // namespace

// Each file is one addition: where the journal's server does not answer,
// each waits in the queue and the rest are still read.
int ImportIntoJournal(const CliOptions& options, CliOutput& out)
{
    // Holds the first failure met; later bad files do not overwrite it.
    int code = ceOk;
    for (const QString& file : options.inputs) {
        GridData table(6, 2);
        Archive archive;
        if (!LoadArchive(file, table, archive, out)) {
            // A file that cannot be read sets ceBadFile only when nothing has failed yet, and the
            // loop goes on to the next file.
            code = code == ceOk ? ceBadFile : code;
            continue;
        }
        bool queued = false;
        // queued turns true when the journal's server did not answer and the addition was put in
        // the queue instead.
        const int added = AddToChosenJournal(options, archive.Taken, archive.Provenance, file, out, &queued);
        if (added == ceOk)
            continue;
        // A queued addition still makes the status nonzero, but the remaining files are read.
        code = added;
        if (!queued)
            return code; // refused: the next file would be refused too
    }
    return code;
}

int ListJournal(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) {
        const std::vector<JournalEntry> entries = journal.List(JournalFilterOf(options));
        if (options.json)
            return out.Result(JsonOf(entries));
        // Without an output file the table goes to standard output as tab-separated text, header
        // included.
        if (options.output.isEmpty())
            return out.Result(TabSeparatedText(JournalTableOf(entries)));
        // Named output files get the same extension-based choice as export, project file or
        // journal table.
        return WriteEntries(entries, options.output, out);
    });
}

int StatisticsOfJournal(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) {
        return out.Result(StatisticsText(journal.Statistics(JournalFilterOf(options))));
    });
}

int ExportJournal(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) {
        return WriteEntries(journal.List(JournalFilterOf(options)), options.output, out);
    });
}

int CheckJournal(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) {
        // The call takes a Journal, so it resolves to the journal-level check and not back to this
        // command taking CliOptions.
        const JournalIntegrity integrity = CheckJournal(journal);
        const QString journalName = journal.Location().Describe();
        // The output is the line of what was checked, then either the whole-journal line or the
        // problem count followed by each problem.
        QStringList lines{integrity.Checked};
        if (integrity.Problems.isEmpty())
            lines << Tr(JournalTexts::JournalWhole).arg(journalName);
        else
            lines << Tr(JournalTexts::JournalProblems).arg(journalName).arg(integrity.Problems.size())
                  << integrity.Problems;
        out.Result((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        // The status is decided by the problems: 0 when none, ceJournal (8) otherwise.
        return integrity.Problems.isEmpty() ? ceOk : ceJournal;
    });
}

// Each id's notes through the journal's SetNotes, which writes the change's
// history entry; ids the journal does not know are named, and the status is
// then 1.
int NoteInJournal(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) {
        JournalFilter known;
        // Filtering only by ids makes List return just the entries the journal knows among those
        // asked for.
        known.Ids = options.ids;
        std::vector<qint64> found;
        int changed = 0;
        for (const JournalEntry& entry : journal.List(known)) {
            found.push_back(entry.Id);
            // Entries whose notes already equal the text are left alone, so they write no history
            // entry and are not counted as changed.
            if (entry.Notes != options.noteText) {
                journal.SetNotes(entry.Id, options.noteText);
                ++changed;
            }
        }
        out.Say(Tr(Texts::Noted).arg(changed));
        // Every id was found exactly when the counts match; the missing ones are named only
        // otherwise.
        if (found.size() == options.ids.size())
            return CliExit(ceOk);
        QStringList missing;
        // Each id absent from found is named: ids 3, 7 and 9 with 7 unknown give "Not in the
        // journal: 7" and status 1.
        for (const qint64 id : options.ids)
            if (std::find(found.begin(), found.end(), id) == found.end())
                missing << QString::number(id);
        return out.Fail(ceFailure, Tr(Texts::NotFound).arg(missing.join(QLatin1Char(','))));
    });
}

int SendWaitingToJournal(const CliOptions& options, CliOutput& out)
{
    // Left empty, it means the additions queued for every journal are sent.
    std::optional<QString> only;
    if (!options.journal.isEmpty()) {
        JournalLocation location;
        QString error;
        // A journal location that does not parse is said and gives ceJournal before anything is
        // sent.
        if (!ParseJournalLocation(options.journal, location, error)) {
            out.Say(error);
            return ceJournal;
        }
        // The location's queue text limits sending and counting to the additions queued for that
        // journal.
        only = QueuedJournalText(location);
    }
    // SendWaiting and WaitingMeasurements may throw JournalError; it is said and gives ceJournal
    // (8).
    try {
        const SendOutcome sent = SendWaiting(only);
        SaySent(sent, out);
        // What still waits after sending is counted again; any left gives ceJournal with the count
        // said, so a script can retry.
        const long long waiting = WaitingMeasurements(only);
        if (waiting > 0) {
            out.Say(WaitingText(waiting));
            return ceJournal;
        }
        // Nothing sent and nothing waiting is still success, with a message so the run is not
        // silent.
        if (sent.Additions == 0)
            out.Say(Tr(Texts::NothingWaits));
        return ceOk;
    } catch (const JournalError& error) {
        out.Say(error.Message());
        return ceJournal;
    }
}
