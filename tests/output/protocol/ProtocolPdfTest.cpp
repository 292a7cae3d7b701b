// A sample's test report issued to PDF and read back with poppler's readers
// (pdftotext, pdfinfo, pdffonts), in both languages, under a Russian and a
// C desktop: every figure against the worked example's, computed by hand
// and in Python (tests/journal/ReportSamples.h); the number, revision and
// page on every page; a draft's mark on every page; a revision's reason and
// changes; the meter's warning and its last reference check (on an SQLite
// file and a PostgreSQL server); PDF/A-1b with its fonts embedded.

#include "journal/JournalReports.h"
#include "output/protocol/TestProtocol.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/ReportSamples.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString RunTool(const QString& program, const QStringList& arguments, int* status = nullptr)
{
    // Starts the tool and waits up to a minute. A tool that fails to start or does not finish in
    // time gives an empty string and leaves status as the caller set it, so a caller that presets
    // status (as the PDF/A test sets -1) still fails its exit-code check. Only standard output is
    // returned; standard error is dropped.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    if (status)
        *status = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF as pdftotext reads it, one entry per page.
QStringList PdfPages(const QString& pdf)
{
    // With "-" as the output file, pdftotext writes to standard output and ends each page with a
    // form feed. The -layout option keeps a table row's label and value on one line, which HasLine
    // depends on. For two pages, "A\fB\f" splits into "A", "B" and "".
    QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // Drops the empty entry after the last form feed, so the list's size is the page count the
    // footers are checked against.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A line of the text holding these parts in order, blanks between.
bool HasLine(const QString& text, const QStringList& parts)
{
    // Each part is escaped, so a label's brackets, dots or plus signs match literally rather than
    // as pattern syntax.
    QStringList escaped;
    for (const QString& part : parts)
        escaped << QRegularExpression::escape(part);
    // The parts are joined by runs of blanks and anchored at line start and end in multiline mode.
    // So {"Minimum", "0.0409"} matches "   Minimum      0.0409" but not a line carrying a third
    // column.
    const QRegularExpression line(QStringLiteral("^\\s*") + escaped.join(QStringLiteral("\\s+")) +
                                      QStringLiteral("\\s*$"),
                                  QRegularExpression::MultilineOption);
    return text.contains(line);
}

// The text holds the part, wherever its lines were wrapped.
bool Says(const QString& text, const QString& part)
{
    // simplified() turns every run of whitespace, newlines included, into one space on both sides.
    // A phrase that -layout wrapped or padded, such as "Grubbs' test:\n   for", still matches
    // "Grubbs' test: for".
    return text.simplified().contains(part.simplified());
}

// Where a draft's mark lies on a page: its grey (0xe4, drawn opaque) read
// from the page rendered by poppler at 20 dpi, where a glyph's edge seldom
// has exactly that shade but the mark's inside always does.
struct MarkOnPage {
    double Share = 0;      // of the page's area
    double Height = 0;     // share of the page's height the mark spans
    double Width = 0;      // and of its width
    // Starts true, so a page that could not be rendered counts as cut off; DraftMarkOf clears it
    // only once it has an image to measure.
    bool AtTheEdge = true; // the mark runs into the page's outer 10 mm: cut off
};

// Pages are numbered from 1, as pdftoppm's -f and -l take them. With -singlefile the output is
// prefix.pgm with no page suffix. At 20 dpi an A4 page is about 165 by 234 pixels, so counting
// every pixel stays cheap. If the image cannot be loaded, the result has Share 0 and AtTheEdge
// true.
MarkOnPage DraftMarkOf(const QString& pdf, int page)
{
    const QString prefix = pdf + QStringLiteral(".page");
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-gray"), QStringLiteral("-singlefile"),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, prefix});
    const QImage image(prefix + QStringLiteral(".pgm"));
    MarkOnPage mark;
    if (image.isNull())
        return mark;
    const int w = image.width();
    const int h = image.height();
    // Per-row and per-column counts of pixels in the mark's shade; count is the total over the
    // whole page.
    std::vector<int> rows(static_cast<std::size_t>(h)), columns(static_cast<std::size_t>(w));
    int count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (qGray(image.pixel(x, y)) == 0xe4) {
                ++count;
                ++rows[static_cast<std::size_t>(y)];
                ++columns[static_cast<std::size_t>(x)];
            }
    // Rows and columns the mark crosses: a few pixels of that shade in a
    // line of text are not the mark.
    const auto span = [](const std::vector<int>& lines, int size, bool& edge) {
        // The margin is 10 mm out of 297 mm, applied to whichever axis is measured. For the 234
        // rows that is 7 rows; for the 165 columns it is 5.
        const int margin = static_cast<int>(size * 10.0 / 297.0);
        int first = -1, last = -1;
        for (int i = 0; i < size; ++i)
            if (lines[static_cast<std::size_t>(i)] >= 3) {
                first = first < 0 ? i : first;
                last = i;
            }
        // With no qualifying line the span is 0 and the edge flag is left as it was.
        if (first < 0)
            return 0.0;
        // The flag is ORed, so it stays set if either the row span or the column span touches the
        // margin.
        edge = edge || first < margin || last >= size - margin;
        return static_cast<double>(last - first + 1) / size;
    };
    // Cleared only here, after the image loaded, so both spans can set it again.
    mark.AtTheEdge = false;
    mark.Height = span(rows, h, mark.AtTheEdge);
    mark.Width = span(columns, w, mark.AtTheEdge);
    // Share of all pixels. For example, 1000 pixels out of 165 × 234 = 38610 give 0.026, inside
    // the draft test's 0.005 to 0.08 bounds.
    mark.Share = static_cast<double>(count) / (w * h);
    return mark;
}

// Runs once per language: parameter 0 is Russian, 1 is English. Each test gets a fresh temporary
// folder holding its own SQLite journal.
class ReportPdf : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        JournalLocation location;
        QString error;
        // The location is parsed from a file path inside the test's own folder, so no journal is
        // shared between tests.
        ASSERT_TRUE(ParseJournalLocation(folder_.filePath(QStringLiteral("journal.sqlite")), location, error));
        journal_ = std::make_unique<Journal>(location);
    }

    // The parameter cast to the language type that IssueReport and ReportDraftOf take.
    std::int8_t Language() const { return static_cast<std::int8_t>(GetParam()); }
    bool English() const { return GetParam() == 1; }
    // Both literals are UTF-8 source text, so the chosen one is decoded as UTF-8.
    QString In(const char* ru, const char* en) const { return QString::fromUtf8(English() ? en : ru); }

    // The PDF kept where asked (TLM_KEEP_PROTOCOL), its pages read back.
    QStringList Pages(const QByteArray& pdf, const QString& file)
    {
        // Saves through SaveProtocolPdf, which the test expects to return 0 on success. The copy
        // goes to the environment value plus "-ru-" or "-en-" plus the file name. QFile::copy does
        // not overwrite an existing file.
        const QString path = folder_.filePath(file);
        EXPECT_EQ(SaveProtocolPdf(pdf, path), 0);
        if (qEnvironmentVariableIsSet("TLM_KEEP_PROTOCOL"))
            QFile::copy(path, qEnvironmentVariable("TLM_KEEP_PROTOCOL") +
                                  (English() ? QStringLiteral("-en-") : QStringLiteral("-ru-")) + file);
        return PdfPages(path);
    }

    IssuedReport Issue(const QString& sample, const QString& reason = {}, bool despiteWarnings = false)
    {
        // The report is issued through the journal with ProtocolPdf as the renderer. By default
        // there is no revision reason and warnings are not overridden.
        return IssueReport(*journal_, {sample, Language(), reason, despiteWarnings}, ProtocolPdf);
    }

    // Every page carries the running head and its place among the pages.
    void ExpectEveryPageNumbered(const QStringList& pages, const QString& head)
    {
        for (int page = 0; page < pages.size(); ++page) {
            // The footer's total is the page count pdftotext found, so this check also ties the
            // printed "of M" to the real length. On a three-page draft, the second page must read
            // "DRAFT · page 2 of 3".
            const QString footer =
                (English() ? QStringLiteral("%1 · page %2 of %3") : QStringLiteral("%1 · страница %2 из %3"))
                    .arg(head)
                    .arg(page + 1)
                    .arg(pages.size());
            EXPECT_TRUE(pages[page].contains(footer)) << footer.toStdString();
        }
    }

    // Declared before journal_, so members are destroyed in reverse order: the journal closes
    // before the folder and its SQLite file are removed.
    QTemporaryDir folder_;
    std::unique_ptr<Journal> journal_;
};

