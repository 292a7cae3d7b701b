#pragma once
// A laboratory's PostgreSQL journal tried before its address is kept: the
// server reached, its version, the journal's schema there (none yet, this
// program's, or a newer one) and what this user may do with it. Any thread:
// the connection is made and closed in the caller's; nothing is written.

#include "journal/JournalLocation.h"

#include <QString>

struct JournalProbe {
    bool Reached = false;
    QString Failure;       // the server's or libpq's words, where not reached
    int ServerVersion = 0; // PostgreSQL's major version, as 15
    int Schema = 0;        // the journal's schema version; 0: no journal there yet
    bool CanRead = false;
    bool CanAdd = false;
    bool CanCreate = false; // a journal can be made there (no journal yet)
};

// Waits at most `seconds` for the server, and as long for each statement.
JournalProbe ProbeJournal(const JournalLocation& location, int seconds);

// What was found, in the current language: "PostgreSQL 15, журнал версии 5,
// права: чтение и добавление", or why the address will not do.
QString ProbeText(const JournalProbe& probe, const JournalLocation& location);
// The journal can be used there as this program's (read at least, or made).
bool ProbeUsable(const JournalProbe& probe);
