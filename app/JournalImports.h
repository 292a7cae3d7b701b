#pragma once
// The window's additions to the journal, off the UI thread: a full archive
// takes about half a second on SQLite and seconds on a slow laboratory
// server, and the window must answer meanwhile. One worker thread takes the
// additions in the order they were asked for, so two reads in a row queue
// rather than race; each opens the journal in that thread (a Qt SQL
// connection belongs to the thread that made it) and closes it again. The
// outcome comes back on the thread of this object, where an addition the
// journal took is announced on the journal's notifier, whole. An addition
// whose server cannot be reached waits in the queue of additions
// (journal/JournalQueue.h); the same thread sends what waits, when asked and
// before each addition into that journal.

#include "journal/Journal.h"
#include "journal/JournalChanges.h"
#include "journal/JournalQueue.h"
#include "tables/Archive.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>
#include <optional>

struct JournalImportOutcome {
    std::optional<ImportCount> Count; // none when the journal did not take them
    QString Error;                    // the journal's message, when it did not
    bool FileUnusable = false;        // the journal's file cannot be one (JournalFileUnusable)
    QString Place;                    // the journal's text the addition went to
    QString Journal;                  // the journal it opened (JournalChanges::PlaceOf), if it did
    std::shared_ptr<const Archive> Taken;
    bool Queued = false;   // its server could not be reached: it waits in the queue (Error says so)
    SendOutcome Sent;      // the additions that waited for the journal, sent before it
    long long Waiting = 0; // measurements waiting in the queue afterwards
};

// What a sending of the waiting additions did.
struct JournalSendDone {
    SendOutcome Sent;
    QString Error;      // the queue itself could not be used
    bool Asked = false; // asked by the user, not at the start
};

class JournalImports : public QObject {
    Q_OBJECT
public:
    // Each addition the journal took is announced on `changes` (may be none).
    explicit JournalImports(JournalChanges* changes, QObject* parent = nullptr);
    // Waits for every addition asked for (Finish).
    ~JournalImports() override;
    JournalImports(const JournalImports&) = delete;
    JournalImports& operator=(const JournalImports&) = delete;

    // The archive's measurements with its provenance, behind every addition
    // asked for before, into the journal of place (a path, sqlite:PATH or a
    // PostgreSQL URI); the notifier's Added (where the journal took them),
    // then Done, follow. The archive is shared, never changed.
    void Add(std::shared_ptr<const Archive> archive, QString place);
    // Additions asked for whose Done has not come yet.
    int Pending() const { return pending_; }
    // The additions waiting in the queue, each to its own journal, behind
    // every addition asked for before; Sent follows.
    void Send(bool asked);
    // Sendings asked for whose Sent has not come yet.
    int SendsPending() const { return sends_; }
    // Waits until every addition asked for is in the journal or refused (each
    // is one transaction: nothing is half-written), then ends the thread.
    // Later additions are refused.
    void Finish();

signals:
    void Done(const JournalImportOutcome& outcome);
    void Sent(const JournalSendDone& done);

private:
    QPointer<JournalChanges> changes_;
    QThread thread_;
    QObject* worker_;
    // The journals' additions announced on the notifier.
    void Announce(const SendOutcome& sent);

    int pending_ = 0;
    int sends_ = 0;
    bool finished_ = false;
};