TEST_P(ReportPdf, TheIssuedReportPrintsTheWorkedExamplesFiguresAndEveryMeasurement)
{
    const QString name = QStringLiteral("Стена 1");
    // The 1.0 is the meter's error limit in percent; it feeds u_B. The next test passes
    // std::nullopt instead to drop it.
    SetUpWorkedSample(*journal_, name, 1.0);
    const IssuedReport issued = Issue(name);
    const QStringList pages = Pages(issued.Pdf, QStringLiteral("issued.pdf"));
    // The worked sample's table and figures must spill onto a second page.
    ASSERT_GE(pages.size(), 2);
    const QString text = pages.join(QLatin1Char('\n'));

    // The eight counted values 0.0412 0.0415 0.0409 0.0418 0.0411 0.0414
    // 0.0410 0.0431 (the ninth, 0.0520, excluded), worked out in Python:
    //   statistics.mean -> 0.0415, statistics.stdev -> 0.000709124
    //   CV = 1.7087 %; u_A = s/sqrt(8) = 0.000250713
    //   u_B = 0.01 * 0.0415 / sqrt(3) = 0.000239601 (error limit 1 %)
    //   u_c = hypot(u_A, u_B) = 0.000346781
    //   nu_eff = u_c^4 / (u_A^4 / 7) = 25.625 -> 25; k = t(0.97725; 25) = 2.10509 (mpmath)
    //   U = k * u_c = 0.000730031 -> 0.00073; the mean to the same place 0.04150
    //   Grubbs: G = |0.0431 - 0.0415| / s = 2.2563; G(5 %, n = 8) = 2.1266,
    //   G(1 %) = 2.2744 (t quantiles of mpmath) -> a straggler
    const QString c = English() ? QStringLiteral(".") : QStringLiteral(",");
    // Swaps the decimal point for the language's separator, so "0.0415" becomes "0,0415" in
    // Russian.
    const auto n = [&c](const char* number) { return QString::fromLatin1(number).replace(QLatin1Char('.'), c); };
    // Each entry is a label and its value, which must stand alone on one line. CV =
    // 0.000709124/0.0415·100 = 1.7087, printed as 1.71. ν_eff is printed as 25.6, while k comes
    // from 25 degrees of freedom.
    const std::vector<QStringList> figures = {
        {In("Число измерений в расчёте n", "Number of measurements counted n"),
         In("8 (исключено из расчёта: 1)", "8 (excluded from the figures: 1)")},
        {In("Среднее x̄, Вт/(м·К)", "Mean x̄, W/(m·K)"), n("0.0415")},
        {In("Стандартное отклонение s, Вт/(м·К)", "Standard deviation s, W/(m·K)"), n("0.00071")},
        {In("Коэффициент вариации CV, %", "Coefficient of variation CV, %"), n("1.71")},
        {In("Минимум, Вт/(м·К)", "Minimum, W/(m·K)"), n("0.0409")},
        {In("Максимум, Вт/(м·К)", "Maximum, W/(m·K)"), n("0.0431")},
        {In("Неопределённость типа A u_A = s/√n, Вт/(м·К)", "Type A uncertainty u_A = s/√n, W/(m·K)"), n("0.00025")},
        {In("Неопределённость типа B u_B = Δ·x̄/√3 (Δ = 1 %), Вт/(м·К)",
            "Type B uncertainty u_B = Δ·x̄/√3 (Δ = 1 %), W/(m·K)"),
         n("0.00024")},
        {In("Суммарная стандартная неопределённость u_c, Вт/(м·К)", "Combined standard uncertainty u_c, W/(m·K)"),
         n("0.00035")},
        {In("Эффективное число степеней свободы ν_eff", "Effective degrees of freedom ν_eff"), n("25.6")},
        {In("Коэффициент охвата k (P = 95 %)", "Coverage factor k (P = 95 %)"), n("2.11")},
        {In("Расширенная неопределённость U = k·u_c, Вт/(м·К)", "Expanded uncertainty U = k·u_c, W/(m·K)"),
         n("0.00073")},
    };
    for (const QStringList& figure : figures)
        EXPECT_TRUE(HasLine(text, figure)) << figure.join(QStringLiteral(" | ")).toStdString();
    // The mean is printed to the same decimal place as U, five places here, hence 0.04150 against
    // 0.00073.
    EXPECT_TRUE(HasLine(text, {In("Результат: λ = 0,04150 ± 0,00073 Вт/(м·К) (k = 2,11, P = 95 %)",
                                  "Result: λ = 0.04150 ± 0.00073 W/(m·K) (k = 2.11, P = 95 %)")}));
    // G = 2.256 is above the 5 % critical value of 2.127 but below the 1 % value of 2.274, so the
    // measurement is called a straggler rather than an outlier.
    EXPECT_TRUE(Says(
        text, In("Критерий Граббса: для измерения № 9 G = 2,256; G₀,₀₅ = 2,127; G₀,₀₁ = 2,274 — квазивыброс (α = 5 %)",
                 "Grubbs' test: for measurement No. 9 G = 2.256; G₀.₀₅ = 2.127; G₀.₀₁ = 2.274 — straggler (α = 5 %)")));

    // Every measurement, numbered, with its marks.
    for (int i = 0; i < kWorkedCount; ++i) {
        // Each row: ordinal, record number counted from kWorkedFirstRecord, the date in the
        // language's format, a time one minute per row, and λ to four decimals. For i = 2 the time
        // is "09:02:00".
        const QString day = English() ? QStringLiteral("2024-03-04") : QStringLiteral("04.03.2024");
        QStringList row{QString::number(i + 1), QString::number(kWorkedFirstRecord + i), day,
                        QStringLiteral("09:%1:00").arg(i, 2, 10, QLatin1Char('0')),
                        QString::number(kWorkedValues[i], 'f', 4).replace(QLatin1Char('.'), c)};
        // The excluded row carries a short mark and the exclusion reason after its value.
        if (i == kWorkedExcluded)
            row << In("искл.", "excl.") << In("исключено: ", "excluded: ") + kWorkedReason;
        // The last row alone ends with an asterisk.
        if (i == kWorkedCount - 1)
            row << QStringLiteral("*");
        EXPECT_TRUE(HasLine(text, row)) << row.join(QLatin1Char(' ')).toStdString();
    }

    // What the report says of the laboratory, the item and the test.
    const QStringList said = {
        QStringLiteral("Испытательная лаборатория «Стройтест»"),
        QStringLiteral("443001, г. Самара, ул. Мичурина, 2"),
        In("Аттестат аккредитации № RA.RU.21АБ12", "Accreditation No. RA.RU.21АБ12"),
        In("ПРОТОКОЛ ИСПЫТАНИЙ № ", "TEST REPORT No. ") + issued.Number,
        In("Редакция 1 от ", "Revision 1 of ") + ReportDayText(QDate::currentDate(), Language()),
        QStringLiteral("ООО «Тёплый дом»"),
        QStringLiteral("ГБ-0042"),
        In("Газобетон D500", "Aerated concrete D500"),
        QStringLiteral("512") + c + QStringLiteral("5"),
        // (250.4 − 240.1)/240.1·100 = 4.2899 %
        n("4.29") + In(" (m₁ − m₂)/m₂·100, m₁ = 250,4 г до сушки, m₂ = 240,1 г после сушки",
                       " (m₁ − m₂)/m₂·100, m₁ = 250.4 g before drying, m₂ = 240.1 g after drying"),
        QStringLiteral("48 ч при 23 °C и 50 %"),
        In("28.02.2024", "2024-02-28"),
        In("04.03.2024", "2024-03-04"),
        QStringLiteral("ГОСТ 7076-99, зонд 60 мм"),
        QStringLiteral("толщина 45 мм вместо 50 мм"),
        n("22.8"),
        In("ТЛМ-1.1, версия «", "TLM-1.1, version '") + kWorkedMeter,
        In("зав. № 0420", "serial No. 0420"),
        In("свидетельство о поверке № С-ВЯ/01-03-2024/777", "verification certificate No. С-ВЯ/01-03-2024/777"),
        In("действительно до 01.03.2025", "valid until 2025-03-01"),
        QStringLiteral("/ Сидорова А. В. /"),
        QStringLiteral("/ Петров П. П. /"),
        QStringLiteral("/ Иванова И. И. /"),
        In("Результаты относятся только к испытанному образцу.", "The results relate only to the item tested."),
        In("Протокол не может быть воспроизведён не в полном объёме без разрешения лаборатории.",
           "This report shall not be reproduced except in full without the laboratory's approval."),
    };
    for (const QString& part : said)
        EXPECT_TRUE(Says(text, part)) << part.toStdString();
    // In Russian the label wraps, so once simplified the value 48 falls between its words. In
    // English the value comes after the label.
    EXPECT_TRUE(Says(text, In("Относительная влажность 48 воздуха, %", "Ambient relative humidity, % 48")));
    EXPECT_FALSE(text.contains(In("ВНИМАНИЕ", "WARNING")));
    EXPECT_FALSE(text.contains(In("ПРОЕКТ", "DRAFT")));
    // An issued report has almost no pixels of the draft's grey: under 0.2 % of page 1.
    EXPECT_LT(DraftMarkOf(folder_.filePath(QStringLiteral("issued.pdf")), 1).Share, 0.002) << "no draft's mark";
    ExpectEveryPageNumbered(pages, In("Протокол № %1, редакция 1", "Report No. %1, revision 1").arg(issued.Number));
    EXPECT_TRUE(HasLine(pages.last(), {In("Конец протокола", "End of report")}));
    // "End of report" appears only on the last page; every earlier page is checked not to contain
    // it.
    for (int page = 0; page + 1 < pages.size(); ++page)
        EXPECT_FALSE(pages[page].contains(In("Конец протокола", "End of report")));
}

