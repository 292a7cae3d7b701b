/*
 * Turns an exchange's progress reports, notices and outcomes into changes on a window's widgets
 * and into message boxes. ExchangeWidgets holds its widgets through QPointer and checks each one
 * before use, so a widget that has gone is skipped. A progress report sets the gauge, then the
 * caption and status line by step; a link problem replaces the status line and ends the handling
 * of that report. Each outcome is dispatched by its alternative: reads fill the grid and call the
 * matching callbacks, failures close the window or show a box, and OnEnded runs after every
 * outcome. ClockSetBoxes answers a clock set only through boxes and deletes itself after its one
 * outcome.
 */
#include "windows/ExchangeWidgets.h"

#include "link/MeterPort.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/ArchiveTable.h"
#include "tables/MaterialsGrid.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace {

// Overloaded lambdas for std::visit.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// The deduction guide lets Overloaded{...} be built straight from lambdas without naming their
// types.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void ShowErrorBox(PlatformServices& services, const TextPair& text, const TextPair& caption)
{
    services.MessageBox(Tr(text), Tr(caption), MessageIcon::Error);
}

// The text of a link that keeps an operation from going on; nullptr when it
// is in order.
const TextPair* LinkTrouble(LinkState link)
{
    // lsOk and any state not listed give nullptr.
    switch (link) {
    case lsNotFound:
        return &WorkerTexts::CheckConnection;
    case lsTransferFailed:
        return &WorkerTexts::LinkError;
    case lsNoData:
        return &WorkerTexts::NoData;
    case lsNoAccess:
        return &WorkerTexts::NoAccess;
    case lsBusy:
        return &WorkerTexts::MeterBusy;
    default:
        return nullptr;
    }
}

// A failure a box tells whatever window started the exchange; false for
// those that end without one.
bool ShowFailureBox(PlatformServices& services, ExchangeFailureKind kind)
{
    // Cancelled, Checksum and any other kind return false without a box.
    switch (kind) {
    case ExchangeFailureKind::NoMeter:
        ShowErrorBox(services, WorkerTexts::CheckConnection, MainTexts.Error);
        return true;
    case ExchangeFailureKind::NoAccess:
        ShowErrorBox(services, WorkerTexts::NoAccess, MainTexts.Error);
        return true;
    case ExchangeFailureKind::Busy:
        ShowErrorBox(services, WorkerTexts::MeterBusyBox, MainTexts.Error);
        return true;
    case ExchangeFailureKind::LinkError:
        ShowErrorBox(services, WorkerTexts::LinkError, MainTexts.Error);
        return true;
    case ExchangeFailureKind::NoMemory:
        ShowErrorBox(services, MainTexts.MemoryError, MainTexts.Warning);
        // After its box, a lack of memory asks the application to leave its event loop with exit
        // code 1.
        QCoreApplication::exit(1);
        return true;
    default:
        return false;
    }
}

} // namespace

ExchangeWidgets::ExchangeWidgets(PlatformServices& services, QObject* owner, QProgressBar* gauge,
                                 QWidget* captionWindow, QLabel* statusLabel, TStringGrid* grid)
    : ExchangeObserver(owner), services_(services), gauge_(gauge), captionWindow_(captionWindow),
      statusLabel_(statusLabel), grid_(grid)
{}

void ExchangeWidgets::OnProgress(const Progress& progress)
{
    if (gauge_)
        gauge_->setValue(progress.percent);
    // A good link clears the status; a listed trouble shows its text and returns before the step
    // is handled, so the step's texts cannot replace it. A state that is neither good nor listed
    // leaves the status as it was and goes on to the step.
    if (progress.link == lsOk)
        ShowStatus(QString());
    else if (const TextPair* trouble = LinkTrouble(progress.link))
        return ShowStatus(Tr(*trouble));
    switch (progress.step) {
    case stConnect:
        ShowCaption(Tr(WorkerTexts::Connection));
        break;
    case stVersion:
        ShowCaption(Tr(WorkerTexts::VersionRead));
        break;
    case stIndex:
        ShowCaption(Tr(WorkerTexts::ParametersRead));
        break;
    case stRecords:
        ShowCaption(Tr(WorkerTexts::DataRead));
        ShowStatus(Tr(WorkerTexts::DataArchive));
        break;
    case stMaterialsRead:
        ShowCaption(Tr(WorkerTexts::DataRead));
        ShowStatus(Tr(WorkerTexts::MaterialsRead));
        break;
    case stMaterialsWrite:
        ShowStatus(Tr(WorkerTexts::MaterialsWrite));
        break;
    case stScreen:
        ShowStatus(Tr(WorkerTexts::DataRead));
        break;
    // The finish hides the gauge but leaves the window open showing "Ready".
    case stFinish:
        ShowStatus(Tr(WorkerTexts::Ready));
        HideProgress();
        break;
    default:
        break;
    }
}

void ExchangeWidgets::OnNotice(Notice notice)
{
    switch (notice) {
    case Notice::ChecksumMismatch:
        ShowErrorBox(services_, WorkerTexts::CrcError, MainTexts.Warning);
        break;
    case Notice::NewMaterialsLayout:
        // Without a grid the new-layout notice is ignored.
        if (grid_)
            ShapeMaterialsGridForNewGeneration(grid_->Data());
        break;
    }
}

