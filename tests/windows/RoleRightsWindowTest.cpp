// Every window that changes the journal, opened on a laboratory's journal on
// a real PostgreSQL server as each of the three people the grant gives a
// role: what the role may not do is disabled, its tip naming the person's
// role and the group role that may; what it may do is enabled, and what
// everyone may (lists, figures, drafts) stays so. That the server itself
// refuses those changes is the journal's test (PostgresJournalRights).

#include "journal/Journal.h"
#include "journal/JournalChecks.h"
#include "journal/JournalLaboratory.h"
#include "journal/JournalRights.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/QuestionScript.h"
#include "tests/windows/WindowPostgres.h"
#include "windows/CheckDialog.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"
#include "windows/LaboratoryWindow.h"
#include "windows/ReferenceMaterialsWindow.h"
#include "windows/ReportWindow.h"
#include "windows/SamplesWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One test parameter: the login connected as, and the role granted to it.
struct Person {
    const char* login;
    JournalRole role;
};

// Lets gtest print a parameter as its login instead of as raw bytes.
void PrintTo(const Person& person, std::ostream* out)
{
    *out << person.login;
}

// One login for each role. The list grants the roles once and also yields the test instances.
const Person kPeople[] = {
    {"lab_reader", JournalRole::Reader}, {"lab_technician", JournalRole::Technician}, {"lab_head", JournalRole::Head}};

const QString kSample = QStringLiteral("Образец 1");

// A parse failure is recorded as a non-fatal expectation carrying the parser's error. Whatever the
// location holds is still returned.
JournalLocation LocationOf(const QString& text)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(text, location, error)) << error.toStdString();
    return location;
}

// A laboratory's journal as its owner made it: measurements, a sample of two
// of them, a meter of the register and a reference material; each person
// given their role. Made once for the tests of the program.
const QString& LaboratoryDatabase()
{
    // A static local initialised by a lambda runs once per process on the first call. All tests
    // and all three people therefore share one database. The sample is made of measurements 1 and
    // 2, and every login is created and granted its role over the owner's connection.
    static const QString database = [] {
        const QString name = Server().NewDatabase();
        Journal owner(LocationOf(Server().Uri(name)));
        owner.Import(SampleArchive(1, 10, 2), {});
        JournalSample sample;
        sample.Name = sample.SampleId = kSample;
        sample.Material = QStringLiteral("Бетон");
        sample.Received = QDate(2000, 1, 1);
        sample.Operator = QStringLiteral("Иванова");
        owner.AddSample(sample, std::vector<qint64>{1, 2});
        RegisteredMeter meter;
        meter.VersionText = QStringLiteral("TLM-1.1");
        SetMeter(owner, meter);
        ReferenceMaterial reference;
        reference.Name = QStringLiteral("Эталон");
        reference.CertifiedValue = 0.035;
        reference.ExpandedUncertainty = 0.001;
        AddReferenceMaterial(owner, reference);
        for (const Person& person : kPeople) {
            Server().AddLogin(QLatin1String(person.login));
            GrantJournalRole(owner, QLatin1String(person.login), person.role);
        }
        return name;
    }();
    return database;
}

// The least role whose people may do a change.
enum class Least { Everyone, Technician, Head };

class RoleRightsInWindows : public testing::TestWithParam<Person> {
protected:
    void SetUp() override
    {
        services.SetMessageBoxHandler(
            [this](const QString& text, const QString&, MessageIcon) { boxes.push_back(text); });
        // The journal connects as the parameter's login, so the windows see that person's rights
        // and no one else's.
        journal = std::make_unique<Journal>(LocationOf(Server().UriAs(LaboratoryDatabase(), Login())));
    }

    QString Login() const { return QLatin1String(GetParam().login); }

