#include "cli/CliJournal.h"

#include "cli/CliCommands.h"
#include "cli/CliExitCodes.h"
#include "cli/CliSamples.h"
#include "journal/Journal.h"
#include "journal/JournalTable.h"
#include "journal/JournalTexts.h"
#include "journal/TableMeasurements.h"
#include "output/spreadsheet/WorkbookReading.h"
#include "output/statistics/StatisticsText.h"
#include "tables/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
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
const TextPair Noted = {QStringLiteral("Примечание изменено у измерений: %1"),
                        QStringLiteral("Notes changed of measurements: %1")};
const TextPair NotFound = {QStringLiteral("Нет в журнале: %1"), QStringLiteral("Not in the journal: %1")};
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

// The CSV "Save as CSV" writes (RFC 4180, UTF-8 with a byte-order mark, ";"
// or "," between the cells): the separator is the character after the
// header's first cell "№", whichever desktop wrote it.
bool TableOfCsv(const QByteArray& bytes, GridData& table)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.size() < 2 || text[0] != QChar(0x2116))
        return false;
    const QChar separator = text[1];
    std::vector<QStringList> rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            rows.back() << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            continue;
        } else if (c == QLatin1Char('\n')) {
            rows.back() << field;
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !rows.back().isEmpty())
        rows.back() << field;
    if (rows.back().isEmpty())
        rows.pop_back();
    const int columns = static_cast<int>(rows.front().size());
    table.SetColCount(columns);
    table.SetRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        for (int col = 0; col < columns && col < rows[row].size(); ++col)
            table.SetCell(col, row, rows[row][col]);
    return true;
}

// A workbook "Сохранить в Excel" or tlm-cli wrote; false with the message said.
bool TableOfWorkbook(const QString& file, const QByteArray& bytes, GridData& table)
{
    QString cause;
    switch (ReadArchiveWorkbook(bytes, table, cause)) {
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

// A project file, a workbook or the program's CSV as the archive table; false with the
// message said.
bool LoadTable(const QString& file, GridData& table)
{
    const std::optional<TableFormat> format = TableFormatOf(file);
    if (format == TableFormat::Project) {
        try {
            LoadProject(table, file);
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
        return TableOfWorkbook(file, input.readAll(), table);
    if (!TableOfCsv(input.readAll(), table)) {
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
        if (!LoadTable(file, table)) {
            code = ceBadFile;
            continue;
        }
        const ImportCount count =
            journal.Import(NamedMeasurementsOfTable(table), {{}, {}, QFileInfo(file).absoluteFilePath()});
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

// A project file is the meter's archive table, read back as one: it takes no
// notes. The other files are the journal's own table, notes last.
int WriteEntries(const std::vector<JournalEntry>& entries, const QString& output)
{
    const bool project = TableFormatOf(output) == TableFormat::Project;
    return WriteTableFile(project ? ArchiveTableOf(entries) : JournalTableOf(entries), output);
}

int List(Journal& journal, const CliOptions& options)
{
    const std::vector<JournalEntry> entries = journal.List(JournalFilterOf(options));
    if (options.json) {
        Print(stdout, JsonOf(entries));
        return ceOk;
    }
    if (options.output.isEmpty()) {
        Print(stdout, TabSeparatedText(JournalTableOf(entries)));
        return ceOk;
    }
    return WriteEntries(entries, options.output);
}

// Each id's notes through the journal's SetNotes, which writes the change's
// history entry; ids the journal does not know are named, and the status is
// then 1.
int Note(Journal& journal, const CliOptions& options)
{
    JournalFilter known;
    known.Ids = options.ids;
    std::vector<qint64> found;
    int changed = 0;
    for (const JournalEntry& entry : journal.List(known)) {
        found.push_back(entry.Id);
        if (entry.Notes != options.noteText) {
            journal.SetNotes(entry.Id, options.noteText);
            ++changed;
        }
    }
    Message(Tr(Texts::Noted).arg(changed));
    if (found.size() == options.ids.size())
        return ceOk;
    QStringList missing;
    for (const qint64 id : options.ids)
        if (std::find(found.begin(), found.end(), id) == found.end())
            missing << QString::number(id);
    Message(Tr(Texts::NotFound).arg(missing.join(QLatin1Char(','))));
    return ceFailure;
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
            return WriteEntries(journal->List(JournalFilterOf(options)), options.output);
        case JournalCommand::Remove:
            Message(Tr(Texts::Removed).arg(journal->Remove(options.ids)));
            return ceOk;
        case JournalCommand::Note:
            return Note(*journal, options);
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