void ExchangeWidgets::OnOutcome(const Outcome& outcome)
{
    // Each alternative of Outcome needs its own lambda here, because Overloaded has no catch-all.
    // A clock set needs nothing from this window.
    std::visit(Overloaded{
                   [this](const ArchiveRead& read) { TakeArchive(read); },
                   [this](const MaterialTableRead& read) {
                       if (grid_)
                           FillMaterialsGrid(grid_->Data(), read.Table.data(), read.NewGeneration, read.Names);
                       if (OnMaterialsTaken)
                           OnMaterialsTaken(read);
                   },
                   [this](const ScreenRead& read) {
                       if (OnScreenTaken)
                           OnScreenTaken(read);
                   },
                   [](const ClockSet&) {},
                   [this](const MaterialsWritten&) {
                       HideProgress();
                       ShowStatus(Tr(WorkerTexts::Ready));
                   },
                   [this](const Failure& failure) { TakeFailure(failure); },
               },
               outcome);
    // OnEnded runs even after TakeFailure or TakeArchive has closed the window.
    if (OnEnded)
        OnEnded();
}

// The table shows what was read; records the link lost are said once the
// progress window has closed on its "Ready", so a read that lost some never
// passes for the whole archive.
void ExchangeWidgets::TakeArchive(const ArchiveRead& read)
{
    if (grid_) {
        // OnArchiveTaken is called only when a grid took the records.
        TakeArchiveRead(grid_->Data(), read.RecordBytes(), read.Count, read.Missing, read.NewGeneration, read.Names);
        if (OnArchiveTaken)
            OnArchiveTaken(read);
    }
    CloseWindow();
    // Unread counts the announced records that never arrived; Tr also gets the announced count,
    // and the text takes the unread count first and then the announced one.
    if (read.Unread > 0)
        services_.MessageBox(Tr(WorkerTexts::RecordsUnread, read.Announced()).arg(read.Unread).arg(read.Announced()),
                             Tr(MainTexts.Warning), MessageIcon::Error);
}

// A write that did not go through whole must not end in "Ready"; a cancel
// closes the window that showed the step, leaving the grid as it was.
void ExchangeWidgets::TakeFailure(const Failure& failure)
{
    // A link error keeps the window open with the gauge hidden and the error in the status line
    // instead of "Ready". A cancel or a checksum failure closes the window without a box. Any
    // other kind shows the box ShowFailureBox has for it, if any, and then closes the window.
    switch (failure.Kind) {
    case ExchangeFailureKind::LinkError:
        HideProgress();
        ShowStatus(Tr(WorkerTexts::LinkError));
        return;
    case ExchangeFailureKind::Cancelled:
    case ExchangeFailureKind::Checksum:
        CloseWindow();
        return;
    default:
        ShowFailureBox(services_, failure.Kind);
        CloseWindow();
        return;
    }
}

void ExchangeWidgets::GiveMaterials(MaterialTableBytes& table, bool newGeneration)
{
    // The names start from InitialMaterialNames and the table from what the caller passed.
    // MaterialsLastRead can then replace both with the last read. BuildMaterialTable runs after
    // it, on that starting point.
    MaterialNameTable names = InitialMaterialNames();
    if (MaterialsLastRead)
        MaterialsLastRead(table, names);
    if (grid_)
        BuildMaterialTable(table.data(), grid_->Data(), newGeneration, names);
}

void ExchangeWidgets::HideProgress()
{
    if (gauge_)
        gauge_->hide();
}

void ExchangeWidgets::ShowStatus(const QString& text)
{
    if (statusLabel_)
        statusLabel_->setText(text);
}

void ExchangeWidgets::ShowCaption(const QString& text)
{
    if (captionWindow_)
        captionWindow_->setWindowTitle(text);
}

void ExchangeWidgets::CloseWindow()
{
    if (captionWindow_)
        captionWindow_->close();
}

ClockSetBoxes::ClockSetBoxes(PlatformServices& services, QObject* owner) : ExchangeObserver(owner), services_(services)
{}

// A box follows a clock set or a failure; deleteLater then runs after every outcome, so each
// ClockSetBoxes serves a single exchange.
void ClockSetBoxes::OnOutcome(const Outcome& outcome)
{
    if (std::holds_alternative<ClockSet>(outcome))
        services_.MessageBox(Tr(WorkerTexts::TimeSet), Tr(MainTexts.Warning), MessageIcon::Information);
    else if (const auto* failure = std::get_if<Failure>(&outcome))
        ShowFailureBox(services_, failure->Kind);
    deleteLater();
}

void ShowUnattendedOutcome(PlatformServices& services, const Outcome& outcome)
{
    // Of all outcomes, only a link error reaches the user once the window has gone.
    if (const auto* failure = std::get_if<Failure>(&outcome);
        failure && failure->Kind == ExchangeFailureKind::LinkError)
        ShowErrorBox(services, WorkerTexts::LinkError, MainTexts.Error);
}

bool RefuseSecondExchange(PlatformServices& services, const MeterPort& port)
{
    // False lets the caller start its exchange.
    if (!port.ExchangeIsRunning())
        return false;
    ShowErrorBox(services, WorkerTexts::ExchangeBusy, MainTexts.Warning);
    return true;
}
