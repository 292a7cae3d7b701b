#include "cli/CliJournal.h"

#include "cli/CliCommands.h"
#include "cli/CliExitCodes.h"
#include "journal/Journal.h"
#include "journal/JournalTexts.h"
#include "journal/TableMeasurements.h"
#include "output/statistics/StatisticsText.h"
#include "tables/ProjectFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdio>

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

namespace Texts {
const TextPair OnlyProjects = {QStringLiteral("%1: в журнал добавляются файлы проекта (.tl)"),
                               QStringLiteral("%1: the journal takes project files (.tl)")};
const TextPair FileAdded = {QStringLiteral("%1: %2"), QStringLiteral("%1: %2")};
} // namespace Texts

std::unique_ptr<Journal> OpenJournal(const CliOptions& options)
{
    return OpenChosenJournal(options.journal, JournalSettings::Location());
}

JournalFilter FilterOf(const CliOptions& options)
{
    JournalFilter filter;
    if (options.materialGiven)
        filter.Material = options.material;
    filter.From = options.from;
    filter.To = options.to;
    filter.Min = options.minValue;
    filter.Max = options.maxValue;
    return filter;
}

int Import(Journal& journal, const QStringList& files)
{
    int code = ceOk;
    for (const QString& file : files) {
        if (TableFormatOf(file) != TableFormat::Project) {
            Message(Tr(Texts::OnlyProjects).arg(QDir::toNativeSeparators(file)));
            code = ceBadFile;
            continue;
        }
        GridData table(6, 2);
        try {
            LoadProject(table, file);
        } catch (const ProjectFileError& error) {
            Message(error.Message());
            code = ceBadFile;
            continue;
        }
        const ImportCount count =
            journal.Import(MeasurementsOfTable(table), {{}, {}, QFileInfo(file).absoluteFilePath()});
        Message(Tr(Texts::FileAdded).arg(QDir::toNativeSeparators(file), ImportCountText(count)));
    }
    return code;
}

QString SourceOf(const JournalEntry& entry)
{
    if (!entry.Source.File.isEmpty())
        return entry.Source.File;
    QString source = QStringLiteral("read ") + entry.Source.ReadAt.toOffsetFromUtc(entry.Source.ReadAt.offsetFromUtc())
                                                   .toString(Qt::ISODate);
    if (!entry.Source.MeterVersion.isEmpty())
        source += QLatin1Char(' ') + entry.Source.MeterVersion;
    return source;
}

QByteArray JsonOf(const std::vector<JournalEntry>& entries)
{
    QJsonArray array;
    for (const JournalEntry& entry : entries) {
        const Measurement& m = entry.Taken;
        QJsonObject object{{QStringLiteral("number"), static_cast<qint64>(m.RecordNumber)},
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
    const std::vector<JournalEntry> entries = journal.List(FilterOf(options));
    if (options.json) {
        Print(stdout, JsonOf(entries));
        return ceOk;
    }
    const GridData table = ArchiveTableOf(entries);
    if (options.output.isEmpty()) {
        Print(stdout, TabSeparatedText(table));
        return ceOk;
    }
    return WriteTableFile(table, options.output);
}

} // namespace

int AddReadToJournal(const CliOptions& options, const GridData& archive)
{
    if (options.noJournal)
        return ceOk;
    try {
        auto journal = OpenJournal(options);
        const ImportCount count = journal->Import(MeasurementsOfRead(archive), {QDateTime::currentDateTime(), {}, {}});
        Message(ImportCountText(count));
    } catch (const JournalError& error) {
        Message(error.Message());
        return ceJournal;
    }
    return ceOk;
}

int RunJournalCommand(const CliOptions& options)
{
    try {
        auto journal = OpenJournal(options);
        switch (options.journalCommand) {
        case JournalCommand::Import: return Import(*journal, options.inputs);
        case JournalCommand::List: return List(*journal, options);
        case JournalCommand::Stats: Print(stdout, StatisticsText(journal->Statistics(FilterOf(options)))); return ceOk;
        case JournalCommand::Export: return WriteTableFile(ArchiveTableOf(journal->List(FilterOf(options))), options.output);
        }
    } catch (const JournalError& error) {
        Message(error.Message());
        return ceJournal;
    }
    return ceFailure;
}
