/*
 * Tests reading and writing the program's version block. BuiltInVersionBlock and the
 * ProgramVersionBlock functions supply the block, and VersionBlockBuilder builds small blocks for
 * single cases. The Query functions look up values by backslash path, and StringTableKey turns the
 * first translation into the string-table segment of those paths. The last test cuts and corrupts
 * the built-in block to check that no lookup reads beyond the bytes it is given.
 */
#include "platform/VersionBlock.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {
std::span<const std::byte> Bytes(const QByteArray& block)
{
    return std::as_bytes(std::span(block.constData(), static_cast<std::size_t>(block.size())));
}

class VersionBlockTest : public ::testing::Test {};
} // namespace

TEST_F(VersionBlockTest, BuiltInBlockCarriesTheBuildsVersionUnderTheRussian1251Table)
{
    const QByteArray block = BuiltInVersionBlock();
    const auto translation = QueryFirstTranslation(Bytes(block));
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->language, 0x0419);
    EXPECT_EQ(translation->codePage, 0x04E3);
    // The key is the language followed by the code page, each as four uppercase hex digits; the
    // StringFileInfo paths below use it as their middle segment.
    EXPECT_EQ(StringTableKey(*translation), QStringLiteral("041904E3"));
    // TLM_PROJECT_VERSION is the macro the test is compiled with, so the built-in block must
    // follow the build's version.
    EXPECT_EQ(QueryVersionString(Bytes(block), u"\\StringFileInfo\\041904E3\\FileVersion"),
              QStringLiteral(TLM_PROJECT_VERSION));
    const auto copyright = QueryVersionString(Bytes(block), u"\\StringFileInfo\\041904E3\\LegalCopyright");
    ASSERT_TRUE(copyright);
    EXPECT_TRUE(copyright->contains(QStringLiteral("tlm")));
}

TEST_F(VersionBlockTest, ProgramBlockIsTheBuiltInOneUnlessReplaced)
{
    const QByteArray builtIn = BuiltInVersionBlock();
    // Without a source argument the program block is the built-in one; the sizes must match
    // exactly so that the buffer below is just large enough.
    ASSERT_EQ(ProgramVersionBlockSize(), static_cast<std::uint32_t>(builtIn.size()));
    std::vector<std::byte> buffer(ProgramVersionBlockSize());
    ASSERT_TRUE(ReadProgramVersionBlock(buffer));
    EXPECT_TRUE(std::ranges::equal(buffer, Bytes(builtIn)));

    // A source that returns an empty array counts as no block: the size is 0, and a read fails
    // even into a buffer that is large enough.
    const VersionBlockSource none = [] { return QByteArray(); };
    EXPECT_EQ(ProgramVersionBlockSize(none), 0u);
    EXPECT_FALSE(ReadProgramVersionBlock(buffer, none));
}

TEST_F(VersionBlockTest, ReadingIntoASmallerBufferFails)
{
    // One byte short of the block's size; the read must fail rather than fill the buffer partway.
    std::vector<std::byte> buffer(ProgramVersionBlockSize() - 1);
    EXPECT_FALSE(ReadProgramVersionBlock(buffer));
}

TEST_F(VersionBlockTest, PathsCompareWithoutCaseAndMissingPathsAreNotFound)
{
    const QByteArray block =
        VersionBlockBuilder()
            .AddString(QStringLiteral("\\StringFileInfo\\040904B0\\FileVersion"), QStringLiteral("2.0"))
            .Build();
    // The path differs from the stored one only in letter case and still matches; the block has no
    // translation value, so QueryFirstTranslation finds none.
    EXPECT_EQ(QueryVersionString(Bytes(block), u"\\stringfileinfo\\040904b0\\fileversion"), QStringLiteral("2.0"));
    EXPECT_FALSE(QueryVersionString(Bytes(block), u"\\StringFileInfo\\040904B0\\LegalCopyright"));
    EXPECT_FALSE(QueryFirstTranslation(Bytes(block)));
}

TEST_F(VersionBlockTest, TranslationNeedsFourBytesAndTheFirstPairCounts)
{
    // Three bytes, one short of a full language and code-page pair, give no translation.
    const QByteArray shortValue = VersionBlockBuilder().AddValue(kTranslationPath.toString(), "\x19\x04\xE3").Build();
    EXPECT_FALSE(QueryFirstTranslation(Bytes(shortValue)));

    const QByteArray twoPairs =
        VersionBlockBuilder()
            .AddValue(kTranslationPath.toString(), QByteArray("\x09\x04\xB0\x04\x19\x04\xE3\x04", 8))
            .Build();
    const auto translation = QueryFirstTranslation(Bytes(twoPairs));
    ASSERT_TRUE(translation);
    EXPECT_EQ(StringTableKey(*translation), QStringLiteral("040904B0"));
}

TEST_F(VersionBlockTest, DamagedBlocksAreNeverReadPastTheirEnd)
{
    const QByteArray block = BuiltInVersionBlock();
    const QString path = QStringLiteral("\\StringFileInfo\\041904E3\\ProductVersion");
    // Tries every prefix length from 0 up to one byte short of the whole block.
    for (qsizetype length = 0; length < block.size(); ++length) {
        // Cut short, once with the header still claiming the full size and
        // once with a header that agrees with the cut.
        EXPECT_FALSE(QueryVersionValue(Bytes(block.left(length)), path)) << length;
        QByteArray cut = block.left(length);
        // Bytes 4 to 7 of the cut get its own length as a little-endian 32-bit value, so the
        // header agrees with the cut; shorter cuts have no room for that field and are left as
        // they are.
        if (length >= 8)
            qToLittleEndian(static_cast<std::uint32_t>(length), cut.data() + 4);
        EXPECT_FALSE(QueryVersionValue(Bytes(cut), path)) << length;
    }

    QByteArray lying = block;
    lying[4] = '\xFF'; // total size beyond the buffer
    EXPECT_FALSE(QueryVersionValue(Bytes(lying), path));
    QByteArray notABlock = block;
    // With the first byte changed, the data no longer reads as a block at all.
    notABlock[0] = 'X';
    EXPECT_FALSE(QueryVersionValue(Bytes(notABlock), path));
}
