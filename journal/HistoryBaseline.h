#pragma once
// A journal brought forward from before its history began: its state then
// (each import with the rows it holds, each measurement's notes, each sample
// with its fields and members) written as the history's first entries, in
// the migration's transaction, so the history accounts for all that is
// there and its verification holds from then on. Internal to journal/.

class JournalConnection;

void RecordStateBeforeHistory(const JournalConnection& c);
