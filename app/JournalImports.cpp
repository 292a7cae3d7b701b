#include "app/JournalImports.h"

#include <QMetaObject>

namespace {

JournalImportOutcome Import(std::shared_ptr<const Archive> archive, QString place)
{
    JournalImportOutcome outcome;
    outcome.Place = std::move(place);
    try {
        const std::unique_ptr<Journal> journal = OpenChosenJournal({}, outcome.Place);
        outcome.Journal = JournalChanges::PlaceOf(journal->Location());
        outcome.Count = journal->Import(archive->Taken, archive->Provenance);
    } catch (const JournalFileUnusable& error) {
        outcome.Error = error.Message();
        outcome.FileUnusable = true;
    } catch (const JournalError& error) {
        outcome.Error = error.Message();
    } catch (const std::exception& error) {
        outcome.Error = QString::fromLocal8Bit(error.what());
    }
    outcome.Taken = std::move(archive);
    return outcome;
}

} // namespace

JournalImports::JournalImports(JournalChanges* changes, QObject* parent)
    : QObject(parent), changes_(changes), worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("journal imports"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

JournalImports::~JournalImports()
{
    Finish();
    delete worker_;
}

void JournalImports::Add(std::shared_ptr<const Archive> archive, QString place)
{
    if (finished_)
        return;
    ++pending_;
    QMetaObject::invokeMethod(
        worker_,
        [this, archive = std::move(archive), place = std::move(place)]() mutable {
            JournalImportOutcome outcome = Import(std::move(archive), std::move(place));
            // This object outlives the thread (Finish waits for it), so the
            // outcome always finds it.
            QMetaObject::invokeMethod(
                this,
                [this, outcome = std::move(outcome)] {
                    --pending_;
                    if (outcome.Count && changes_) {
                        JournalChange added;
                        added.Kind = JournalChangeKind::Added;
                        added.Journal = outcome.Journal;
                        added.Count = *outcome.Count;
                        changes_->Announce(added);
                    }
                    emit Done(outcome);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void JournalImports::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    // Behind the additions already asked for, so each of them runs whole.
    QMetaObject::invokeMethod(
        worker_, [this] { thread_.quit(); }, Qt::QueuedConnection);
    thread_.wait();
}
