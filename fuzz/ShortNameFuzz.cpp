// ShortName fields both ways: any field reads as a name shorter than the
// field; any name written into a field reads back as its first N - 1 code
// page 1251 bytes (up to a zero), and the bytes after the name keep theirs.

#include "fuzz/FuzzSupport.h"
#include "link/Records.h"
#include "platform/CodePage1251.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const int fieldSize = input.Flag() ? 27 : 15;
    std::vector<std::uint8_t> field = input.Bytes(fieldSize);
    const QString read = ReadShortName(field.data(), fieldSize);
    FUZZ_CHECK(read.size() < fieldSize);

    const std::vector<std::uint8_t> nameBytes = input.Rest();
    const QString name =
        FromCp1251(reinterpret_cast<const char*>(nameBytes.data()), static_cast<int>(nameBytes.size()));
    const std::vector<std::uint8_t> before = field;
    WriteShortName(field.data(), fieldSize, name);

    const int written = field[0];
    FUZZ_CHECK(written <= fieldSize - 1);
    const QByteArray expected = ToCp1251(name).left(fieldSize - 1).split('\0').front();
    FUZZ_CHECK(written == expected.size());
    FUZZ_CHECK(ToCp1251(ReadShortName(field.data(), fieldSize)) == expected);
    const int untouchedFrom = 1 + written + (written < fieldSize - 1 ? 1 : 0);
    for (int i = untouchedFrom; i < fieldSize; ++i)
        FUZZ_CHECK(field[i] == before[i]);
    return 0;
}
