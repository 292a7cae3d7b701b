// The windows of the meter's checks over a real SQLite journal: the reference
// materials typed as a user types them (a comma or a point), a check made of
// the journal window's measurements, the checks' list with what the meters
// need, and the control chart's series against figures worked out apart from
// the program, explored and saved as files that real readers open.

#include "journal/JournalChecks.h"
#include "platform/FileDialog.h"
#include "platform/Locale.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/QuestionScript.h"
#include "texts/Language.h"
#include "windows/CheckDialog.h"
#include "windows/ChecksWindow.h"
#include "windows/ControlChartWindow.h"
#include "windows/JournalWindow.h"
#include "windows/ReferenceMaterialsWindow.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The meter's version text is the key the checks, the dialog's meter box and the control chart are
// looked up by; every record imported by Measure carries it unless another meter is passed.
const QString kMeter = QStringLiteral("TLM-1.1 v2.03 05.06.2019");
const QString kReference = QStringLiteral("ПММА СО-3");
// The first check's day; later checks are reached with addDays so that each Measure call lands on
// a day of its own.
const QDateTime kMarch1(QDate(2024, 3, 1), QTime(9, 0));

class CheckWindows : public testing::Test {
protected:
    void SetUp() override
    {
        // Language 0 gives the Russian texts that every expectation below compares against,
        // whatever language a test run before this one left.
        Lang = 0;
        ASSERT_TRUE(folder_.isValid());
        JournalLocation location;
        QString error;
        // The journal is an SQLite file inside the temporary folder, so each test starts from an
        // empty journal that goes away with the folder.
        ASSERT_TRUE(ParseJournalLocation(folder_.filePath(QStringLiteral("journal.sqlite")), location, error));
        journal_ = std::make_unique<Journal>(location);
        RegisteredMeter meter;
        meter.VersionText = kMeter;
        meter.Serial = QStringLiteral("1234");
        meter.ValidUntil = QDate(2030, 12, 31);
        // This 3 % limit sets the control chart's σ and the wording of its limits label, so both
        // chart expectations depend on it.
        meter.ErrorLimitPercent = 3.0;
        SetMeter(*journal_, meter);
        // Message boxes are collected instead of shown, so a test can count them and read what
        // they say with no user there to close them.
        services_.SetMessageBoxHandler([this](const QString& text, const QString&, MessageIcon) { boxes_ << text; });
    }

    void AddReference()
    {
        ReferenceMaterial reference;
        reference.Name = kReference;
        // The certified value and its U are the figures that the checks' E_n, U_lab and chart
        // centre below are worked from.
        reference.CertifiedValue = 0.0340;
        reference.ExpandedUncertainty = 0.0005;
        reference.ValidUntil = QDate(2030, 1, 1);
        AddReferenceMaterial(*journal_, reference);
    }

    // Imports the values as one record each, a minute apart from the given time (five values from
    // 09:00 end at 09:04), and returns every entry of that day. Two calls on the same day would
    // each return both sets, so the checks below use separate days.
    std::vector<JournalEntry> Measure(const QDateTime& from, const std::vector<double>& values,
                                      const QString& meter = kMeter)
    {
        Measurements taken;
        // Record numbers go on from the previous call (1 to 5, then 6 and 7), so no two imports in
        // one test share a number.
        for (std::size_t i = 0; i < values.size(); ++i)
            taken.push_back(SampleMeasurement(++record_, from.addSecs(60 * static_cast<qint64>(i)), values[i],
                                              QStringLiteral("ПММА"), QStringLiteral("PMMA")));
        // The import is stamped at 18:00 of the same day, after the measurements, and names the
        // meter they were read from.
        journal_->Import(taken, {QDateTime(from.date(), QTime(18, 0)), meter, {}});
        JournalFilter day;
        day.From = day.To = from.date();
        return journal_->List(day);
    }

    static std::vector<qint64> Ids(const std::vector<JournalEntry>& entries)
    {
        std::vector<qint64> ids;
        for (const JournalEntry& entry : entries)
            ids.push_back(entry.Id);
        return ids;
    }

    // Writes a figure given with a point in the desktop's separator: on a comma desktop "0.0340"
    // is compared as "0,0340"; on a point desktop it stays as it is.
    static QString Decimal(const char* pointed)
    {
        return QString::fromLatin1(pointed).replace(QLatin1Char('.'), Formats().DecimalSeparator);
    }

    TestServices services_;
    QTemporaryDir folder_;
    std::unique_ptr<Journal> journal_;
    QStringList boxes_;
    qint64 record_ = 0;
};

