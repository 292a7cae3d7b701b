// What tlm-cli does with what it writes: standard output that cannot take the
// result (a full disk, a reader gone), what already sits at a target, names
// that are not UTF-8, a workbook saved while the temporary folder is full.

#include "cli/CliExitCodes.h"
#include "output/spreadsheet/WorkbookCheck.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/CliProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kScenarios = QStringLiteral(TLM_SIM_SCENARIOS);

// tlm-cli with arguments, under tlm-sim serving scenario when one is given;
// standard output into outputFile when one is given.
CliRun RunCli(const QString& scenario, const QStringList& arguments, const QString& outputFile = {})
{
    QProcess process;
    if (scenario.isEmpty()) {
        process.setProgram(QStringLiteral(TLM_CLI));
        process.setArguments(arguments);
    } else {
        process.setProgram(QStringLiteral(TLM_SIM));
        process.setArguments(QStringList{scenario, QStringLiteral("--"), QStringLiteral(TLM_CLI)} + arguments);
    }
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    return FinishCliRun(process);
}

QString SampleProject(const QTemporaryDir& folder, int records = 30)
{
    const QString path = folder.filePath(QStringLiteral("archive.tl"));
    SaveProject(ArchiveTable(0, SixColumnRecords(records)), path);
    return path;
}

// A journal in folder with the project's measurements and a sample "S" of
// them; the options that name it.
QStringList JournalWithASample(const QTemporaryDir& folder, const QString& project)
{
    const QStringList at{QStringLiteral("--journal"), folder.filePath(QStringLiteral("journal.sqlite"))};
    EXPECT_EQ(RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("import"), project}).exitCode,
              ceOk);
    EXPECT_EQ(RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("add"),
                                          QStringLiteral("S")})
                  .exitCode,
              ceOk);
    return at;
}