TEST_P(ReportPdf, WithoutAnErrorLimitTheResultIsTheMeanWithTheTypeAUncertaintyAlone)
{
    const QString name = QStringLiteral("Стена 1");
    // With no error limit registered, only the scatter can be reported.
    SetUpWorkedSample(*journal_, name, std::nullopt);
    const QString text = Pages(Issue(name).Pdf, QStringLiteral("no-limit.pdf")).join(QLatin1Char('\n'));
    const QString c = English() ? QStringLiteral(".") : QStringLiteral(",");
    // The scatter's alone: u_A = 0.000250713; no expanded uncertainty.
    EXPECT_TRUE(HasLine(text, {In("Результат: λ = 0,0415 Вт/(м·К), u_A = 0,00025 Вт/(м·К)",
                                  "Result: λ = 0.0415 W/(m·K), u_A = 0.00025 W/(m·K)")}));
    EXPECT_TRUE(Says(text, In("Предел допускаемой погрешности прибора не зарегистрирован: приведена только "
                              "неопределённость типа A.",
                              "No error limit of the meter is registered: the Type A uncertainty alone is given.")));
    EXPECT_TRUE(Says(text, In("Неопределённость типа B u_B предел погрешности не зарегистрирован",
                              "Type B uncertainty u_B no error limit registered")));
    EXPECT_TRUE(
        HasLine(text, {In("Неопределённость типа A u_A = s/√n, Вт/(м·К)", "Type A uncertainty u_A = s/√n, W/(m·K)"),
                       QStringLiteral("0") + c + QStringLiteral("00025")}));
    // None of the combined-uncertainty symbols may appear anywhere in the report.
    for (const char* absent : {"±", "u_c", "ν_eff", "U = k"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
}

TEST_P(ReportPdf, ADraftIsMarkedOnEveryPageAndTakesNoNumber)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name);
    // Enough measurements for several pages.
    Measurements more;
    // Adds 120 records numbered from 1000, one minute apart from 10:00 on the worked day, all with
    // λ 0.0415, so the draft runs past two pages.
    for (int i = 0; i < 120; ++i)
        more.push_back(SampleMeasurement(1000 + i, QDateTime(kWorkedDay, QTime(10, 0)).addSecs(60 * i), 0.0415,
                                         QStringLiteral("Газобетон D500"), QStringLiteral("Aerated concrete D500")));
    // The import is recorded as made at noon with the worked meter.
    journal_->Import(more, {QDateTime(kWorkedDay, QTime(12, 0)), kWorkedMeter, {}});
    // The new sample takes its members from a filter bounded to the worked day, so the added
    // records join it.
    journal_->AddSample(WorkedSample(QStringLiteral("Стена 2")), [&] {
        JournalFilter day;
        day.From = kWorkedDay;
        day.To = kWorkedDay;
        return day;
    }());
    // The draft is rendered straight from ReportDraftOf without being issued, so it has no number
    // to print.
    const QStringList pages = Pages(ProtocolPdf(ReportDraftOf(*journal_, QStringLiteral("Стена 2"), Language())),
                                    QStringLiteral("draft.pdf"));
    ASSERT_GE(pages.size(), 3);
    ExpectEveryPageNumbered(pages, In("ПРОЕКТ", "DRAFT"));
    // The mark is a shape, not text: seen on the rendered pages, across the
    // middle of each (about 40 % of its height and width), whole, and no
    // blot of a few giant letters.
    const QString draft = folder_.filePath(QStringLiteral("draft.pdf"));
    // Each page is rendered on its own, numbered from 1. The mark must span over a quarter of the
    // height and width and cover 0.5 % to 8 % of the page. The upper bound rules out a blot of
    // huge letters; the edge check rules out a mark that is cut off.
    for (int page = 1; page <= static_cast<int>(pages.size()); ++page) {
        const MarkOnPage mark = DraftMarkOf(draft, page);
        EXPECT_GT(mark.Height, 0.25) << "page " << page;
        EXPECT_GT(mark.Width, 0.25) << "page " << page;
        EXPECT_GT(mark.Share, 0.005) << "page " << page;
        EXPECT_LT(mark.Share, 0.08) << "page " << page;
        EXPECT_FALSE(mark.AtTheEdge) << "page " << page;
    }
    for (const QString& page : pages)
        EXPECT_TRUE(page.contains(In("ПРОЕКТ", "DRAFT")));
    const QString text = pages.join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(In("ПРОТОКОЛ ИСПЫТАНИЙ №", "TEST REPORT No.")));
    EXPECT_TRUE(
        text.contains(In("номер протоколу присваивается при выпуске", "the report gets its number when issued")));
    EXPECT_TRUE(HasLine(pages.last(), {In("Конец протокола", "End of report")}));
    // Making a draft must not record an issued report in the journal.
    EXPECT_TRUE(IssuedReportsOf(*journal_).empty());
}

