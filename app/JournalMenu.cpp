#include "app/JournalMenu.h"

#include "journal/JournalLaboratory.h"
#include "journal/JournalLocation.h"
#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"
#include "windows/JournalActions.h"
#include "windows/JournalSettingsWindow.h"
#include "windows/JournalWindow.h"
#include "windows/LaboratoryWindow.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {
const TextPair JournalTitle = {QStringLiteral("Журнал"), QStringLiteral("Journal")};
const TextPair SettingsTitle = {QStringLiteral("Настройки журнала…"), QStringLiteral("Journal settings…")};
const TextPair VerifyTitle = {QStringLiteral("Проверить"), QStringLiteral("Verify")};
const TextPair WindowTitle = {QStringLiteral("Журнал…"), QStringLiteral("Journal…")};
const TextPair LaboratoryTitle = {QStringLiteral("Лаборатория…"), QStringLiteral("Laboratory…")};
const TextPair SendTitle = {QStringLiteral("Отправить ожидающие"), QStringLiteral("Send waiting measurements")};
const TextPair Adding = {QStringLiteral("Добавление в журнал…"), QStringLiteral("Adding to the journal…")};
// %1 the journal's message, %2 the new journal's file.
const TextPair OfferNew = {
    QStringLiteral("%1\n\nНачать новый журнал рядом, в файле %2? Дальше журнал будет вестись в нём (его можно "
                   "сменить в настройках журнала)."),
    QStringLiteral("%1\n\nStart a new journal beside it, in the file %2? The journal is kept there from then on "
                   "(the journal settings can change it).")};
} // namespace

TJournalMenu::TJournalMenu(PlatformServices& services, QMenuBar* bar, QAction* before, QStatusBar* status,
                           JournalChanges* changes, QWidget* window)
    : QObject(window), services_(services), window_(window), changes_(changes),
      imports_(new JournalImports(changes, this))
{
    connect(imports_, &JournalImports::Done, this, &TJournalMenu::AdditionDone);
    connect(imports_, &JournalImports::Sent, this, &TJournalMenu::SendDone);
    Journal1 = new QMenu(bar);
    Journal1->setObjectName(QStringLiteral("Journal1"));
    bar->insertMenu(before, Journal1);
    JournalWindow1 = Journal1->addAction(QString());
    JournalWindow1->setObjectName(QStringLiteral("JournalWindow1"));
    connect(JournalWindow1, &QAction::triggered, this, [this] { JournalWindow1Click(JournalWindow1); });
    JournalVerify1 = Journal1->addAction(QString());
    JournalVerify1->setObjectName(QStringLiteral("JournalVerify1"));
    connect(JournalVerify1, &QAction::triggered, this, [this] { JournalVerify1Click(JournalVerify1); });
    JournalSend1 = Journal1->addAction(QString());
    JournalSend1->setObjectName(QStringLiteral("JournalSend1"));
    connect(JournalSend1, &QAction::triggered, this, [this] { JournalSend1Click(JournalSend1); });
    connect(Journal1, &QMenu::aboutToShow, this, &TJournalMenu::CountWaiting);
    JournalSettings1 = Journal1->addAction(QString());
    JournalSettings1->setObjectName(QStringLiteral("JournalSettings1"));
    connect(JournalSettings1, &QAction::triggered, this, [this] { JournalSettings1Click(JournalSettings1); });
    Laboratory1 = Journal1->addAction(QString());
    Laboratory1->setObjectName(QStringLiteral("Laboratory1"));
    connect(Laboratory1, &QAction::triggered, this, [this] { Laboratory1Click(Laboratory1); });
    JournalCount1 = new QLabel(window);
    JournalCount1->setObjectName(QStringLiteral("JournalCount1"));
    status->addPermanentWidget(JournalCount1);
    // The count of the last addition, into whichever journal it went.
    connect(changes, &JournalChanges::Added, this, [this](const JournalChange& added) {
        last_ = added.Count;
        ShowCount();
    });
    ApplyLanguage();
    CountWaiting();
    // What waited from an earlier run goes now, if its server answers.
    if (waiting_ > 0)
        imports_->Send(false);
}

void TJournalMenu::JournalSend1Click(QObject*)
{
    imports_->Send(true);
    ShowCount();
}

void TJournalMenu::CountWaiting()
{
    waiting_ = WaitingMeasurements();
    ShowCount();
}

void TJournalMenu::SendDone(const JournalSendDone& done)
{
    waiting_ = done.Sent.Waiting;
    ShowCount();
    if (!done.Asked)
        return;
    if (!done.Error.isEmpty())
        services_.MessageBox(done.Error, Tr(MainTexts.Error), MessageIcon::Error);
    else if (!done.Sent.Problems.isEmpty())
        services_.MessageBox(done.Sent.Problems.join(QStringLiteral("\n\n")), Tr(MainTexts.Warning),
                             MessageIcon::Information);
}

void TJournalMenu::JournalVerify1Click(QObject*)
{
    try {
        VerifyJournalShown(services_, *OpenChosenJournal({}, JournalSettings::Location()));
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
    }
}

void TJournalMenu::JournalSettings1Click(QObject*)
{
    TJournalSettingsWindow settings(services_, window_);
    settings.exec();
}