TEST_F(CheckWindows, AReferenceIsTypedWithACommaAndRefusedNamingTheField)
{
    // With no reference of that name in the journal, the window starts out adding rather than
    // changing.
    TReferenceMaterialsWindow window(services_, *journal_, nullptr);
    EXPECT_EQ(window.SaveButton->text(), QStringLiteral("Добавить"));
    window.NameEdit->setText(kReference);
    window.ValueEdit->setText(QStringLiteral("0,0340"));
    // The comma form parses, yet a zero uncertainty is refused, and the one box names the field it
    // concerns.
    window.UncertaintyEdit->setText(QStringLiteral("0,0"));
    EXPECT_FALSE(window.SaveClick());
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("неопределённость U (k = 2)"))) << boxes_[0].toStdString();
    EXPECT_TRUE(ReferenceMaterialsOf(*journal_).empty()) << "nothing written";

    // Surrounding spaces and a point in place of the comma are accepted as well.
    window.UncertaintyEdit->setText(QStringLiteral(" 0.0005 "));
    window.CertificateEdit->setText(QStringLiteral("ГСО 1234-78"));
    window.ValidUntilGiven->setChecked(true);
    window.ValidUntilEdit->setDate(QDate(2030, 1, 1));
    EXPECT_TRUE(window.SaveClick());
    const auto stored = ReferenceMaterialNamed(*journal_, kReference);
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(stored->CertifiedValue, 0.0340);
    EXPECT_DOUBLE_EQ(stored->ExpandedUncertainty, 0.0005);
    EXPECT_EQ(stored->ValidUntil, QDate(2030, 1, 1));
    ASSERT_EQ(window.Table->rowCount(), 1);
    EXPECT_EQ(window.Table->item(0, 1)->text(), Decimal("0.0340"));
    EXPECT_EQ(window.SaveButton->text(), QStringLiteral("Сохранить изменения")) << "the name is known now";

    // Loading the stored row into the form makes the next save change that reference instead of
    // adding a second one.
    window.ShowRow(0);
    window.ValueEdit->setText(QStringLiteral("abc"));
    EXPECT_FALSE(window.SaveClick());
    // A value that does not parse is refused with a box naming λ, the certified value's field.
    EXPECT_TRUE(boxes_.last().contains(QStringLiteral("λ"))) << boxes_.last().toStdString();
    window.ValueEdit->setText(QStringLiteral("0,0341"));
    EXPECT_TRUE(window.SaveClick());
    EXPECT_DOUBLE_EQ(ReferenceMaterialNamed(*journal_, kReference)->CertifiedValue, 0.0341);
    EXPECT_EQ(window.Table->rowCount(), 1) << "changed, not added";
}

TEST_F(CheckWindows, ACheckOfTheChosenMeasurementsSaysItsResult)
{
    AddReference();
    std::vector<JournalEntry> measured = Measure(kMarch1, {0.0345, 0.0351, 0.0339, 0.0348, 0.0342});
    TCheckDialog dialog(services_, *journal_, measured, nullptr);
    // Ready holds only when the journal has a reference to check against; the one added above is
    // enough.
    ASSERT_TRUE(dialog.Ready());
    EXPECT_EQ(dialog.MeterBox->currentData().toString(), kMeter) << "the meter they were read from";
    EXPECT_EQ(dialog.ReferenceBox->currentData().toString(), kReference);
    // The proposed name is the word for a check followed by the measurements' date in short form.
    EXPECT_EQ(dialog.NameEdit->text(), QStringLiteral("Проверка ") + FormatShortDate(QDate(2024, 3, 1)));
    dialog.OperatorEdit->setText(QStringLiteral("Иванов И. И."));
    // accept writes the check and reports its result in a single box.
    dialog.accept();
    ASSERT_TRUE(dialog.Made());
    ASSERT_EQ(boxes_.size(), 1);
    // E_n 0.36554 (mpmath; see the journal's tests); U_lab 0.00127318.
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("E_n = %1 — пройдена").arg(Decimal("0.37"))))
        << boxes_[0].toStdString();
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("U_lab = %1").arg(Decimal("0.00127")))) << boxes_[0].toStdString();
    EXPECT_EQ(dialog.Made()->Sample.Operator, QStringLiteral("Иванов И. И."));
    EXPECT_EQ(ChecksOf(*journal_).size(), 1u);

    // The same name again is refused, and the dialog stays.
    TCheckDialog again(services_, *journal_, measured, nullptr);
    // This second dialog proposes the same default name as the first; Made stays empty and the
    // journal still holds one check.
    again.accept();
    EXPECT_FALSE(again.Made());
    EXPECT_EQ(ChecksOf(*journal_).size(), 1u);
}

