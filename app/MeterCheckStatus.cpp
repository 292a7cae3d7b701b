/*
 * Reads the meter-check warnings of the chosen journal on a thread of its own and shows them on a
 * status-line button. The constructor makes the button hidden and ties its click to ShowWarnings.
 * Start runs WarningsOf once on the thread, then posts the result back with a queued call: there
 * warnings_ is set, ApplyLanguage refreshes the button and Read is emitted. The destructor waits
 * for the thread, so the thread's work ends before the object goes.
 */
#include "app/MeterCheckStatus.h"

#include "journal/JournalLocation.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"

#include <QFileInfo>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>

namespace {
// %1 the number of warnings.
const TextPair Summary = {QStringLiteral("⚠ Приборы — предупреждения: %1"), QStringLiteral("⚠ Meters — warnings: %1")};
const TextPair Caption = {QStringLiteral("Поверка и проверки приборов"),
                          QStringLiteral("Verification and checks of the meters")};

// The register's warnings, or none where the journal has no file yet or
// cannot be opened.
std::vector<CheckWarning> WarningsOf(const QString& place, const QDate& today)
{
    // A journal text that does not parse gives no warnings rather than an error.
    JournalLocation location;
    QString unused;
    if (!ParseJournalLocation(ChosenJournalText({}, place), location, unused))
        return {};
    // A SQLite journal whose file is not there yet is left unopened, so no file is made just to
    // look for warnings.
    if (location.Kind == JournalKind::Sqlite && !QFileInfo(location.Path).isFile())
        return {};
    try {
        const auto journal = OpenChosenJournal({}, place);
        return MeterCheckWarnings(*journal, today);
    } catch (const JournalError&) {
        return {};
    }
}
} // namespace

TMeterCheckStatus::TMeterCheckStatus(PlatformServices& services, QStatusBar* status, QWidget* window)
    : QObject(window), services_(services), window_(window)
{
    MeterChecks1 = new QToolButton(window);
    MeterChecks1->setObjectName(QStringLiteral("MeterChecks1"));
    MeterChecks1->setAutoRaise(true);
    MeterChecks1->setStyleSheet(QStringLiteral("color: #b22222;"));
    MeterChecks1->hide();
    status->addPermanentWidget(MeterChecks1);
    connect(MeterChecks1, &QToolButton::clicked, this, &TMeterCheckStatus::ShowWarnings);
}

TMeterCheckStatus::~TMeterCheckStatus()
{
    if (thread_)
        thread_->wait();
}

void TMeterCheckStatus::Start(const QString& place, const QDate& today)
{
    // A second Start while a thread exists is ignored, so each object reads the journal at most
    // once.
    if (thread_)
        return;
    thread_ = QThread::create([this, place, today] {
        std::vector<CheckWarning> found = WarningsOf(place, today);
        // The queued call runs the lambda in this object's thread, so warnings_ and the button are
        // only touched there, not on the reading thread.
        QMetaObject::invokeMethod(
            this,
            [this, found = std::move(found)]() mutable {
                warnings_ = std::move(found);
                ApplyLanguage();
                emit Read();
            },
            Qt::QueuedConnection);
    });
    // With this as its parent, the thread is deleted along with the object, after the destructor's
    // wait.
    thread_->setParent(this);
    thread_->start();
}

void TMeterCheckStatus::ApplyLanguage()
{
    QStringList texts;
    for (const CheckWarning& warning : warnings_)
        texts << CheckWarningText(warning, Lang);
    // Two warnings give "⚠ Meters — warnings: 2" in English, with one warning per tooltip line.
    MeterChecks1->setText(Tr(Summary).arg(warnings_.size()));
    MeterChecks1->setToolTip(texts.join(QLatin1Char('\n')));
    MeterChecks1->setVisible(!warnings_.empty());
}

void TMeterCheckStatus::ShowWarnings()
{
    QStringList texts;
    for (const CheckWarning& warning : warnings_)
        texts << CheckWarningText(warning, Lang);
    // The box puts a blank line between warnings, where the tooltip uses a single line break.
    services_.MessageBox(texts.join(QStringLiteral("\n\n")), Tr(Caption), MessageIcon::Information);
}
