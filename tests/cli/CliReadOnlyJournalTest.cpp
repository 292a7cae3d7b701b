// Another user's journal (0644, root's here) read by a user who may not
// write it (tlm-cli run as nobody): listed, counted, exported and drafted
// into a report, and nothing left beside it: no -wal, -shm or -journal of the
// reader's, in a folder the reader may write as in one it may not; while
// the owner's program has it open, its changes so far are read through the
// owner's own -wal and -shm. SQLite's read-only mode said "attempt to write
// a readonly database" in the one folder and left the reader's -wal and -shm
// in the other, which the owner's program could then not open for writing.

#include "cli/CliExitCodes.h"
#include "journal/Journal.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/CliProcess.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ReaderCase {
    const char* name;
    mode_t folderMode;   // the journal's folder
    bool ownerHasItOpen; // the owner's program has the journal open meanwhile
};

class ReadOnlyJournal : public testing::TestWithParam<ReaderCase> {
protected:
    void SetUp() override
    {
        reader_ = getpwnam("nobody");
        if (geteuid() != 0 || !reader_)
            GTEST_SKIP() << "needs root, to run tlm-cli as nobody on root's journal";
        ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("shelf")));
        ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("reader")));
        ASSERT_EQ(
            ::chown(QFile::encodeName(Path(QStringLiteral("reader"))).constData(), reader_->pw_uid, reader_->pw_gid),
            0);
        const QString project = Path(QStringLiteral("archive.tl"));
        SaveProject(ArchiveTable(0, {{"1", "Кирпич", "0.10 - 2.00", "0.5000", "05.03.2017", "09:00:00"},
                                     {"2", "Кирпич", "0.10 - 2.00", "0.6000", "05.03.2017", "09:05:00"}}),
                    project);
        ASSERT_EQ(Run(false, {QStringLiteral("journal"), QStringLiteral("import"), project}).exitCode, ceOk);
        const CliRun sample =
            Run(false, {QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("add"),
                        QStringLiteral("Стена"), QStringLiteral("--material"), QStringLiteral("Кирпич"),
                        QStringLiteral("--sample-id"), QStringLiteral("К-1"), QStringLiteral("--operator"),
                        QStringLiteral("Иванов"), QStringLiteral("--received"), QStringLiteral("01.03.2017")});
        ASSERT_EQ(sample.exitCode, ceOk) << sample.err.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(Journal()).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(Path(QStringLiteral("shelf"))).constData(), GetParam().folderMode), 0);
    }

    QString Path(const QString& name) const { return folder_.filePath(name); }
    QString Journal() const { return Path(QStringLiteral("shelf/journal.sqlite")); }
    QStringList Beside() const { return QDir(Path(QStringLiteral("shelf"))).entryList(QDir::Files | QDir::Hidden); }

    // tlm-cli on the journal, as its owner or as the reader.
    CliRun Run(bool asReader, const QStringList& arguments) const
    {
        QProcess process;
        QStringList command{QStringLiteral(TLM_CLI), QStringLiteral("--lang"), QStringLiteral("en"),
                            QStringLiteral("--journal"), Journal()};
        command += arguments;
        if (asReader)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"),
                                  QStringLiteral("--")} +
                      command;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = Path(asReader ? QStringLiteral("reader") : QStringLiteral("owner"));
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QLatin1String(name), home + QLatin1Char('/') + QLatin1String(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProgram(command.takeFirst());
        process.setArguments(command);
        process.setStandardInputFile(QProcess::nullDevice());
        return FinishCliRun(process);
    }

    QTemporaryDir folder_;
    const passwd* reader_ = nullptr;
};

TEST_P(ReadOnlyJournal, IsListedExportedAndDraftedLeavingNothingBesideIt)
{
    std::unique_ptr<::Journal> owners;
    if (GetParam().ownerHasItOpen) {
        JournalLocation location;
        QString error;
        ASSERT_TRUE(ParseJournalLocation(Journal(), location, error));
        // Root's program may write it: its changes reach the -wal it keeps.
        owners = std::make_unique<::Journal>(location);
        ASSERT_FALSE(owners->ReadOnly());
        SaveProject(ArchiveTable(0, {{"3", "Кирпич", "0.10 - 2.00", "0.7000", "06.03.2017", "09:00:00"}}),
                    Path(QStringLiteral("more.tl")));
        Archive more;
        GridData table(6, 2);
        more = LoadProjectArchive(table, Path(QStringLiteral("more.tl")));
        ASSERT_EQ(owners->Import(more.Taken, more.Provenance).Added, 1);
    }
    const long long count = GetParam().ownerHasItOpen ? 3 : 2;
    const QStringList before = Beside();
    const QByteArray bytes = FileBytes(Journal());
    const QString reader = Path(QStringLiteral("reader"));

    const CliRun list = Run(true, {QStringLiteral("journal"), QStringLiteral("list")});
    EXPECT_EQ(list.exitCode, ceOk) << list.err.toStdString();
    EXPECT_EQ(list.out.count('\n'), count + 1) << list.out.toStdString();
    const CliRun stats = Run(true, {QStringLiteral("journal"), QStringLiteral("stats")});
    EXPECT_EQ(stats.exitCode, ceOk) << stats.err.toStdString();
    EXPECT_TRUE(stats.out.contains("Кирпич")) << stats.out.toStdString();
    const CliRun exported = Run(true, {QStringLiteral("journal"), QStringLiteral("export"), QStringLiteral("-o"),
                                       reader + QStringLiteral("/journal.csv")});
    EXPECT_EQ(exported.exitCode, ceOk) << exported.err.toStdString();
    EXPECT_EQ(FileBytes(reader + QStringLiteral("/journal.csv")).count('\n'), count + 1);
    const CliRun draft = Run(true, {QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("Стена"),
                                    QStringLiteral("-o"), reader + QStringLiteral("/draft.pdf")});
    EXPECT_EQ(draft.exitCode, ceOk) << draft.err.toStdString();
    EXPECT_TRUE(FileBytes(reader + QStringLiteral("/draft.pdf")).startsWith("%PDF"));
    const CliRun import = Run(true, {QStringLiteral("journal"), QStringLiteral("import"), Path("archive.tl")});
    EXPECT_EQ(import.exitCode, ceJournal) << "a reader added to another user's journal";

    EXPECT_EQ(Beside(), before) << "the reader left files beside the journal";
    for (const QString& file : Beside()) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(Path(QStringLiteral("shelf/") + file)).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u) << file.toStdString() << " is the reader's";
    }
    if (!GetParam().ownerHasItOpen) {
        EXPECT_EQ(FileBytes(Journal()), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyJournal,
                         testing::Values(ReaderCase{"FolderTheReaderMayNotWrite", 0755, false},
                                         ReaderCase{"FolderTheReaderMayWrite", 01777, false},
                                         ReaderCase{"OwnersProgramHasItOpen", 01777, true}),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

} // namespace