TEST_F(CheckWindows, WithoutAReferenceTheDialogSaysWhatToAddFirst)
{
    // No reference was added in this test, so the dialog has none to offer.
    TCheckDialog dialog(services_, *journal_, Measure(kMarch1, {0.0345}), nullptr);
    EXPECT_FALSE(dialog.Ready());
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("Эталоны"))) << boxes_[0].toStdString();
}

// The figures of JournalChecksTest.TheControlChartsPointsAndLimitsAreTheChecks:
// σ = 0.03·0.0340/√3 (mpmath), the third check 5.38σ above the centre.
TEST_F(CheckWindows, TheControlChartsSeriesAreThePointsAndLimits)
{
    AddReference();
    // Each check is made of one day's measurements. Their means are 0.1725 / 5 = 0.0345, (0.0338 +
    // 0.0336) / 2 = 0.0337 and 0.1115 / 3 ≈ 0.0371667.
    AddCheck(*journal_, {QStringLiteral("1"), kReference, kMeter, {}, {}},
             Ids(Measure(kMarch1, {0.0345, 0.0351, 0.0339, 0.0348, 0.0342})));
    AddCheck(*journal_, {QStringLiteral("2"), kReference, kMeter, {}, {}},
             Ids(Measure(kMarch1.addDays(10), {0.0338, 0.0336})));
    AddCheck(*journal_, {QStringLiteral("3"), kReference, kMeter, {}, {}},
             Ids(Measure(kMarch1.addDays(20), {0.0372, 0.0368, 0.0375})));

    // The chart covers the checks of this one meter against this one reference.
    TControlChartWindow window(services_, ControlChartOfChecks(*journal_, kMeter, kReference));
    window.show();
    // The window must be exposed before its points have screen positions that the mouse can be
    // moved to.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const double means[] = {0.0345, 0.0337, 0.037166666666666667};
    ASSERT_EQ(window.PointSeries->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(window.PointSeries->at(i).y(), means[i], 1e-12) << i;
        // Each point sits at its check's last measurement time in milliseconds since the epoch.
        // These values fit a double exactly, so the cast gives back the same integer.
        EXPECT_EQ(static_cast<qint64>(window.PointSeries->at(i).x()),
                  window.Checks().Checks[static_cast<std::size_t>(i)].Last.toMSecsSinceEpoch());
    }
    const struct {
        QLineSeries* series;
        double value;
    } lines[] = {{window.CentreSeries, 0.0340},
                 {window.UpperActionSeries, 0.035766691823720255},
                 {window.UpperWarningSeries, 0.035177794549146837},
                 {window.LowerWarningSeries, 0.032822205450853163},
                 {window.LowerActionSeries, 0.032233308176279745}};
    for (const auto& line : lines) {
        ASSERT_TRUE(line.series);
        // Every point of a limit line holds the same value, so each line runs flat across the
        // chart.
        for (const QPointF& point : line.series->points())
            EXPECT_NEAR(point.y(), line.value, 1e-15);
    }
    // Only the third mean, about 0.0371667, lies outside the action lines (0.0322333 to
    // 0.0357667), so there is one broken set holding one point.
    ASSERT_EQ(window.BrokenSeries.size(), 1u);
    EXPECT_EQ(window.BrokenSeries[0]->count(), 1);
    EXPECT_NEAR(window.BrokenSeries[0]->at(0).y(), means[2], 1e-12);
    EXPECT_EQ(window.BrokenSeries[0]->name(), QStringLiteral("Нарушены правила 1"));
    // One legend entry for every set of rules broken, the limits' lower lines none.
    QStringList legend;
    for (const QLegendMarker* marker : window.Chart->legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    EXPECT_EQ(legend, QStringList({QStringLiteral("±3σ (действие)"), QStringLiteral("±2σ (предупреждение)"),
                                   QStringLiteral("λ_ref"), QStringLiteral("Средние проверок"),
                                   QStringLiteral("Нарушены правила (номера у точек)")}));
    EXPECT_TRUE(window.LimitsLabel->text().contains(QStringLiteral("по пределу погрешности прибора 3 %")));

    // Pointing at a point names its check.
    QTest::mouseMove(window.ChartView->viewport(), window.PointPosition(2));
    QCoreApplication::processEvents();
    // PointPosition(2) is the third point's place in the viewport, so the label must name check
    // «3» and its broken rules.
    EXPECT_TRUE(window.PointLabel->text().startsWith(QStringLiteral("«3»"))) << window.PointLabel->text().toStdString();
    EXPECT_TRUE(window.PointLabel->text().contains(QStringLiteral("нарушены правила 1")));

    // The wheel zooms as the measurements' chart does; a double-click shows it all again.
    auto* values = qobject_cast<QValueAxis*>(window.Chart->axes(Qt::Vertical).first());
    // The vertical span before any zoom is the yardstick for both the zoom and the reset.
    const double span = values->max() - values->min();
    const QPoint at = window.PointPosition(0);
    // An angle delta of 120 eighths of a degree is one wheel step forward, sent at the first
    // point's place.
    QWheelEvent wheel(at, window.ChartView->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.ChartView->viewport(), &wheel);
    EXPECT_LT(values->max() - values->min(), span * 0.9);
    EXPECT_EQ(values->tickType(), QValueAxis::TicksDynamic) << "round ticks inside a zoomed range";
    QTest::mouseDClick(window.ChartView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The double-click must bring back the whole first span, within a billionth of it.
    EXPECT_NEAR(values->max() - values->min(), span, span * 1e-9);

    // Saved as files a real reader opens.
    const QString pdf = folder_.filePath(QStringLiteral("карта.pdf"));
    // The test asks 0 of Save for each format. The PDF's text must then carry the action limits to
    // five decimals with a comma: 0.0322333 becomes 0,03223 and 0.0357667 becomes 0,03577.
    ASSERT_EQ(window.Save(pdf, ChartFileFormat::Pdf), 0);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    // simplified() joins the text into one line, so the phrase is found even where the reader
    // broke it across lines.
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("0,03223 и 0,03577"))) << text.toStdString();
    const QString svg = folder_.filePath(QStringLiteral("chart.svg"));
    ASSERT_EQ(window.Save(svg, ChartFileFormat::Svg), 0);
    QProcess rsvg;
    // rsvg-convert renders the SVG into a PNG; a zero exit code shows that it read the file.
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-o"), folder_.filePath(QStringLiteral("svg.png")), svg});
    ASSERT_TRUE(rsvg.waitForFinished(60000));
    EXPECT_EQ(rsvg.exitCode(), 0);
    ASSERT_EQ(window.Save(folder_.filePath(QStringLiteral("chart.png")), ChartFileFormat::Png), 0);
}

