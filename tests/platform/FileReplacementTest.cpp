// Every save of the program goes through one replacement: complete or not at
// all, the link and the permissions of the file it replaces kept, and the
// system's own reason when it fails.

#include "platform/FileReplacement.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a check on a missing file fails on content
// rather than with an error.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT ends only this helper, not the calling test, so a failed open shows up in the later
// checks.
void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// lstat examines the path itself and not what a link points to. The mask keeps the permission bits
// together with the setuid, setgid and sticky bits, and drops the file type.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

// The result is the error number ReplaceFile gives, 0 on success. The writer is handed a temporary
// path, not the target. A default ReadOnlyReplacementAllowed carries no agreement, so a read-only
// target is refused.
int Save(const QString& path, const QByteArray& bytes, const ReadOnlyReplacementAllowed& allowed = {})
{
    return ReplaceFile(
        path, [&](const QString& temporary) { return WriteWholeFile(temporary, bytes); }, allowed);
}

class Replacement : public ::testing::Test {
protected:
    // Each test gets its own TemporaryFolder. Entries includes hidden entries, so a temporary file
    // left behind under a dot-name would still be counted.
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QStringList Entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    TemporaryFolder folder;
};

TEST_F(Replacement, KeepsTheModeOfTheFileItReplaces)
{
    // The same path is reused in each pass, and Put writes "old" again before the next mode is
    // set.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        const QString path = Path("archive.tl");
        Put(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_EQ(Save(path, "new"), 0);
        EXPECT_EQ(Contents(path), QByteArray("new"));
        EXPECT_EQ(ModeOf(path), mode);
    }
}

TEST_F(Replacement, ANewFileGetsWhatTheUmaskAllows)
{
    // umask 027 clears the group write bit and every bit for others. The save is checked with
    // EXPECT, not ASSERT, so the old umask is always put back before the mode is read.
    const mode_t saved = ::umask(027);
    EXPECT_EQ(Save(Path("new.tl"), "bytes"), 0);
    ::umask(saved);
    EXPECT_EQ(ModeOf(Path("new.tl")), mode_t{0640});
}

