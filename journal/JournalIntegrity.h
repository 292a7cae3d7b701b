#pragma once
// The journal checked whole, as `tlm-cli journal check` asks: SQLite's own
// integrity check of every page and index; on a server, every row read (and
// the indexes checked where the database has amcheck). A damage met by an
// ordinary read is said at that read (JournalConnection's NextRow); this is
// the check that looks everywhere.

#include <QString>
#include <QStringList>

class Journal;

struct JournalIntegrity {
    QString Checked;      // what was checked, in the interface's language
    QStringList Problems; // as the database words them; empty: whole
};

JournalIntegrity CheckJournal(const Journal& journal);
