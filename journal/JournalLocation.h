#pragma once
// Where the journal lives: an SQLite file on this PC (the default, in the
// user's data folder) or a laboratory's PostgreSQL server named by a libpq
// URI. The program never stores a password: libpq finds it in its service
// file, ~/.pgpass or the environment.

#include <QString>

enum class JournalKind { Sqlite, Postgres };

struct JournalLocation {
    JournalKind Kind = JournalKind::Sqlite;
    // The SQLite file, or the URI exactly as given (for messages and settings).
    QString Path;
    QString Uri;
    // What Qt's PostgreSQL driver is given: the database and the user as
    // such, every other libpq keyword (host, port, sslmode, service, …) as
    // keyword='value' pairs.
    QString Database;
    QString User;
    QString Options;

    // The server for messages: "host:port/database", or the file.
    QString Describe() const;
};

// "PATH", "sqlite:PATH", "postgresql://…" / "postgres://…", or libpq's
// keyword form ("host=db.lab dbname=tlm", PostgreSQL's too). False, with the
// reason in the current language, for an empty text, another scheme or an
// address that carries a password (shown as ***, never echoed).
bool ParseJournalLocation(const QString& text, JournalLocation& location, QString& error);

// The address with any password in it replaced by ***: for messages.
QString WithoutPassword(const QString& text);

// Creates the folder and those above it that are missing, each readable by
// its owner only (0700); false where one cannot be made.
bool MakePrivateFolder(const QString& path);

// $XDG_DATA_HOME/tlm/journal.sqlite (~/.local/share/tlm/journal.sqlite).
QString DefaultJournalPath();

// A file for a new journal beside the one at path that cannot be used:
// journal.sqlite gives journal-2.sqlite, journal-3.sqlite, … the first that
// does not exist; the unusable file itself is never touched.
QString FreeJournalPathBeside(const QString& path);

// The journal asked for: the command line's --journal, else TLM_JOURNAL,
// else what the window's settings keep, else the default file. Empty texts
// count as not given.
QString ChosenJournalText(const QString& commandLine, const QString& settings = {});

// The window's settings (Qt's, under XDG): the journal's place and whether
// reads and opened files are added to it.
namespace JournalSettings {
QString Location();
void SetLocation(const QString& text);
bool Adding();
void SetAdding(bool on);
// The laboratory's name and address as the settings kept them for the
// protocols before the journal kept the laboratory; taken into the journal
// once (TakeLaboratoryFromSettings, JournalLaboratory.h), then forgotten.
QString OldLaboratoryName();
QString OldLaboratoryAddress();
void ForgetOldLaboratory();
} // namespace JournalSettings
