// The control chart as a file, read back by real readers: the PDF by
// pdftotext and pdfinfo, the SVG by rsvg-convert, the PNG by ImageMagick's
// identify; its texts against figures worked out apart from the program.

#include "output/checks/ControlChartPicture.h"
#include "platform/FileReplacement.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

// What a reader prints; none where it failed.
std::optional<QString> ReaderOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Fails on a timeout of 60 s, a crash or a nonzero exit. Only standard output is returned;
    // standard error is dropped.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext's words joined by single blanks, as a line may break anywhere.
QString Words(const QString& text)
{
    // simplified() trims the ends and turns every run of whitespace into one blank, so a phrase
    // split across lines still matches.
    return text.simplified();
}

// Three checks of a meter of 3 % on a reference of 0.0340 ± 0.0005: σ =
// 0.03·0.0340/√3 = 0.00058889727 (mpmath), limits 0.0340 ± 2σ = 0.03282206,
// 0.03517779 and ± 3σ = 0.03223331, 0.03576669; written with five decimals.
// The third check, 0.037166…, lies 5.38σ above: rule 1.
CheckChart Chart()
{
    CheckChart chart;
    chart.Meter.VersionText = QStringLiteral("TLM-1.1 v2.03");
    chart.Meter.Serial = QStringLiteral("1234");
    chart.Meter.ErrorLimitPercent = 3.0;
    chart.Reference.Name = QStringLiteral("ПММА СО-3");
    chart.Reference.CertifiedValue = 0.0340;
    chart.Reference.ExpandedUncertainty = 0.0005;
    // The first two means lie inside the warning limits (0.0345 < 0.03518 and 0.0337 > 0.03282),
    // so only the third is flagged.
    const struct {
        const char* name;
        QDateTime moment;
        double mean;
    } checks[] = {{"мартовская", QDateTime(QDate(2024, 3, 1), QTime(9, 4)), 0.0345},
                  {"вторая", QDateTime(QDate(2024, 3, 11), QTime(9, 1)), 0.0337},
                  {"третья", QDateTime(QDate(2024, 3, 21), QTime(9, 2)), 0.0371666666666666667}};
    std::vector<ControlCheck> points;
    for (const auto& c : checks) {
        CheckRun run;
        run.Sample.Name = QString::fromUtf8(c.name);
        run.Last = c.moment;
        chart.Checks.push_back(run);
        points.push_back({c.moment, c.mean});
    }
    // Centred on the certified 0.0340, with the meter's 3 % limit giving σ.
    chart.Chart = ControlChartOf(points, 0.0340, 3.0);
    return chart;
}

class ControlChartPicture : public testing::Test {
protected:
    // Every test writes into this temporary folder, so a folder that could not be made ends the
    // test at once.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QString File(const QString& name) const { return folder_.filePath(name); }
    QTemporaryDir folder_;
};

TEST_F(ControlChartPicture, ThePdfSaysTheLimitsAndTheBrokenRuleInItsLanguage)
{
    const CheckChart chart = Chart();
    const struct {
        std::int8_t language;
        const char* file;
        std::vector<const char*> says;
    } cases[] = {
        {0,
         "ru.pdf",
         {"Контрольная карта: прибор «TLM-1.1 v2.03», зав. № 1234, эталон «ПММА СО-3»",
          "λ_ref = 0,0340 ± 0,0005 Вт/(м·К) (k = 2)", "σ = 0,00059 Вт/(м·К) по пределу погрешности прибора 3 %",
          "границы предупреждения (±2σ) 0,03282 и 0,03518, действия (±3σ) 0,03223 и 0,03577",
          "«третья», 21.03.2024: x̄ = 0,0372 — правила 1", "+3σ", "−2σ", "День проверки", "01.03.2024", "15.03.2024"}},
        {1,
         "en.pdf",
         {"Control chart: meter 'TLM-1.1 v2.03', serial No. 1234, reference 'ПММА СО-3'",
          "σ = 0.00059 W/(m·K) from the meter's error limit of 3 %",
          "warning limits (±2σ) 0.03282 and 0.03518, action limits (±3σ) 0.03223 and 0.03577",
          "'третья', 2024-03-21: x̄ = 0.0372 — rules 1", "Western Electric rules: 1 — a point beyond 3σ"}},
    };
    for (const auto& c : cases) {
        const QString pdf = File(QString::fromLatin1(c.file));
        // 0 is the success result; the last argument picks the language, 0 Russian and 1 English.
        ASSERT_EQ(WriteControlChart(pdf, ChartFileFormat::Pdf, chart, WholeControlChart(chart), c.language), 0);
        const QString info = Words(ReaderOutput(QStringLiteral("pdfinfo"), {pdf}).value_or(QString()));
        // The trailing blank keeps a longer page count from matching. 842 × 595 points is A4 in
        // landscape.
        EXPECT_TRUE(info.contains(QStringLiteral("Pages: 1 "))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Page size: 842 x 595 pts (A4)"))) << info.toStdString();
        const QString text =
            Words(ReaderOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).value_or(QString()));
        for (const char* says : c.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(says))) << says << "\nin: " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("мартовская"))) << "a check within the limits is not listed";
    }
}

