#include "tables/ProjectFile.h"

#include "platform/CodePage1251.h"
#include "platform/FileReplacement.h"
#include "tables/Archive.h"
#include "texts/MainTexts.h"
#include "texts/Plural.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TProjectFileTexts {
    TextPair NotAFile;
    TextPair TooLarge;
    TextPair TooManyCells;
    TextPair CellTooLong;
    TextPair CannotOpen;
    TextPair CannotWrite;
    TextPair TooShort;
    TextPair CellCut;
    TextPair BadCellLength;
    CountedText TrailingData; // in the form of the bytes left over
    TextPair BadHeader;
    TextPair OtherKind;
};

// What a file's first bytes say it is, when it is plainly no project.
struct FileKindTexts {
    TextPair Workbook;
    TextPair OldWorkbook;
    TextPair Archive;
    TextPair Pdf;
    TextPair Picture;
    TextPair Text;
};
const FileKindTexts FileKinds = {
    .Workbook = {QStringLiteral("книга Excel"), QStringLiteral("an Excel workbook")},
    .OldWorkbook = {QStringLiteral("книга Excel 97-2003"), QStringLiteral("an Excel 97-2003 workbook")},
    .Archive = {QStringLiteral("архив ZIP"), QStringLiteral("a ZIP archive")},
    .Pdf = {QStringLiteral("документ PDF"), QStringLiteral("a PDF document")},
    .Picture = {QStringLiteral("рисунок"), QStringLiteral("a picture")},
    .Text = {QStringLiteral("текстовый файл (например, CSV)"), QStringLiteral("a text file (such as CSV)")},
};

const TProjectFileTexts ProjectFileTexts = {
    .NotAFile = {QStringLiteral("\"%1\" не является обычным файлом и не может быть открыт как проект."),
                 QStringLiteral("\"%1\" is not a regular file and cannot be opened as a project.")},
    // %2 Bytes.
    .TooLarge = {QStringLiteral("Файл \"%1\" слишком велик для файла проекта: %2, допускается не более %3."),
                 QStringLiteral("The file \"%1\" is too large for a project file: %2, at most %3 are allowed.")},
    // %2 Columns, %3 Rows, %4 AtMostColumns, %5 AtMostRows.
    .TooManyCells = {QStringLiteral("Файл проекта \"%1\" не открыт: в нём %2 и %3, допускается не более %4 и %5."),
                     QStringLiteral("The project file \"%1\" was not opened: it has %2 and %3, at most %4 and %5 are "
                                    "allowed.")},
    // %4 Bytes.
    .CellTooLong = {QStringLiteral("Файл проекта \"%1\" не открыт: ячейка (столбец %2, строка %3) длиной %4, "
                                   "допускается не более %5."),
                    QStringLiteral("The project file \"%1\" was not opened: the cell at column %2, row %3 is %4 "
                                   "long, at most %5 are allowed.")},
    .CannotOpen = {QStringLiteral("Не удаётся открыть файл проекта \"%1\" (%2)."),
                   QStringLiteral("Cannot open the project file \"%1\" (%2).")},
    .CannotWrite = {QStringLiteral("Не удаётся записать файл проекта \"%1\" (%2)."),
                    QStringLiteral("Cannot write the project file \"%1\" (%2).")},
    .TooShort = {QStringLiteral("Файл \"%1\" не является файлом проекта: в нём меньше 8 байт."),
                 QStringLiteral("The file \"%1\" is not a project file: it is shorter than 8 bytes.")},
    .CellCut = {QStringLiteral("Файл проекта \"%1\" повреждён: он обрывается на ячейке (столбец %2, строка %3)."),
                QStringLiteral("The project file \"%1\" is damaged: it ends within the cell at column %2, row %3.")},
    .BadCellLength =
        {QStringLiteral("Файл проекта \"%1\" повреждён: неверная длина ячейки (столбец %2, строка %3): %4."),
         QStringLiteral("The project file \"%1\" is damaged: impossible length of the cell at column %2, row %3: %4.")},
    .TrailingData =
        {QStringLiteral("Файл проекта \"%1\" повреждён: после последней ячейки остаются лишние данные (%2 байт)."),
         QStringLiteral("Файл проекта \"%1\" повреждён: после последней ячейки остаются лишние данные (%2 байта)."),
         QStringLiteral("Файл проекта \"%1\" повреждён: после последней ячейки остаются лишние данные (%2 байт)."),
         QStringLiteral("The project file \"%1\" is damaged: %2 unexpected byte follows the last cell."),
         QStringLiteral("The project file \"%1\" is damaged: %2 unexpected bytes follow the last cell.")},
    .BadHeader =
        {QStringLiteral(
             "Файл проекта \"%1\" не открыт: повреждён заголовок (в нём нет возможного числа столбцов и строк)."),
         QStringLiteral("The project file \"%1\" was not opened: its header is damaged (it holds no possible column "
                        "and row counts).")},
    .OtherKind = {QStringLiteral("Файл \"%1\" не открыт: это %2, а не файл проекта."),
                  QStringLiteral("The file \"%1\" was not opened: it is %2, not a project file.")},
};