    bool May(Least least) const
    {
        // Everyone is allowed to anyone. Technician is allowed to Technician and Head. Head is
        // allowed only to Head. For example, a Technician may make a sample but not issue a
        // report.
        return least == Least::Everyone || (least == Least::Technician && GetParam().role != JournalRole::Reader) ||
               GetParam().role == JournalRole::Head;
    }

    // A control as the person finds it: enabled where their role may, else
    // disabled with its tip naming their role and the group role that may.
    template <typename Control>
    void ExpectShown(const Control* control, Least least, const char* what) const
    {
        SCOPED_TRACE(what);
        if (May(least)) {
            EXPECT_TRUE(control->isEnabled());
            // An allowed control must carry no refusal tip, which would contain the login.
            EXPECT_FALSE(control->toolTip().contains(Login())) << control->toolTip().toStdString();
            return;
        }
        EXPECT_FALSE(control->isEnabled());
        // Only Head and Technician reach here, because May is always true for Everyone. Head maps
        // to tlm_head and Technician to tlm_technician.
        const QString group = least == Least::Head ? QStringLiteral("tlm_head") : QStringLiteral("tlm_technician");
        EXPECT_TRUE(control->toolTip().contains(Login()) && control->toolTip().contains(group))
            << control->toolTip().toStdString();
    }

    TestServices services;
    std::vector<QString> boxes;
    std::unique_ptr<Journal> journal;
};

