#pragma once
// The additions a journal's server missed, kept on this PC until it answers
// again: an SQLite file beside the program's other data
// ($XDG_DATA_HOME/tlm/queue.sqlite), one transaction per change, so a
// killed program loses nothing it had queued. Each addition keeps the
// journal it was meant for (its address as given, never a password, which an
// address cannot hold) and its provenance, so its import reads as the
// original one would have when it is sent.
//
// Sending is idempotent: an addition is removed from the queue only after
// the journal's transaction that took it has committed, and an addition
// sent again (its removal lost to a kill) is recognised by the journal
// (`Journal::ImportAgain`) and writes nothing twice.
//
// The line between "could not reach" and "refused": only an addition whose
// journal is `JournalUnreachable` (the server does not answer, is starting
// or stopping, or its connection was lost) is queued; what a server or a file
// refuses (rights, a damaged or read-only journal, a password not accepted,
// a database that is not there) is said as before and queued never, since
// sending it again would be refused again.

#include "journal/Journal.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The queue's file cannot be made, opened or changed: the message names it
// and the cause, in the interface language.
class JournalQueueError : public JournalError {
public:
    using JournalError::JournalError;
};

// The journal could not be reached and the addition was queued: the message
// says so, without the database library's own words, and how many
// measurements wait.
class JournalAdditionQueued : public JournalUnreachable {
public:
    JournalAdditionQueued(const QString& message, long long waiting) : JournalUnreachable(message), Waiting(waiting) {}
    long long Waiting;
};

struct QueuedAddition {
    qint64 Id = -1;
    QString Journal; // the journal's address as it was chosen
    JournalProvenance Source;
    Measurements Taken;
};

class JournalQueue {
public:
    // $XDG_DATA_HOME/tlm/queue.sqlite (~/.local/share/tlm/queue.sqlite).
    static QString DefaultPath();

    // Opens the queue at path, making it (and its folders, 0700; the file
    // 0600) where `create` and missing; a missing queue not to be made is
    // empty. A path that is no regular file, or a file that is no queue,
    // throws JournalQueueError.
    explicit JournalQueue(const QString& path = DefaultPath(), bool create = false);
    ~JournalQueue();
    JournalQueue(const JournalQueue&) = delete;
    JournalQueue& operator=(const JournalQueue&) = delete;

    // The measurements the journal can keep (JournalCanKeep), for the
    // journal at `journal`, in one transaction; the number kept.
    long long Add(const QString& journal, const Measurements& measurements, const JournalProvenance& source);
    // Measurements waiting, for every journal or for one.
    long long Waiting(const std::optional<QString>& journal = std::nullopt) const;
    // The journals additions wait for, in the order of their oldest addition.
    std::vector<QString> Journals() const;
    // The numbers of the additions waiting for a journal, oldest first.
    std::vector<qint64> AdditionsFor(const QString& journal) const;
    std::optional<QueuedAddition> Addition(qint64 id) const;
    // Once its journal's transaction has committed.
    void Remove(qint64 id);

private:
    struct Database;
    Database* db_ = nullptr; // none for a missing queue not made
    QString path_;
};

// The measurements waiting in the user's queue, 0 where there is none;
// a queue that cannot be read counts none.
long long WaitingMeasurements(const std::optional<QString>& journal = std::nullopt);

// The journal's address as the queue keeps it: the chosen text of a
// server's journal (ChosenJournalText), any password taken out.
QString QueuedJournalText(const JournalLocation& location);

// "120 измерений ждут отправки в журнал" / "120 measurements waiting for
// the journal".
QString WaitingText(long long measurements);
// The journal could not be reached: said without the database library's
// words, with the measurements that wait.
QString UnreachableText(const QString& journal, long long waiting);

struct SendOutcome {
    ImportCount Count;     // of every addition the journals took
    int Additions = 0;     // additions sent and removed from the queue
    long long Waiting = 0; // measurements still waiting, for every journal
    // One message per journal that could not take its additions: the
    // unreachable ones' (UnreachableText) and the refusals'.
    QStringList Problems;
    bool Unreachable = false;      // a journal could not be reached
    std::vector<QString> Journals; // the journals that took additions (JournalChanges::PlaceOf)
};

// The additions waiting in the queue at path, each to its own journal,
// oldest first; only `journal`'s when given (its address as the queue keeps
// it). A journal that cannot be reached or refuses keeps its additions.
SendOutcome SendWaiting(const std::optional<QString>& journal = std::nullopt,
                        const QString& queuePath = JournalQueue::DefaultPath());

// An addition to the journal `text` names (ChosenJournalText): the additions
// waiting for it go first, then this one. Where its server cannot be
// reached (when opened, or on the way), the addition is queued and
// JournalAdditionQueued thrown; other failures throw as the journal says.
// `opened` is called with the journal before anything is added; what was
// sent before goes into `sent` where given.
ImportCount AddToJournal(const QString& text, const Measurements& measurements, const JournalProvenance& source,
                         const std::function<void(Journal&)>& opened = {}, SendOutcome* sent = nullptr,
                         const QString& queuePath = JournalQueue::DefaultPath());