TEST_F(CheckWindows, TheChecksListSaysTheirResultsAndWhatTheMetersNeed)
{
    AddReference();
    AddCheck(*journal_, {QStringLiteral("неудачная"), kReference, kMeter, {}, {}},
             Ids(Measure(kMarch1, {0.0372, 0.0368, 0.0375})));
    TChecksWindow window(services_, *journal_, nullptr);
    ASSERT_EQ(window.Table->rowCount(), 1);
    EXPECT_EQ(window.Table->item(0, 0)->text(), QStringLiteral("неудачная"));
    // The result column is written with the desktop's separator.
    EXPECT_EQ(window.Table->item(0, 8)->text(), Decimal("2.19"));
    EXPECT_EQ(window.Table->item(0, 9)->text(), QStringLiteral("не пройдена"));
    // Today is long after March 2024: the check is overdue, and it failed.
    EXPECT_TRUE(window.WarningsLabel->text().contains(QStringLiteral("не проверялся дольше 30\u00a0дн.")))
        << window.WarningsLabel->text().toStdString();
    EXPECT_TRUE(window.WarningsLabel->text().contains(QStringLiteral("не пройдена")));

    // Neither chosen and no row: asked to choose; a row gives both.
    EXPECT_EQ(window.ChartClick(), nullptr);
    // With no row chosen, the chart has neither a meter nor a reference, so it asks in one box and
    // opens nothing.
    EXPECT_EQ(boxes_.size(), 1);
    // Choosing the row supplies both, and the chart then holds that one check.
    window.Table->setCurrentCell(0, 0);
    TControlChartWindow* chart = window.ChartClick();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Checks().Checks.size(), 1u);
    chart->close();
}

TEST_F(CheckWindows, TheJournalWindowOffersTheChecks)
{
    // The journal moves into the window, leaving the fixture's pointer empty for the rest of this
    // test.
    TJournalWindow window(services_, std::move(journal_));
    QStringList texts;
    for (QAction* action : window.ChecksMenu->actions())
        texts << action->text();
    // These three actions, in this order, are everything the menu holds.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Проверка по эталону…"),
                                  QStringLiteral("Проверки и контрольные карты…"), QStringLiteral("Эталоны…")}));
    // Each click opens its window as a child of the journal window, which is why findChild finds
    // it.
    window.ChecksClick();
    window.ReferencesClick();
    EXPECT_TRUE(window.findChild<TChecksWindow*>());
    EXPECT_TRUE(window.findChild<TReferenceMaterialsWindow*>());
}

} // namespace
