#pragma once
// Test reports in the journal: a sample's draft made of what the journal
// holds now, and issuing it: the next number of the laboratory's running
// series for the year ("2026-0042"), or the next revision of the sample's
// number, taken in the issuing transaction with the frozen content, the PDF
// and its SHA-256 and the history entry, so a failed issue takes no number
// and leaves nothing. Issued revisions are never altered; each stays
// retrievable byte for byte, and a file can be checked against one.

#include "journal/ReportContent.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Journal;

// The report of the sample of this name as it would be issued now, with no
// number; unknown samples throw JournalError.
ReportContent ReportDraftOf(const Journal& journal, const QString& sampleName, std::int8_t language);

// Before issuing: what is missing (issuing refuses), what to warn of (issuing
// goes on only when the caller asked to despite them), and whether it would
// be a revision (which needs a reason) of which number.
struct ReportReadiness {
    std::vector<ReportField> Missing;
    std::vector<ReportWarning> Warnings;
    QString Number;         // the sample's number where one was issued before
    int Revision = 1;       // the revision issuing would give
    bool Unchanged = false; // the last revision says all of this already
};
ReportReadiness ReportReadinessOf(const Journal& journal, const QString& sampleName, std::int8_t language);

struct ReportIssue {
    QString SampleName;
    std::int8_t Language = 0;
    QString Reason;               // why a revision: required for one
    bool DespiteWarnings = false; // the person saw the warnings and goes on
};

// The PDF of the content as issued (its number, revision and day filled in).
using ReportRenderer = std::function<QByteArray(const ReportContent& content)>;

struct IssuedReport {
    qint64 Id = -1;
    QString Number;
    int Revision = 0;
    qint64 SampleId = -1;
    QString SampleName;
    std::int8_t Language = 0;
    QDateTime IssuedAt; // UTC
    QString IssuedBy;
    QString Reason;
    int Replaces = 0; // the revision it replaces; 0 for the first
    QByteArray PdfSha256;
    QByteArray Pdf;     // filled where asked for
    QByteArray Content; // the frozen content's JSON, where asked for
};

// A refusal to issue: fields missing, warnings not agreed to, nothing
// changed since the last revision, or a revision without a reason. The
// message says which, in the interface language.
class ReportRefused : public JournalError {
public:
    ReportRefused(const QString& message, std::vector<ReportField> missing, std::vector<ReportWarning> warnings)
        : JournalError(message), Missing(std::move(missing)), Warnings(std::move(warnings))
    {}
    std::vector<ReportField> Missing;
    std::vector<ReportWarning> Warnings;
};

// Issues the sample's report: its first revision under a new number, or the
// next revision of its number (with the reason, the revision it replaces and
// what changed since). Throws ReportRefused, or JournalError where the
// journal cannot be written; the journal is then as it was.
IssuedReport IssueReport(const Journal& journal, const ReportIssue& issue, const ReportRenderer& render);

// Every revision issued, by number and revision (of one sample where named),
// without their PDF and content.
std::vector<IssuedReport> IssuedReportsOf(const Journal& journal, const std::optional<QString>& sampleName = {});
// One revision with its PDF and content; revision 0: the last one.
std::optional<IssuedReport> IssuedReportOf(const Journal& journal, const QString& number, int revision = 0);

// What a file is against the journal's revisions of a number.
struct ReportVerification {
    int Matches = 0;          // the revision the file is byte for byte; 0 none
    QByteArray FileSha256;    // of the file
    std::vector<int> Damaged; // revisions whose stored PDF no longer has the hash they were issued with
};
// Against one revision, or every revision of the number when 0; an unknown
// number or revision throws JournalError.
ReportVerification VerifyReportFile(const Journal& journal, const QString& number, int revision,
                                    const QByteArray& file);

// The number of the year's running series: "2026-0042".
QString ReportNumberText(int year, int running);
// Whether a revision's stored PDF still has the hash it was issued with.
bool PdfIntact(const IssuedReport& report);

// What is missing and what to warn of, in the language asked for (0
// Russian, 1 English); days as reports write them ("01.03.2024" /
// "2024-03-01").
QString ReportFieldText(ReportField field, std::int8_t language);
QString ReportWarningText(const ReportWarning& warning, std::int8_t language);
QString ReportDayText(const QDate& day, std::int8_t language);
