#include "output/spreadsheet/WorkbookCheck.h"

#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kEntrySize = 46;
constexpr qsizetype kLocalHeaderSize = 30;

class Bytes {
public:
    explicit Bytes(const QByteArray& bytes) : bytes_(bytes) {}
    bool Has(qsizetype at, qsizetype size) const { return at >= 0 && size >= 0 && at + size <= bytes_.size(); }
    std::uint32_t U16(qsizetype at) const { return Byte(at) | Byte(at + 1) << 8; }
    std::uint32_t U32(qsizetype at) const { return U16(at) | U16(at + 2) << 16; }
    QByteArray Mid(qsizetype at, qsizetype size) const { return bytes_.mid(at, size); }
    qsizetype Size() const { return bytes_.size(); }

private:
    std::uint32_t Byte(qsizetype at) const { return static_cast<unsigned char>(bytes_[at]); }
    const QByteArray& bytes_;
};

qsizetype EndRecord(const Bytes& zip)
{
    for (qsizetype at = zip.Size() - kEndRecordSize; at >= 0 && at >= zip.Size() - kEndRecordSize - 0xFFFF; --at)
        if (zip.U32(at) == kEndOfDirectory)
            return at;
    return -1;
}

bool Inflate(const QByteArray& compressed, qsizetype size, QByteArray& out)
{
    out.resize(size);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool complete = result == Z_STREAM_END && stream.total_out == static_cast<uLong>(size);
    inflateEnd(&stream);
    return complete;
}

QString XmlDamage(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

struct Entry {
    QString name;
    std::uint32_t method = 0;
    std::uint32_t crc = 0;
    qsizetype compressedSize = 0;
    qsizetype size = 0;
    qsizetype localHeader = 0;
};

QString EntryDamage(const Bytes& zip, const Entry& entry)
{
    const qsizetype at = entry.localHeader;
    if (!zip.Has(at, kLocalHeaderSize) || zip.U32(at) != kLocalHeader)
        return QStringLiteral("no local header");
    const qsizetype data = at + kLocalHeaderSize + zip.U16(at + 26) + zip.U16(at + 28);
    if (!zip.Has(data, entry.compressedSize))
        return QStringLiteral("cut short");
    const QByteArray stored = zip.Mid(data, entry.compressedSize);
    QByteArray contents;
    if (entry.method == 0)
        contents = stored;
    else if (entry.method != Z_DEFLATED || !Inflate(stored, entry.size, contents))
        return QStringLiteral("does not inflate");
    if (contents.size() != entry.size ||
        crc32(0, reinterpret_cast<const Bytef*>(contents.constData()), static_cast<uInt>(contents.size())) != entry.crc)
        return QStringLiteral("checksum");
    if (entry.name.endsWith(QLatin1String(".xml")) || entry.name.endsWith(QLatin1String(".rels")))
        return XmlDamage(contents);
    return {};
}

} // namespace

QString WorkbookDamage(const QByteArray& bytes)
{
    const Bytes zip(bytes);
    const qsizetype end = EndRecord(zip);
    if (end < 0)
        return QStringLiteral("no end of the ZIP directory");
    const qsizetype count = zip.U16(end + 10);
    qsizetype at = zip.U32(end + 16);
    QStringList names;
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
        if (const QString damage = EntryDamage(zip, entry); !damage.isEmpty())
            return entry.name + QStringLiteral(": ") + damage;
        names << entry.name;
        at += kEntrySize + nameLength + zip.U16(at + 30) + zip.U16(at + 32);
    }
    for (const char* part : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml"})
        if (!names.contains(QLatin1String(part)))
            return QStringLiteral("no part %1").arg(QLatin1String(part));
    return {};
}