TEST_F(ControlChartPicture, TheSvgAndThePngAreWholePicturesOfTheirSize)
{
    const CheckChart chart = Chart();
    const QString svg = File(QStringLiteral("chart.svg"));
    const QString png = File(QStringLiteral("chart.png"));
    // The SVG is written in Russian and the PNG in English; the SVG text check below relies on the
    // Russian decimal comma.
    ASSERT_EQ(WriteControlChart(svg, ChartFileFormat::Svg, chart, WholeControlChart(chart), 0), 0);
    ASSERT_EQ(WriteControlChart(png, ChartFileFormat::Png, chart, WholeControlChart(chart), 1), 0);
    const QString rendered = File(QStringLiteral("from-svg.png"));
    ASSERT_TRUE(ReaderOutput(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), rendered, svg}));
    // Qt writes the size in millimetres (211.667mm): librsvg rounds it up a pixel.
    const QString size =
        ReaderOutput(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), rendered})
            .value_or(QString());
    EXPECT_TRUE(size == QStringLiteral("1200x800") || size == QStringLiteral("1200x801")) << size.toStdString();
    EXPECT_EQ(ReaderOutput(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), png}),
              QStringLiteral("PNG 1200x800"));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("0,03577"))) << "the SVG keeps its texts as text";
}

TEST_F(ControlChartPicture, AChartWithoutSigmaOrChecksSaysSo)
{
    CheckChart chart = Chart();
    chart.Meter.ErrorLimitPercent.reset();
    // Without an error limit, σ is unknown, and without points there are no checks to list; the
    // PDF must state both in Russian.
    chart.Chart = ControlChartOf({}, 0.0340, std::nullopt);
    chart.Checks.clear();
    const QString pdf = File(QStringLiteral("empty.pdf"));
    ASSERT_EQ(WriteControlChart(pdf, ChartFileFormat::Pdf, chart, WholeControlChart(chart), 0), 0);
    const QString text =
        Words(ReaderOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).value_or(QString()));
    EXPECT_TRUE(text.contains(QStringLiteral("σ неизвестна"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Проверок нет"))) << text.toStdString();
}

// Written as every file is: a folder at the name is refused and left; an
// existing file is replaced whole.
TEST_F(ControlChartPicture, ItIsWrittenThroughTheSafeReplacement)
{
    const CheckChart chart = Chart();
    const QString folder = File(QStringLiteral("a-folder.pdf"));
    // A directory made at the target name must be refused with kNotARegularFile rather than
    // written over.
    ASSERT_EQ(mkdir(folder.toLocal8Bit().constData(), 0700), 0);
    EXPECT_EQ(WriteControlChart(folder, ChartFileFormat::Pdf, chart, WholeControlChart(chart), 0), kNotARegularFile);
    const QString existing = File(QStringLiteral("old.svg"));
    {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // A 100000-byte file of x's. The replacement must start with an XML declaration, so none
        // of the old bytes stay in front.
        old.write(QByteArray(100000, 'x'));
    }
    ASSERT_EQ(WriteControlChart(existing, ChartFileFormat::Svg, chart, WholeControlChart(chart), 0), 0);
    QFile replaced(existing);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_TRUE(replaced.readAll().startsWith("<?xml"));
}

TEST(ChartFileFormat, IsTheNamesExtension)
{
    // The extension is matched without regard to letter case, and an unknown one gives no format.
    EXPECT_EQ(ChartFileFormatOf(QStringLiteral("a.PDF")), ChartFileFormat::Pdf);
    EXPECT_EQ(ChartFileFormatOf(QStringLiteral("/x/карта.svg")), ChartFileFormat::Svg);
    EXPECT_EQ(ChartFileFormatOf(QStringLiteral("a.png")), ChartFileFormat::Png);
    EXPECT_FALSE(ChartFileFormatOf(QStringLiteral("a.jpg")));
    // Rule flags are ORed together, and the text lists their numbers with ", ": 1 and 4 here.
    EXPECT_EQ(BrokenRulesText(BeyondActionLimit | EightOnOneSide), QStringLiteral("1, 4"));
}

} // namespace
