/*
 * Runs tlm-cli's sample commands on the journal that WithJournal opens. AddSample, ListSamples and
 * WriteProtocol each hand the journal to Add, List or Protocol. Add builds a JournalSample from
 * the options and the journal filter. List prints each sample's fields followed by the statistics
 * cells that `journal stats` uses, with the same columns trimmed from the header and from every
 * row. Protocol fills a ProtocolHeader from the options or from ProtocolSettings and writes the
 * sample's protocol as PDF.
 */
#include "cli/CliSamples.h"

#include "cli/CliTexts.h"
#include "cli/JournalSession.h"
#include "journal/Journal.h"
#include "output/protocol/TestProtocol.h"
#include "output/statistics/StatisticsText.h"
#include "texts/Plural.h"

namespace {

namespace Texts {
// The count stands after its noun in Russian ("измерений 5"), before it in English.
const CountedText Added = {
    QStringLiteral("Образец \"%1\": измерений %2"), QStringLiteral("Образец \"%1\": измерений %2"),
    QStringLiteral("Образец \"%1\": измерений %2"), QStringLiteral("Sample \"%1\": %2 measurement"),
    QStringLiteral("Sample \"%1\": %2 measurements")};
// %1 the journal's location as Describe gives it, %2 the sample name that was asked for.
const TextPair NoSample = {QStringLiteral("В журнале %1 нет образца \"%2\"."),
                           QStringLiteral("The journal %1 has no sample \"%2\".")};
// Five columns in the order List writes them; the statistics headers are appended after them.
const TextPair Headers = {QStringLiteral("Образец\tМатериал образца\tШифр\tОператор\tПоступил"),
                          QStringLiteral("Sample\tSample's material\tSample ID\tOperator\tReceived")};
} // namespace Texts

// Tabs and line ends inside a field would break the line into cells.
QString Cell(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

// The material is taken only when --material was given, so an unset option leaves the sample's
// material empty. The sample's fields come straight from the options, and the filter picks its
// measurements. AddSample's count, zero included, picks the message's plural form and fills %2; %1
// is the sample's name. Add itself always returns ceOk.
int Add(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const JournalFilter filter = JournalFilterOf(options);
    JournalSample sample;
    sample.Name = options.sampleName;
    sample.Material = options.materialGiven ? options.material : QString();
    sample.SampleId = options.sampleId;
    sample.Operator = options.sampleOperator;
    sample.Received = options.received;
    sample.Notes = options.notes;
    const int members = journal.AddSample(sample, filter);
    out.Say(Tr(Texts::Added, members).arg(sample.Name).arg(members));
    return ceOk;
}

// The figures' cells as `journal stats` writes them, after the material's.
QStringList FigureCells(const JournalFigures& figures)
{
    // mid(1) drops the leading material cell and removeLast drops the last one, the same two
    // columns that List drops from the headers, so the values stay under their headings.
    QStringList cells = MaterialStatisticsCells(StatisticsOf(figures, {})).mid(1);
    cells.removeLast(); // NAN rows: the journal keeps none
    return cells;
}

int List(Journal& journal, CliOutput& out)
{
    // Trimmed exactly as FigureCells trims each row; changing one of the two without the other
    // shifts every column.
    QStringList headers = MaterialStatisticsHeaders().mid(1);
    headers.removeLast();
    QStringList lines{Tr(Texts::Headers) + QLatin1Char('\t') + headers.join(QLatin1Char('\t'))};
    for (const JournalSampleFigures& item : journal.Samples()) {
        const JournalSample& s = item.Sample;
        // An invalid Received day gives an empty cell; the text fields go through Cell so each
        // stays one cell.
        QStringList cells{Cell(s.Name), Cell(s.Material), Cell(s.SampleId), Cell(s.Operator),
                          s.Received.toString(Qt::ISODate)};
        lines << (cells + FigureCells(item.Figures)).join(QLatin1Char('\t'));
    }
    return out.Lines(lines);
}

int Protocol(const CliOptions& options, Journal& journal, CliOutput& out)
{
    // A name with no sample returns ceJournal and names both the journal and the sample. An empty
    // --lab-name or --lab-address falls back to ProtocolSettings.
    const auto sample = journal.SampleNamed(options.sampleName);
    if (!sample)
        return out.Fail(ceJournal, Tr(Texts::NoSample).arg(journal.Location().Describe(), options.sampleName));
    ProtocolHeader header;
    header.Laboratory = options.laboratory.isEmpty() ? ProtocolSettings::Laboratory() : options.laboratory;
    header.Address = options.laboratoryAddress.isEmpty() ? ProtocolSettings::Address() : options.laboratoryAddress;
    header.Date = QDate::currentDate();
    // Without --number: the sample's own code, else the day.
    header.Number = !options.protocolNumber.isEmpty()    ? options.protocolNumber
                    : !sample->Sample.SampleId.isEmpty() ? sample->Sample.SampleId
                                                         : header.Date.toString(QStringLiteral("yyyyMMdd"));
    QString error;
    // WriteProtocolPdf's error text becomes the reason in CannotWrite's message, with the -o name
    // as it was given.
    if (!WriteProtocolPdf(ProtocolOf(journal, *sample, header, options.language), options.output, error))
        return out.Fail(ceBadFile, Tr(CliTexts::CannotWrite).arg(options.output, error));
    return ceOk;
}

} // namespace

int AddSample(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Add(options, journal, out); });
}

int ListSamples(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return List(journal, out); });
}

int WriteProtocol(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return Protocol(options, journal, out); });
}