TEST_P(RoleRightsInWindows, TheJournalWindowAndItsReportWindow)
{
    // The window takes the journal over, so the fixture's journal pointer is empty from here on in
    // this test.
    TJournalWindow window(services, std::move(journal));
    window.show();
    // Choosing the sample leaves its two measurements. Both rows are selected so the actions that
    // work on a selection are judged with one present.
    window.SampleBox->setCurrentIndex(window.SampleBox->findData(kSample));
    ASSERT_EQ(window.Model().rowCount(), 2);
    for (const int row : {0, 1})
        window.Table->selectionModel()->select(window.Model().index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Reading, exporting and opening the other windows are allowed to every role.
    for (const QAction* action :
         {window.StatisticsAction, window.ChartAction, window.CopyAction, window.ExportXlsxAction, window.PrintAction,
          window.ProtocolAction, window.SamplesAction, window.LaboratoryAction, window.ChecksAction,
          window.ReferencesAction, window.VerifyAction})
        ExpectShown(action, Least::Everyone, action->text().toUtf8().constData());
    ExpectShown(window.SampleButton, Least::Technician, "a sample of the selection");
    ExpectShown(window.CheckAction, Least::Technician, "a check of the selection");
    ExpectShown(window.WithdrawButton, Least::Technician, "withdraw");
    ExpectShown(window.WithdrawAction, Least::Technician, "withdraw");
    for (const QAction* action : {window.ExcludeAction, window.IncludeAction})
        ExpectShown(action, Least::Technician, "exclude, include");
    for (const QPushButton* button : {window.ExcludeButton, window.IncludeButton})
        ExpectShown(button, Least::Technician, "exclude, include");
    ExpectShown(window.IssueAction, Least::Head, "issue");
    // Notes are editable only for Technician and Head. For a reader, the cell's tooltip names the
    // login instead.
    const QModelIndex notes = window.Model().index(0, JournalModel::NotesColumn);
    EXPECT_EQ(static_cast<bool>(window.Model().flags(notes) & Qt::ItemIsEditable), May(Least::Technician));
    EXPECT_EQ(window.Model().data(notes, Qt::ToolTipRole).toString().contains(Login()), !May(Least::Technician));

    window.OpenReportWindow(kSample);
    ASSERT_TRUE(window.ReportWindow);
    ExpectShown(window.ReportWindow->PreviewButton, Least::Everyone, "a draft previewed");
    ExpectShown(window.ReportWindow->SaveDraftButton, Least::Everyone, "a draft saved");
    ExpectShown(window.ReportWindow->IssueButton, Least::Head, "issue, revise");
    // For someone who may not issue, the click itself returns false, with no question and no
    // message box, as the following check on boxes confirms.
    if (!May(Least::Head)) {
        EXPECT_FALSE(window.ReportWindow->IssueClick()) << "nothing asked, nothing issued";
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

TEST_P(RoleRightsInWindows, TheLaboratoryItsRegisterAndItsReferenceMaterials)
{
    {
        // The laboratory window lives in its own scope and is closed before the reference
        // materials window opens.
        TLaboratoryWindow laboratory(*journal, nullptr);
        laboratory.show();
        ASSERT_EQ(laboratory.MetersTable->rowCount(), 1);
        laboratory.MetersTable->selectRow(0);
        ExpectShown(laboratory.MetersTable, Least::Everyone, "the register read");
        for (const QWidget* edit : std::initializer_list<const QWidget*>{laboratory.NameEdit, laboratory.AddressEdit,
                                                                         laboratory.HeadEdit, laboratory.IntervalEdit})
            ExpectShown(edit, Least::Head, "the details");
        ExpectShown(laboratory.SaveButton, Least::Head, "the details kept");
        ExpectShown(laboratory.AddMeterButton, Least::Head, "a meter added");
        ExpectShown(laboratory.ChangeMeterButton, Least::Head, "a meter changed");
        // Changing a meter yields something only for Head; for the other roles it returns null.
        EXPECT_EQ(laboratory.ChangeMeterClick() != nullptr, May(Least::Head));
    }
    TReferenceMaterialsWindow references(services, *journal, nullptr);
    references.show();
    ASSERT_EQ(references.Materials().size(), 1u);
    ExpectShown(references.Table, Least::Everyone, "the reference materials read");
    ExpectShown(references.NameEdit, Least::Head, "a reference material's name");
    ExpectShown(references.SaveButton, Least::Head, "a reference material kept");
    // The status line names the login only for people who may not keep changes to reference
    // materials.
    EXPECT_EQ(references.StatusLabel->text().contains(Login()), !May(Least::Head));
    if (!May(Least::Head)) {
        EXPECT_FALSE(references.SaveClick());
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

TEST_P(RoleRightsInWindows, TheSamplesAndACheckOnAReference)
{
    {
        TSamplesWindow samples(services, *journal, nullptr);
        samples.show();
        ASSERT_EQ(samples.SamplesTable->rowCount(), 1);
        samples.SamplesTable->selectRow(0);
        ExpectShown(samples.ShowButton, Least::Everyone, "shown in the journal");
        ExpectShown(samples.EditButton, Least::Technician, "a sample's fields changed");
        // Editing a sample yields something only for Technician and Head.
        EXPECT_EQ(samples.EditClick() != nullptr, May(Least::Technician));
    }
    JournalFilter first;
    // Measurements 3 to 5 lie outside the sample of 1 and 2, and a check dialog is built over
    // them.
    first.Ids = {3, 4, 5};
    TCheckDialog check(services, *journal, journal->List(first), nullptr);
    const QDialogButtonBox* buttons = check.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    ExpectShown(buttons->button(QDialogButtonBox::Ok), Least::Technician, "a check made");
    EXPECT_EQ(check.Ready(), May(Least::Technician));
    // After Ready has been called, a reader has exactly one message box, naming the login and
    // tlm_technician. Technician and Head have none.
    ASSERT_EQ(boxes.size(), May(Least::Technician) ? 0u : 1u);
    if (!boxes.empty()) {
        EXPECT_TRUE(boxes.front().contains(Login()) && boxes.front().contains(QStringLiteral("tlm_technician")))
            << boxes.front().toStdString();
    }
}

// Test names end with the login, for example
// People/RoleRightsInWindows.TheSamplesAndACheckOnAReference/lab_reader.
INSTANTIATE_TEST_SUITE_P(People, RoleRightsInWindows, testing::ValuesIn(kPeople),
                         [](const testing::TestParamInfo<Person>& info) { return std::string(info.param.login); });

} // namespace
