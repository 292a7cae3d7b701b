// Reports in the journal, on a real SQLite file and a real PostgreSQL server:
// a draft's content, the refusals before an issue, numbers of the running
// series (never two alike, also from two PCs at once; none taken by an issue
// that failed), revisions that name the one they replace and what changed,
// the stored PDF byte for byte and a file checked against it.

#include "journal/JournalReports.h"
#include "journal/JournalHistory.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/ReportSamples.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {

// What the journal's tests take for a PDF: bytes that name the revision, so
// each revision's are its own. The real PDF is output/protocol's test.
QByteArray PdfOf(const ReportContent& content)
{
    // Builds the PDF bytes from the number, revision, measurement count and reason. Two revisions
    // of one number therefore differ at least in their "/revision" part, which gives each revision
    // its own SHA-256.
    return "%PDF-report " + content.Number.toUtf8() + '/' + QByteArray::number(content.Revision) + ' ' +
           QByteArray::number(content.Measurements.size()) + ' ' + content.Reason.toUtf8();
}

// Issued numbers follow today's year, not the year of the worked measurements, so every expected
// number is built from the current date.
QString ThisYear(int running)
{
    return ReportNumberText(QDate::currentDate().year(), running);
}

QByteArray Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

class JournalReportsTest : public JournalBackendTest {
protected:
    // Defaults to language 0, which these tests treat as Russian. The last field is false, meaning
    // no warning was acknowledged, so any warning makes the issue throw ReportRefused.
    IssuedReport Issue(const QString& sample, const QString& reason = {}, std::int8_t language = 0)
    {
        return IssueReport(*journal_, {sample, language, reason, false}, PdfOf);
    }

    // Picks a sample's member by its position in the order List returns; at() throws
    // std::out_of_range if the sample has fewer members.
    qint64 MemberId(const QString& sample, int index)
    {
        JournalFilter members;
        members.Sample = sample;
        return journal_->List(members).at(static_cast<std::size_t>(index)).Id;
    }

    // Counts through RawSql, outside the journal, so the result is the table as stored.
    long long Count(const QString& table)
    {
        return RawSql(location_, {QStringLiteral("SELECT count(*) FROM ") + table}).toLongLong();
    }

    // The history's report entries: kind, subject, why, after.
    std::vector<std::array<QString, 4>> ReportHistory()
    {
        std::vector<std::array<QString, 4>> entries;
        // Reads ids 1 to count(*) one column at a time. This relies on history ids running from 1
        // without gaps.
        const auto rows = RawSql(location_, {QStringLiteral("SELECT count(*) FROM history")}).toInt();
        for (int id = 1; id <= rows; ++id) {
            const QString kind = QString::fromUtf8(
                RawSql(location_, {QStringLiteral("SELECT kind FROM history WHERE id = %1").arg(id)}).toByteArray());
            // Keeps only the report-issue and report-revise kinds, dropping the laboratory, meter
            // and sample entries that setup writes.
            if (!kind.startsWith(QLatin1String("report")))
                continue;
            const auto field = [&](const char* column) {
                return QString::fromUtf8(
                    RawSql(location_,
                           {QStringLiteral("SELECT %1 FROM history WHERE id = %2").arg(QLatin1String(column)).arg(id)})
                        .toByteArray());
            };
            entries.push_back({kind, field("subject"), field("why"), field("after_state")});
        }
        return entries;
    }
};

TEST_P(JournalReportsTest, ADraftHoldsTheFieldsTheMeasurementsWithTheirExclusionAndTheFiguresOfTheCountedOnes)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name);
    // Withdraws the member at index 5 in the database, behind the journal's back. The draft must
    // leave it out, so the worked sample's nine measurements become eight.
    WithdrawMeasurement(location_, MemberId(name, 5), QStringLiteral("не тот образец"));
    // Language 1 is English, which is why the material comes back translated.
    const ReportContent draft = ReportDraftOf(*journal_, name, 1);
    EXPECT_TRUE(draft.Draft());
    EXPECT_EQ(draft.Language, 1);
    EXPECT_EQ(draft.Sample.Customer, QStringLiteral("ООО «Тёплый дом»"));
    EXPECT_EQ(draft.Laboratory.Accreditation, QStringLiteral("RA.RU.21АБ12"));
    EXPECT_EQ(draft.Method, QStringLiteral("ГОСТ 7076-99, зонд 60 мм"));
    EXPECT_EQ(draft.Material(), QStringLiteral("Aerated concrete D500")) << "English where the journal knows it";
    ASSERT_EQ(draft.Measurements.size(), 8u) << "the withdrawn one leaves the report";
    // The worked sample's excluded measurement stays in the report at index 2, flagged and with
    // its reason, rather than being dropped like the withdrawn one.
    EXPECT_TRUE(draft.Measurements[2].Excluded);
    EXPECT_EQ(draft.Measurements[2].ExclusionReason, kWorkedReason);
    EXPECT_EQ(draft.Measurements[0].RecordNumber, kWorkedFirstRecord);
    // Eight reported minus one excluded leaves seven counted into the figures.
    EXPECT_EQ(draft.Figures.Budget.Figures.Count, 7);
    EXPECT_EQ(draft.Figures.Excluded, 1);
    EXPECT_EQ(draft.Figures.ErrorLimitPercent, 1.0);
    ASSERT_EQ(draft.Meters.size(), 1u);
    ASSERT_TRUE(draft.Meters[0].Registered);
    EXPECT_EQ(draft.Meters[0].Registered->Serial, QStringLiteral("0420"));
    EXPECT_EQ(draft.Meters[0].TestDays, std::vector<QDate>{kWorkedDay});
    EXPECT_EQ(draft.FirstDay(), kWorkedDay);
    const auto moisture = draft.Moisture();
    ASSERT_TRUE(moisture);
    // Moisture is derived from the masses as (wet − dry) / dry · 100, that is (250.4 − 240.1) /
    // 240.1 · 100 ≈ 4.29 %.
    EXPECT_NEAR(*moisture, (250.4 - 240.1) / 240.1 * 100, 1e-12);
    // A draft allocates no number and stores no report.
    EXPECT_EQ(Count(QStringLiteral("reports")), 0) << "a draft takes nothing";
    EXPECT_EQ(Count(QStringLiteral("report_numbers")), 0);
}

