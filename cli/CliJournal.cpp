#include "cli/CliJournal.h"

#include "cli/CliCommands.h"
#include "cli/CliExitCodes.h"
#include "cli/CliSamples.h"
#include "journal/Journal.h"
#include "journal/JournalArchive.h"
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

#include <cstdio>
#include <optional>

namespace {

void Print(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void Message(const QString& text)
{
    Print(stderr, (text + QLatin1Char('\n')).toUtf8());
}

// Rows the journal cannot know a measurement by are said, never dropped
// silently.
void NoteLeftOut(const ImportCount& count)
{
    if (count.LeftOut > 0)
        Message(Counted(JournalTexts::LeftOut, count.LeftOut));
}

namespace Texts {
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
// %1 a free file beside the journal.
const TextPair AnotherJournal = {
    QStringLiteral("Чтобы вести журнал в другом файле: tlm-cli --journal %1 … (или TLM_JOURNAL=%1)"),
    QStringLiteral("To keep the journal in another file: tlm-cli --journal %1 … (or TLM_JOURNAL=%1)")};
const TextPair FileAdded = {QStringLiteral("%1: %2"), QStringLiteral("%1: %2")};
const TextPair Removed = {QStringLiteral("Удалено измерений: %1"), QStringLiteral("Measurements removed: %1")};
} // namespace Texts

std::unique_ptr<Journal> OpenJournal(const CliOptions& options)
{
    return OpenChosenJournal(options.journal, JournalSettings::Location());
}

// The journal's message; for a file that cannot be a journal, how to go on
// with another one beside it.
void SayJournalError(const JournalError& error, const CliOptions& options)
{
    Message(error.Message());
    if (!dynamic_cast<const JournalFileUnusable*>(&error))
        return;
    JournalLocation location;
    QString unused;
    if (ParseJournalLocation(ChosenJournalText(options.journal, JournalSettings::Location()), location, unused) &&
        location.Kind == JournalKind::Sqlite)
        Message(Tr(Texts::AnotherJournal).arg(QDir::toNativeSeparators(FreeJournalPathBeside(location.Path))));
}

// A workbook "Сохранить в Excel" or tlm-cli wrote; false with the message said.
bool ArchiveOfWorkbook(const QString& file, const QByteArray& bytes, GridData& table, Archive& archive)
{
    QString cause;
    switch (ReadArchiveWorkbook(bytes, file, table, archive, cause)) {
    case WorkbookReading::Read:
        return true;
    case WorkbookReading::Damaged:
        Message(Tr(Texts::DamagedWorkbook).arg(QDir::toNativeSeparators(file), cause));
        break;
    case WorkbookReading::NotArchive:
        Message(Tr(Texts::NotOurWorkbook).arg(QDir::toNativeSeparators(file)));
        break;
    }
    return false;
}

// A project file, a workbook or the program's CSV as the archive table and its
// typed archive, each through its reader; false with the message said.
bool LoadArchive(const QString& file, GridData& table, Archive& archive)
{
    const std::optional<TableFormat> format = TableFormatOf(file);
    if (format == TableFormat::Project) {
        try {
            archive = LoadProjectArchive(table, file);
            return true;
        } catch (const ProjectFileError& error) {
            Message(error.Message());
            return false;
        }
    }
    if (format != TableFormat::Csv && format != TableFormat::Workbook) {
        Message(Tr(Texts::OnlyProjects).arg(QDir::toNativeSeparators(file)));
        return false;
    }
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly) || input.size() > kMaxProjectFileBytes) {
        Message(Tr(Texts::CannotRead).arg(QDir::toNativeSeparators(file), input.errorString()));
        return false;
    }
    if (format == TableFormat::Workbook)
        return ArchiveOfWorkbook(file, input.readAll(), table, archive);
    if (ReadArchiveCsv(input.readAll(), file, table, archive) != CsvReading::Read) {
        Message(Tr(Texts::NotOurCsv).arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

int Import(Journal& journal, const QStringList& files)
{
    int code = ceOk;
    for (const QString& file : files) {
        GridData table(6, 2);
        Archive archive;
        if (!LoadArchive(file, table, archive)) {
            code = ceBadFile;
            continue;
        }
        const ImportCount count = journal.Import(archive.Taken, archive.Provenance);
        Message(Tr(Texts::FileAdded).arg(QDir::toNativeSeparators(file), ImportCountText(count)));
        NoteLeftOut(count);
    }
    return code;
}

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
        QJsonObject object{{QStringLiteral("id"), entry.Id},
                           {QStringLiteral("number"), static_cast<qint64>(m.RecordNumber)},
                           {QStringLiteral("material"), m.Material},
                           {QStringLiteral("material_ru"), m.MaterialRu},
                           {QStringLiteral("material_en"), m.MaterialEn},
                           {QStringLiteral("range"), m.HasRange() ? QJsonValue(QJsonArray{m.RangeLow, m.RangeHigh})
                                                                  : QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("value"), m.Value},
                           {QStringLiteral("moment"), QDateTime(m.Date, m.Time).toString(Qt::ISODate)},
                           {QStringLiteral("source"), SourceOf(entry)}};
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray StatisticsText(const JournalStatistics& journal)
{
    ArchiveStatistics statistics;
    for (const JournalFigures& figures : journal.Materials) {
        const QString& first = Lang == 1 ? figures.MaterialEn : figures.MaterialRu;
        statistics.Materials.push_back(
            StatisticsOf(figures, first.isEmpty() ? (Lang == 1 ? figures.MaterialRu : figures.MaterialEn) : first));
    }
    statistics.Overall = StatisticsOf(journal.Overall, {});
    QStringList lines{MaterialStatisticsHeaders().join(QLatin1Char('\t'))};
    for (const QStringList& row : MaterialStatisticsRows(statistics))
        lines << row.join(QLatin1Char('\t'));
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

int List(Journal& journal, const CliOptions& options)
{
    const std::vector<JournalEntry> entries = journal.List(JournalFilterOf(options));
    if (options.json) {
        Print(stdout, JsonOf(entries));
        return ceOk;
    }
    const GridData table = ArchiveTableOf(ArchiveOfEntries(entries).Taken);
    if (options.output.isEmpty()) {
        Print(stdout, TabSeparatedText(table));
        return ceOk;
    }
    return WriteTableFile(table, options.output);
}

} // namespace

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

int AddReadToJournal(const CliOptions& options, const Measurements& measurements, const QString& meterVersion)
{
    if (options.noJournal)
        return ceOk;
    try {
        auto journal = OpenJournal(options);
        const ImportCount count = journal->Import(measurements, {QDateTime::currentDateTime(), meterVersion, {}});
        Message(ImportCountText(count));
        NoteLeftOut(count);
    } catch (const JournalError& error) {
        SayJournalError(error, options);
        return ceJournal;
    }
    return ceOk;
}

int RunJournalCommand(const CliOptions& options)
{
    try {
        auto journal = OpenJournal(options);
        switch (options.journalCommand) {
        case JournalCommand::Import:
            return Import(*journal, options.inputs);
        case JournalCommand::List:
            return List(*journal, options);
        case JournalCommand::Stats:
            Print(stdout, StatisticsText(journal->Statistics(JournalFilterOf(options))));
            return ceOk;
        case JournalCommand::Export:
            return WriteTableFile(ArchiveTableOf(ArchiveOfEntries(journal->List(JournalFilterOf(options))).Taken),
                                  options.output);
        case JournalCommand::Remove:
            Message(Tr(Texts::Removed).arg(journal->Remove(options.ids)));
            return ceOk;
        case JournalCommand::SampleAdd:
        case JournalCommand::SampleList:
        case JournalCommand::Protocol:
            return RunSampleCommand(options, *journal);
        }
    } catch (const JournalError& error) {
        SayJournalError(error, options);
        return ceJournal;
    }
    return ceFailure;
}
