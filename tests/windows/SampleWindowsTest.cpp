// A sample's form, the samples list with its figures, the marks of a
// sample's rows in the journal window and the laboratory with its register,
// over a real SQLite journal, on either desktop: numbers typed with a comma
// or a point, figures shown in the desktop's form and equal to a worked
// example computed apart (python3's statistics and mpmath).

#include "journal/JournalChanges.h"
#include "journal/JournalLaboratory.h"
#include "journal/SampleFields.h"
#include "journal/SampleResults.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/QuestionScript.h"
#include "tests/windows/SampleFormSupport.h"
#include "texts/Language.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"
#include "windows/LaboratoryWindow.h"
#include "windows/MeterWindow.h"
#include "windows/ReasonDialog.h"
#include "windows/SampleWindow.h"
#include "windows/SamplesWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The version text under which the eight measurements are imported and the meter is registered;
// tests look the meter up by it and expect it in the samples list's meter line.
const QString kMeter = QStringLiteral("TLM-1.1 v2.05 12.12.2016");
// The worked example of the journal's tests: eight values, the last an
// outlier, by a meter of ±3 %.
const double kValues[] = {0.1512, 0.1498, 0.1505, 0.1521, 0.1493, 0.1509, 0.1502, 0.1587};

// Texts as this desktop writes them: "0,1516" on a Russian one, "0.1516" on C.
QString Local(QString text)
{
    // Every point in the text becomes the desktop's separator, so expected texts are written once
    // with points; a point that is not a decimal one would be changed too.
    return text.replace(QLatin1Char('.'), Formats().DecimalSeparator);
}

