#include "app/JournalMenu.h"

#include "journal/JournalLocation.h"
#include "journal/TableMeasurements.h"
#include "platform/MessageBox.h"
#include "texts/MainTexts.h"
#include "windows/JournalSettingsWindow.h"
#include "windows/JournalWindow.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {
const TextPair JournalTitle = {QStringLiteral("Журнал"), QStringLiteral("Journal")};
const TextPair SettingsTitle = {QStringLiteral("Настройки журнала…"), QStringLiteral("Journal settings…")};
const TextPair WindowTitle = {QStringLiteral("Журнал…"), QStringLiteral("Journal…")};
} // namespace

TJournalMenu::TJournalMenu(QMenuBar* bar, QAction* before, QStatusBar* status, QWidget* window)
    : QObject(window), window_(window)
{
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
    ApplyLanguage();
}

void TJournalMenu::JournalSettings1Click(QObject*)
{
    TJournalSettingsWindow settings(window_);
    settings.exec();
}

// A journal that cannot be opened says why in a box. The window is not
// modal: the archive table it fills stays in view and usable beside it.
void TJournalMenu::JournalWindow1Click(QObject*)
{
    if (journalWindow_) {
        journalWindow_->raise();
        journalWindow_->activateWindow();
        return;
    }
    try {
        journalWindow_ = new TJournalWindow(OpenChosenJournal({}, JournalSettings::Location()), window_);
    } catch (const JournalError& error) {
        MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
        return;
    }
    journalWindow_->setAttribute(Qt::WA_DeleteOnClose);
    connect(journalWindow_, &TJournalWindow::ArchiveTableChosen, this, &TJournalMenu::ArchiveTableChosen);
    journalWindow_->show();
}

// The measurements are taken from the table at once; the import, and a box
// if it fails, come after the call that filled the table has returned (a
// read's fill is the exchange worker's synchronous call, which must not wait
// for a box).
void TJournalMenu::AddRead(const GridData& archive, const MaterialNameTable& names)
{
    if (!JournalSettings::Adding())
        return;
    QTimer::singleShot(0, this, [this, taken = MeasurementsOfRead(archive, names), at = QDateTime::currentDateTime()] {
        Add(taken, {at, {}, {}});
    });
}

void TJournalMenu::AddProject(const GridData& table, const QString& fileName)
{
    if (!JournalSettings::Adding())
        return;
    QTimer::singleShot(0, this, [this, taken = NamedMeasurementsOfTable(table), file = QFileInfo(fileName).absoluteFilePath()] {
        Add(taken, {{}, {}, file});
    });
}

void TJournalMenu::Add(const Measurements& measurements, const JournalProvenance& source)
{
    try {
        last_ = OpenChosenJournal({}, JournalSettings::Location())->Import(measurements, source);
    } catch (const JournalError& error) {
        last_.reset();
        JournalCount1->clear();
        MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
        return;
    }
    ApplyLanguage();
}

void TJournalMenu::ApplyLanguage()
{
    Journal1->setTitle(Tr(JournalTitle));
    JournalWindow1->setText(Tr(WindowTitle));
    JournalSettings1->setText(Tr(SettingsTitle));
    JournalCount1->setText(last_ ? ImportCountText(*last_) : QString());
}

TJournalWindow* TJournalMenu::OpenWindow() const
{
    return journalWindow_;
}