// The sample's material in the report's language where the journal knows
// the material in both, whichever the sample was given in; as given where
// the journal knows no other name.
TEST_P(JournalReportsTest, TheMaterialIsNamedInTheReportsLanguageWhereTheJournalKnowsIt)
{
    SetUpWorkedSample(*journal_, QStringLiteral("Стена 1"));
    // A measurement whose material the journal has only one name for, so the last cases can check
    // that such a name is printed as given.
    Measurements russianOnly{
        SampleMeasurement(900, QDateTime(QDate(2024, 5, 6), QTime(9, 0)), 0.7, QStringLiteral("Кирпич"), QString())};
    journal_->Import(russianOnly, {QDateTime(QDate(2024, 5, 6), QTime(12, 0)), kWorkedMeter, {}});
    // Russian or English input each give the name in the report's language. The single-name
    // material, and one the journal has never seen, stay unchanged in either language.
    const struct {
        const char* material;
        std::int8_t language;
        const char* printed;
    } cases[] = {
        {"Газобетон D500", 1, "Aerated concrete D500"},
        {"Газобетон D500", 0, "Газобетон D500"},
        {"Aerated concrete D500", 0, "Газобетон D500"},
        {"Aerated concrete D500", 1, "Aerated concrete D500"},
        {"Кирпич", 1, "Кирпич"},
        {"Пенополистирол ПСБ-С-25", 1, "Пенополистирол ПСБ-С-25"},
    };
    int n = 0;
    // Each case is a new sample with the same single member, the first measurement of "Стена 1",
    // so only the material differs between cases.
    for (const auto& c : cases) {
        JournalSample sample = WorkedSample(QStringLiteral("Образец %1").arg(++n));
        sample.Material = QString::fromUtf8(c.material);
        journal_->AddSample(sample, std::vector<qint64>{MemberId(QStringLiteral("Стена 1"), 0)});
        EXPECT_EQ(ReportDraftOf(*journal_, sample.Name, c.language).Material(), QString::fromUtf8(c.printed))
            << c.material << " in " << (c.language == 1 ? "English" : "Russian");
    }
}

