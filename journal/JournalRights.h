#pragma once
// What the connected role may do in a laboratory's journal on PostgreSQL,
// as the server itself says (has_table_privilege), so the program shows
// what it may not do as disabled and why; the server refuses it all the
// same. And the three group roles a laboratory gives its people:
//   tlm_reader      reads everything;
//   tlm_technician  reader, and imports, notes, samples, exclusions,
//                   withdrawals and puttings back;
//   tlm_head        technician, and issued reports, the laboratory's
//                   details, its meters and reference materials.
// Nobody may change or delete the history (a trigger refuses even the
// journal's owner) nor delete a measurement. An SQLite journal has no roles:
// whoever may write its file may do all.

#include <QString>

class Journal;

enum class JournalRole { Reader, Technician, Head };

struct JournalRights {
    QString Who;           // the server's role, or the PC's login name
    bool ReadOnly = false; // a file nobody may write: every right below is false
    bool Import = false;
    bool Notes = false;
    bool Withdraw = false; // and put back
    bool Samples = false;
    bool Exclusions = false;
    bool Reports = false;
    bool Laboratory = false; // its details, meters and reference materials
};

JournalRights RightsOf(const Journal& journal);

// What the windows offer that changes the journal, each allowed by one right;
// lists, figures, drafts and the issued revisions are everyone's.
enum class JournalAction {
    Import,      // measurements added
    Notes,       // a measurement's notes changed
    Withdraw,    // measurements withdrawn or put back
    Samples,     // samples and checks made or changed
    Exclusions,  // measurements excluded from a sample's figures or included again
    IssueReport, // a report issued or revised
    Laboratory,  // the laboratory's details, its register of meters, its reference materials
};

// Whether the action is allowed, and where not, why: the journal is open
// read-only, or the role may not, naming the right and the group role that
// has it (in the interface's language).
struct JournalPermission {
    bool Allowed = false;
    QString Why; // empty where allowed
};
JournalPermission PermissionOf(const JournalRights& rights, JournalAction action);
// The rights of whoever may write the journal: all of them.
JournalRights AllRights(const QString& who = {});

// "tlm_reader", "tlm_technician", "tlm_head".
QString GroupRoleName(JournalRole role);
// "reader", "technician", "head" (as the command line names them).
bool JournalRoleNamed(const QString& name, JournalRole& role);

// Makes the three group roles where missing and gives them their rights on
// this journal (again, so an upgrade's new tables get theirs too), then
// makes `login` a member of the one for `role` and of no other. The
// journal's owner (or a role that may create roles and grant on its tables)
// runs it; what the server refuses, or an SQLite journal, throws JournalError.
void GrantJournalRole(const Journal& journal, const QString& login, JournalRole role);
