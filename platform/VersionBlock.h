#pragma once
// The program's version block: a small table of named values (the version, the
// copyright line, ...) compiled into the program, read the way version
// information is read from a program file: ask for the block's size, read the
// block into a buffer, then query values by path, for example
// "\VarFileInfo\Translation" or "\StringFileInfo\041904E3\FileVersion".
//
// Layout of a block (all numbers little-endian):
//   "TLMV"                 4 bytes
//   total size             u32, the whole block including this header
//   entry count            u32
//   per entry: path length u16, path (UTF-8), value length u32, value bytes
// String values are UTF-8 with a terminating zero byte.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Where the program's block comes from: tests hand in blocks of their own or
// none at all (an empty array); an empty source is the built-in block. The
// platform services keep the program's (platform/PlatformServices.h).
using VersionBlockSource = std::function<QByteArray()>;

// Size in bytes of the running program's version block; 0 when it has none.
std::uint32_t ProgramVersionBlockSize(const VersionBlockSource& source = {});

// Copies the running program's version block into buffer. Fails when there is
// no block or the buffer is smaller than the block.
bool ReadProgramVersionBlock(std::span<std::byte> buffer, const VersionBlockSource& source = {});

// The value stored under subBlock (paths compare without regard to case, as
// version paths always have). Nothing when the path is absent or the block is
// malformed; a malformed block is never read past its end.
std::optional<std::span<const std::byte>> QueryVersionValue(std::span<const std::byte> block, QStringView subBlock);
// A string value: the stored text up to its terminating zero.
std::optional<QString> QueryVersionString(std::span<const std::byte> block, QStringView subBlock);

// Paths of the well-known entries.
inline constexpr QStringView kTranslationPath = u"\\VarFileInfo\\Translation";
QString StringFileInfoPath(QStringView tableKey, QStringView name);

// The language and code page of a string table.
struct VersionTranslation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};
// The first pair of "\VarFileInfo\Translation"; nothing when the entry is
// absent or holds fewer than the 4 bytes of one pair.
std::optional<VersionTranslation> QueryFirstTranslation(std::span<const std::byte> block);
// The string table's key: language then code page as 8 upper-case hex digits,
// "041904E3" for Russian in code page 1251.
QString StringTableKey(VersionTranslation translation);

// Builds blocks: the program's own one, and blocks of any shape for tests.
class VersionBlockBuilder {
public:
    VersionBlockBuilder& AddValue(const QString& path, const QByteArray& value);
    VersionBlockBuilder& AddString(const QString& path, const QString& text);
    // One language and code page pair, as two 16-bit words.
    VersionBlockBuilder& AddTranslation(std::uint16_t language, std::uint16_t codePage);
    QByteArray Build() const;

private:
    std::vector<std::pair<QString, QByteArray>> entries_;
};

// The block compiled into the program from the build's version.
QByteArray BuiltInVersionBlock();
