// Where the journal is, from the texts a user gives: a path, sqlite:PATH, or
// a libpq URI whose parts reach Qt's PostgreSQL driver as libpq keywords.

#include "journal/JournalLocation.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(JournalLocation, TextsBecomePlaces)
{
    struct Case {
        const char* text;
        JournalKind kind;
        const char* path;
        const char* database;
        const char* user;
        const char* options;
    };
    // The three SQLite spellings give one absolute path. Options gathers the libpq keywords other
    // than dbname and user as key='value' pairs. Percent escapes are decoded (%2F to /, %20 to a
    // space), several hosts are joined by commas without their IPv6 brackets ([::1] to ::1), and a
    // quote in a value becomes \' (it's to 'it\'s').
    const Case cases[] = {
        {"/var/lab/j.sqlite", JournalKind::Sqlite, "/var/lab/j.sqlite", "", "", ""},
        {"sqlite:/var/lab/j.sqlite", JournalKind::Sqlite, "/var/lab/j.sqlite", "", "", ""},
        {"sqlite:///var/lab/j.sqlite", JournalKind::Sqlite, "/var/lab/j.sqlite", "", "", ""},
        {"postgresql://lab@db.lab:5433/tlm?sslmode=verify-full", JournalKind::Postgres, "", "tlm", "lab",
         "host='db.lab' port='5433' sslmode='verify-full'"},
        {"postgres://%2Fvar%2Frun%2Fpostgresql/tlm", JournalKind::Postgres, "", "tlm", "",
         "host='/var/run/postgresql'"},
        {"postgresql:///tlm?host=/tmp/s%20d&service=lab", JournalKind::Postgres, "", "tlm", "",
         "host='/tmp/s d' service='lab'"},
        {"postgresql://a:1,[::1]:2/x", JournalKind::Postgres, "", "x", "", "host='a,::1' port='1,2'"},
        {"postgresql://h/x?application_name=it's", JournalKind::Postgres, "", "x", "",
         "host='h' application_name='it\\'s'"},
        // libpq's keyword form is PostgreSQL's: it once became an SQLite file
        // named after the text.
        {"host=db.lab port=5433 dbname=tlm user=lab sslmode=verify-full", JournalKind::Postgres, "", "tlm", "lab",
         "host='db.lab' port='5433' sslmode='verify-full'"},
        {"  dbname = 'my tlm' host=/tmp/s", JournalKind::Postgres, "", "my tlm", "", "host='/tmp/s'"},
    };
    for (const Case& c : cases) {
        JournalLocation location;
        QString error;
        // ASSERT rather than EXPECT, because the fields of a refused text mean nothing; the
        // failure prints the text with the parser's own message.
        ASSERT_TRUE(ParseJournalLocation(QString::fromUtf8(c.text), location, error)) << c.text << error.toStdString();
        EXPECT_EQ(location.Kind, c.kind) << c.text;
        EXPECT_EQ(location.Path, QString::fromUtf8(c.path)) << c.text;
        EXPECT_EQ(location.Database, QString::fromUtf8(c.database)) << c.text;
        EXPECT_EQ(location.User, QString::fromUtf8(c.user)) << c.text;
        EXPECT_EQ(location.Options, QString::fromUtf8(c.options)) << c.text;
    }
}

TEST(JournalLocation, RelativePathIsTakenFromHere)
{
    JournalLocation location;
    QString error;
    // A bare file name is resolved against the current directory at parse time, so the expected
    // path is built from the same QDir::current().
    ASSERT_TRUE(ParseJournalLocation(QStringLiteral("j.sqlite"), location, error));
    EXPECT_EQ(location.Path, QDir::current().absoluteFilePath(QStringLiteral("j.sqlite")));
}

// A password is refused in every form and never echoed: the message shows
// the address with *** in its place.
TEST(JournalLocation, RefusedTexts)
{
    const struct {
        const char* text;
        const char* shown; // in the message; empty: not checked
    } cases[] = {
        {"", ""},
        {"  ", ""},
        {"sqlite:", ""},
        {"mysql://h/db", ""},
        {"postgresql://u:secret@h/db", "postgresql://u:***@h/db"},
        {"postgresql://h/db?password=secret&sslmode=require", "postgresql://h/db?password=***&sslmode=require"},
        {"host=db.lab password=secret dbname=tlm", "host=db.lab password=*** dbname=tlm"},
        {"host=db.lab password = 'sec ret\\'s' dbname=tlm", "host=db.lab password = *** dbname=tlm"},
        {"host=db.lab nonsense=1 password=secret", "host=db.lab nonsense=1 password=***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JournalLocation location;
        QString error;
        EXPECT_FALSE(ParseJournalLocation(QString::fromUtf8(c.text), location, error));
        EXPECT_FALSE(error.isEmpty());
        // Both the plain and the quoted password with a space are looked for, so neither form may
        // leak into the message.
        EXPECT_FALSE(error.contains(QStringLiteral("secret")) || error.contains(QStringLiteral("sec ret")))
            << error.toStdString();
        // An empty shown text checks only the refusal and the missing secret, as for the empty,
        // blank, bare sqlite: and unknown-scheme texts.
        if (*c.shown) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.shown))) << error.toStdString();
        }
    }
}

TEST(JournalLocation, CommandLineThenEnvironmentThenSettingsThenDefault)
{
    // With no command-line text, TLM_JOURNAL or settings text, the journal is journal.sqlite under
    // $XDG_DATA_HOME/tlm. Setting XDG_DATA_HOME fixes that default for the test.
    qputenv("XDG_DATA_HOME", "/home/u/.data");
    qunsetenv("TLM_JOURNAL");
    EXPECT_EQ(ChosenJournalText({}), QStringLiteral("/home/u/.data/tlm/journal.sqlite"));
    EXPECT_EQ(ChosenJournalText({}, QStringLiteral("/s.sqlite")), QStringLiteral("/s.sqlite"));
    qputenv("TLM_JOURNAL", "postgresql:///env");
    // TLM_JOURNAL outranks the settings text, and a non-empty command-line text outranks both.
    EXPECT_EQ(ChosenJournalText({}, QStringLiteral("/s.sqlite")), QStringLiteral("postgresql:///env"));
    EXPECT_EQ(ChosenJournalText(QStringLiteral("/cli.sqlite"), QStringLiteral("/s.sqlite")),
              QStringLiteral("/cli.sqlite"));
    qunsetenv("TLM_JOURNAL");
}

} // namespace
