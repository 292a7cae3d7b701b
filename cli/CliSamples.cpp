#include "cli/CliSamples.h"

#include "cli/CliTexts.h"
#include "cli/JournalSession.h"
#include "journal/Journal.h"
#include "journal/JournalReports.h"
#include "journal/ReportTexts.h"
#include "output/protocol/TestProtocol.h"
#include "output/statistics/StatisticsText.h"
#include "platform/FileReplacement.h"
#include "texts/Plural.h"

#include <QFile>
#include <QTextStream>

#include <optional>
#include <unistd.h>

namespace {

namespace Texts {
// The count stands after its noun in Russian ("измерений 5"), before it in English.
const CountedText Added = {
    QStringLiteral("Образец \"%1\": измерений %2"), QStringLiteral("Образец \"%1\": измерений %2"),
    QStringLiteral("Образец \"%1\": измерений %2"), QStringLiteral("Sample \"%1\": %2 measurement"),
    QStringLiteral("Sample \"%1\": %2 measurements")};
const TextPair Headers = {QStringLiteral("Образец\tМатериал образца\tШифр\tОператор\tПоступил"),
                          QStringLiteral("Sample\tSample's material\tSample ID\tOperator\tReceived")};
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
    QStringList cells = MaterialStatisticsCells(StatisticsOf(figures, {})).mid(1);
    cells.removeLast(); // NAN rows: the journal keeps none
    return cells;
}

int List(Journal& journal, CliOutput& out)
{
    QStringList headers = MaterialStatisticsHeaders().mid(1);
    headers.removeLast();
    QStringList lines{Tr(Texts::Headers) + QLatin1Char('\t') + headers.join(QLatin1Char('\t'))};
    for (const JournalSampleFigures& item : journal.Samples()) {
        const JournalSample& s = item.Sample;
        QStringList cells{Cell(s.Name), Cell(s.Material), Cell(s.SampleId), Cell(s.Operator),
                          s.Received.toString(Qt::ISODate)};
        lines << (cells + FigureCells(item.Figures)).join(QLatin1Char('\t'));
    }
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

int ListSamples(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return List(journal, out); });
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
