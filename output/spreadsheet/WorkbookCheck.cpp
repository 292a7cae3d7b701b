/*
 * Reads a workbook's bytes as a ZIP archive and says what is wrong with it, or returns an empty
 * string when nothing is. It finds the end record, walks the central directory entry by entry, and
 * for each entry follows its offset to the local header. Each part's stored bytes are inflated
 * into a buffer of the declared size and checked against that size and the CRC-32. Parts ending in
 * .xml or .rels must also nest their tags correctly. A workbook without the content types, the
 * workbook part or the first sheet is refused. WorkbookDamage only checks; WorkbookParts also
 * hands back every part's contents, within a byte limit.
 */
#include "output/spreadsheet/WorkbookCheck.h"

#include <QByteArrayView>
#include <QStringList>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// ZIP record signatures, compared with the first four bytes of a record read little-endian.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// Fixed sizes of the end record, a directory entry and a local header; the name, extra field and
// comment follow the fixed part.
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kEntrySize = 46;
constexpr qsizetype kLocalHeaderSize = 30;

class Bytes {
public:
    explicit Bytes(const QByteArray& bytes) : bytes_(bytes) {}
    bool Has(qsizetype at, qsizetype size) const { return at >= 0 && size >= 0 && at + size <= bytes_.size(); }
    // Little-endian: bytes 0x34 0x12 give 0x1234. Only Has checks bounds, so callers test with it
    // before reading.
    std::uint32_t U16(qsizetype at) const { return Byte(at) | Byte(at + 1) << 8; }
    std::uint32_t U32(qsizetype at) const { return U16(at) | U16(at + 2) << 16; }
    QByteArray Mid(qsizetype at, qsizetype size) const { return bytes_.mid(at, size); }
    qsizetype Size() const { return bytes_.size(); }

private:
    std::uint32_t Byte(qsizetype at) const { return static_cast<unsigned char>(bytes_[at]); }
    // A reference, so the QByteArray passed in must outlive this object.
    const QByteArray& bytes_;
};

qsizetype EndRecord(const Bytes& zip)
{
    // The end record lies at the end, possibly followed by a comment of up to 0xFFFF bytes. The
    // search goes backwards from the last place a record fits, so the last signature found wins.
    for (qsizetype at = zip.Size() - kEndRecordSize; at >= 0 && at >= zip.Size() - kEndRecordSize - 0xFFFF; --at)
        if (zip.U32(at) == kEndOfDirectory)
            return at;
    return -1;
}

// Whether an XML part is whole: every tag closed in order and the root
// element closed at the end. A part cut short or with a piece missing from its
// middle fails; a full XML parser would find the same on what this writer
// writes (text escaped, no comments), at many times the cost for a sheet of a
// full archive.
QString XmlDamage(const QByteArray& xml)
{
    // Names of the elements still open, innermost last; the views point into xml.
    std::vector<QByteArrayView> open;
    bool rootSeen = false;
    qsizetype at = 0;
    for (qsizetype lt; (lt = xml.indexOf('<', at)) >= 0;) {
        const qsizetype gt = xml.indexOf('>', lt);
        if (gt < 0)
            return QStringLiteral("a tag is cut");
        const QByteArrayView tag(xml.constData() + lt + 1, gt - lt - 1);
        at = gt + 1;
        // Processing instructions, comments and declarations are skipped without any nesting
        // check.
        if (tag.startsWith('?') || tag.startsWith('!'))
            continue;
        if (tag.startsWith('/')) {
            // "</a>" must close the innermost open element: "<a><b></a>" fails here.
            if (open.empty() || open.back() != tag.sliced(1))
                return QStringLiteral("a closing tag out of place");
            open.pop_back();
            continue;
        }
        // An element starting after the root has closed: "<a/><b/>".
        if (open.empty() && rootSeen)
            return QStringLiteral("a second root element");
        rootSeen = true;
        // A self-closing "<x/>" opens nothing, but it still counts as the root when it comes
        // first.
        if (tag.endsWith('/'))
            continue;
        // The element name ends at the first whitespace, so attributes are not compared with the
        // closing tag.
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '\t' && tag[nameEnd] != '\r' &&
               tag[nameEnd] != '\n')
            ++nameEnd;
        open.push_back(tag.first(nameEnd));
    }
    if (!rootSeen || !open.empty())
        return QStringLiteral("the XML ends early");
    return {};
}