TEST_P(ReportPdf, ARevisionNamesTheOneItReplacesWhyAndWhatChanged)
{
    const QString name = QStringLiteral("Стена 1");
    const qint64 id = SetUpWorkedSample(*journal_, name);
    const IssuedReport first = Issue(name);
    JournalFilter members;
    members.Sample = name;
    const std::vector<JournalEntry> entries = journal_->List(members);
    // Counts the previously excluded measurement again and withdraws the first record, giving the
    // revision two changes to list.
    IncludeInSample(journal_->Location(), id, entries[kWorkedExcluded].Id);
    WithdrawMeasurement(journal_->Location(), entries[0].Id, QStringLiteral("ошибка оператора"));
    // A second issue of the same sample gives revision 2 under the first number, as the footer
    // check below confirms.
    const IssuedReport second = Issue(name, QStringLiteral("пересмотр исключений"));
    const QStringList pages = Pages(second.Pdf, QStringLiteral("revision.pdf"));
    const QString text = pages.join(QLatin1Char('\n'));
    const QString day = ReportDayText(QDate::currentDate(), Language());
    // Both revisions are issued on the same day, so the one date fills both places.
    EXPECT_TRUE(text.contains(
        In("Редакция 2 от %1, заменяет редакцию 1 от %1", "Revision 2 of %1, replaces revision 1 of %1").arg(day)));
    EXPECT_TRUE(HasLine(
        text, {In("Причина новой редакции", "Reason for the revision"), QStringLiteral("пересмотр исключений")}));
    EXPECT_TRUE(text.contains(In("5. Изменения по сравнению с редакцией 1", "5. Changes since revision 1")));
    const QString d = In("04.03.2024", "2024-03-04");
    EXPECT_TRUE(Says(text, In("Измерение (запись 101 от %1 09:00:00, λ = 0,0412) изъято из журнала (причина: "
                              "ошибка оператора)",
                              "Measurement (record 101 of %1 09:00:00, λ = 0.0412) withdrawn from the journal "
                              "(reason: ошибка оператора)")
                               .arg(d)));
    EXPECT_TRUE(Says(text, In("Измерение (запись 103 от %1 09:02:00, λ = 0,0520) снова в расчёте",
                              "Measurement (record 103 of %1 09:02:00, λ = 0.0520) counted again")
                               .arg(d)));
    ExpectEveryPageNumbered(pages, In("Протокол № %1, редакция 2", "Report No. %1, revision 2").arg(first.Number));
}