// Each test gets a fresh SQLite journal in its own temporary folder, handed to a shown journal
// window; what is saved is checked by reopening the file through Other().
class SampleWindows : public testing::Test {
protected:
    void SetUp() override
    {
        // Interface language 0: the expected texts below are the Russian ones.
        Lang = 0;
        // Message boxes are not shown but collected, so a test can assert that an action said
        // nothing.
        services.SetMessageBoxHandler(
            [this](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
        // The journal file lies in the test's temporary folder; error receives the reason if the
        // location is refused.
        ASSERT_TRUE(ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error));
        auto journal = std::make_unique<Journal>(location);
        Measurements measurements;
        const QDateTime start(QDate(2024, 3, 1), QTime(9, 0, 0));
        // The worked example: one measurement per value of kValues, 600 s apart from 9:00 on the
        // first day, the outlier last.
        for (int i = 0; i < 8; ++i)
            measurements.push_back(SampleMeasurement(100 + i, start.addSecs(600 * i), kValues[i],
                                                     QStringLiteral("Кирпич"), QStringLiteral("Brick")));
        // Imported with kMeter as its meter, so the meter registered below belongs to these eight.
        journal->Import(measurements, {QDateTime::currentDateTime(), kMeter, {}});
        journal->Import(SampleArchive(0, 12, 3), {}); // from a file: no meter
        RegisteredMeter meter;
        meter.VersionText = kMeter;
        meter.Serial = QStringLiteral("0420");
        meter.ErrorLimitPercent = 3.0;
        // Registered with ±3 %: this limit gives u_B in the figures and the "3" of the
        // laboratory's register.
        SetMeter(*journal, meter);
        LaboratoryDetails lab;
        lab.Name = QStringLiteral("ИЛ «Теплотест»");
        lab.DefaultMethod = QStringLiteral("ГОСТ 7076-99");
        // The laboratory's default method is what a new sample form offers in its method field.
        SetLaboratory(*journal, lab);
        // The window takes ownership of the journal; changes is the notifier through which open
        // windows such as the samples list learn of an exclusion or inclusion.
        window = std::make_unique<TJournalWindow>(services, std::move(journal), &changes);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    // The window and its journal are closed before the temporary folder holding the file is
    // removed.
    void TearDown() override { window.reset(); }

    // What another program sees.
    Journal Other() const { return Journal(location); }

    // Filters the journal window to the eight's material and selects all rows, the selection a
    // sample is made of; the check of eight rows shows the archive's measurements did not pass the
    // filter.
    void SelectBrick()
    {
        window->MaterialEdit->setText(QStringLiteral("Кирпич"));
        window->ApplyFilter();
        ASSERT_EQ(window->Model().rowCount(), 8);
        window->Table->selectAll();
    }

    // The form of a sample of the eight, its required fields filled.
    TSampleWindow* FilledForm()
    {
        SelectBrick();
        TSampleWindow* form = window->SampleClick();
        EXPECT_NE(form, nullptr);
        form->NameEdit->setText(QStringLiteral("Стена 1"));
        form->SampleIdEdit->setText(QStringLiteral("К-17"));
        form->OperatorEdit->setText(QStringLiteral("Петров П. П."));
        // Earlier than the measurements' first day; a day after it is refused, as the refusal
        // cases show.
        form->ReceivedEdit->setDate(QDate(2024, 2, 28));
        return form;
    }

    // Shows the rows of one stored sample: the material filter is cleared so that only the sample
    // choice narrows the list; the box's item data is the sample name.
    void ChooseSample(const QString& name)
    {
        window->MaterialEdit->clear();
        window->SampleBox->setCurrentIndex(window->SampleBox->findData(name));
        window->ApplyFilter();
    }

    QTemporaryDir folder;
    JournalLocation location;
    QString error;
    JournalChanges changes;
    TestServices services;
    std::unique_ptr<TJournalWindow> window;
    std::vector<QString> boxes;
};

// A full form saved: numbers with a comma or a point, the moisture worked out from the two masses,
// and each field read back through another connection to the file.
TEST_F(SampleWindows, TheFormTakesNumbersWithACommaOrAPointAndStoresEveryField)
{
    TSampleWindow* form = FilledForm();
    EXPECT_EQ(form->MaterialEdit->text(), QStringLiteral("Кирпич")) << "the one material of the measurements";
    EXPECT_EQ(form->MethodEdit->text(), QStringLiteral("ГОСТ 7076-99")) << "the laboratory's default";
    // The tested line shows the first measurement's day in the desktop's short date form and the
    // count of measurements.
    EXPECT_EQ(form->TestedLabel->text(), QStringLiteral("%1 (измерений: 8)").arg(FormatShortDate(QDate(2024, 3, 1))));
    form->CustomerEdit->setText(QStringLiteral("ООО «Дом»"));
    form->DensityEdit->setText(QStringLiteral("1650,5"));
    form->MoistureByMassButton->setChecked(true);
    form->MassWetEdit->setText(QStringLiteral("250,4"));
    form->MassDryEdit->setText(QStringLiteral("240.1"));
    // (250.4 − 240.1) / 240.1 · 100 = 4.28988 %
    EXPECT_EQ(form->MoistureResultLabel->text(), Local(QStringLiteral("W = 4.29 %")));
    // With moisture by mass, the moisture field is disabled and no moisture value is stored, only
    // the two masses.
    EXPECT_FALSE(form->MoistureEdit->isEnabled());
    form->ConditioningEdit->setText(QStringLiteral("48 ч при 23 °C"));
    // The minus is the typographic sign, not the hyphen, and is still read as −1.5.
    form->TemperatureEdit->setText(QStringLiteral("−1,5"));
    form->HumidityEdit->setText(QStringLiteral("45"));
    form->DeviationsEdit->setPlainText(QStringLiteral("нет"));
    // Index 1 picks the registered meter; the stored MeterId is compared with its id below.
    form->MeterBox->setCurrentIndex(1);
    form->accept();
    EXPECT_TRUE(form->ProblemLabel->isHidden()) << form->ProblemLabel->text().toStdString();
    // All eight selected measurements became the sample's members.
    EXPECT_EQ(form->SavedMembers(), 8);

    const auto sample = Other().SampleNamed(QStringLiteral("Стена 1"));
    ASSERT_TRUE(sample);
    const JournalSample& s = sample->Sample;
    EXPECT_EQ(s.SampleId, QStringLiteral("К-17"));
    EXPECT_EQ(s.Customer, QStringLiteral("ООО «Дом»"));
    EXPECT_EQ(s.Received, QDate(2024, 2, 28));
    EXPECT_EQ(s.Density, 1650.5);
    EXPECT_EQ(s.MassWet, 250.4);
    EXPECT_EQ(s.MassDry, 240.1);
    EXPECT_FALSE(s.Moisture);
    EXPECT_EQ(s.AmbientTemperature, -1.5);
    EXPECT_EQ(s.AmbientHumidity, 45.0);
    EXPECT_EQ(s.Method, QStringLiteral("ГОСТ 7076-99"));
    EXPECT_EQ(s.Deviations, QStringLiteral("нет"));
    EXPECT_EQ(s.MeterId, MeterOfVersion(Other(), kMeter)->Id);
    // The new sample is at once an item of the journal window's sample filter, past its first
    // item.
    EXPECT_GE(window->SampleBox->findData(QStringLiteral("Стена 1")), 1) << "offered in the filter at once";
}

// Each refused before anything is stored, the field named and focused.
struct FormCase {
    const char* what;
    // Spoils one field of an otherwise valid filled form.
    std::function<void(TSampleWindow&)> type;
    // The widget that must hold focus after the refusal.
    std::function<QWidget*(TSampleWindow&)> field;
    // A UTF-8 fragment the problem label must contain.
    const char* says;
};

TEST_F(SampleWindows, WhatTheFormRefusesItSaysNamingTheFieldAndStoresNothing)
{
    // "1,65" parses as a number but falls below 5 kg/m³, so the range text is expected; setting
    // the date to the editor's minimum date is how the form is left without a received date.
    const FormCase cases[] = {
        {"no operator", [](TSampleWindow& f) { f.OperatorEdit->clear(); },
         [](TSampleWindow& f) -> QWidget* { return f.OperatorEdit; }, "Оператор: не заполнено"},
        {"density no number", [](TSampleWindow& f) { f.DensityEdit->setText(QStringLiteral("1,6 т")); },
         [](TSampleWindow& f) -> QWidget* { return f.DensityEdit; }, "Плотность: «1,6 т» — не число"},
        {"density in g/cm3", [](TSampleWindow& f) { f.DensityEdit->setText(QStringLiteral("1,65")); },
         [](TSampleWindow& f) -> QWidget* { return f.DensityEdit; }, "Плотность: допускается от 5 до 8000 кг/м³"},
        {"dry heavier",
         [](TSampleWindow& f) {
             f.MoistureByMassButton->setChecked(true);
             f.MassWetEdit->setText(QStringLiteral("240,1"));
             f.MassDryEdit->setText(QStringLiteral("250,4"));
         },
         [](TSampleWindow& f) -> QWidget* { return f.MassDryEdit; }, "Масса после сушки больше"},
        {"humidity", [](TSampleWindow& f) { f.HumidityEdit->setText(QStringLiteral("101")); },
         [](TSampleWindow& f) -> QWidget* { return f.HumidityEdit; }, "от 0 до 100 %"},
        {"received after the test", [](TSampleWindow& f) { f.ReceivedEdit->setDate(QDate(2024, 3, 2)); },
         [](TSampleWindow& f) -> QWidget* { return f.ReceivedEdit; }, "позже первого дня испытаний"},
        {"received not given", [](TSampleWindow& f) { f.ReceivedEdit->setDate(f.ReceivedEdit->minimumDate()); },
         [](TSampleWindow& f) -> QWidget* { return f.ReceivedEdit; }, "Дата поступления: не заполнено"},
    };
    // Each case starts from a fresh filled form and rejects it at the end, so no case sees
    // another's edits.
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSampleWindow* form = FilledForm();
        c.type(*form);
        form->accept();
        EXPECT_TRUE(form->isVisible()) << "it stays open";
        EXPECT_FALSE(form->ProblemLabel->isHidden());
        EXPECT_TRUE(form->ProblemLabel->text().contains(QString::fromUtf8(c.says)))
            << form->ProblemLabel->text().toStdString();
        // The refused field is focused for the user to correct.
        EXPECT_EQ(form->focusWidget(), c.field(*form));
        EXPECT_TRUE(Other().Samples().empty()) << "nothing stored";
        form->reject();
    }
}

// A sample made through the helper: its figures in the samples list, twelve lines equal to the
// worked example, and its form reopened for editing.
TEST_F(SampleWindows, TheSamplesListShowsTheWorkedExampleAndItsFormChangesTheSample)
{
    SelectBrick();
    // SampleOfSelection returns the member count, or −1 if the form refused.
    ASSERT_EQ(SampleOfSelection(*window, QStringLiteral("Стена 1")), 8);
    TSamplesWindow* samples = window->SamplesClick();
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(samples->SamplesTable->rowCount(), 1);
    const auto cell = [&](int column) { return samples->SamplesTable->item(0, column)->text(); };
    EXPECT_EQ(cell(TSamplesWindow::CountColumn), QStringLiteral("8"));
    // Mean: 1.2127 / 8 = 0.1515875, shown to four places.
    EXPECT_EQ(cell(TSamplesWindow::MeanColumn), Local(QStringLiteral("0.1516")));
    EXPECT_EQ(cell(TSamplesWindow::ExpandedColumn), Local(QStringLiteral("0.00568")));
    EXPECT_TRUE(cell(TSamplesWindow::MarksColumn).startsWith(QStringLiteral("выброс"))) << cell(8).toStdString();

    // By hand from python3's statistics and mpmath (the journal's tests give the derivation).
    const char* expected[][2] = {{"n", "8"},
                                 {"Среднее x̄, Вт/(м·К)", "0.1516"},
                                 {"Стандартное отклонение s, Вт/(м·К)", "0.00300"},
                                 {"Коэффициент вариации, %", "1.98"},
                                 {"Минимум, Вт/(м·К)", "0.1493"},
                                 {"Максимум, Вт/(м·К)", "0.1587"},
                                 {"u_A (тип A: s/√n), Вт/(м·К)", "0.00106"},
                                 {"u_B (тип B: предел погрешности прибора), Вт/(м·К)", "0.00263"},
                                 {"u_c (суммарная), Вт/(м·К)", "0.00283"},
                                 {"ν_eff", "355.5"},
                                 {"k (P = 95 %)", "2.01"},
                                 {"U = k·u_c, Вт/(м·К)", "0.00568"}};
    // Worked: the squared deviations sum to about 63.0e-6, so s = √(63.0e-6 / 7) = 0.00300; u_A =
    // 0.00300 / √8 = 0.00106; u_B = 0.03 · 0.15159 / √3 = 0.00263; u_c = √(0.00106² + 0.00263²) =
    // 0.00283; CV = 0.00300 / 0.15159 = 1.98 %.
    ASSERT_EQ(samples->FiguresTable->rowCount(), 12);
    for (int row = 0; row < 12; ++row) {
        EXPECT_EQ(samples->FiguresTable->item(row, 0)->text(), QString::fromUtf8(expected[row][0]));
        EXPECT_EQ(samples->FiguresTable->item(row, 1)->text(), Local(QString::fromUtf8(expected[row][1])))
            << expected[row][0];
    }
    // The statement rounds U to two significant digits: 0.00568 becomes 0.0057.
    EXPECT_EQ(samples->StatementLabel->text(),
              Local(QStringLiteral("λ = 0.1516 ± 0.0057 Вт/(м·К) (k = 2.01, P = 95 %)")));
    // The meter line joins the version, serial and error limit registered in SetUp.
    EXPECT_EQ(samples->MeterLabel->text(), QStringLiteral("%1, зав. № 0420, предел погрешности ±3 %").arg(kMeter));
    // G = (0.1587 − 0.15159) / 0.00300 = 2.371, above both critical values, so the last value is
    // called an outlier; only the start of the label is compared.
    EXPECT_TRUE(samples->GrubbsLabel->text().startsWith(
        Local(QStringLiteral("Критерий Граббса: G = 2.371; G(5 %) = 2.127, G(1 %) = 2.274: выброс"))))
        << samples->GrubbsLabel->text().toStdString();

    TSampleWindow* form = samples->EditClick();
    ASSERT_NE(form, nullptr);
    // The edit form opens with the stored fields; the ID is the one SampleOfSelection derived from
    // the name.
    EXPECT_EQ(form->SampleIdEdit->text(), QStringLiteral("ID Стена 1"));
    form->DensityEdit->setText(QStringLiteral("1700,25"));
    form->accept();
    EXPECT_TRUE(form->ProblemLabel->isHidden()) << form->ProblemLabel->text().toStdString();
    // The edited density is in the file.
    EXPECT_EQ(Other().SampleNamed(QStringLiteral("Стена 1"))->Sample.Density, 1700.25);
}

TEST_F(SampleWindows, ASamplesRowsAreMarkedAndAnExclusionChangesItsFiguresWithTheReasonShown)
{
    SelectBrick();
    ASSERT_EQ(SampleOfSelection(*window, QStringLiteral("Стена 1")), 8);
    // Now the window lists only the sample's rows, eight of them.
    ChooseSample(QStringLiteral("Стена 1"));
    ASSERT_EQ(window->Model().rowCount(), 8);
    const JournalModel& model = window->Model();
    // Row 7 holds the last imported value, the outlier; its id is what the stored exclusion must
    // name.
    const qint64 last = model.Entry(7).Id; // 0.1587, the outlier
    ASSERT_EQ(model.Entry(7).Taken.Value, 0.1587);
    const QModelIndex outlier = model.index(7, JournalModel::ValueColumn);
    // The outlier's value cell carries a background colour and a tooltip with the Grubbs line,
    // while row 0 carries no tooltip.
    EXPECT_TRUE(model.data(outlier, Qt::BackgroundRole).isValid()) << "coloured";
    EXPECT_TRUE(model.data(outlier, Qt::ToolTipRole)
                    .toString()
                    .startsWith(Local(QStringLiteral("Критерий Граббса: G = 2.371; G(5 %) = 2.127, G(1 %) = 2.274"))))
        << model.data(outlier, Qt::ToolTipRole).toString().toStdString();
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid()) << "the others are not marked";
    EXPECT_TRUE(window->SampleFiguresLabel->text().contains(Local(QStringLiteral("λ = 0.1516 ± 0.0057"))))
        << window->SampleFiguresLabel->text().toStdString();

