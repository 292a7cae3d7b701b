/*
 * Builds, serves and reads the program's version block. The builder writes path and value pairs
 * behind a 12-byte header. The two program functions take the block from the given source or the
 * built-in one, so a caller sizes its buffer with ProgramVersionBlockSize, then copies with
 * ReadProgramVersionBlock. Queries walk a copy with BlockReader, whose bounds checks turn a
 * truncated or inconsistent block into an empty result.
 */
#include "platform/VersionBlock.h"

#include "VersionInfo.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
constexpr char kMagic[4] = {'T', 'L', 'M', 'V'};
constexpr std::size_t kHeaderSize = 12;

QByteArray CurrentBlock(const VersionBlockSource& source)
{
    // An empty function selects the built-in block; a source returning an empty array means there
    // is no block, so the size is 0 and reading fails.
    return source ? source() : BuiltInVersionBlock();
}

void AppendU16(QByteArray& out, std::uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void AppendU32(QByteArray& out, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Reads the block front to back; every read is checked against the end so
// that a damaged block yields "not found" instead of reading past it.
class BlockReader {
public:
    explicit BlockReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool Skip(std::size_t count)
    {
        // Compared against the remaining space rather than pos_ + count, so a huge count from a
        // damaged length field cannot wrap around; pos_ never exceeds the size, so the subtraction
        // cannot underflow.
        if (count > bytes_.size() - pos_)
            return false;
        pos_ += count;
        return true;
    }
    std::optional<std::uint16_t> U16() { return Number<std::uint16_t>(); }
    std::optional<std::uint32_t> U32() { return Number<std::uint32_t>(); }
    std::optional<std::span<const std::byte>> Bytes(std::size_t count)
    {
        if (count > bytes_.size() - pos_)
            return std::nullopt;
        const auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

private:
    template <typename T>
    std::optional<T> Number()
    {
        const auto part = Bytes(sizeof(T));
        if (!part)
            return std::nullopt;
        return qFromLittleEndian<T>(part->data());
    }

    std::span<const std::byte> bytes_;
    std::size_t pos_ = 0;
};

bool HasMagic(std::span<const std::byte> block)
{
    // Requiring the whole 12-byte header here lets the magic skip and both header reads below
    // succeed.
    return block.size() >= kHeaderSize && std::memcmp(block.data(), kMagic, sizeof kMagic) == 0;
}

QString PathText(std::span<const std::byte> bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
} // namespace

std::uint32_t ProgramVersionBlockSize(const VersionBlockSource& source)
{
    return static_cast<std::uint32_t>(CurrentBlock(source).size());
}

bool ReadProgramVersionBlock(std::span<std::byte> buffer, const VersionBlockSource& source)
{
    const QByteArray block = CurrentBlock(source);
    if (block.isEmpty() || buffer.size() < static_cast<std::size_t>(block.size()))
        return false;
    std::memcpy(buffer.data(), block.constData(), static_cast<std::size_t>(block.size()));
    return true;
}

std::optional<std::span<const std::byte>> QueryVersionValue(std::span<const std::byte> block, QStringView subBlock)
{
    if (!HasMagic(block))
        return std::nullopt;
    BlockReader reader(block);
    reader.Skip(sizeof kMagic);
    const auto totalSize = reader.U32();
    const auto count = reader.U32();
    // The declared total may be shorter than the buffer, so bytes past it, such as the unused end
    // of a larger buffer, are ignored; a total larger than the buffer is malformed.
    if (!totalSize || !count || *totalSize > block.size())
        return std::nullopt;
    BlockReader entries(block.first(*totalSize));
    entries.Skip(kHeaderSize);
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Each read runs only if the one before it succeeded, so the first short read leaves value
        // empty and the query fails instead of matching a partial entry.
        const auto pathLength = entries.U16();
        const auto path = pathLength ? entries.Bytes(*pathLength) : std::nullopt;
        const auto valueLength = path ? entries.U32() : std::nullopt;
        const auto value = valueLength ? entries.Bytes(*valueLength) : std::nullopt;
        if (!value)
            return std::nullopt;
        // The first entry whose path matches wins; a later duplicate path is never reached.
        if (QStringView(PathText(*path)).compare(subBlock, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> QueryVersionString(std::span<const std::byte> block, QStringView subBlock)
{
    const auto value = QueryVersionValue(block, subBlock);
    if (!value)
        return std::nullopt;
    // A value without a zero byte yields all its bytes; the stored bytes 'A', 'B', 0 give "AB".
    const auto text = std::ranges::find(*value, std::byte{0});
    return PathText(value->first(static_cast<std::size_t>(text - value->begin())));
}

std::optional<VersionTranslation> QueryFirstTranslation(std::span<const std::byte> block)
{
    const auto value = QueryVersionValue(block, kTranslationPath);
    // Only the first 4 bytes are decoded; further pairs in a longer value are ignored.
    if (!value || value->size() < 4)
        return std::nullopt;
    return VersionTranslation{qFromLittleEndian<std::uint16_t>(value->data()),
                              qFromLittleEndian<std::uint16_t>(value->data() + 2)};
}

QString StringTableKey(VersionTranslation translation)
{
    // toUpper runs over the whole result so the hex letters come out upper-case: language 0x0409
    // and code page 0x04B0 give "040904B0".
    return QStringLiteral("%1%2")
        .arg(translation.language, 4, 16, QLatin1Char('0'))
        .arg(translation.codePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString StringFileInfoPath(QStringView tableKey, QStringView name)
{
    return QStringLiteral("\\StringFileInfo\\%1\\%2").arg(tableKey, name);
}

VersionBlockBuilder& VersionBlockBuilder::AddValue(const QString& path, const QByteArray& value)
{
    entries_.emplace_back(path, value);
    return *this;
}

VersionBlockBuilder& VersionBlockBuilder::AddString(const QString& path, const QString& text)
{
    QByteArray value = text.toUtf8();
    // The terminating zero is where QueryVersionString stops.
    value.append('\0');
    return AddValue(path, value);
}

VersionBlockBuilder& VersionBlockBuilder::AddTranslation(std::uint16_t language, std::uint16_t codePage)
{
    QByteArray value;
    AppendU16(value, language);
    AppendU16(value, codePage);
    return AddValue(kTranslationPath.toString(), value);
}

QByteArray VersionBlockBuilder::Build() const
{
    QByteArray body;
    for (const auto& [path, value] : entries_) {
        const QByteArray pathBytes = path.toUtf8();
        AppendU16(body, static_cast<std::uint16_t>(pathBytes.size()));
        body.append(pathBytes);
        AppendU32(body, static_cast<std::uint32_t>(value.size()));
        body.append(value);
    }
    QByteArray block(kMagic, sizeof kMagic);
    // The total counts the 12-byte header plus every entry: one entry with a 4-byte path and a
    // 4-byte value adds 2 + 4 + 4 + 4 = 14 bytes, giving 26.
    AppendU32(block, static_cast<std::uint32_t>(kHeaderSize + static_cast<std::size_t>(body.size())));
    AppendU32(block, static_cast<std::uint32_t>(entries_.size()));
    return block + body;
}

QByteArray BuiltInVersionBlock()
{
    using namespace version_info;
    const QString key = StringTableKey({kLanguage, kCodePage});
    const auto add = [&](VersionBlockBuilder& builder, QStringView name, const char* text) {
        builder.AddString(StringFileInfoPath(key, name), QString::fromUtf8(text));
    };
    VersionBlockBuilder builder;
    // The translation uses the same language and code page as the strings' key, so
    // QueryFirstTranslation followed by StringTableKey leads to them.
    builder.AddTranslation(kLanguage, kCodePage);
    add(builder, u"CompanyName", kCompanyName);
    add(builder, u"FileDescription", kFileDescription);
    add(builder, u"FileVersion", kFileVersion);
    add(builder, u"InternalName", kInternalName);
    add(builder, u"LegalCopyright", kLegalCopyright);
    add(builder, u"OriginalFilename", kOriginalFilename);
    add(builder, u"ProductName", kProductName);
    add(builder, u"ProductVersion", kProductVersion);
    return builder.Build();
}
