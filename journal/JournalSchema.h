#pragma once
// The journal's schema and its migrations: which version a database holds,
// and each step that takes an older one a version forward. Internal to
// journal/; the opening (JournalOpening.cpp) decides when they run.

class JournalConnection;

// 0 for a database without a journal in it.
int SchemaVersion(const JournalConnection& c);
// An SQLite file with tables but no journal belongs to another program.
bool HoldsForeignTables(const JournalConnection& c);
// From `from` to kJournalSchemaVersion, inside the caller's transaction.
void MigrateSchema(const JournalConnection& c, int from);
