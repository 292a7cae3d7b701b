/*
 * Runs journal additions and sendings of waiting ones on one worker thread, then reports their
 * outcomes back on this object. Add and Send each post a lambda to worker_, which lives in
 * thread_. The lambda does the blocking work through Import or SendWaitingNow, then posts the
 * result back to this object. There the counter drops, the journals' additions are announced on
 * changes_, and Done or Sent is emitted. Both kinds of work share one queued thread, so they run
 * in the order asked. Finish must run before worker_ is deleted.
 */
#include "app/JournalImports.h"

#include <QMetaObject>

namespace {

// Every failure becomes Error and a flag instead of an exception; Count stays empty unless
// AddToJournal returned.
JournalImportOutcome Import(std::shared_ptr<const Archive> archive, QString place)
{
    JournalImportOutcome outcome;
    outcome.Place = std::move(place);
    try {
        outcome.Count = AddToJournal(
            ChosenJournalText({}, outcome.Place), archive->Taken, archive->Provenance,
            [&](Journal& journal) { outcome.Journal = JournalChanges::PlaceOf(journal.Location()); }, &outcome.Sent);
    } catch (const JournalAdditionQueued& queued) {
        outcome.Error = queued.Message();
        outcome.Queued = true;
    } catch (const JournalFileUnusable& error) {
        outcome.Error = error.Message();
        outcome.FileUnusable = true;
    } catch (const JournalError& error) {
        outcome.Error = error.Message();
    } catch (const std::exception& error) {
        outcome.Error = QString::fromLocal8Bit(error.what());
    }
    // The archive and the queue count are filled even on failure, so the caller can queue the
    // archive again.
    outcome.Taken = std::move(archive);
    outcome.Waiting = WaitingMeasurements();
    return outcome;
}

JournalSendDone SendWaitingNow(bool asked)
{
    JournalSendDone done;
    done.Asked = asked;
    try {
        done.Sent = SendWaiting();
    } catch (const JournalError& error) {
        done.Error = error.Message();
    }
    // Recounted whether or not sending failed, so the status line stays current.
    done.Sent.Waiting = WaitingMeasurements();
    return done;
}

} // namespace

JournalImports::JournalImports(JournalChanges* changes, QObject* parent)
    : QObject(parent), changes_(changes), worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("journal imports"));
    // worker_ has no parent, so it can move to the thread; the destructor deletes it after the
    // thread stops.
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
    // Raised before posting, so Pending() counts the addition at once, until its outcome arrives.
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
                    Announce(outcome.Sent);
                    // Additions sent from the queue are announced first, then this one if the
                    // journal took it.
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

void JournalImports::Send(bool asked)
{
    if (finished_)
        return;
    ++sends_;
    QMetaObject::invokeMethod(
        worker_,
        [this, asked] {
            JournalSendDone done = SendWaitingNow(asked);
            QMetaObject::invokeMethod(
                this,
                [this, done = std::move(done)] {
                    --sends_;
                    Announce(done.Sent);
                    emit Sent(done);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void JournalImports::Announce(const SendOutcome& sent)
{
    // Each journal named gets one change, each carrying the same total sent.Count.
    if (!changes_ || sent.Additions == 0)
        return;
    for (const QString& journal : sent.Journals) {
        JournalChange added;
        added.Kind = JournalChangeKind::Added;
        added.Journal = journal;
        added.Count = sent.Count;
        changes_->Announce(added);
    }
}

void JournalImports::Finish()
{
    if (finished_)
        return;
    // Set first, so any Add or Send after this returns without posting work.
    finished_ = true;
    // Behind the additions already asked for, so each of them runs whole.
    QMetaObject::invokeMethod(
        worker_, [this] { thread_.quit(); }, Qt::QueuedConnection);
    thread_.wait();
}