TEST_P(ReportPdf, AMeterWhoseVerificationHadExpiredIsAWarningOnTheReport)
{
    const QString name = QStringLiteral("Стена 1");
    // The fourth argument is a date before the measurements of 2024-03-04. Issuing then needs the
    // override argument set to true.
    SetUpWorkedSample(*journal_, name, 1.0, QDate(2024, 3, 1));
    const QString text = Pages(Issue(name, {}, true).Pdf, QStringLiteral("expired.pdf")).join(QLatin1Char('\n'));
    EXPECT_TRUE(Says(text, In("ВНИМАНИЕ: поверка прибора «%1» действовала до 01.03.2024; измерения 04.03.2024",
                              "WARNING: the verification of the meter '%1' was valid until 2024-03-01; the "
                              "measurements of 2024-03-04")
                               .arg(kWorkedMeter)));
}

TEST_P(ReportPdf, ThePdfIsPdfA1bWithEveryFontEmbedded)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name);
    const QString path = folder_.filePath(QStringLiteral("archive.pdf"));
    ASSERT_EQ(SaveProtocolPdf(Issue(name).Pdf, path), 0);
    int status = -1;
    const QString info = RunTool(QStringLiteral("pdfinfo"), {path}, &status);
    EXPECT_EQ(status, 0) << info.toStdString();
    // 595 by 842 points is A4.
    EXPECT_TRUE(HasLine(info, {QStringLiteral("Page size:"), QStringLiteral("595 x 842 pts (A4)")}))
        << info.toStdString();
    EXPECT_TRUE(HasLine(info, {QStringLiteral("Encrypted:"), QStringLiteral("no")}));
    EXPECT_TRUE(info.contains(In("ПРОТОКОЛ ИСПЫТАНИЙ № ", "TEST REPORT No. ")));
    const QStringList fonts =
        RunTool(QStringLiteral("pdffonts"), {path}, &status).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(status, 0);
    ASSERT_GE(fonts.size(), 3) << "a header and at least one font";
    // pdffonts starts with a column-title line and a dashed line, which are skipped. Type names
    // such as "CID TrueType" contain blanks, so columns are counted from the end. The object
    // number and generation take the last two tokens, then come uni and sub, which makes the fifth
    // from last the emb column.
    for (const QString& font : fonts.mid(2)) {
        const QStringList columns = font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7) << font.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << "embedded: " << font.toStdString();
    }
    // The interpreter and checker paths come from build-time macros; an exit status of 0 means the
    // file passed.
    const QString check = RunTool(QStringLiteral(TLM_PYTHON3), {QStringLiteral(TLM_PDFA_CHECK), path}, &status);
    EXPECT_EQ(status, 0) << check.toStdString();
    // The check finds what it looks for: the same file saying PDF/A-2.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray other = file.readAll();
    file.close();
    // Rewrites only the PDF/A part number in the XMP metadata. The checker must then reject the
    // file with exit status 1, which shows it really reads that field.
    other.replace("pdfaid:part=\"1\"", "pdfaid:part=\"2\"");
    const QString otherPath = folder_.filePath(QStringLiteral("other.pdf"));
    ASSERT_EQ(SaveProtocolPdf(other, otherPath), 0);
    EXPECT_TRUE(RunTool(QStringLiteral(TLM_PYTHON3), {QStringLiteral(TLM_PDFA_CHECK), otherPath}, &status)
                    .contains(QStringLiteral("does not say PDF/A-1")));
    EXPECT_EQ(status, 1);
}