TEST_F(Replacement, FollowsASymbolicLinkAndKeepsIt)
{
    QDir(folder.path()).mkdir(QStringLiteral("real"));
    const QString real = Path("real/archive.xlsx");
    Put(real, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    // The link targets are relative, "real/archive.xlsx" and so on, and resolve against the link's
    // own folder. Saving through the outer link has to follow two links to reach the real file.
    ASSERT_TRUE(QFile::link(QStringLiteral("real/archive.xlsx"), Path("link.xlsx")));
    ASSERT_TRUE(QFile::link(Path("link.xlsx"), Path("link-to-link.xlsx")));

    ASSERT_EQ(Save(Path("link-to-link.xlsx"), "new"), 0);
    EXPECT_TRUE(QFileInfo(Path("link-to-link.xlsx")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("link.xlsx")).isSymLink());
    EXPECT_EQ(Contents(real), QByteArray("new"));
    EXPECT_EQ(ModeOf(real), mode_t{0600});

    // A link whose file does not exist yet: the file is made where it points.
    ASSERT_TRUE(QFile::link(QStringLiteral("real/later.xlsx"), Path("dangling.xlsx")));
    ASSERT_EQ(Save(Path("dangling.xlsx"), "made"), 0);
    EXPECT_TRUE(QFileInfo(Path("dangling.xlsx")).isSymLink());
    EXPECT_EQ(Contents(Path("real/later.xlsx")), QByteArray("made"));
}

TEST_F(Replacement, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    const QString path = Path("archive.tl");
    Put(path, "old");
    // The writer's own error number is passed back as it is. A writer that throws lets the
    // exception through. In both cases Entries shows that the temporary file is gone.
    EXPECT_EQ(ReplaceFile(path, [](const QString&) { return ENOSPC; }), ENOSPC);
    EXPECT_EQ(Contents(path), QByteArray("old"));
    EXPECT_THROW(ReplaceFile(path, [](const QString&) -> int { throw std::runtime_error("writer"); }),
                 std::runtime_error);
    EXPECT_EQ(Contents(path), QByteArray("old"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("archive.tl")});
}

TEST_F(Replacement, AFolderThatCannotBeWrittenGivesTheSystemsReason)
{
    // The parent folder does not exist, so the system's ENOENT is returned rather than a code of
    // the program's own.
    EXPECT_EQ(Save(Path("missing/archive.tl"), "bytes"), ENOENT);
}

// The disk stops taking data: the write reports the system's error number.
TEST_F(Replacement, AWriteTheFileSystemRefusesGivesItsErrorNumber)
{
    int error = 0;
    {
        // The limit lasts only for this block. A 4096-byte write against a 1024-byte limit has to
        // fail with EFBIG, and the checks after the block run without the limit.
        const FileSizeLimit disk(1024);
        ASSERT_TRUE(disk.Active());
        error = Save(Path("big.tl"), QByteArray(4096, 'x'));
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_FALSE(QFile::exists(Path("big.tl")));
    EXPECT_TRUE(Entries().isEmpty());
}

// ---- what sits at the target ---------------------------------------------------

QByteArray Native(const QString& path)
{
    // File names are turned into bytes through FileNameBytes, so a name that is not UTF-8 reaches
    // the system calls unchanged.
    return FileNameBytes(path);
}

// lstat is used so that a link, a FIFO or a device node is described itself, not followed.
struct stat StatOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(Native(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// Targets a save must not turn into a regular file: each stays what it was.
TEST_F(Replacement, RefusesATargetThatIsNoRegularFile)
{
    const QString fifo = Path("pipe.tl");
    ASSERT_EQ(::mkfifo(Native(fifo).constData(), 0644), 0);
    // Root links to a null device of the test's own: a save that went wrong
    // must not be able to replace the system's /dev/null.
    const QString deviceLink = Path("device.tl");
    // Only root may create a device node, and only root could harm the system's own null device.
    // So root makes its own node inside the test folder, while other users link to /dev/null.
    const QByteArray device = ::geteuid() == 0 ? Native(Path("null")) : QByteArray("/dev/null");
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(::symlink(device.constData(), Native(deviceLink).constData()), 0);
    const QString fifoLink = Path("pipe-link.tl");
    ASSERT_EQ(::symlink("pipe.tl", Native(fifoLink).constData()), 0);
    const QString subfolder = Path("folder.tl");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.tl")));
    const QString loop = Path("loop.tl");
    // The two links point at each other, so resolving either one gives ELOOP.
    ASSERT_EQ(::symlink("loop2.tl", Native(loop).constData()), 0);
    ASSERT_EQ(::symlink("loop.tl", Native(Path("loop2.tl")).constData()), 0);
    const QStringList before = Entries();

    const struct {
        QString path;
        int error;
    } cases[] = {{fifo, kNotARegularFile},
                 {deviceLink, kNotARegularFile},
                 {fifoLink, kNotARegularFile},
                 {subfolder, kNotARegularFile},
                 {loop, ELOOP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The file type is taken before the save and compared after it, to show that no target was
        // turned into a regular file.
        const mode_t type = StatOf(c.path).st_mode & S_IFMT;
        EXPECT_EQ(Save(c.path, "bytes"), c.error);
        EXPECT_EQ(StatOf(c.path).st_mode & S_IFMT, type);
    }
    EXPECT_TRUE(S_ISCHR(StatOf(QFile::decodeName(device)).st_mode));
    EXPECT_EQ(Entries(), before) << "nothing left behind";
    // The program's own error codes also need a text that can be shown to the user.
    EXPECT_FALSE(SystemErrorText(kNotARegularFile, false).isEmpty());
}

TEST_F(Replacement, AReadOnlyFileIsReplacedOnlyWhenTheUserAgreed)
{
    const QString path = Path("archive.tl");
    Put(path, "old");
    // The mode is 0444 for everyone, so IsReadOnlyTarget reports the file even though the test
    // owns it.
    ASSERT_EQ(::chmod(Native(path).constData(), 0444), 0);
    EXPECT_TRUE(IsReadOnlyTarget(path));
    EXPECT_EQ(Save(path, "new"), kReadOnlyFile);
    EXPECT_EQ(Contents(path), QByteArray("old"));
    {
        // The agreement names a path. An agreement for another file leaves this one refused with
        // kReadOnlyFile.
        const ReadOnlyReplacementAllowed agreed(Path("other.tl"));
        EXPECT_EQ(Save(path, "new", agreed), kReadOnlyFile) << "agreed for another file";
    }
    {
        const ReadOnlyReplacementAllowed agreed(path);
        EXPECT_EQ(Save(path, "new", agreed), 0);
    }
    EXPECT_EQ(Contents(path), QByteArray("new"));
    // The replacement keeps the read-only mode 0444.
    EXPECT_EQ(ModeOf(path), mode_t{0444});
    EXPECT_EQ(Save(path, "newer"), kReadOnlyFile) << "the agreement ends with its scope";
    EXPECT_FALSE(IsReadOnlyTarget(Path("missing.tl")));
}

TEST_F(Replacement, RootKeepsTheOwnerAndGroupOfAUsersFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    const QString path = Path("archive.tl");
    Put(path, "old");
    // The owner and group are set to arbitrary ids different from root's. A replacement that made
    // a new file as root would show root in their place.
    ASSERT_EQ(::chown(Native(path).constData(), 1234, 2345), 0);
    ASSERT_EQ(::chmod(Native(path).constData(), 0640), 0);
    ASSERT_EQ(Save(path, "new"), 0);
    EXPECT_EQ(Contents(path), QByteArray("new"));
    EXPECT_EQ(StatOf(path).st_uid, 1234u);
    EXPECT_EQ(StatOf(path).st_gid, 2345u);
    EXPECT_EQ(ModeOf(path), mode_t{0640});
}

TEST_F(Replacement, AFileWithOtherHardLinksIsWrittenInPlaceAndKeepsThem)
{
    const QString path = Path("archive.tl");
    const QString other = Path("other-name.tl");
    Put(path, "old contents");
    // The second name is a hard link, so both names share one inode. Checking the inode and a link
    // count of 2 afterwards shows that the file was written in place and not replaced by a new
    // one.
    ASSERT_EQ(::link(Native(path).constData(), Native(other).constData()), 0);
    const ino_t inode = StatOf(path).st_ino;

    ASSERT_EQ(Save(path, "new"), 0);
    EXPECT_EQ(Contents(path), QByteArray("new"));
    EXPECT_EQ(Contents(other), QByteArray("new"));
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_nlink, nlink_t{2});

    // The disk stops taking data once the new contents are made: the old
    // contents stay under both names.
    std::optional<FileSizeLimit> disk;
    // The limit is set only after the writer has produced the 4096 bytes. So the EFBIG can only
    // come from a write that happens after the writer returns, and the file must still hold "new".
    const int error = ReplaceFile(path, [&](const QString& temporary) {
        const int written = WriteWholeFile(temporary, QByteArray(4096, 'x'));
        disk.emplace(1024);
        return written;
    });
    ASSERT_TRUE(disk && disk->Active());
    disk.reset();
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(Contents(path), QByteArray("new"));
    EXPECT_EQ(Contents(other), QByteArray("new"));
    // Only the two names remain, with no temporary file left behind.
    EXPECT_EQ(Entries().size(), 2);
}

// Runs check in a child process as the user nobody, where the test runs as
// root (who may write any folder); its result is the child's exit status.
int AsOrdinaryUser(const std::function<int()>& check)
{
    // When the test is not run as root, the check runs in this process. Otherwise it runs in a
    // forked child.
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        // 99 means the child could not give up root. 98 means it did not exit normally. Both
        // differ from 0, so the test fails, and a failure inside the child reaches the parent only
        // through its exit status.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(Replacement, AWritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    const QString inner = Path("locked");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("locked")));
    const QString path = inner + QStringLiteral("/archive.tl");
    Put(path, "old contents");
    ASSERT_EQ(::chmod(Native(path).constData(), 0666), 0);
    // With the folder at 0555, no temporary file can be made beside the target. The file at 0666
    // can still be written by any user, and the outer folder at 0755 lets the other user reach it.
    ASSERT_EQ(::chmod(Native(inner).constData(), 0555), 0);
    ASSERT_EQ(::chmod(Native(folder.path()).constData(), 0755), 0);
    EXPECT_EQ(AsOrdinaryUser([&] { return Save(path, "new"); }), 0);
    EXPECT_EQ(Contents(path), QByteArray("new"));
    ::chmod(Native(inner).constData(), 0755);
}

// The longest name the file system takes can be saved: no temporary name is
// longer than the target's, and a one-letter name works as well.
TEST_F(Replacement, NamesUpToTheLongestTheFileSystemTakes)
{
    // 255 bytes is the usual longest name on Linux file systems. Each name is saved twice, so the
    // second save replaces a file that already exists.
    for (const int length : {1, 2, 248, 255}) {
        const QString name(length, QLatin1Char('n'));
        const QString path = folder.filePath(name);
        ASSERT_EQ(Save(path, "first"), 0) << length;
        ASSERT_EQ(Save(path, "second"), 0) << length;
        EXPECT_EQ(Contents(path), QByteArray("second"));
        // The file is removed after each length, so the final Entries check covers temporaries
        // from all four lengths.
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_TRUE(Entries().isEmpty());
}

TEST(FileNames, BytesThatAreNoUtf8ComeBackAsTheyWere)
{
    const QByteArray names[] = {"\xff\xfe.csv",
                                "plain.tl",
                                "\xd0\x90\xd1\x80\xd1\x85\xd0\xb8\xd0\xb2.tl",
                                "\xc3\x28\xe2\x82\x28\xf0\x9f\x98.xlsx",
                                "\xed\xa0\x80.tl",
                                "\xc0\xaf",
                                "a\x80",
                                "\xf4\x90\x80\x80"};
    for (const QByteArray& bytes : names) {
        // Each byte string is turned into text and back again. None of them may come back changed,
        // whether it is valid UTF-8 or not.
        const QString text = FileNameText(bytes);
        EXPECT_EQ(FileNameBytes(text), bytes) << bytes.toHex().toStdString();
    }
    EXPECT_EQ(FileNameText("\xd0\x90"), QStringLiteral("А")) << "UTF-8 reads as UTF-8";
    EXPECT_EQ(FileNameBytes(QStringLiteral("Архив 😀.tl")), QStringLiteral("Архив 😀.tl").toUtf8());
}

TEST_F(Replacement, SavesUnderANameThatIsNoUtf8)
{
    const QByteArray bytes = Native(folder.path()) + "/\xff\xfe.csv";
    ASSERT_EQ(Save(FileNameText(bytes), "data"), 0);
    struct stat info {};
    EXPECT_EQ(::stat(bytes.constData(), &info), 0);
    // The size is 4, the length of "data", at the path made from the exact bytes.
    EXPECT_EQ(info.st_size, 4);
}

TEST(SystemErrorText, InTheInterfaceLanguageWhateverTheDesktop)
{
    // The second argument picks the language: false gives the English text and true the Russian
    // one, whatever the system locale is.
    EXPECT_EQ(SystemErrorText(ENOSPC, false), QStringLiteral("No space left on device"));
    EXPECT_EQ(SystemErrorText(ENOSPC, true), QStringLiteral("На устройстве не осталось свободного места"));
    EXPECT_EQ(SystemErrorText(EACCES, false), QStringLiteral("Permission denied"));
}

} // namespace