// The counts in those messages; after "не более" Russian takes the genitive.
const CountedText Bytes{QStringLiteral("%1 байт"), QStringLiteral("%1 байта"), QStringLiteral("%1 байт"),
                        QStringLiteral("%1 byte"), QStringLiteral("%1 bytes")};
const CountedText Columns{QStringLiteral("%1 столбец"), QStringLiteral("%1 столбца"), QStringLiteral("%1 столбцов"),
                          QStringLiteral("%1 column"), QStringLiteral("%1 columns")};
const CountedText Rows{QStringLiteral("%1 строка"), QStringLiteral("%1 строки"), QStringLiteral("%1 строк"),
                       QStringLiteral("%1 row"), QStringLiteral("%1 rows")};
const CountedText AtMostColumns{QStringLiteral("%1 столбца"), QStringLiteral("%1 столбцов"),
                                QStringLiteral("%1 столбцов"), QStringLiteral("%1 column"),
                                QStringLiteral("%1 columns")};
const CountedText AtMostRows{QStringLiteral("%1 строки"), QStringLiteral("%1 строк"), QStringLiteral("%1 строк"),
                             QStringLiteral("%1 row"), QStringLiteral("%1 rows")};

constexpr qint64 kCountSize = 4;
// The first bytes looked at to tell another kind of file.
constexpr qint64 kHeadBytes = 64;

std::int32_t ReadInt32(const char* at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

char* WriteInt32(char* at, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    at[0] = static_cast<char>(bits & 0xFF);
    at[1] = static_cast<char>(bits >> 8 & 0xFF);
    at[2] = static_cast<char>(bits >> 16 & 0xFF);
    at[3] = static_cast<char>(bits >> 24 & 0xFF);
    return at + 4;
}

// ---- saving ----------------------------------------------------------------

// Upper bound of the file size: code page 1251 gives at most one byte per
// UTF-16 unit.
qint64 SizeBound(const GridData& table)
{
    qint64 size = 2 * kCountSize;
    for (int row = 0; row < table.RowCount(); ++row)
        for (int col = 0; col < table.ColCount(); ++col)
            size += kCountSize + table.Cell(col, row).size();
    return size;
}

// Writes one cell record at `at`; plain ASCII goes straight in, anything else
// through the code page. The last converted text is remembered, since archive
// columns repeat the same material name row after row.
class CellWriter {
public:
    char* Write(char* at, const QString& text)
    {
        if (IsAscii(text))
            return WriteAscii(at, text);
        if (text != last_) {
            lastBytes_ = ToCp1251(text);
            last_ = text;
        }
        at = WriteInt32(at, static_cast<std::int32_t>(lastBytes_.size()));
        std::memcpy(at, lastBytes_.constData(), static_cast<size_t>(lastBytes_.size()));
        return at + lastBytes_.size();
    }

private:
    static bool IsAscii(const QString& text)
    {
        for (QChar ch : text)
            if (ch.unicode() >= 0x80)
                return false;
        return true;
    }

    static char* WriteAscii(char* at, const QString& text)
    {
        at = WriteInt32(at, static_cast<std::int32_t>(text.size()));
        for (QChar ch : text)
            *at++ = static_cast<char>(ch.unicode());
        return at;
    }

    QString last_;
    QByteArray lastBytes_;
};

QByteArray ProjectBytes(const GridData& table)
{
    QByteArray bytes(SizeBound(table), Qt::Uninitialized);
    char* at = bytes.data();
    at = WriteInt32(at, table.ColCount());
    at = WriteInt32(at, table.RowCount());
    CellWriter writer;
    for (int col = 0; col < table.ColCount(); ++col)
        for (int row = 0; row < table.RowCount(); ++row)
            at = writer.Write(at, table.Cell(col, row));
    bytes.truncate(at - bytes.constData());
    return bytes;
}

// ---- loading ---------------------------------------------------------------

template <class... Texts>
[[noreturn]] void Fail(const TextPair& message, const QString& fileName, const Texts&... details)
{
    throw ProjectFileError(Tr(message).arg(fileName, details...));
}

QString Number(qint64 value)
{
    return QString::number(value);
}

struct CellCounts {
    int Cols;
    int Rows;
};

// The kind a file's first bytes plainly show, or none. A project starts
// with two small counts, so its first eight bytes hold zeros; a text never does.
const TextPair* OtherFileKind(QByteArrayView head)
{
    if (head.startsWith("PK\x03\x04"))
        return head.size() >= 30 && head.sliced(30).startsWith("[Content_Types].xml") ? &FileKinds.Workbook
                                                                                      : &FileKinds.Archive;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return &FileKinds.OldWorkbook;
    if (head.startsWith("%PDF"))
        return &FileKinds.Pdf;
    if (head.startsWith("\x89PNG") || head.startsWith("BM") || head.startsWith("\xFF\xD8\xFF"))
        return &FileKinds.Picture;
    const QByteArrayView counts = head.first(std::min<qsizetype>(head.size(), 2 * kCountSize));
    const bool text = std::all_of(counts.begin(), counts.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value >= 0x20 || value == '\t' || value == '\r' || value == '\n';
    });
    return text ? &FileKinds.Text : nullptr;
}