TEST_P(ReportPdf, HostileAndLongFieldsAreShownNotObeyed)
{
    SetLaboratory(*journal_, WorkedLaboratory());
    journal_->Import(WorkedMeasurements(), {QDateTime(kWorkedDay, QTime(12, 0)), {}, {}});
    // A name with a quote, an SQL comment marker and a NUL character. Per the check below, the NUL
    // is printed as a blank.
    JournalSample sample = WorkedSample(QStringLiteral("O'Brien \"x\"; --") + QChar(0) + QStringLiteral("tail"));
    // A 64 KiB note, which the report must shorten rather than run over many pages.
    sample.Notes = QStringLiteral("Длинное примечание ") + QString(64 * 1024, QLatin1Char('x'));
    // The sample is built from an explicit list of record ids rather than a filter.
    journal_->AddSample(sample, std::vector<qint64>{1});
    JournalFilter nothing;
    // A filter that, as the later check expects, leaves the sample with no counted measurement.
    nothing.Min = 9;
    journal_->AddSample(WorkedSample(QStringLiteral("Пустой")), nothing);
    const QStringList pages =
        Pages(ProtocolPdf(ReportDraftOf(*journal_, sample.Name, Language())), QStringLiteral("hostile.pdf"));
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_LE(pages.size(), 4) << "a long field is cut, not spread over pages";
    const QString text = pages.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("O'Brien \"x\"; -- tail"))) << "a NUL is shown as a blank";
    EXPECT_TRUE(Says(text, QStringLiteral("Длинное примечание xxx")));
    // The measurements were imported with no meter, so the report says the version is not known.
    EXPECT_TRUE(text.contains(In("версия не известна", "version not known")));
    const QString empty =
        Pages(ProtocolPdf(ReportDraftOf(*journal_, QStringLiteral("Пустой"), Language())), QStringLiteral("empty.pdf"))
            .join(QLatin1Char('\n'));
    EXPECT_TRUE(
        empty.contains(In("В расчёт не вошло ни одного измерения.", "No measurement is counted in the figures.")));
}

