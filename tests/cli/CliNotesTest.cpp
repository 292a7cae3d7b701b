// The notes travel with the measurements through tlm-cli: `journal note`
// sets and clears them (ids it does not know named, status 1), list --json,
// the tab-separated list and CSV exports carry them in a last column that a
// later import reads past; a project file, the meter's own table, does not.

#include "cli/CliExitCodes.h"
#include "journal/Journal.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/CliProcess.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

CliRun RunCli(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(TLM_CLI));
    process.setArguments(arguments);
    return FinishCliRun(process);
}

// SetUp fills an SQLite journal in the temporary folder with six sample measurements and keeps
// their ids in list order. It reaches them with a Journal that closes before any test starts
// tlm-cli.
class CliNotes : public testing::Test {
protected:
    void SetUp() override
    {
        place = folder.filePath(QStringLiteral("journal.sqlite"));
        JournalLocation location;
        QString error;
        // ASSERT inside SetUp stops the test before any command runs on a bad location.
        ASSERT_TRUE(ParseJournalLocation(place, location, error));
        Journal journal(location);
        // The new meter's five columns: with the notes, six, which the old layout also has.
        journal.Import(SampleArchive(1, 6, 2), {});
        for (const JournalEntry& entry : journal.List({}))
            ids.push_back(entry.Id);
    }

    // There is no --lang here, so the messages and the list header come in Russian.
    CliRun RunJournal(const QStringList& arguments)
    {
        return RunCli(QStringList{QStringLiteral("--journal"), place, QStringLiteral("journal")} + arguments);
    }

    // Maps each listed id to its notes. Every entry must carry a "notes" key, even when empty. An
    // id missing from the list reads back as an empty QString through operator[].
    std::map<qint64, QString> NotesListed()
    {
        const CliRun run = RunJournal({QStringLiteral("list"), QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, ceOk) << run.err.toStdString();
        std::map<qint64, QString> notes;
        for (const QJsonValue& entry : QJsonDocument::fromJson(run.out).array()) {
            const QJsonObject object = entry.toObject();
            EXPECT_TRUE(object.contains(QStringLiteral("notes")));
            notes[object.value(QStringLiteral("id")).toInteger()] = object.value(QStringLiteral("notes")).toString();
        }
        return notes;
    }

    QTemporaryDir folder;
    QString place;
    std::vector<qint64> ids;
};

TEST_F(CliNotes, ANoteIsSetAndClearedByIdsAndUnknownIdsAreRefused)
{
    // The semicolon, the quotes and the tab test how the list and CSV columns keep a note as one
    // field.
    const QString text = QStringLiteral("скол; \"угол\"\tвторая часть");
    // Two ids go in comma-joined, and the note text is the last argument.
    const CliRun set = RunJournal(
        {QStringLiteral("note"), QStringLiteral("--ids"), QStringLiteral("%1,%2").arg(ids[1]).arg(ids[3]), text});
    EXPECT_EQ(set.exitCode, ceOk) << set.err.toStdString();
    std::map<qint64, QString> notes = NotesListed();
    EXPECT_EQ(notes[ids[1]], text);
    EXPECT_EQ(notes[ids[3]], text);
    // A measurement not named in --ids keeps an empty note.
    EXPECT_EQ(notes[ids[0]], QString());

    const CliRun cleared = RunJournal(
        {QStringLiteral("note"), QStringLiteral("--ids"), QString::number(ids[1]), QStringLiteral("--clear")});
    EXPECT_EQ(cleared.exitCode, ceOk) << cleared.err.toStdString();
    notes = NotesListed();
    EXPECT_EQ(notes[ids[1]], QString());
    EXPECT_EQ(notes[ids[3]], text);

    const CliRun unknown = RunCli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--journal"), place,
                                   QStringLiteral("journal"), QStringLiteral("note"), QStringLiteral("--ids"),
                                   QStringLiteral("%1,9999").arg(ids[0]), QStringLiteral("x")});
    // An id past the journal's largest is refused before anything is noted.
    EXPECT_EQ(unknown.exitCode, ceUsage);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("the journal has no measurement numbered above")))
        << unknown.err.toStdString();
    // Nothing was noted, not even on the known id ids[0].
    EXPECT_EQ(NotesListed()[ids[0]], QString());

    // These cases are: note with no --ids, --ids with no text, both a text and --clear, and
    // --clear on a command other than note.
    for (const QStringList& wrong : {QStringList{QStringLiteral("note"), QStringLiteral("x")},
                                     QStringList{QStringLiteral("note"), QStringLiteral("--ids"), QStringLiteral("1")},
                                     QStringList{QStringLiteral("note"), QStringLiteral("--ids"), QStringLiteral("1"),
                                                 QStringLiteral("x"), QStringLiteral("--clear")},
                                     QStringList{QStringLiteral("list"), QStringLiteral("--clear")}})
        EXPECT_EQ(RunJournal(wrong).exitCode, ceUsage) << wrong.join(QLatin1Char(' ')).toStdString();
}