// The column and row counts at the start of a file of `size` bytes. A file
// whose counts are impossible is named for what it is when its first bytes
// tell; otherwise its header is damaged, and the garbage read as counts is
// not shown as if it meant something.
CellCounts CheckCounts(const char* start, qint64 size, const QString& fileName)
{
    if (size < 2 * kCountSize)
        Fail(ProjectFileTexts.TooShort, fileName);
    const std::int32_t cols = ReadInt32(start);
    const std::int32_t rows = ReadInt32(start + kCountSize);
    // Every cell takes at least its length word. Compared as a cell count: in
    // bytes, two counts near 2^31 overflow even 64 bits.
    const bool cellsFit = cols > 0 && rows > 0 && qint64(cols) * rows <= (size - 2 * kCountSize) / kCountSize;
    if (!cellsFit) {
        if (const TextPair* kind = OtherFileKind(QByteArrayView(start, std::min(size, kHeadBytes))))
            throw ProjectFileOfAnotherKind(Tr(ProjectFileTexts.OtherKind).arg(fileName, Tr(*kind)));
        Fail(ProjectFileTexts.BadHeader, fileName);
    }
    if (cols > kMaxProjectColumns || rows > kMaxProjectRows)
        Fail(ProjectFileTexts.TooManyCells, fileName, Counted(Columns, cols), Counted(Rows, rows),
             Counted(AtMostColumns, kMaxProjectColumns), Counted(AtMostRows, kMaxProjectRows));
    return {cols, rows};
}

// Checks the whole layout without building anything, so a damaged file is
// refused before the table changes.
CellCounts CheckLayout(const QByteArray& bytes, const QString& fileName)
{
    const qint64 size = bytes.size();
    const CellCounts counts = CheckCounts(bytes.constData(), size, fileName);
    const int cols = counts.Cols;
    const int rows = counts.Rows;
    qint64 offset = 2 * kCountSize;
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            if (size - offset < kCountSize)
                Fail(ProjectFileTexts.CellCut, fileName, Number(col), Number(row));
            const std::int32_t length = ReadInt32(bytes.constData() + offset);
            offset += kCountSize;
            if (length < 0 || length > size - offset)
                Fail(ProjectFileTexts.BadCellLength, fileName, Number(col), Number(row), Number(length));
            if (length > kMaxProjectCellBytes)
                Fail(ProjectFileTexts.CellTooLong, fileName, Number(col), Number(row), Counted(Bytes, length),
                     Number(kMaxProjectCellBytes));
            offset += length;
        }
    }
    if (offset != size)
        throw ProjectFileError(Tr(ProjectFileTexts.TrailingData, size - offset).arg(fileName, Number(size - offset)));
    return {cols, rows};
}