TEST_P(ReportPdf, AFileThatCannotBeWrittenIsSaidAndNothingIsLeft)
{
    // The folder "missing" is never created, so the save must fail, return non-zero and leave no
    // file behind.
    const QString path = folder_.filePath(QStringLiteral("missing/protocol.pdf"));
    EXPECT_NE(SaveProtocolPdf(QByteArray("%PDF-1.4"), path), 0);
    EXPECT_FALSE(QFile::exists(path));
}

// Test names end in ru or en after the parameter.
INSTANTIATE_TEST_SUITE_P(Languages, ReportPdf, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param == 1 ? "en" : "ru"; });

// The report on either backend, in either language.
class ReportPdfCheck : public testing::TestWithParam<std::tuple<std::string, int>> {
protected:
    // The tuple's second element is the language; its first names the backend.
    std::int8_t Language() const { return static_cast<std::int8_t>(std::get<1>(GetParam())); }
    QString In(const char* ru, const char* en) const { return QString::fromUtf8(Language() == 1 ? en : ru); }

    // The PDF's text; the PDF kept where asked (TLM_KEEP_PROTOCOL), as ReportPdf's.
    QString Text(const QByteArray& pdf, const QString& file)
    {
        // Saved and kept like ReportPdf::Pages. The kept copy's name also carries the backend, so
        // runs on the two backends do not collide.
        const QString path = folder_.filePath(file);
        EXPECT_EQ(SaveProtocolPdf(pdf, path), 0);
        if (qEnvironmentVariableIsSet("TLM_KEEP_PROTOCOL"))
            QFile::copy(path, qEnvironmentVariable("TLM_KEEP_PROTOCOL") + QStringLiteral("-check-") +
                                  QString::fromStdString(std::get<0>(GetParam())) +
                                  (Language() == 1 ? QStringLiteral("-en-") : QStringLiteral("-ru-")) + file);
        return PdfPages(path).join(QLatin1Char('\n'));
    }

