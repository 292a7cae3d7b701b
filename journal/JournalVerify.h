#pragma once
// Whether the journal is what its history says: the chain of entries
// recomputed (an entry edited or deleted, a broken link), then the journal's
// state against the state the entries build up: each import's measurements
// row by row, notes, withdrawals, samples' fields and members, issued
// reports (and each stored PDF against its SHA-256). What a change made
// behind the program's back (plain SQL) leaves is named.

#include <QString>

#include <vector>

class Journal;

enum class MismatchKind {
    EntryChanged,          // an entry is not what its hash was made of
    ChainBroken,           // an entry does not carry the hash of the one before it
    EntriesMissing,        // entry numbers jump: entries taken away
    MeasurementChanged,    // not as its import added it
    MeasurementMissing,    // its import added it; it is gone
    MeasurementUnrecorded, // there, but no import's entry added it
    ImportChanged,         // its row or its measurements taken together are not as its entry says
    ImportMissing,         // its entry is there, its row is not
    ImportUnrecorded,      // its row is there, no entry
    NotesChanged,
    WithdrawalChanged, // withdrawn, or not, or why, who or when, not as the history says
    SampleChanged,     // its fields or members
    SampleMissing,
    SampleUnrecorded,
    ReportPdfChanged, // the stored PDF is not the one its SHA-256 was taken of
    ReportChanged,    // not as its entry says
    ReportMissing,
    ReportUnrecorded,
};

struct JournalMismatch {
    MismatchKind Kind = MismatchKind::EntryChanged;
    qint64 Entry = -1; // the history entry it concerns, where one does
    QString Subject;   // "measurement 17", "import 3", "sample Б-12", "report 2026-0042/1", "entries 5–7"
};

struct JournalVerification {
    long long Entries = 0;      // history entries checked
    long long Measurements = 0; // measurements checked
    long long Reports = 0;      // issued reports checked
    // The first kMaxListed, in the order found: the chain first.
    std::vector<JournalMismatch> Mismatches;
    long long MismatchCount = 0;
    bool Good() const { return MismatchCount == 0; }
    static constexpr size_t kMaxListed = 1000;
};

// In one snapshot of the journal (writers may go on beside it); a journal
// that cannot be read throws JournalError.
JournalVerification VerifyJournal(const Journal& journal);

// In the current language: "entry 12 was changed: …", "measurement 17 is not
// as its import added it", …
QString MismatchText(const JournalMismatch& mismatch);
// "The journal matches its history: N entries, M measurements, K reports
// checked" or "N things do not match its history".
QString VerificationSummary(const JournalVerification& verification);