// Turns cells into texts. Archive columns repeat a few texts
// (materials, ranges, dates) row after row; equal cells share one text, which
// saves the conversion and the memory of the copies. A small table indexed by a
// hash of the bytes remembers recent texts; a clash simply replaces the entry.
class CellReader {
public:
    QString Read(const char* bytes, int length)
    {
        if (length == 0)
            return QString();
        const QByteArrayView cell(bytes, length);
        Entry& entry = entries_[Hash(cell) % entries_.size()];
        if (entry.Bytes != cell) {
            entry.Text = FromCp1251(bytes, length);
            entry.Bytes = cell;
        }
        return entry.Text;
    }

private:
    struct Entry {
        QByteArrayView Bytes;
        QString Text;
    };

    // FNV-1a: cells are a few bytes long, so a light hash is enough.
    static std::uint32_t Hash(QByteArrayView cell)
    {
        std::uint32_t hash = 2166136261u;
        for (char byte : cell)
            hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
        return hash;
    }

    std::array<Entry, 256> entries_;
};

void FillTable(GridData& table, const QByteArray& bytes, CellCounts counts)
{
    table.SetColCount(counts.Cols);
    table.SetRowCount(counts.Rows);
    table.ClearRowTags();
    const char* at = bytes.constData() + 2 * kCountSize;
    CellReader reader;
    for (int col = 0; col < counts.Cols; ++col) {
        for (int row = 0; row < counts.Rows; ++row) {
            const std::int32_t length = ReadInt32(at);
            at += kCountSize;
            table.SetCell(col, row, reader.Read(at, length));
            at += length;
        }
    }
}

} // namespace

void SaveProject(const GridData& table, const QString& fileName, const ReadOnlyReplacementAllowed& allowed)
{
    const QByteArray bytes = ProjectBytes(table);
    const int error = ReplaceFile(
        fileName, [&bytes](const QString& temporary) { return WriteWholeFile(temporary, bytes); }, allowed);
    if (error != 0)
        Fail(ProjectFileTexts.CannotWrite, fileName, SystemErrorText(error, Lang == 0));
}

namespace {

[[noreturn]] void FailToOpen(const QString& fileName, int error)
{
    Fail(ProjectFileTexts.CannotOpen, fileName, SystemErrorText(error, Lang == 0));
}

// A descriptor that closes itself.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Opened without waiting (a FIFO would block until a writer came) and
// refused unless it is a regular file of a size a project can have, before
// anything is read: a device such as /dev/zero never ends.
QByteArray ReadProjectBytes(const QString& fileName)
{
    const OpenFile file(::open(FileNameBytes(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Fd() < 0)
        FailToOpen(fileName, errno);
    struct stat info {};
    if (::fstat(file.Fd(), &info) != 0)
        FailToOpen(fileName, errno);
    if (!S_ISREG(info.st_mode))
        Fail(ProjectFileTexts.NotAFile, fileName);
    if (info.st_size > kMaxProjectFileBytes)
        Fail(ProjectFileTexts.TooLarge, fileName, Counted(Bytes, info.st_size), Number(kMaxProjectFileBytes));
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    bool countsChecked = false;
    while (done < bytes.size()) {
        // The counts are judged as soon as they are in (with the bytes that
        // may tell another kind of file), before the cells.
        if (!countsChecked && done >= std::min(bytes.size(), kHeadBytes)) {
            CheckCounts(bytes.constData(), bytes.size(), fileName);
            countsChecked = true;
        }
        const qsizetype wanted = countsChecked ? bytes.size() - done : std::min(bytes.size(), kHeadBytes) - done;
        const ssize_t got = ::read(file.Fd(), bytes.data() + done, static_cast<size_t>(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FailToOpen(fileName, errno);
        if (got == 0)
            break; // it shrank meanwhile: the layout check judges what is there
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

void LoadProject(GridData& table, const QString& fileName)
{
    LoadProjectFromBytes(table, ReadProjectBytes(fileName), fileName);
}

void LoadProjectFromBytes(GridData& table, const QByteArray& bytes, const QString& fileName)
{
    const CellCounts counts = CheckLayout(bytes, fileName);
    FillTable(table, bytes, counts);
}

Archive LoadProjectArchive(GridData& table, const QString& fileName)
{
    LoadProject(table, fileName);
    return ReadTableArchive(table, ArchiveSource::ProjectFile, fileName);
}
