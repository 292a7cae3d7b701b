#pragma once
// The program's one notifier of changes to the journal. Whoever changes the
// journal (the journal window, the additions of reads and opened files)
// announces each change once it is whole in the journal; whoever shows the
// journal (the journal window, the status line) follows the announcements,
// so no window calls another to say the journal changed. The program owns
// it and hands it to those who change or show the journal; it is not
// process-wide (tlm-cli has none). Qt Core only.
//
// A kind of change more is a value of JournalChangeKind, a signal of its
// own and its line in Announce; Changed carries every kind.

#include "journal/Journal.h"
#include "journal/JournalLocation.h"

#include <QObject>
#include <QString>

#include <vector>

enum class JournalChangeKind { Added, Removed, PutBack, Notes, Samples };

struct JournalChange {
    JournalChangeKind Kind = JournalChangeKind::Added;
    // Which journal changed (JournalChanges::PlaceOf): two windows on the
    // same journal know it, whatever text named it.
    QString Journal;
    // The measurements' numbers where the change names them (removed, put
    // back under their old numbers, notes set); none for an addition.
    std::vector<qint64> Ids;
    ImportCount Count; // an addition's
    // The Journal object the change was made through, so its own window
    // does not take its own change for news; none for an addition.
    const void* Through = nullptr;
};

class JournalChanges : public QObject {
    Q_OBJECT
public:
    explicit JournalChanges(QObject* parent = nullptr);

    // One journal, however its place is written: an SQLite file's canonical
    // path (absolute where it does not exist yet); a server's URI as given.
    static QString PlaceOf(const JournalLocation& location);

    // The change's own signal, then Changed, on the thread this object lives
    // in: a change announced from another thread arrives there queued, in
    // the order announced.
    void Announce(const JournalChange& change);

signals:
    void Added(const JournalChange& change);
    void Removed(const JournalChange& change);
    void PutBack(const JournalChange& change);
    void NotesChanged(const JournalChange& change);
    void SamplesChanged(const JournalChange& change);
    // Every change, after its own signal.
    void Changed(const JournalChange& change);
};
