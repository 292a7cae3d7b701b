// The report window over a real SQLite journal: what issuing would give, the
// refusals and questions before it, an issue and a revision with its reason,
// and a revision saved again byte for byte.

#include "windows/ReportWindow.h"
#include "journal/JournalReports.h"
#include "platform/FileDialog.h"
#include "platform/PlatformServices.h"
#include "tests/journal/ReportSamples.h"
#include "tests/support/QuestionScript.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives the whole file, or an empty array when it cannot be opened, so a missing file fails the
// byte comparison instead of stopping the test.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fresh SQLite journal in its own temporary folder, and services whose message
// boxes and file dialogs never appear on screen.
class ReportWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        JournalLocation location;
        QString error;
        ASSERT_TRUE(ParseJournalLocation(folder_.filePath(QStringLiteral("journal.sqlite")), location, error));
        journal_ = std::make_unique<Journal>(location);
        // Message boxes are not shown; their texts are collected in boxes_ so tests can count and
        // read them.
        services_.SetMessageBoxHandler(
            [this](const QString& text, const QString&, MessageIcon) { boxes_.push_back(text); });
        // The save dialog is answered at once. The name the window proposed is kept in offered_
        // and replaced by file_ inside the temporary folder, and returning true accepts it. Tests
        // set file_ before each save to choose where the copy lands.
        services_.SetFileDialogHandler([this](TFileDialog& dialog) {
            offered_ = dialog.FileName;
            dialog.FileName = folder_.filePath(file_);
            return true;
        });
    }
    // The window refers to the journal and the dialog, so it is destroyed here, before any fixture
    // member is torn down.
    void TearDown() override { window_.reset(); }

    // Index 0 of the language box is selected so the state texts and messages the tests compare
    // are in that language's wording.
    TReportWindow& Open(const QString& sample)
    {
        window_ = std::make_unique<TReportWindow>(*journal_, sample, dialog_, nullptr);
        window_->LanguageBox->setCurrentIndex(0);
        return *window_;
    }

    // The reason typed when the window asks for one.
    static void AnswerReason(const QString& reason)
    {
        // The reason dialog is modal, so the click that asks blocks inside it. This zero-delay
        // timer fires from that dialog's event loop, finds it as the active modal widget, types
        // the reason and accepts. It must be armed before the click, and an empty reason is still
        // accepted.
        QTimer::singleShot(0, [reason] {
            if (auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                ask->setTextValue(reason);
                ask->accept();
            }
        });
    }

    QTemporaryDir folder_;
    std::unique_ptr<Journal> journal_;
    TestServices services_;
    // The save-kind dialog is built over services_, so the file dialog handler set in SetUp
    // answers it. It is declared after services_, which it refers to.
    TFileDialog dialog_{TFileDialog::Kind::Save, services_};
    std::unique_ptr<TReportWindow> window_;
    std::vector<QString> boxes_;
    QString file_ = QStringLiteral("report.pdf");
    QString offered_;
};

TEST_F(ReportWindowTest, IssuesThenRevisesWithAReasonAndSavesEachRevisionAsIssued)
{
    const QString name = QStringLiteral("Стена 1");
    const qint64 sample = SetUpWorkedSample(*journal_, name);
    TReportWindow& window = Open(name);
    EXPECT_TRUE(window.StateLabel->text().contains(QStringLiteral("следующий номер года")))
        << window.StateLabel->text().toStdString();
    // Before any issue, no revision is listed and saving one is disabled.
    EXPECT_EQ(window.Revisions->rowCount(), 0);
    EXPECT_FALSE(window.SaveRevisionButton->isEnabled());

    file_ = QStringLiteral("first.pdf");
    ASSERT_TRUE(window.IssueClick());
    // The first issue of the year takes number 1 of the current year, revision 1. The saved copy
    // must equal, byte for byte, the PDF the journal keeps for that revision.
    const QString number = ReportNumberText(QDate::currentDate().year(), 1);
    const auto first = IssuedReportOf(*journal_, number, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(Bytes(folder_.filePath(file_)), first->Pdf) << "the copy is the revision as kept";
    EXPECT_EQ(window.Revisions->rowCount(), 1);
    EXPECT_EQ(window.Revisions->item(0, 0)->text(), number);
    EXPECT_TRUE(window.StateLabel->text().contains(QStringLiteral("Выпущен протокол № %1, редакция 1").arg(number)));
    // Issuing again with nothing changed is refused, and exactly one message box explains why.
    EXPECT_FALSE(window.IssueClick()) << "nothing changed";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("не изменился")));

    JournalFilter members;
    members.Sample = name;
    // Including the worked sample's excluded measurement changes the report's data. After Refresh,
    // the window offers revision 2 of the same number instead of a new number.
    IncludeInSample(journal_->Location(), sample, journal_->List(members).at(kWorkedExcluded).Id);
    window.Refresh();
    EXPECT_TRUE(window.StateLabel->text().contains(QStringLiteral("редакцию 2 протокола № %1").arg(number)));
    // An empty reason refuses the revision, and nothing is stored under revision 2.
    AnswerReason(QString());
    EXPECT_FALSE(window.IssueClick()) << "a revision needs a reason";
    EXPECT_FALSE(IssuedReportOf(*journal_, number, 2));
    file_ = QStringLiteral("second.pdf");
    AnswerReason(QStringLiteral("исключение отменено"));
    // With a reason given, revision 2 is issued. Its reason is stored with it, and both revisions
    // are listed.
    ASSERT_TRUE(window.IssueClick());
    const auto second = IssuedReportOf(*journal_, number, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Reason, QStringLiteral("исключение отменено"));
    EXPECT_EQ(Bytes(folder_.filePath(file_)), second->Pdf);
    ASSERT_EQ(window.Revisions->rowCount(), 2);

    // TLM_REPORT_SCREENSHOT=FILE.png (under Xvfb, QT_QPA_PLATFORM=xcb): the
    // window as shown, for a person to look at.
    if (qEnvironmentVariableIsSet("TLM_REPORT_SCREENSHOT")) {
        window.show();
        window.move(40, 40);
        QTest::qWait(1500);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     qEnvironmentVariable("TLM_REPORT_SCREENSHOT")});
    }
    // Row 0 is the first revision. Saving it proposes the name number-1.pdf and writes the bytes
    // stored at the first issue, not a rebuilt report.
    window.Revisions->selectRow(0);
    file_ = QStringLiteral("again.pdf");
    ASSERT_TRUE(window.SaveRevisionClick());
    EXPECT_EQ(offered_, number + QStringLiteral("-1.pdf"));
    EXPECT_EQ(Bytes(folder_.filePath(file_)), first->Pdf);
}