// A sample's fields are emptied behind the program's back: the journal
// refuses a sample without its required fields when it is added, but one
// from before the journal kept them, or written by another program, may
// still lack them.
TEST_P(JournalReportsTest, AnIssueIsRefusedNamingEachFieldMissingAndTakesNoNumber)
{
    // Each case empties exactly one thing: a sample column through raw SQL, or a laboratory field
    // through emptyLaboratory. It names the one field that must then be reported missing.
    struct Case {
        const char* what;
        const char* column; // the sample's column emptied, or none
        QVariant empty;
        std::function<void(LaboratoryDetails&)> emptyLaboratory;
        ReportField missing;
    };
    const auto none = [](LaboratoryDetails&) {};
    // Two forms of empty: whitespace only, and SQL NULL. Each must count as missing.
    const QVariant blank(QByteArray("  "));
    const QVariant null{QMetaType(QMetaType::QByteArray)};
    // The method case also clears the laboratory's default method, because the sample's method
    // falls back to it. The received case uses a NULL typed as an integer, matching how that
    // column stores a date.
    const Case cases[] = {
        {"sample id", "sample_code", null, none, ReportField::SampleId},
        {"material", "material", blank, none, ReportField::Material},
        {"customer", "customer", null, none, ReportField::Customer},
        {"received", "received", QVariant(QMetaType(QMetaType::LongLong)), none, ReportField::Received},
        {"operator", "operator", blank, none, ReportField::Operator},
        {"method, the laboratory's default too", "method", null, [](LaboratoryDetails& l) { l.DefaultMethod.clear(); },
         ReportField::Method},
        {"laboratory's name", nullptr, {}, [](LaboratoryDetails& l) { l.Name.clear(); }, ReportField::LaboratoryName},
        {"address", nullptr, {}, [](LaboratoryDetails& l) { l.Address.clear(); }, ReportField::LaboratoryAddress},
        {"accreditation",
         nullptr,
         {},
         [](LaboratoryDetails& l) { l.Accreditation.clear(); },
         ReportField::Accreditation},
        {"checked by", nullptr, {}, [](LaboratoryDetails& l) { l.CheckedBy.clear(); }, ReportField::CheckedBy},
        {"head", nullptr, {}, [](LaboratoryDetails& l) { l.Head.clear(); }, ReportField::Head},
    };
    journal_->Import(WorkedMeasurements(), {QDateTime(kWorkedDay, QTime(12, 0)), kWorkedMeter, {}});
    SetMeter(*journal_, WorkedMeter());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sample per case, so columns emptied in earlier rounds don't add to this round's
        // missing list.
        const JournalSample sample = WorkedSample(QStringLiteral("Образец %1").arg(++n));
        LaboratoryDetails lab = WorkedLaboratory();
        c.emptyLaboratory(lab);
        // The laboratory is set again every round from complete details, so only this case's field
        // is empty.
        SetLaboratory(*journal_, lab);
        // The sample is added complete and emptied afterwards, because AddSample refuses a sample
        // that lacks required fields.
        journal_->AddSample(sample, std::vector<qint64>{1, 2, 3});
        if (c.column)
            BoundSql(location_, QStringLiteral("UPDATE samples SET %1 = ? WHERE id = ?").arg(QLatin1String(c.column)),
                     {c.empty, journal_->SampleNamed(sample.Name)->Sample.Id});
        // Readiness must list exactly the one emptied field, no more and no fewer.
        EXPECT_EQ(ReportReadinessOf(*journal_, sample.Name, 0).Missing, std::vector<ReportField>{c.missing});
        try {
            Issue(sample.Name);
            ADD_FAILURE() << "issued";
        } catch (const ReportRefused& refused) {
            EXPECT_EQ(refused.Missing, std::vector<ReportField>{c.missing});
            // The exception's text must contain the field's readable name in language 0.
            EXPECT_TRUE(QString::fromStdString(refused.what()).contains(ReportFieldText(c.missing, 0)))
                << refused.what();
        }
    }
    // A filter that takes no measurement, so the sample "Пустой" is added with none.
    JournalFilter nothing;
    nothing.Min = 9;
    journal_->AddSample(WorkedSample(QStringLiteral("Пустой")), nothing);
    SetLaboratory(*journal_, WorkedLaboratory());
    // Everything else is in place this time, so the only reason left for the refusal is the empty
    // sample.
    EXPECT_THROW(Issue(QStringLiteral("Пустой")), ReportRefused) << "no measurement to report";
    // An unknown sample is a JournalError, not a ReportRefused.
    EXPECT_THROW(Issue(QStringLiteral("Нет такого")), JournalError);
    EXPECT_EQ(Count(QStringLiteral("reports")), 0);
    EXPECT_EQ(Count(QStringLiteral("report_numbers")), 0) << "a refused issue takes no number";
    // Refusals and lookup errors write no report entries to the history.
    EXPECT_TRUE(ReportHistory().empty());
}

TEST_P(JournalReportsTest, AMeterWhoseVerificationHadExpiredOnATestDayIsIssuedOnlyWhenTheWarningWasSeen)
{
    const QString name = QStringLiteral("Стена 2");
    // The meter's verification runs until the day before the test day, so the measurements fall
    // after it.
    SetUpWorkedSample(*journal_, name, 1.0, kWorkedDay.addDays(-1));
    const ReportReadiness readiness = ReportReadinessOf(*journal_, name, 0);
    EXPECT_TRUE(readiness.Missing.empty());
    ASSERT_EQ(readiness.Warnings.size(), 1u);
    EXPECT_EQ(readiness.Warnings[0].What, ReportWarning::Kind::VerificationExpired);
    EXPECT_EQ(readiness.Warnings[0].Days, std::vector<QDate>{kWorkedDay});
    EXPECT_EQ(ReportWarningText(readiness.Warnings[0], 0),
              QStringLiteral("поверка прибора «%1» действовала до 03.03.2024; измерения 04.03.2024 выполнены после "
                             "истечения её срока")
                  .arg(kWorkedMeter));
    // Without the acknowledgment flag the issue must throw, carrying the single warning.
    try {
        Issue(name);
        ADD_FAILURE() << "issued without the warning seen";
    } catch (const ReportRefused& refused) {
        EXPECT_EQ(refused.Warnings.size(), 1u);
    }
    EXPECT_EQ(Count(QStringLiteral("reports")), 0);
    // The same request with the warning acknowledged goes through. It takes number 1 of the year
    // because the refused attempt took none.
    const IssuedReport issued = IssueReport(*journal_, {name, 0, {}, true}, PdfOf);
    EXPECT_EQ(issued.Number, ThisYear(1));
}