// tlm-cli (under tlm-sim when a scenario is given) writing into a pipe whose
// reader has gone, with SIGPIPE as a shell leaves it (QProcess has this
// program ignore it, and that would be inherited).
CliRun RunIntoClosedPipe(const QString& scenario, const QStringList& arguments)
{
    QStringList words{QStringLiteral(TLM_CLI)};
    if (!scenario.isEmpty())
        words = QStringList{QStringLiteral(TLM_SIM), scenario, QStringLiteral("--"), QStringLiteral(TLM_CLI)};
    words += arguments;
    std::vector<QByteArray> bytes;
    for (const QString& word : words)
        bytes.push_back(QFile::encodeName(word));
    std::vector<char*> argv;
    for (QByteArray& word : bytes)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    CliRun run;
    QTemporaryFile errors;
    int ends[2];
    if (!errors.open() || ::pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe or file for standard error";
        return run;
    }
    ::close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.handle(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = QString::fromUtf8(FileBytes(errors.fileName()));
    return run;
}

// A shell line, for what QProcess cannot pass as it is: bytes that are no
// UTF-8, a file size limit, a private mount namespace. $CLI names tlm-cli.
CliRun RunShell(const QString& folder, const QString& line)
{
    QProcess shell;
    shell.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CLI"), QStringLiteral(TLM_CLI));
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    CliRun run;
    if (!shell.waitForFinished(300000)) {
        ADD_FAILURE() << "the shell did not end";
        shell.kill();
        shell.waitForFinished();
        return run;
    }
    run.exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    run.out = shell.readAllStandardOutput();
    run.err = QString::fromUtf8(shell.readAllStandardError());
    return run;
}

// A folder of the test's own beside the test program, not under /tmp, which
// a test mounts over.
class Folder : public TemporaryFolder {
public:
    Folder() : TemporaryFolder(QDir::currentPath() + QStringLiteral("/cli-output-XXXXXX")) {}
};

// The names in a folder as bytes, sorted.
std::vector<QByteArray> NamesIn(const QString& folder)
{
    std::vector<QByteArray> names;
    if (DIR* listing = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- standard output ---------------------------------------------------------

// A result that cannot reach standard output (a full disk) is no success: the
// status of a file that cannot be written, and the system's reason.
TEST(CliStandardOutput, AFullDiskIsAFailureWithTheSystemsReason)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir folder;
    const QString project = SampleProject(folder);
    const QString meter = kScenarios + QStringLiteral("/demo.json");
    const QStringList journal = JournalWithASample(folder, project) + QStringList{QStringLiteral("journal")};
    const struct {
        QString scenario;
        QStringList arguments;
    } cases[] = {
        {{}, {QStringLiteral("--help")}},
        {{}, {QStringLiteral("--version")}},
        {{}, {QStringLiteral("stats"), project}},
        {meter, {QStringLiteral("read")}},
        {meter, {QStringLiteral("materials"), QStringLiteral("--json")}},
        {meter, {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("materials")}},
        {{}, journal + QStringList{QStringLiteral("list")}},
        {{}, journal + QStringList{QStringLiteral("list"), QStringLiteral("--json")}},
        {{}, journal + QStringList{QStringLiteral("stats")}},
        {{},
         QStringList{QStringLiteral("--lang"), QStringLiteral("en")} + journal +
             QStringList{QStringLiteral("sample"), QStringLiteral("list")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = RunCli(c.scenario, c.arguments, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.exitCode, ceBadFile) << run.err.toStdString();
        const bool english = c.arguments.contains(QStringLiteral("en"));
        EXPECT_TRUE(run.err.contains(english ? QStringLiteral("Cannot write the output (No space left on device).")
                                             : QStringLiteral("Не удаётся вывести результат (")))
            << run.err.toStdString();
    }
}

// A reader that has gone (a closed pipe) is the same: status 6 and the
// system's reason, not a death by SIGPIPE.
TEST(CliStandardOutput, AClosedPipeIsAFailureWithTheSystemsReason)
{
    QTemporaryDir folder;
    const QString project = SampleProject(folder);
    const QStringList journal = JournalWithASample(folder, project) + QStringList{QStringLiteral("journal")};
    const struct {
        QString scenario;
        QStringList arguments;
    } cases[] = {
        {{}, {QStringLiteral("--help")}},
        {{}, {QStringLiteral("stats"), QStringLiteral("--json"), project}},
        {{}, {QStringLiteral("convert"), QStringLiteral("--json"), project}},
        {kScenarios + QStringLiteral("/demo.json"), {QStringLiteral("read"), QStringLiteral("--no-journal")}},
        {{}, journal + QStringList{QStringLiteral("list"), QStringLiteral("--json")}},
        {{}, journal + QStringList{QStringLiteral("stats")}},
        {{}, journal + QStringList{QStringLiteral("sample"), QStringLiteral("list")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run =
            RunIntoClosedPipe(c.scenario, QStringList{QStringLiteral("--lang"), QStringLiteral("en")} + c.arguments);
        EXPECT_EQ(run.exitCode, ceBadFile) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Cannot write the output (Broken pipe).")))
            << run.err.toStdString();
    }
}

// ---- what sits at the target ---------------------------------------------------

TEST(CliTargets, OnlyARegularFileIsReplacedAndAReadOnlyOneOnlyWithForce)
{
    Folder folder;
    const QString project = SampleProject(folder);
    const QString pipe = folder.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // Root links to a null device of the test's own: a tlm-cli that went
    // wrong must not be able to replace the system's /dev/null.
    const QString device = folder.filePath(QStringLiteral("device.xlsx"));
    const QByteArray node =
        ::geteuid() == 0 ? QFile::encodeName(folder.filePath(QStringLiteral("null"))) : QByteArray("/dev/null");
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(::symlink(node.constData(), QFile::encodeName(device).constData()), 0);
    for (const QString& target : {pipe, device}) {
        const CliRun run =
            RunCli({}, {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("convert"), project, target});
        EXPECT_EQ(run.exitCode, ceBadFile) << target.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("not a regular file"))) << run.err.toStdString();
    }
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat(node.constData(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    const QString readOnly = folder.filePath(QStringLiteral("read-only.tl"));
    {
        QFile old(readOnly);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const CliRun refused =
        RunCli({}, {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("convert"), project, readOnly});
    EXPECT_EQ(refused.exitCode, ceBadFile);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("read-only"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--force"))) << refused.err.toStdString();
    EXPECT_EQ(FileBytes(readOnly), QByteArray("old"));
    const CliRun forced = RunCli({}, {QStringLiteral("convert"), QStringLiteral("--force"), project, readOnly});
    EXPECT_EQ(forced.exitCode, ceOk) << forced.err.toStdString();
    EXPECT_EQ(FileBytes(readOnly), FileBytes(project));
    ASSERT_EQ(::stat(QFile::encodeName(readOnly).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);

    // The longest name the file system takes.
    const QString longest = folder.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".csv"));
    for (int time = 0; time < 2; ++time)
        EXPECT_EQ(RunCli({}, {QStringLiteral("convert"), project, longest}).exitCode, ceOk);
    EXPECT_TRUE(QFile::exists(longest));
}

// ---- names that are no UTF-8 ------------------------------------------------------

TEST(CliNames, BytesThatAreNoUtf8AreKept)
{
    Folder folder;
    const QString project = SampleProject(folder);
    ASSERT_TRUE(QFile::copy(project, folder.filePath(QStringLiteral("input.tl"))));
    ASSERT_EQ(RunShell(folder.path(), QStringLiteral("mv input.tl \"$(printf 'in\\377.tl')\"")).exitCode, 0);
    const CliRun run =
        RunShell(folder.path(), QStringLiteral("exec \"$CLI\" --lang en convert \"$(printf 'in\\377.tl')\" "
                                               "\"$(printf '\\377\\376.csv')\""));
    EXPECT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    const QByteArray folderBytes = QFile::encodeName(folder.path());
    struct stat info {};
    EXPECT_EQ(::stat((folderBytes + "/\xff\xfe.csv").constData(), &info), 0) << "the name as given";
    const CliRun stats = RunShell(folder.path(), QStringLiteral("exec \"$CLI\" stats \"$(printf 'in\\377.tl')\""));
    EXPECT_EQ(stats.exitCode, ceOk) << stats.err.toStdString();
    EXPECT_EQ(NamesIn(folder.path()), (std::vector<QByteArray>{"archive.tl", "in\xff.tl", "\xff\xfe.csv"}))
        << "no other name written";
}

// ---- a workbook while /tmp or the disk is short of space -----------------------

TEST(CliWorkbook, WrittenWholeWhileTmpIsFull)
{
    Folder folder;
    const QString project = SampleProject(folder, 3000);
    const QString workbook = folder.filePath(QStringLiteral("old.xlsx"));
    ASSERT_EQ(RunCli({}, {QStringLiteral("convert"), project, workbook}).exitCode, ceOk);
    // A build under /tmp (the program, the sanitizers' files, this folder)
    // is bound back into the small /tmp, so only /tmp itself is full.
    const QString line =
        QStringLiteral(
            "unshare %1 sh -c 'top=; case \"$CLI\" in /tmp/*) top=${CLI#/tmp/}; top=${top%%/*};; esac; "
            "if [ -n \"$top\" ]; then mount --rbind /tmp /mnt || exit 77; fi; "
            "mount -t tmpfs -o size=64k tmpfs /tmp || exit 77; "
            "if [ -n \"$top\" ]; then mkdir \"/tmp/$top\" && mount --rbind \"/mnt/$top\" \"/tmp/$top\" || exit 77; fi; "
            "dd if=/dev/zero of=/tmp/filler bs=4k 2>/dev/null; exec \"$CLI\" --lang en convert archive.tl old.xlsx'")
            .arg(::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"));
    const CliRun run = RunShell(folder.path(), line);
    if (run.exitCode == 77 || (run.exitCode != 0 && run.err.contains(QStringLiteral("unshare"))))
        GTEST_SKIP() << "no private mount namespace here: " << run.err.toStdString();
    EXPECT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    EXPECT_EQ(WorkbookDamage(FileBytes(workbook)), QString());
    EXPECT_GT(FileBytes(workbook).size(), 50000);
}

// The disk takes only a few kilobytes (a file size limit): the old workbook
// stays, the status is 6 with the reason, and no line of the workbook
// library's own reaches standard error.
TEST(CliWorkbook, ADiskThatStopsTakingDataLeavesTheOldWorkbook)
{
    Folder folder;
    const QString project = SampleProject(folder, 3000);
    const QString workbook = folder.filePath(QStringLiteral("old.xlsx"));
    ASSERT_EQ(RunCli({}, {QStringLiteral("convert"), project, workbook}).exitCode, ceOk);
    const QByteArray old = FileBytes(workbook);
    ASSERT_EQ(RunCli({}, {QStringLiteral("convert"), project, folder.filePath(QStringLiteral("bigger.tl"))}).exitCode,
              ceOk);
    const CliRun run = RunShell(folder.path(), QStringLiteral("trap '' XFSZ; ulimit -f 16; "
                                                              "exec \"$CLI\" --lang en convert archive.tl old.xlsx"));
    EXPECT_EQ(run.exitCode, ceBadFile);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Export of the data - Error !!!"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Cannot write the file"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("[ERROR]"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("[WARNING]"))) << run.err.toStdString();
    EXPECT_EQ(FileBytes(workbook), old);
}

// A file at the journal's place that cannot be a journal: status 8, the
// message names the file and the cause and a free file beside it to use with
// --journal; the file is left as it was and nothing is made beside it.
TEST(CliJournal, AFileThatCannotBeAJournalIsNamedWithAWayOut)
{
    QTemporaryDir folder;
    const QString project = SampleProject(folder, 5);
    const QString place = folder.filePath(QStringLiteral("journal.sqlite"));
    const QString beside = folder.filePath(QStringLiteral("journal-2.sqlite"));
    const struct {
        const char* what;
        QString cause;
        std::function<void()> make;
    } cases[] = {
        {"no SQLite database", QStringLiteral("not an SQLite database"),
         [&] {
             QFile file(place);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("measurements; 1; 2\n");
         }},
        {"read-only journal", QStringLiteral("is read-only"),
         [&] {
             ASSERT_EQ(RunCli({}, {QStringLiteral("--journal"), place, QStringLiteral("journal"),
                                   QStringLiteral("import"), project})
                           .exitCode,
                       ceOk);
             ASSERT_TRUE(QFile::setPermissions(place, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(place);
        c.make();
        const QByteArray before = FileBytes(place);
        const CliRun run = RunCli({}, {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--journal"),
                                       place, QStringLiteral("journal"), QStringLiteral("import"), project});
        EXPECT_EQ(run.exitCode, ceJournal) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(place + QStringLiteral(" ")) && run.err.contains(c.cause))
            << run.err.toStdString();
        EXPECT_TRUE(
            run.err.contains(QStringLiteral("To keep the journal in another file: tlm-cli --journal ") + beside))
            << run.err.toStdString();
        EXPECT_EQ(FileBytes(place), before);
        EXPECT_FALSE(QFile::exists(beside));
    }
}

} // namespace
