// Every save of the program goes through one replacement: complete or not at
// all, the link and the permissions of the file it replaces kept, and the
// system's own reason when it fails.

#include "platform/FileReplacement.h"

#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

int Save(const QString& path, const QByteArray& bytes)
{
    return ReplaceFile(path, [&](const QString& temporary) { return WriteWholeFile(temporary, bytes); });
}

class Replacement : public ::testing::Test {
protected:
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QStringList Entries() const { return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    QTemporaryDir folder;
};

TEST_F(Replacement, KeepsTheModeOfTheFileItReplaces)
{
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
    EXPECT_EQ(ReplaceFile(path, [](const QString&) { return ENOSPC; }), ENOSPC);
    EXPECT_EQ(Contents(path), QByteArray("old"));
    EXPECT_THROW(ReplaceFile(path, [](const QString&) -> int { throw std::runtime_error("writer"); }),
                 std::runtime_error);
    EXPECT_EQ(Contents(path), QByteArray("old"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("archive.tl")});
}

TEST_F(Replacement, AFolderThatCannotBeWrittenGivesTheSystemsReason)
{
    EXPECT_EQ(Save(Path("missing/archive.tl"), "bytes"), ENOENT);
}

// The disk stops taking data: the write reports the system's error number.
TEST_F(Replacement, AWriteTheFileSystemRefusesGivesItsErrorNumber)
{
    int error = 0;
    {
        const FileSizeLimit disk(1024);
        ASSERT_TRUE(disk.Active());
        error = Save(Path("big.tl"), QByteArray(4096, 'x'));
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_FALSE(QFile::exists(Path("big.tl")));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST(SystemErrorText, InTheInterfaceLanguageWhateverTheDesktop)
{
    EXPECT_EQ(SystemErrorText(ENOSPC, false), QStringLiteral("No space left on device"));
    EXPECT_EQ(SystemErrorText(ENOSPC, true), QStringLiteral("На устройстве не осталось свободного места"));
    EXPECT_EQ(SystemErrorText(EACCES, false), QStringLiteral("Permission denied"));
}

} // namespace