TEST_P(JournalReportsTest, EverySampleGetsTheNextNumberOfTheYearAndARevisionKeepsItNamingTheOneItReplaces)
{
    const QString first = QStringLiteral("Стена 1");
    const QString second = QStringLiteral("Стена 2");
    const qint64 firstId = SetUpWorkedSample(*journal_, first);
    // The second sample gets its own verification date and is tested one day later.
    SetUpWorkedSample(*journal_, second, 1.0, QDate(2025, 3, 1), kWorkedDay.addDays(1));
    const IssuedReport a = Issue(first);
    const IssuedReport b = Issue(second);
    EXPECT_EQ(a.Number, ThisYear(1));
    EXPECT_EQ(b.Number, ThisYear(2)) << "two samples the same day get two numbers";
    EXPECT_EQ(a.Revision, 1);
    // A first revision replaces nothing, which is given as 0.
    EXPECT_EQ(a.Replaces, 0);

    // Unchanged: nothing to revise.
    EXPECT_TRUE(ReportReadinessOf(*journal_, first, 0).Unchanged);
    // An unchanged sample cannot be revised, even when a reason is given.
    EXPECT_THROW(Issue(first, QStringLiteral("ещё раз")), ReportRefused);

    // A person includes the excluded one again and excludes another.
    const qint64 again = MemberId(first, kWorkedExcluded);
    const qint64 excluded = MemberId(first, 4);
    // Both membership changes are written in the database, behind the journal's back; readiness
    // must still see them.
    IncludeInSample(location_, firstId, again);
    ExcludeFromSample(location_, firstId, excluded, QStringLiteral("зонд сдвинут"));
    const ReportReadiness readiness = ReportReadinessOf(*journal_, first, 0);
    EXPECT_FALSE(readiness.Unchanged);
    EXPECT_EQ(readiness.Number, a.Number);
    EXPECT_EQ(readiness.Revision, 2);
    // A revision without a reason is refused.
    EXPECT_THROW(Issue(first), ReportRefused) << "a revision asks why";
    const IssuedReport revised = Issue(first, QStringLiteral("исключение пересмотрено"));
    EXPECT_EQ(revised.Number, a.Number);
    EXPECT_EQ(revised.Revision, 2);
    EXPECT_EQ(revised.Replaces, 1);
    EXPECT_EQ(revised.Reason, QStringLiteral("исключение пересмотрено"));

    const auto stored = IssuedReportOf(*Reopen(), a.Number);
    ASSERT_TRUE(stored) << "the last revision by default";
    EXPECT_EQ(stored->Revision, 2);
    const QJsonObject content = QJsonDocument::fromJson(stored->Content).object();
    const QJsonObject issue = content.value(QStringLiteral("issue")).toObject();
    EXPECT_EQ(issue.value(QStringLiteral("replaces")).toObject().value(QStringLiteral("revision")).toInt(), 1);
    EXPECT_EQ(issue.value(QStringLiteral("reason")).toString(), revised.Reason);
    std::vector<QString> kinds;
    for (const QJsonValue& change : issue.value(QStringLiteral("changes")).toArray())
        kinds.push_back(change.toObject().value(QStringLiteral("kind")).toString());
    // The recorded changes are the re-included measurement, the newly excluded one, and then the
    // result, since the counted set changed.
    EXPECT_EQ(kinds, (std::vector<QString>{QStringLiteral("measurement-included"),
                                           QStringLiteral("measurement-excluded"), QStringLiteral("result")}));

    const auto history = ReportHistory();
    // Three report entries: the issue of a, the issue of b, and the revision of a.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0][0], QStringLiteral("report-issue"));
    EXPECT_EQ(history[0][1], QStringLiteral("report %1/1").arg(a.Number));
    EXPECT_EQ(history[2][0], QStringLiteral("report-revise"));
    EXPECT_EQ(history[2][1], QStringLiteral("report %1/2").arg(a.Number));
    EXPECT_EQ(history[2][2], revised.Reason) << "the history has the reason";
    // The history's after-state holds the hex SHA-256 of the revision's PDF, tying the stored
    // bytes to the chained history.
    EXPECT_EQ(QJsonDocument::fromJson(history[2][3].toUtf8()).object().value(QStringLiteral("pdf_sha256")).toString(),
              QString::fromLatin1(Sha256(revised.Pdf).toHex()));
}

TEST_P(JournalReportsTest, EveryRevisionStaysRetrievableByteForByte)
{
    const QString name = QStringLiteral("Стена 1");
    const qint64 id = SetUpWorkedSample(*journal_, name);
    const IssuedReport first = Issue(name);
    IncludeInSample(location_, id, MemberId(name, kWorkedExcluded));
    const IssuedReport second = Issue(name, QStringLiteral("без исключений"));
    const auto other = Reopen();
    // Both revisions are read through a new connection, so they come from storage.
    for (const IssuedReport& issued : {first, second}) {
        const auto stored = IssuedReportOf(*other, issued.Number, issued.Revision);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Pdf, issued.Pdf);
        EXPECT_EQ(stored->PdfSha256, Sha256(issued.Pdf));
        EXPECT_TRUE(PdfIntact(*stored));
        EXPECT_EQ(stored->SampleName, name);
    }
    EXPECT_NE(first.Pdf, second.Pdf);
    // A revision never issued and a number never given both yield nothing rather than an error.
    EXPECT_FALSE(IssuedReportOf(*other, first.Number, 3));
    EXPECT_FALSE(IssuedReportOf(*other, QStringLiteral("1999-0001")));
    const std::vector<IssuedReport> all = IssuedReportsOf(*other);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Revision, 1);
    EXPECT_EQ(all[1].Revision, 2);
    // The list carries each revision's metadata only; its Pdf is empty.
    EXPECT_TRUE(all[0].Pdf.isEmpty()) << "a list carries no PDF";
    // An unknown sample gives an empty list rather than an error.
    EXPECT_EQ(IssuedReportsOf(*other, QStringLiteral("Нет такого")).size(), 0u);
}

