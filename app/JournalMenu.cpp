#include "app/JournalMenu.h"

#include "journal/JournalLocation.h"
#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"
#include "windows/JournalSettingsWindow.h"
#include "windows/JournalWindow.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {
const TextPair JournalTitle = {QStringLiteral("Журнал"), QStringLiteral("Journal")};
const TextPair SettingsTitle = {QStringLiteral("Настройки журнала…"), QStringLiteral("Journal settings…")};
const TextPair WindowTitle = {QStringLiteral("Журнал…"), QStringLiteral("Journal…")};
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
    Journal1 = new QMenu(bar);
    Journal1->setObjectName(QStringLiteral("Journal1"));
    bar->insertMenu(before, Journal1);
    JournalWindow1 = Journal1->addAction(QString());
    JournalWindow1->setObjectName(QStringLiteral("JournalWindow1"));
    connect(JournalWindow1, &QAction::triggered, this, [this] { JournalWindow1Click(JournalWindow1); });
    JournalSettings1 = Journal1->addAction(QString());
    JournalSettings1->setObjectName(QStringLiteral("JournalSettings1"));
    connect(JournalSettings1, &QAction::triggered, this, [this] { JournalSettings1Click(JournalSettings1); });
    JournalCount1 = new QLabel(window);
    JournalCount1->setObjectName(QStringLiteral("JournalCount1"));
    status->addPermanentWidget(JournalCount1);
    // The count of the last addition, into whichever journal it went.
    connect(changes, &JournalChanges::Added, this, [this](const JournalChange& added) {
        last_ = added.Count;
        ShowCount();
    });
    ApplyLanguage();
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
        journalWindow_ = new TJournalWindow(services_, OpenChosenJournal({}, JournalSettings::Location()), changes_);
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
    JournalSettings1->setText(Tr(SettingsTitle));
    ShowCount();
    if (journalWindow_)
        journalWindow_->ApplyLanguage();
}

void TJournalMenu::ShowCount()
{
    JournalCount1->setText(imports_->Pending() > 0 ? Tr(Adding) : last_ ? ImportCountText(*last_) : QString());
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