TEST_F(CliNotes, ListsAndExportsCarryTheNotesAndAnImportReadsPastThem)
{
    const QString text = QStringLiteral("трещина; \"по углу\"");
    ASSERT_EQ(RunJournal({QStringLiteral("note"), QStringLiteral("--ids"), QString::number(ids[2]), text}).exitCode,
              ceOk);
    const CliRun listed = RunJournal({QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, ceOk);
    const QStringList lines = QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // There is one header line plus six measurements. The header's five tabs make six columns,
    // with the notes last. lines[3] is the third measurement, ids[2].
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tПримечание"))) << lines[0].toStdString();
    EXPECT_EQ(lines[0].count(QLatin1Char('\t')), 5);
    EXPECT_TRUE(lines[3].endsWith(QLatin1Char('\t') + text)) << lines[3].toStdString();

    const QString csv = folder.filePath(QStringLiteral("export.csv"));
    const QString project = folder.filePath(QStringLiteral("export.tl"));
    ASSERT_EQ(RunJournal({QStringLiteral("export"), QStringLiteral("-o"), csv}).exitCode, ceOk);
    ASSERT_EQ(RunJournal({QStringLiteral("export"), QStringLiteral("-o"), project}).exitCode, ceOk);
    // The note is wrapped in quotes and its inner quotes are doubled, so "по углу" becomes ""по
    // углу"" and the semicolon stays inside the field.
    const QString written = QString::fromUtf8(FileBytes(csv));
    EXPECT_TRUE(written.contains(QStringLiteral("\"трещина; \"\"по углу\"\"\""))) << written.toStdString();
    EXPECT_FALSE(QString::fromUtf8(FileBytes(project)).contains(QStringLiteral("трещина")))
        << "the project file is the meter's table";

    // Both files back into a journal of their own: the same six measurements, none left out.
    for (const QString& file : {csv, project}) {
        SCOPED_TRACE(file.toStdString());
        // Each file gets its own journal, csv.sqlite or tl.sqlite, so both imports start empty.
        const QString other = folder.filePath(QFileInfo(file).suffix() + QStringLiteral(".sqlite"));
        const CliRun imported = RunCli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--journal"),
                                        other, QStringLiteral("journal"), QStringLiteral("import"), file});
        EXPECT_EQ(imported.exitCode, ceOk) << imported.err.toStdString();
        EXPECT_TRUE(imported.err.contains(QStringLiteral("6 new, 0 already in the journal")))
            << imported.err.toStdString();
        // Importing again into the original journal finds all six already there, so the file's
        // measurements match the journal's own.
        const CliRun again = RunCli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--journal"), place,
                                     QStringLiteral("journal"), QStringLiteral("import"), file});
        EXPECT_TRUE(again.err.contains(QStringLiteral("0 new, 6 already in the journal")))
            << "the same measurements as the journal's: " << again.err.toStdString();
    }
}

} // namespace
