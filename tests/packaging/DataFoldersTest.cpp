// The help file is found wherever the package put the program: beside it, in
// share/tlm next to its bin/ folder, or in the folder compiled in.
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString ShareFolderBesideBin()
{
    return QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/tlm"));
}

// A file that exists only for one test.
class ScratchFile {
public:
    ScratchFile(const QString& folder, const QString& name) : path_(QDir(folder).filePath(name))
    {
        QDir().mkpath(folder);
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ~ScratchFile() { QFile::remove(path_); }
    const QString& Path() const { return path_; }

private:
    QString path_;
};

QString UniqueName()
{
    return QStringLiteral("help-%1.chm").arg(QCoreApplication::applicationPid());
}

TEST(DataFolders, ProgramFolderThenShareBesideBinThenCompiledIn)
{
    EXPECT_EQ(DataFolders(), QStringList({ProgramFolder(), ShareFolderBesideBin(), QDir::cleanPath(TLM_DATADIR)}));
}

TEST(DataFolders, FindsTheFileInShareBesideBin)
{
    const ScratchFile help(ShareFolderBesideBin(), UniqueName());
    EXPECT_EQ(FindDataFile(UniqueName()), QFileInfo(help.Path()).absoluteFilePath());
}

TEST(DataFolders, PrefersTheFileBesideTheProgram)
{
    const ScratchFile shared(ShareFolderBesideBin(), UniqueName());
    const ScratchFile beside(ProgramFolder(), UniqueName());
    EXPECT_EQ(FindDataFile(UniqueName()), QFileInfo(beside.Path()).absoluteFilePath());
}

TEST(DataFolders, MissingFileGivesEmptyText)
{
    EXPECT_TRUE(FindDataFile(UniqueName()).isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
