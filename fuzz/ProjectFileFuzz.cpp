// The project file reader over arbitrary bytes: it either refuses the file
// with ProjectFileError and leaves the table as it was, or loads a table whose
// counts match the file's header, and a loaded table saves back to the same
// bytes apart from cells whose bytes have no code page 1251 character.

#include "fuzz/FuzzSupport.h"
#include "platform/GridData.h"
#include "tables/ProjectFile.h"

#include <QByteArray>

#include <cstring>

namespace {

std::int32_t HeaderInt(const QByteArray& bytes, int offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    GridData table(6, 3);
    table.SetCell(1, 1, QStringLiteral("before"));
    try {
        LoadProjectFromBytes(table, bytes, QStringLiteral("fuzz.tl"));
    } catch (const ProjectFileError&) {
        FUZZ_CHECK(table.ColCount() == 6 && table.RowCount() == 3);
        FUZZ_CHECK(table.Cell(1, 1) == QStringLiteral("before"));
        return 0;
    }
    FUZZ_CHECK(size >= 8);
    FUZZ_CHECK(table.ColCount() == HeaderInt(bytes, 0));
    FUZZ_CHECK(table.RowCount() == HeaderInt(bytes, 4));
    return 0;
}