    QTemporaryDir folder_;
};

// The meter's last reference check before the measurements, as the report
// prints it: its day, the reference, E_n to two decimals in the report's
// language and the verdict; or that there was none. The checks' E_n are
// worked out by hand: passed 0.4703 (tests/journal/ReportSamples.h); failed,
// three readings of 0.0350: U_lab = 2·0.01·0.0350/√3 = 0.000404145,
// E_n = 0.0010/√(0.000404145² + 0.0005²) = 1.5554. An issued revision keeps
// the check it named when a newer one comes.
TEST_P(ReportPdfCheck, EachMeterNamesItsLastReferenceCheckOrThatThereWasNone)
{
    const QString label = In("Проверка по эталону", "Reference check");
    // Three meters' histories: a passed check, a later failed check that becomes the last one, and
    // no check at all.
    const struct {
        const char* what;
        bool checked;
        bool failing;
        QString line;
    } cases[] = {
        {"passed", true, false,
         In("01.03.2024, ПММА СО-3: E_n = 0,47 — пройдена", "2024-03-01, ПММА СО-3: E_n = 0.47 — passed")},
        {"failed", true, true,
         In("02.03.2024, ПММА СО-3: E_n = 1,56 — не пройдена", "2024-03-02, ПММА СО-3: E_n = 1.56 — failed")},
        {"none", false, false, In("до измерений не проводилась", "none made before the measurements")},
    };
    const QString name = QStringLiteral("Стена 1");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a new journal on the backend, so checks added by one case never reach
        // the next.
        Journal journal(LocationOf(NewJournalText(std::get<0>(GetParam()))));
        // The last argument decides whether the worked, passing check is recorded.
        SetUpWorkedSample(journal, name, 1.0, QDate(2025, 3, 1), kWorkedDay, c.checked);
        if (c.failing)
            AddWorkedCheck(journal, QStringLiteral("Проверка 02.03.2024"), QDate(2024, 3, 2), 0.0350, 95);
        // Issued with warnings overridden; the expected line is the most recent check before the
        // measurements.
        const IssuedReport issued = IssueReport(journal, {name, Language(), {}, true}, ProtocolPdf);
        const QString text = Text(issued.Pdf, QStringLiteral("check-%1.pdf").arg(++n));
        EXPECT_TRUE(HasLine(text, {label, c.line})) << text.toStdString();
        // One meter gives exactly one reference-check line.
        EXPECT_EQ(text.count(label), 1) << "one meter, one line";

        // A passing check dated 2024-03-03, still before the 2024-03-04 measurements, so it
        // becomes the latest.
        AddWorkedCheck(journal, QStringLiteral("Проверка 03.03.2024"), QDate(2024, 3, 3), kWorkedCheckValue, 98);
        const QString newer =
            In("03.03.2024, ПММА СО-3: E_n = 0,47 — пройдена", "2024-03-03, ПММА СО-3: E_n = 0.47 — passed");
        // The stored revision 1, rendered again, must still print the check it named when issued.
        const QString again =
            Text(IssuedReportOf(journal, issued.Number, 1)->Pdf, QStringLiteral("again-%1.pdf").arg(n));
        EXPECT_TRUE(HasLine(again, {label, c.line})) << "the issued revision as it was";
        // A draft made now picks up the newer check.
        EXPECT_TRUE(
            HasLine(Text(ProtocolPdf(ReportDraftOf(journal, name, Language())), QStringLiteral("draft-%1.pdf").arg(n)),
                    {label, newer}));
        // A new revision lists the change as "old line → new line".
        const IssuedReport revised =
            IssueReport(journal, {name, Language(), QStringLiteral("новая проверка"), true}, ProtocolPdf);
        EXPECT_TRUE(Says(Text(revised.Pdf, QStringLiteral("revised-%1.pdf").arg(n)),
                         In("Прибор «%1», проверка по эталону: %2 → %3", "Meter '%1', reference check: %2 → %3")
                             .arg(kWorkedMeter, c.line, newer)));
    }
}

// Four instances, one per backend and language, named for example sqlite_ru and postgresql_en.
INSTANTIATE_TEST_SUITE_P(Backends, ReportPdfCheck,
                         testing::Combine(testing::Values("sqlite", "postgresql"), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<std::tuple<std::string, int>>& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) == 1 ? "_en" : "_ru");
                         });

} // namespace