TEST_P(JournalReportsTest, AFileOrAStoredPdfChangedAfterTheIssueIsFoundByItsHash)
{
    const QString name = QStringLiteral("Стена 1");
    const qint64 id = SetUpWorkedSample(*journal_, name);
    const IssuedReport first = Issue(name);
    IncludeInSample(location_, id, MemberId(name, kWorkedExcluded));
    const IssuedReport second = Issue(name, QStringLiteral("без исключений"));

    // Revision 0 checks the file against every revision of the number; here it matches revision 2.
    ReportVerification v = VerifyReportFile(*journal_, first.Number, 0, second.Pdf);
    EXPECT_EQ(v.Matches, 2) << "any revision of the number";
    EXPECT_TRUE(v.Damaged.empty());
    // Naming a revision checks against that revision alone, so revision 2's PDF does not match
    // revision 1.
    EXPECT_EQ(VerifyReportFile(*journal_, first.Number, 1, first.Pdf).Matches, 1);
    EXPECT_EQ(VerifyReportFile(*journal_, first.Number, 1, second.Pdf).Matches, 0);
    QByteArray edited = first.Pdf;
    // Changing the last byte stands for a copy edited on disk after the issue.
    edited[edited.size() - 1] = 'X';
    v = VerifyReportFile(*journal_, first.Number, 0, edited);
    EXPECT_EQ(v.Matches, 0) << "a copy changed on disk";
    EXPECT_EQ(v.FileSha256, Sha256(edited));
    EXPECT_THROW(VerifyReportFile(*journal_, QStringLiteral("1999-0001"), 0, first.Pdf), JournalError);
    // An unknown number or an unknown revision raises JournalError rather than returning zero
    // matches.
    EXPECT_THROW(VerifyReportFile(*journal_, first.Number, 7, first.Pdf), JournalError);

    // Behind the program's back: the first revision's PDF, then the second's
    // PDF and hash together.
    BoundSql(location_, QStringLiteral("UPDATE reports SET pdf = ? WHERE revision = 1"), {edited});
    // Revision 1 keeps its stored hash, so the issued file still matches it. Revision 2's PDF and
    // hash agree with each other but not with the hash in the history. Both revisions are
    // therefore reported damaged.
    BoundSql(location_, QStringLiteral("UPDATE reports SET pdf = ?, pdf_sha256 = ? WHERE revision = 2"),
             {edited, Sha256(edited)});
    v = VerifyReportFile(*journal_, first.Number, 0, first.Pdf);
    EXPECT_EQ(v.Matches, 1) << "the copy issued still is revision 1";
    EXPECT_EQ(v.Damaged, (std::vector<int>{1, 2}));
    EXPECT_EQ(VerifyReportFile(*journal_, first.Number, 0, edited).Matches, 0)
        << "a stored hash changed with its PDF disagrees with the history";
    // Revision 1's stored PDF no longer fits its stored hash.
    EXPECT_FALSE(PdfIntact(*IssuedReportOf(*journal_, first.Number, 1)));
}

TEST_P(JournalReportsTest, AnIssueThatFailsLeavesNothingAndItsNumberIsNeverSeen)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name);
    QString seen;
    // A renderer that records the number it was handed and then throws, so the issue fails after a
    // number was drawn.
    const auto failing = [&seen](const ReportContent& content) -> QByteArray {
        seen = content.Number;
        throw JournalError(QStringLiteral("the PDF failed"));
    };
    EXPECT_THROW(IssueReport(*journal_, {name, 0, {}, false}, failing), JournalError);
    EXPECT_EQ(seen, ThisYear(1)) << "the number the failed issue had in hand";
    // A renderer returning no bytes also fails the issue.
    EXPECT_THROW(IssueReport(*journal_, {name, 0, {}, false}, [](const ReportContent&) { return QByteArray(); }),
                 JournalError)
        << "an empty PDF is no PDF";
    EXPECT_EQ(Count(QStringLiteral("reports")), 0);
    EXPECT_TRUE(ReportHistory().empty());
    // The number went back with the rest: no PDF ever left the journal with
    // it, so the next issue takes it and it is on one report only.
    EXPECT_EQ(Issue(name).Number, ThisYear(1));
    // The counter stands at 1: the number drawn by the failed attempts went back and was then
    // taken once.
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT last FROM report_numbers")}).toInt(), 1);
}

TEST_P(JournalReportsTest, TwoPcsIssuingAtTheSameMomentGetTwoNumbers)
{
    // Eight samples, each tested on a different day, so each one is issued on its own.
    constexpr int kRounds = 4;
    for (int i = 0; i < 2 * kRounds; ++i)
        SetUpWorkedSample(*journal_, QStringLiteral("Образец %1").arg(i), 1.0, QDate(2025, 3, 1),
                          kWorkedDay.addDays(i));
    std::vector<QString> numbers(2 * kRounds);
    std::vector<std::string> failures;
    std::mutex failed;
    // The barrier releases both threads into each round's issue together, so that they compete for
    // the next number.
    std::barrier start(2);
    const auto pc = [&](int side) {
        try {
            // Each thread makes its own Journal, because a Qt SQL connection may only be used in
            // the thread that created it.
            Journal own(location_); // a connection of its own
            for (int round = 0; round < kRounds; ++round) {
                // Side 0 takes the even samples and side 1 the odd ones, so the threads never
                // issue the same sample and each slot of numbers is written by one thread only.
                const int sample = 2 * round + side;
                start.arrive_and_wait();
                numbers[static_cast<std::size_t>(sample)] =
                    IssueReport(own, {QStringLiteral("Образец %1").arg(sample), 0, {}, false}, PdfOf).Number;
            }
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> lock(failed);
            failures.push_back(e.what());
        }
    };
    std::thread one(pc, 0);
    std::thread two(pc, 1);
    one.join();
    two.join();
    ASSERT_TRUE(failures.empty()) << failures.front();
    const std::set<QString> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size());
    // Beyond being distinct, the eight numbers must be exactly 1 to 8 of this year, so a number
    // skipped under contention shows up here.
    for (int i = 1; i <= 2 * kRounds; ++i)
        EXPECT_TRUE(distinct.count(ThisYear(i))) << "no gap: " << ThisYear(i).toStdString();
}