// The stored bytes inflated piece by piece: their size and checksum, and the
// XML read through when the part is XML.
QString ContentsDamage(const QByteArray& stored, std::uint32_t method, qsizetype size, std::uint32_t crc, bool xml,
                       QByteArray* kept)
{
    QByteArray contents;
    if (method == 0) {
        contents = stored;
    } else if (method == Z_DEFLATED) {
        // The buffer holds exactly the declared size. Data that inflates to more fills the buffer
        // before the stream ends and is reported.
        contents.resize(size);
        z_stream stream{};
        // A negative window size selects raw deflate, with no zlib header, as ZIP stores it.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return QStringLiteral("does not inflate");
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
        stream.avail_in = static_cast<uInt>(stored.size());
        stream.next_out = reinterpret_cast<Bytef*>(contents.data());
        stream.avail_out = static_cast<uInt>(contents.size());
        // A single call with Z_FINISH: the whole input and output are given at once.
        const int result = inflate(&stream, Z_FINISH);
        const bool whole = result == Z_STREAM_END && stream.total_out == static_cast<uLong>(size);
        inflateEnd(&stream);
        if (!whole)
            return QStringLiteral("does not inflate to its size");
    } else {
        return QStringLiteral("unknown compression");
    }
    // For stored parts this also catches a stored length that differs from the declared size.
    if (contents.size() != size ||
        crc32(0, reinterpret_cast<const Bytef*>(contents.constData()), static_cast<uInt>(contents.size())) != crc)
        return QStringLiteral("checksum");
    if (const QString damage = xml ? XmlDamage(contents) : QString(); !damage.isEmpty())
        return damage;
    if (kept)
        *kept = std::move(contents);
    return {};
}

struct Entry {
    QString name;
    std::uint32_t method = 0;
    std::uint32_t crc = 0;
    qsizetype compressedSize = 0;
    qsizetype size = 0;
    qsizetype localHeader = 0;
};

QString EntryDamage(const Bytes& zip, const Entry& entry, QByteArray* kept)
{
    const qsizetype at = entry.localHeader;
    if (!zip.Has(at, kLocalHeaderSize) || zip.U32(at) != kLocalHeader)
        return QStringLiteral("no local header");
    // The local header's own name and extra lengths, at offsets 26 and 28, can differ from the
    // directory's, so the data offset is computed from them.
    const qsizetype data = at + kLocalHeaderSize + zip.U16(at + 26) + zip.U16(at + 28);
    if (!zip.Has(data, entry.compressedSize))
        return QStringLiteral("cut short");
    const bool xml = entry.name.endsWith(QLatin1String(".xml")) || entry.name.endsWith(QLatin1String(".rels"));
    return ContentsDamage(zip.Mid(data, entry.compressedSize), entry.method, entry.size, entry.crc, xml, kept);
}

} // namespace

namespace {

// Every part checked; their contents kept in parts when given. A workbook
// from elsewhere may claim any size for its parts: more than maxBytes
// inflated in all is refused before it is inflated.
QString CheckParts(const QByteArray& bytes, std::map<QString, QByteArray>* parts, qint64 maxBytes)
{
    const Bytes zip(bytes);
    const qsizetype end = EndRecord(zip);
    if (end < 0)
        return QStringLiteral("no end of the ZIP directory");
    // Total number of entries, and the offset of the first directory entry.
    const qsizetype count = zip.U16(end + 10);
    qsizetype at = zip.U32(end + 16);
    QStringList names;
    qint64 inflated = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!zip.Has(at, kEntrySize) || zip.U32(at) != kDirectoryEntry)
            return QStringLiteral("ZIP directory entry %1 damaged").arg(i);
        Entry entry;
        entry.method = zip.U16(at + 10);
        entry.crc = zip.U32(at + 16);
        entry.compressedSize = zip.U32(at + 20);
        entry.size = zip.U32(at + 24);
        const qsizetype nameLength = zip.U16(at + 28);
        entry.localHeader = zip.U32(at + 42);
        entry.name = QString::fromUtf8(zip.Mid(at + kEntrySize, nameLength));
        // Each entry adds its declared size before it is inflated, so an oversized total stops the
        // check before the part that exceeds it is unpacked.
        inflated += entry.size;
        if (inflated > maxBytes)
            return QStringLiteral("more than %1 bytes unpacked").arg(maxBytes);
        QByteArray contents;
        if (const QString damage = EntryDamage(zip, entry, parts ? &contents : nullptr); !damage.isEmpty())
            return entry.name + QStringLiteral(": ") + damage;
        names << entry.name;
        if (parts)
            (*parts)[entry.name] = std::move(contents);
        // The next entry follows the name, the extra field (length at offset 30) and the comment
        // (length at offset 32).
        at += kEntrySize + nameLength + zip.U16(at + 30) + zip.U16(at + 32);
    }
    for (const char* part : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml"})
        if (!names.contains(QLatin1String(part)))
            return QStringLiteral("no part %1").arg(QLatin1String(part));
    return {};
}

} // namespace

QString WorkbookDamage(const QByteArray& bytes)
{
    return CheckParts(bytes, nullptr, std::numeric_limits<qint64>::max());
}

QString WorkbookParts(const QByteArray& bytes, std::map<QString, QByteArray>& parts, qint64 maxBytes)
{
    // The map is cleared again on damage, so a caller gets either every part or none.
    parts.clear();
    const QString damage = CheckParts(bytes, &parts, maxBytes);
    if (!damage.isEmpty())
        parts.clear();
    return damage;
}