TEST_F(ReportWindowTest, WhatIsMissingIsNamedAndAWarningIsAskedAbout)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name, 1.0, QDate(2024, 3, 1));
    LaboratoryDetails lab = WorkedLaboratory();
    // Clearing the head makes a required detail missing. The state line names it, and the issue is
    // refused with one message box naming the same item.
    lab.Head.clear();
    SetLaboratory(*journal_, lab);
    TReportWindow& window = Open(name);
    EXPECT_TRUE(window.StateLabel->text().contains(QStringLiteral("руководитель лаборатории")));
    EXPECT_TRUE(window.StateLabel->text().contains(QStringLiteral("действовала до 01.03.2024")));
    EXPECT_FALSE(window.IssueClick());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("руководитель лаборатории"))) << boxes_[0].toStdString();

    // With the details restored, only the expiry warning is left, and it comes as a question.
    // Answer 1 cancels and nothing is issued; answer 0 goes ahead and exactly one report is
    // issued.
    SetLaboratory(*journal_, WorkedLaboratory());
    QStringList asked;
    services_.SetQuestionHandler([&](const QString& text, const QString&, const QStringList&) {
        asked << text;
        return 1; // cancel
    });
    EXPECT_FALSE(window.IssueClick());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("измерения 04.03.2024 выполнены после истечения её срока")));
    EXPECT_TRUE(IssuedReportsOf(*journal_).empty());
    services_.SetQuestionHandler([](const QString&, const QString&, const QStringList&) { return 0; });
    EXPECT_TRUE(window.IssueClick());
    EXPECT_EQ(IssuedReportsOf(*journal_).size(), 1u);
}

// The meter's last check before the measurements failed (E_n = 1.5554 by
// hand: three readings of 0.0350 with Δ = 1 %, U_lab = 2·0.01·0.0350/√3,
// E_n = 0.0010/√(U_lab² + 0.0005²)), and none lies within the laboratory's
// interval: the question lists both, and only a yes issues the report.
TEST_F(ReportWindowTest, AFailedOrOverdueReferenceCheckIsAskedAboutBeforeTheIssue)
{
    const QString name = QStringLiteral("Стена 1");
    SetUpWorkedSample(*journal_, name);
    AddWorkedCheck(*journal_, QStringLiteral("Проверка 02.03.2024"), QDate(2024, 3, 2), 0.0350, 95);
    LaboratoryDetails lab = WorkedLaboratory();
    // An interval of one day puts the check on 02.03.2024 outside the interval before the
    // measurements of 04.03.2024, so the overdue text is expected as well.
    lab.CheckIntervalDays = 1;
    SetLaboratory(*journal_, lab);
    TReportWindow& window = Open(name);
    const QString failed = QStringLiteral("последняя проверка «Проверка 02.03.2024» (02.03.2024, эталон «ПММА СО-3»): "
                                          "E_n = 1,56 — не пройдена.");
    const QString overdue =
        QStringLiteral("нет проверки за 1\u00a0дн. до измерений от 04.03.2024 (последняя проверка: 02.03.2024).");
    EXPECT_TRUE(window.StateLabel->text().contains(failed)) << window.StateLabel->text().toStdString();
    QStringList asked;
    // The handler reads answer by reference, so the same handler first cancels and then agrees.
    int answer = 1; // cancel
    services_.SetQuestionHandler([&](const QString& text, const QString&, const QStringList&) {
        asked << text;
        return answer;
    });
    EXPECT_FALSE(window.IssueClick());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(failed)) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(overdue)) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Выпустить протокол несмотря на это?")));
    EXPECT_TRUE(IssuedReportsOf(*journal_).empty());
    answer = 0;
    EXPECT_TRUE(window.IssueClick());
    EXPECT_EQ(IssuedReportsOf(*journal_).size(), 1u);
    // Neither attempt showed a message box; both findings came only through the question.
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