// Two PCs issuing the same sample at once: the one that comes second finds
// it issued and unchanged, so the sample never gets two numbers.
TEST_P(JournalReportsTest, TwoPcsIssuingOneSampleAtOnceGiveItOneNumber)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name);
    std::atomic<int> issued = 0, refused = 0;
    std::vector<std::string> failures;
    std::mutex failed;
    std::barrier start(2);
    const auto pc = [&] {
        try {
            Journal own(location_);
            start.arrive_and_wait();
            IssueReport(own, {name, 0, {}, false}, PdfOf);
            ++issued;
        } catch (const ReportRefused&) {
            // Refusal is the expected result for whichever thread comes second: it finds the
            // sample already issued and unchanged.
            ++refused;
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> lock(failed);
            failures.push_back(e.what());
        }
    };
    std::thread one(pc);
    std::thread two(pc);
    one.join();
    two.join();
    ASSERT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(issued, 1);
    EXPECT_EQ(refused, 1);
    const std::vector<IssuedReport> reports = IssuedReportsOf(*journal_);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Number, ThisYear(1));
    // Only one number was ever drawn, so the losing thread took none either.
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT last FROM report_numbers")}).toInt(), 1);
}

TEST_P(JournalReportsTest, ANumberAlreadyInTheSeriesIsNeverGivenAgain)
{
    // Another program numbered reports of this year before (say, by hand):
    // the series goes on after them.
    BoundSql(location_, QStringLiteral("INSERT INTO report_numbers (year, last) VALUES (?, ?)"),
             {QDate::currentDate().year(), 41});
    SetUpWorkedSample(*journal_, QStringLiteral("Стена 1"));
    EXPECT_EQ(Issue(QStringLiteral("Стена 1")).Number, ThisYear(42));
}

TEST_P(JournalReportsTest, ARevisionSaysWhatChangedSinceTheOneBefore)
{
    const QString name = QStringLiteral("Стена 1");
    const qint64 id = SetUpWorkedSample(*journal_, name);
    Issue(name);
    const qint64 withdrawn = MemberId(name, 0);
    // Several kinds of change after the first issue: a withdrawal, a note, the customer edited in
    // the database, the laboratory's head, and the meter's certificate. The revision below is also
    // asked in language 1, unlike the first issue.
    WithdrawMeasurement(location_, withdrawn, QStringLiteral("ошибка оператора"));
    journal_->SetNotes(MemberId(name, 1), QStringLiteral("повтор"));
    BoundSql(location_, QStringLiteral("UPDATE samples SET customer = ? WHERE id = ?"),
             {QStringLiteral("АО «Дом»").toUtf8(), id});
    LaboratoryDetails lab = WorkedLaboratory();
    lab.Head = QStringLiteral("Кузнецов К. К.");
    SetLaboratory(*journal_, lab);
    RegisteredMeter meter = WorkedMeter();
    meter.Certificate = QStringLiteral("С-ВЯ/02-03-2024/778");
    SetMeter(*journal_, meter);
    const IssuedReport revised = Issue(name, QStringLiteral("исправления"), 1);
    const QJsonArray changes = QJsonDocument::fromJson(IssuedReportOf(*journal_, revised.Number)->Content)
                                   .object()
                                   .value(QStringLiteral("issue"))
                                   .toObject()
                                   .value(QStringLiteral("changes"))
                                   .toArray();
    // A change names either a field or a subject, and the two are concatenated here. The meter
    // change carries both, so it reads as "certificate" followed by the meter's name.
    std::vector<std::array<QString, 4>> seen; // kind, field or subject, before, after
    for (const QJsonValue& value : changes) {
        const QJsonObject c = value.toObject();
        const QJsonValue before = c.value(QStringLiteral("before"));
        const QJsonValue after = c.value(QStringLiteral("after"));
        seen.push_back({c.value(QStringLiteral("kind")).toString(),
                        c.value(QStringLiteral("field")).toString() + c.value(QStringLiteral("subject")).toString(),
                        before.isString() ? before.toString() : QString(),
                        after.isString() ? after.toString() : QString()});
    }
    // The expected order: language first, then the sample, laboratory, meter, the measurement
    // changes, and the result last.
    const std::vector<std::array<QString, 4>> expected = {
        {QStringLiteral("language"), {}, QStringLiteral("ru"), QStringLiteral("en")},
        {QStringLiteral("sample"), QStringLiteral("customer"), QStringLiteral("ООО «Тёплый дом»"),
         QStringLiteral("АО «Дом»")},
        {QStringLiteral("laboratory"), QStringLiteral("head"), QStringLiteral("Иванова И. И."),
         QStringLiteral("Кузнецов К. К.")},
        {QStringLiteral("meter"), QStringLiteral("certificate") + kWorkedMeter, QStringLiteral("С-ВЯ/01-03-2024/777"),
         QStringLiteral("С-ВЯ/02-03-2024/778")},
        {QStringLiteral("measurement-withdrawn"), {}, {}, QStringLiteral("ошибка оператора")},
        {QStringLiteral("measurement"), QStringLiteral("notes"), {}, QStringLiteral("повтор")},
        {QStringLiteral("result"), {}, {}, {}},
    };
    EXPECT_EQ(seen, expected);
    // The withdrawal entry at index 4 names the measurement by its id.
    EXPECT_EQ(
        changes[4].toObject().value(QStringLiteral("measurement")).toObject().value(QStringLiteral("id")).toInteger(),
        withdrawn);
}