// A journal that cannot be opened says why in a box; a file that cannot be a
// journal is named in the question offering a new journal beside it. The
// window is not modal: the archive table it fills stays in view and usable
// beside it. It is a window of its own, with no parent: a window with one is
// kept above it by the desktop (a transient), and the journal may go behind
// the main window like any other; the main window closes it (CloseWindow).
void TJournalMenu::JournalWindow1Click(QObject* Sender)
{
    if (journalWindow_) {
        journalWindow_->raise();
        journalWindow_->activateWindow();
        return;
    }
    try {
        std::unique_ptr<Journal> journal = OpenChosenJournal({}, JournalSettings::Location());
        TakeLaboratoryFromSettings(*journal);
        journalWindow_ = new TJournalWindow(services_, std::move(journal), changes_);
    } catch (const JournalFileUnusable& error) {
        if (NewJournalBeside(error.Message(), JournalSettings::Location()))
            JournalWindow1Click(Sender);
        return;
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
        return;
    }
    journalWindow_->setAttribute(Qt::WA_DeleteOnClose);
    journalWindow_->setWindowFlags(Qt::Window);
    journalWindow_->setWindowIcon(window_->windowIcon());
    connect(journalWindow_, &TJournalWindow::ArchiveTableChosen, this, &TJournalMenu::ArchiveTableChosen);
    journalWindow_->show();
}

TLaboratoryWindow* TJournalMenu::Laboratory1Click(QObject* Sender)
{
    TLaboratoryWindow* laboratory = nullptr;
    try {
        std::unique_ptr<Journal> journal = OpenChosenJournal({}, JournalSettings::Location());
        TakeLaboratoryFromSettings(*journal);
        laboratory = new TLaboratoryWindow(std::move(journal), changes_, window_);
    } catch (const JournalFileUnusable& error) {
        if (NewJournalBeside(error.Message(), JournalSettings::Location()))
            return Laboratory1Click(Sender);
        return nullptr;
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
        return nullptr;
    }
    laboratory->setAttribute(Qt::WA_DeleteOnClose);
    laboratory->open();
    return laboratory;
}

// The addition runs in the worker thread on the shared archive, and its box,
// if it fails, comes on the UI thread afterwards (a read's fill is the
// exchange worker's synchronous call, which must not wait for a box).
void TJournalMenu::Add(std::shared_ptr<const Archive> archive)
{
    if (!JournalSettings::Adding())
        return;
    Queue(std::move(archive));
}

void TJournalMenu::Queue(std::shared_ptr<const Archive> archive)
{
    imports_->Add(std::move(archive), JournalSettings::Location());
    ShowCount();
}

void TJournalMenu::FinishAdding()
{
    imports_->Finish();
}

void TJournalMenu::AdditionDone(const JournalImportOutcome& outcome)
{
    waiting_ = outcome.Waiting;
    if (outcome.Queued) {
        // Nothing is lost: a warning, not an error.
        ShowCount();
        services_.MessageBox(outcome.Error, Tr(MainTexts.Warning), MessageIcon::Information);
        return;
    }
    if (outcome.Count) {
        ShowCount();
        return;
    }
    // A journal chosen anew since this addition was asked for takes it.
    if (outcome.FileUnusable && outcome.Place != JournalSettings::Location()) {
        Queue(outcome.Taken);
        return;
    }
    last_.reset();
    ShowCount();
    if (!outcome.FileUnusable)
        services_.MessageBox(outcome.Error, Tr(MainTexts.Error), MessageIcon::Error);
    else if (NewJournalBeside(outcome.Error, outcome.Place))
        Queue(outcome.Taken);
}

bool TJournalMenu::NewJournalBeside(const QString& error, const QString& place)
{
    JournalLocation location;
    QString unused;
    // A journal named by TLM_JOURNAL is the environment's to change, not the settings'.
    const bool fromSettings = qEnvironmentVariableIsEmpty("TLM_JOURNAL");
    if (!fromSettings || !ParseJournalLocation(ChosenJournalText({}, place), location, unused) ||
        location.Kind != JournalKind::Sqlite) {
        services_.MessageBox(error, Tr(MainTexts.Error), MessageIcon::Error);
        return false;
    }
    const QString beside = FreeJournalPathBeside(location.Path);
    if (!services_.AskYesNo(Tr(OfferNew).arg(error, QDir::toNativeSeparators(beside)), Tr(JournalTitle)))
        return false;
    JournalSettings::SetLocation(beside);
    return true;
}

void TJournalMenu::ApplyLanguage()
{
    Journal1->setTitle(Tr(JournalTitle));
    JournalWindow1->setText(Tr(WindowTitle));
    JournalVerify1->setText(Tr(VerifyTitle));
    JournalSend1->setText(Tr(SendTitle));
    JournalSettings1->setText(Tr(SettingsTitle));
    Laboratory1->setText(Tr(LaboratoryTitle));
    ShowCount();
    if (journalWindow_)
        journalWindow_->ApplyLanguage();
}

void TJournalMenu::ShowCount()
{
    JournalSend1->setEnabled(waiting_ > 0);
    if (imports_->Pending() > 0 || imports_->SendsPending() > 0)
        JournalCount1->setText(Tr(Adding));
    else if (waiting_ > 0)
        JournalCount1->setText(WaitingText(waiting_));
    else
        JournalCount1->setText(last_ ? ImportCountText(*last_) : QString());
}

void TJournalMenu::CloseWindow()
{
    if (journalWindow_)
        journalWindow_->close();
}

TJournalMenu::~TJournalMenu()
{
    delete journalWindow_.data();
}

TJournalWindow* TJournalMenu::OpenWindow() const
{
    return journalWindow_;
}