    window->Table->clearSelection();
    // Only the outlier's row is selected, so the exclusion applies to exactly one measurement.
    window->Table->selectionModel()->select(outlier, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(window->ExcludeAction->isEnabled());
    TReasonDialog* ask = window->ExcludeClick();
    ASSERT_NE(ask, nullptr);
    // The action button stays disabled while the reason is empty or only spaces.
    EXPECT_FALSE(ask->ActionButton->isEnabled()) << "not without a reason";
    ask->ReasonEdit->setText(QStringLiteral("   "));
    EXPECT_FALSE(ask->ActionButton->isEnabled());
    ask->ReasonEdit->setText(QStringLiteral("зонд сдвинулся"));
    ASSERT_TRUE(ask->ActionButton->isEnabled());
    ask->ActionButton->click();
    // No message box: the exclusion went through.
    EXPECT_TRUE(boxes.empty());

    // Read back from the file: one exclusion, of the outlier, with the typed reason.
    const auto result = SampleResultOf(Other(), QStringLiteral("Стена 1"));
    ASSERT_EQ(result->Exclusions.size(), 1u);
    EXPECT_EQ(result->Exclusions[0].MeasurementId, last);
    EXPECT_EQ(result->Exclusions[0].Reason, QStringLiteral("зонд сдвинулся"));
    // An excluded row stays listed, in italics with the reason as its tooltip, and drops out of
    // the figures: 1.0540 / 7 = 0.15057 gives the 0.1506 below.
    EXPECT_EQ(model.rowCount(), 8) << "it stays in the sample";
    EXPECT_TRUE(model.data(outlier, Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Исключено из расчёта: зонд сдвинулся")));
    EXPECT_TRUE(model.data(outlier, Qt::FontRole).value<QFont>().italic());
    // Seven left: λ = 0.1506 ± 0.0053 (k = 2.00).
    EXPECT_TRUE(window->SampleFiguresLabel->text().contains(Local(QStringLiteral("λ = 0.1506 ± 0.0053"))))
        << window->SampleFiguresLabel->text().toStdString();
    TSamplesWindow* samples = window->SamplesClick();
    EXPECT_TRUE(samples->ExclusionsLabel->text().contains(QStringLiteral("зонд сдвинулся")));
    EXPECT_EQ(samples->SamplesTable->item(0, TSamplesWindow::CountColumn)->text(), QStringLiteral("7"));

    // IncludeSelection returns the count of rows included, here the one still selected; the
    // samples list already open updates through the notifier without being reopened.
    EXPECT_EQ(window->IncludeSelection(QStringLiteral("сдвиг не подтвердился")), 1);
    EXPECT_EQ(samples->SamplesTable->item(0, TSamplesWindow::CountColumn)->text(), QStringLiteral("8"))
        << "the list follows the notifier";
    // Back in the figures, the value is an outlier again and its background returns.
    EXPECT_TRUE(model.data(outlier, Qt::BackgroundRole).isValid()) << "an outlier again";
}

// The laboratory window edits the details set in SetUp and adds a meter to its register; both are
// read back from the file.
TEST_F(SampleWindows, TheLaboratoryAndItsRegisterAreKeptInTheJournal)
{
    TLaboratoryWindow* lab = window->LaboratoryClick();
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->NameEdit->text(), QStringLiteral("ИЛ «Теплотест»"));
    ASSERT_EQ(lab->MetersTable->rowCount(), 1);
    // Column 4 of the register shows the error limit, 3 for the meter registered in SetUp.
    EXPECT_EQ(lab->MetersTable->item(0, 4)->text(), QStringLiteral("3"));
    lab->AddressEdit->setText(QStringLiteral("г. Самара, ул. Мичурина, 2"));
    lab->AccreditationEdit->setText(QStringLiteral("RA.RU.21АБ12"));
    lab->CheckedByEdit->setText(QStringLiteral("Петров П. П."));
    lab->HeadEdit->setText(QStringLiteral("Иванов И. И."));
    lab->IntervalEdit->setValue(14);

    TMeterWindow* meter = lab->AddMeterClick();
    ASSERT_NE(meter, nullptr);
    // The version list offers only measured versions not yet registered; kMeter, the only one
    // measured, already is, so the version is typed.
    EXPECT_EQ(meter->VersionBox->count(), 0) << "the only version measured is registered already";
    meter->VersionBox->setEditText(QStringLiteral("TLM-1.1 v2.10"));
    meter->SerialEdit->setText(QStringLiteral("0512"));
    meter->CertificateEdit->setText(QStringLiteral("С-ВЯ/01-02-2026/123"));
    meter->ValidUntilEdit->setDate(QDate(2027, 2, 1));
    // A non-number is refused first, then 0, since the limit must lie strictly between 0 and 100
    // %; each refusal leaves the window open, and a comma decimal is accepted.
    meter->ErrorLimitEdit->setText(QStringLiteral("abc"));
    meter->accept();
    EXPECT_TRUE(meter->isVisible());
    EXPECT_TRUE(meter->ProblemLabel->text().contains(QStringLiteral("«abc» — не число")));
    meter->ErrorLimitEdit->setText(QStringLiteral("0"));
    meter->accept();
    EXPECT_TRUE(meter->ProblemLabel->text().contains(QStringLiteral("больше 0 и меньше 100 %")));
    meter->ErrorLimitEdit->setText(QStringLiteral("3,5"));
    meter->accept();
    // The register gains the row as soon as the meter window is saved, before the laboratory
    // window is.
    EXPECT_EQ(lab->MetersTable->rowCount(), 2) << "the register shows it once saved";
    // Accepting the laboratory window stores its details; the hidden problem label means nothing
    // was refused.
    lab->accept();
    EXPECT_TRUE(lab->ProblemLabel->isHidden());

    const Journal other = Other();
    const LaboratoryDetails details = LaboratoryOf(other);
    EXPECT_EQ(details.Address, QStringLiteral("г. Самара, ул. Мичурина, 2"));
    EXPECT_EQ(details.Accreditation, QStringLiteral("RA.RU.21АБ12"));
    EXPECT_EQ(details.CheckedBy, QStringLiteral("Петров П. П."));
    EXPECT_EQ(details.Head, QStringLiteral("Иванов И. И."));
    EXPECT_EQ(details.CheckIntervalDays, 14);
    const auto added = MeterOfVersion(other, QStringLiteral("TLM-1.1 v2.10"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Serial, QStringLiteral("0512"));
    EXPECT_EQ(added->ValidUntil, QDate(2027, 2, 1));
    EXPECT_EQ(added->ErrorLimitPercent, 3.5);
}

} // namespace