// A failing check of the worked meter: three readings of 0.0350, so
//   U_lab = 2·0.01·0.0350/√3 = 0.000404145,
//   E_n = 0.0010/√(0.000404145² + 0.0005²) = 0.0010/0.000642910 = 1.5554 > 1.
const QDate kFailedCheckDay(2024, 3, 2);
constexpr double kFailedCheckValue = 0.0350;
// The E_n of both checks, worked out by hand above and in ReportSamples.h.
constexpr double kPassedError = 0.47032;
// Both values are rounded to five decimals, which the tolerance of 1e-5 below allows for.
constexpr double kFailedError = 1.55543;

// The worked sample with its meter's last check before the measurements as
// a case asks: the passed one of the worked example, a failed one after it,
// or none at all.
enum class LastCheckCase { Passed, Failed, None };

void SetUpCheckCase(Journal& journal, LastCheckCase which)
{
    // In the None case the worked sample is set up without its passed check. In the Failed case a
    // later failing check is added before the test day and becomes the last one.
    SetUpWorkedSample(journal, QStringLiteral("Стена 1"), 1.0, QDate(2025, 3, 1), kWorkedDay,
                      which != LastCheckCase::None);
    if (which == LastCheckCase::Failed)
        AddWorkedCheck(journal, QStringLiteral("Проверка 02.03.2024"), kFailedCheckDay, kFailedCheckValue, 95);
}

TEST_P(JournalReportsTest, EachMetersLastCheckBeforeTheMeasurementsIsFrozenInTheIssuedReport)
{
    const struct {
        const char* what;
        LastCheckCase which;
        QDate day;
        double error;
        bool passed;
    } cases[] = {
        {"passed", LastCheckCase::Passed, kWorkedCheckDay, kPassedError, true},
        {"failed", LastCheckCase::Failed, kFailedCheckDay, kFailedError, false},
        {"none", LastCheckCase::None, {}, 0, false},
    };
    const QString name = QStringLiteral("Стена 1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new journal on the same backend for each case, so that checks from one case don't
        // carry over into the next.
        Journal journal(LocationOf(NewJournalText(GetParam())));
        SetUpCheckCase(journal, c.which);
        const ReportContent draft = ReportDraftOf(journal, name, 0);
        ASSERT_EQ(draft.Meters.size(), 1u);
        const std::optional<ReportCheck>& last = draft.Meters[0].LastCheck;
        // A last check exists exactly when the case names a day; the None case's default date is
        // invalid.
        ASSERT_EQ(last.has_value(), c.day.isValid());
        if (last) {
            EXPECT_EQ(last->Day, c.day);
            EXPECT_EQ(last->Reference, kWorkedReference);
            ASSERT_TRUE(last->NormalisedError);
            EXPECT_NEAR(*last->NormalisedError, c.error, 1e-5);
            EXPECT_EQ(last->Passed, c.passed);
        }
        // Issued with warnings acknowledged, because the failed and the none cases raise one.
        const IssuedReport issued = IssueReport(journal, {name, 0, {}, true}, PdfOf);
        // Reads revision 1's last_check from storage on each call, so that later calls show
        // whether the stored content changed.
        const auto frozen = [&] {
            const QJsonObject content =
                QJsonDocument::fromJson(IssuedReportOf(journal, issued.Number, 1)->Content).object();
            return content.value(QStringLiteral("meters"))
                .toArray()
                .at(0)
                .toObject()
                .value(QStringLiteral("last_check"));
        };
        const QJsonValue kept = frozen();
        if (last) {
            const QJsonObject check = kept.toObject();
            EXPECT_EQ(check.value(QStringLiteral("day")).toString(), c.day.toString(Qt::ISODate));
            EXPECT_EQ(check.value(QStringLiteral("reference")).toString(), kWorkedReference);
            EXPECT_NEAR(check.value(QStringLiteral("normalised_error")).toDouble(), c.error, 1e-5);
            EXPECT_EQ(check.value(QStringLiteral("passed")).toBool(), c.passed);
        } else {
            EXPECT_TRUE(kept.isNull()) << "none before the measurements";
        }

        // A newer check before the measurements: the draft names it, the
        // issued revision stays as it was, and a new revision says so.
        AddWorkedCheck(journal, QStringLiteral("Проверка 03.03.2024"), QDate(2024, 3, 3), kWorkedCheckValue, 98);
        EXPECT_EQ(ReportDraftOf(journal, name, 0).Meters[0].LastCheck->Day, QDate(2024, 3, 3));
        // Revision 1's stored content and PDF stay exactly as issued, even though the draft now
        // shows the new check.
        EXPECT_EQ(frozen(), kept);
        EXPECT_EQ(IssuedReportOf(journal, issued.Number, 1)->Pdf, issued.Pdf);
        EXPECT_FALSE(ReportReadinessOf(journal, name, 0).Unchanged);
        const IssuedReport revised = IssueReport(journal, {name, 0, QStringLiteral("новая проверка"), true}, PdfOf);
        const QJsonArray changes = QJsonDocument::fromJson(IssuedReportOf(journal, revised.Number, 2)->Content)
                                       .object()
                                       .value(QStringLiteral("issue"))
                                       .toObject()
                                       .value(QStringLiteral("changes"))
                                       .toArray();
        // The new check is the only change, with the frozen value as its before-state.
        ASSERT_EQ(changes.size(), 1);
        const QJsonObject change = changes[0].toObject();
        EXPECT_EQ(change.value(QStringLiteral("kind")).toString(), QStringLiteral("check"));
        EXPECT_EQ(change.value(QStringLiteral("subject")).toString(), kWorkedMeter);
        EXPECT_EQ(change.value(QStringLiteral("before")), kept);
        EXPECT_EQ(change.value(QStringLiteral("after")).toObject().value(QStringLiteral("day")).toString(),
                  QStringLiteral("2024-03-03"));
    }
}

// Before an issue: the meter's verification expired on a test day, its last
// check before the measurements failed, or none lies within the laboratory's
// interval before them. Each is asked about, and issuing goes on only when
// the person agreed.
TEST_P(JournalReportsTest, AnIssueWarnsOfAnExpiredVerificationAFailedLastCheckAndNoCheckWithinTheInterval)
{
    using K = CheckWarningKind;
    const QString name = QStringLiteral("Стена 1");
    // The meter as the check warnings print it, with non-breaking spaces, to match the expected
    // texts.
    const QString meter = QStringLiteral("«%1», зав.\u00a0№\u00a00420").arg(kWorkedMeter);
    const struct {
        const char* what;
        std::function<void(Journal&)> setUp;
        ReportWarning::Kind kind;
        std::optional<CheckWarningKind> check;
        QString text;
    } cases[] = {
        {"verification expired",
         [](Journal& j) { SetUpWorkedSample(j, QStringLiteral("Стена 1"), 1.0, kWorkedDay.addDays(-1)); },
         ReportWarning::Kind::VerificationExpired, std::nullopt,
         QStringLiteral("поверка прибора «%1» действовала до 03.03.2024; измерения 04.03.2024 выполнены после "
                        "истечения её срока")
             .arg(kWorkedMeter)},
        {"last check failed", [](Journal& j) { SetUpCheckCase(j, LastCheckCase::Failed); }, ReportWarning::Kind::Check,
         K::LastCheckFailed,
         QStringLiteral("Проверка по эталону: прибор %1 — последняя проверка «Проверка 02.03.2024» (02.03.2024, "
                        "эталон «ПММА СО-3»): E_n = 1,56 — не пройдена. Измерений: 9.")
             .arg(meter)},
        {"check older than the interval",
         [](Journal& j) {
             SetUpCheckCase(j, LastCheckCase::Passed);
             LaboratoryDetails lab = WorkedLaboratory();
             lab.CheckIntervalDays = 2; // the check was 3 days before
             SetLaboratory(j, lab);
         },
         ReportWarning::Kind::Check, K::NoCheckWithinInterval,
         QStringLiteral("Проверка по эталону: прибор %1 — нет проверки за 2\u00a0дн. до измерений от 04.03.2024 "
                        "(последняя проверка: 01.03.2024). Измерений: 9.")
             .arg(meter)},
        {"never checked", [](Journal& j) { SetUpCheckCase(j, LastCheckCase::None); }, ReportWarning::Kind::Check,
         K::NoCheckWithinInterval,
         QStringLiteral("Проверка по эталону: прибор %1 — нет проверки за 30\u00a0дн. до измерений от 04.03.2024 "
                        "(последняя проверка: нет). Измерений: 9.")
             .arg(meter)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal(LocationOf(NewJournalText(GetParam())));
        c.setUp(journal);
        // Each setup must give exactly one warning.
        const ReportReadiness readiness = ReportReadinessOf(journal, name, 0);
        ASSERT_EQ(readiness.Warnings.size(), 1u);
        const ReportWarning& warning = readiness.Warnings[0];
        EXPECT_EQ(warning.What, c.kind);
        EXPECT_EQ(warning.Meter, kWorkedMeter);
        // Only check warnings carry a check kind; the verification warning has none.
        EXPECT_EQ(warning.Check ? std::optional<CheckWarningKind>(warning.Check->Kind) : std::nullopt, c.check);
        EXPECT_EQ(ReportWarningText(warning, 0), c.text);
        try {
            IssueReport(journal, {name, 0, {}, false}, PdfOf);
            ADD_FAILURE() << "issued without the warning seen";
        } catch (const ReportRefused& refused) {
            ASSERT_EQ(refused.Warnings.size(), 1u);
            EXPECT_EQ(ReportWarningText(refused.Warnings[0], 0), c.text);
            // The exception's message must contain the full warning text.
            EXPECT_TRUE(QString::fromStdString(refused.what()).contains(c.text)) << refused.what();
        }
        EXPECT_TRUE(IssuedReportsOf(journal).empty());
        // Once the warning is acknowledged the issue succeeds, with number 1 of the year in each
        // case's fresh journal.
        EXPECT_EQ(IssueReport(journal, {name, 0, {}, true}, PdfOf).Number, ThisYear(1));
    }
}

TLM_ON_BOTH_BACKENDS(JournalReportsTest);

} // namespace
