/*
 * Tests SaveProject and LoadProject, which store a GridData table as a binary file and read it
 * back: as the hand-built files here lay it out, a little-endian 32-bit column count and row
 * count, then for each cell a 32-bit byte length and its text in code page 1251. A fixture gives
 * every test its own temporary folder and restores Lang to 0, the value whose messages are
 * Russian. Most tests write bytes, load them into a table made by SampleArchive and expect either
 * its exact new state or a thrown ProjectFileError naming the path in the chosen language, with
 * the table left as it was. Save tests check that the whole file is replaced, that mode and
 * symlink are kept, and that nothing is left behind when writing fails.
 */
#include "tables/ProjectFile.h"

#include "tables/ArchiveSort.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TableHelpers.h"
#include "texts/MainTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

// The two-by-two table of the format's own example and its 30 bytes.
const QByteArray kExampleBytes = QByteArray::fromHex("02000000 02000000 01000000 B9 01000000 31"
                                                     "04000000 54696D65 00000000");

// The table kExampleBytes encodes: two columns, a header row and one record with an empty cell.
GridData ExampleTable()
{
    return MakeTable({{"№", "Time"}, {"1", ""}});
}

// Files go into a QTemporaryDir removed together with the fixture.
class ProjectFileTest : public ::testing::Test {
protected:
    // Lang is global and several tests set it to 1 for English; restoring 0 keeps a later test
    // from inheriting English messages.
    void TearDown() override { Lang = 0; }

    QString PathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // EXPECT rather than ASSERT reports a failed open while the caller goes on; the QFile is
    // closed, and its bytes flushed, when it goes out of scope at return, before the caller loads
    // the path.
    QString Write(const char* name, const QByteArray& bytes) const
    {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // On a failed open the failure is recorded and readAll gives empty bytes, which the caller's
    // comparison then reports as well.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QTemporaryDir dir_;
};

// A table as the archive read leaves it, in either layout.
GridData SampleArchive(bool fiveColumns, int records)
{
    // First the header row in one of two layouts: five Russian columns, or six English ones with a
    // range column.
    std::vector<QStringList> rows;
    rows.push_back(fiveColumns
                       ? QStringList{"№", "Материал", "Величина, Вт/(м*К)", "Дата", "Время"}
                       : QStringList{"№", "Material", "Diapason, W/(m*K)", "Value,    W/(m*K)", "Date", "Time"});
    for (int i = 1; i <= records; ++i) {
        // Odd and even records get different materials, so the column holds repeats; the range
        // value at index 2 is removed for the five-column layout, leaving each row as wide as the
        // header.
        QStringList row{QString::number(i), i % 2 ? "Газобетон D500" : "Объект 7",
                        "0.03 - 2.00",      "0,0345",
                        "17.05.2016",       "10:11:12"};
        if (fiveColumns)
            row.removeAt(2);
        rows.push_back(row);
    }
    // Empties the material of record 2, so a round trip must keep a zero-length cell between
    // filled ones.
    rows[2][1] = ""; // an empty cell in the middle of a column
    return MakeTable(rows);
}

} // namespace

TEST_F(ProjectFileTest, WritesTheFormatsExampleByteForByte)
{
    SaveProject(ExampleTable(), PathOf("example.tl"));
    // Hex with spaces makes a mismatch show which bytes differ.
    EXPECT_EQ(Read(PathOf("example.tl")).toHex(' '), kExampleBytes.toHex(' '));
    EXPECT_EQ(kExampleBytes.size(), 30);
}

TEST_F(ProjectFileTest, ReadsTheFormatsExampleIntoALargerTable)
{
    // The target starts larger than the file's two by two and with a set column width; loading
    // must resize it to the file and leave widths alone, since the file holds none.
    GridData table(6, 9);
    table.SetColWidth(1, 99);
    LoadProject(table, Write("example.tl", kExampleBytes));
    EXPECT_EQ(StateOf(table), StateOf(ExampleTable()));
    EXPECT_EQ(table.ColWidth(1), 99) << "widths are not part of the file";
}

TEST_F(ProjectFileTest, RoundTripKeepsEveryCellInBothLayouts)
{
    for (bool five : {false, true}) {
        const GridData saved = SampleArchive(five, 5);
        const QString path = PathOf(five ? "five.tl" : "six.tl");
        SaveProject(saved, path);
        const QByteArray bytes = Read(path);
        // Header bytes: the column count, 5 or 6 by layout, then 6 rows, the header plus five
        // records.
        EXPECT_EQ(bytes.left(4), QByteArray::fromHex(five ? "05000000" : "06000000"));
        EXPECT_EQ(bytes.mid(4, 4), QByteArray::fromHex("06000000"));

        // Starting from 3 by 2 shows that the size comes from the file, not from the target.
        GridData loaded(3, 2);
        LoadProject(loaded, path);
        EXPECT_EQ(StateOf(loaded), StateOf(saved)) << "five columns: " << five;
    }
}

TEST_F(ProjectFileTest, StoresCyrillicAsCodePage1251AndEmptyCellsAsZeroLength)
{
    SaveProject(MakeTable({{"Дата"}, {""}}), PathOf("cp.tl"));
    // The single header cell is stored as a 4-byte length and four bytes of text; the empty cell
    // below it is only a zero length.
    EXPECT_EQ(Read(PathOf("cp.tl")), QByteArray::fromHex("01000000 02000000 04000000 C4E0F2E0 00000000"));
}

TEST_F(ProjectFileTest, OpensAFileOfTheMetersSoftwareWithCodePage1251Texts)
{
    // "Бетон" in 1251, then the record number and an empty row.
    const QByteArray bytes = QByteArray::fromHex("01000000 03000000 05000000 C1E5F2EEED 01000000 37 00000000");
    // A default table, so the file alone gives its size.
    GridData table;
    LoadProject(table, Write("meter.tl", bytes));
    // Column(table, 0) is expected to give only the two cells after the header cell, which is
    // checked on its own below.
    EXPECT_EQ(Column(table, 0), (QStringList{"7", ""}));
    EXPECT_EQ(table.Cell(0, 0), "Бетон");
}

TEST_F(ProjectFileTest, HeaderOnlyFileLeavesNoFixedRowAndNothingToSort)
{
    GridData table = SampleArchive(false, 3);
    // A file of one header cell replaces a four-record table; with a single row nothing is fixed,
    // and SortByColumn must then leave the table as it is.
    LoadProject(table, Write("header.tl", QByteArray::fromHex("01000000 01000000 01000000 41")));
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.ColCount(), 1);
    EXPECT_EQ(table.FixedRows(), 0);
    EXPECT_EQ(table.FixedCols(), 0);
    const TableState before = StateOf(table);
    SortByColumn(table, 0, 1);
    EXPECT_EQ(StateOf(table), before);
}

TEST_F(ProjectFileTest, SavingReplacesAnExistingFileWhole)
{
    // The old 1000-byte file must leave no tail after the 30 new bytes, and the folder must hold
    // only the target afterwards, so no intermediate file survives the save.
    const QString path = Write("old.tl", QByteArray(1000, 'x'));
    SaveProject(ExampleTable(), path);
    EXPECT_EQ(Read(path), kExampleBytes);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"old.tl"}) << "no temporary file left";
}

// A file LoadProject must refuse; name becomes the test name.
struct DamagedFile {
    const char* name;
    QByteArray bytes;
};

// Reuses the fixture's folder and Lang reset for each damaged file.
class ProjectFileDamage : public ProjectFileTest, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(ProjectFileDamage, IsRefusedWithTheTableUntouched)
{
    const QString path = Write("damaged.tl", GetParam().bytes);
    GridData table = SampleArchive(false, 4);
    const TableState before = StateOf(table);
    // Each refusal is tried in both languages: 0 must give a message with the Russian word for
    // file, 1 must not, and both must name the path.
    for (std::int8_t language : {0, 1}) {
        Lang = language;
        try {
            LoadProject(table, path);
            FAIL() << "accepted";
        } catch (const ProjectFileError& error) {
            EXPECT_TRUE(error.Message().contains(path)) << error.Message().toStdString();
            const bool cyrillic = error.Message().contains(QStringLiteral("файл"), Qt::CaseInsensitive);
            EXPECT_EQ(cyrillic, language == 0) << error.Message().toStdString();
        }
        // The same table is reused in both passes and must be unchanged after each, so a refused
        // load changes nothing.
        EXPECT_EQ(StateOf(table), before);
    }
}

// Files cut short in the header, in a cell length or in a cell text, counts that are zero,
// negative, too large for the file or whose byte total overflows, cell lengths that are negative
// or run past the end, and one stray byte after the last cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectFileDamage,
    ::testing::Values(DamagedFile{"Empty", QByteArray()},
                      DamagedFile{"NoRowCount", QByteArray::fromHex("02000000 0200")},
                      DamagedFile{"ZeroColumns", QByteArray::fromHex("00000000 02000000 00000000")},
                      DamagedFile{"NegativeRows", QByteArray::fromHex("01000000 FFFFFFFF 00000000")},
                      DamagedFile{"HugeCountsSmallFile", QByteArray::fromHex("FFFFFF7F FFFFFF7F 00000000")},
                      DamagedFile{"CountsWhoseCellBytesOverflow", QByteArray::fromHex("00004570 0072517B 00000000")},
                      DamagedFile{"CellsCannotFit", QByteArray::fromHex("02000000 03000000 00000000 00000000")},
                      DamagedFile{"NegativeCellLength", QByteArray::fromHex("01000000 02000000 FFFFFFFF 00000000")},
                      DamagedFile{"CellRunsPastTheEnd", QByteArray::fromHex("01000000 02000000 00000000 05000000 41")},
                      DamagedFile{"EndsWithinACellLength", kExampleBytes.left(28)},
                      DamagedFile{"EndsWithinACellText", kExampleBytes.left(24)},
                      DamagedFile{"TrailingBytes", kExampleBytes + QByteArray(1, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is no valid project: either recognized by its first bytes as another kind, or a
// project header with impossible counts.
struct ForeignFile {
    const char* name;
    QByteArray bytes;
    const char* russian; // a part of the Russian message
    bool anotherKind;    // named as a file of another kind, not a damaged project
};

class ForeignFiles : public ProjectFileTest, public ::testing::WithParamInterface<ForeignFile> {};

// Impossible counts are never shown as figures: the file is named for what
// its first bytes say it is, or its header is called damaged.
TEST_P(ForeignFiles, AreNamedForWhatTheyAreWithoutFiguresFromTheirBytes)
{
    const ForeignFile& c = GetParam();
    const QString path = Write("given.tl", c.bytes);
    GridData table = SampleArchive(false, 2);
    const TableState before = StateOf(table);
    for (std::int8_t language : {0, 1}) {
        Lang = language;
        try {
            LoadProject(table, path);
            FAIL() << "accepted";
        } catch (const ProjectFileOfAnotherKind& error) {
            EXPECT_TRUE(c.anotherKind) << error.Message().toStdString();
            if (language == 0) {
                EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.russian))) << error.Message().toStdString();
            }
        } catch (const ProjectFileError& error) {
            EXPECT_FALSE(c.anotherKind) << error.Message().toStdString();
            if (language == 0) {
                EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.russian))) << error.Message().toStdString();
            }
            // The path is removed before looking for digits, since the temporary folder's name may
            // contain them; what remains must show no count read from the file.
            const QString withoutName = QString(error.Message()).remove(path);
            EXPECT_FALSE(withoutName.contains(QRegularExpression(QStringLiteral("\\d")))) << withoutName.toStdString();
        }
        EXPECT_EQ(StateOf(table), before);
    }
}

// A minimal local header as the ZIP format lays it out: the signature, 22 filler bytes up to
// offset 26, the name length as a 16-bit value whose high byte is zero, a zero extra-field length,
// the name, then filler. Names must be shorter than 256 bytes.
QByteArray ZipEntry(const QByteArray& name)
{
    return QByteArray("PK\x03\x04", 4) + QByteArray(22, '\x01') + char(name.size()) + QByteArray(3, '\0') + name +
           QByteArray(40, '\x02');
}

// Workbook and OtherZip differ only in the first entry's name. The last two cases carry no known
// signature and impossible counts, so their header is called damaged and no figure from it
// appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFiles,
    ::testing::Values(
        ForeignFile{"Workbook", ZipEntry("[Content_Types].xml"), "это книга Excel, а не файл проекта", true},
        ForeignFile{"OtherZip", ZipEntry("readme.txt"), "это архив ZIP, а не файл проекта", true},
        ForeignFile{"OldWorkbook", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0'),
                    "это книга Excel 97-2003", true},
        ForeignFile{"Csv", QByteArray("\xE2\x84\x96;Material;Value\r\n1;A;0,05\r\n"), "текстовый файл", true},
        ForeignFile{"Pdf", QByteArray("%PDF-1.4\n") + QByteArray(40, '\0'), "документ PDF", true},
        ForeignFile{"NegativeCounts", QByteArray::fromHex("FFFFFFFF 02000000 00000000 00000000"), "повреждён заголовок",
                    false},
        ForeignFile{"HugeCounts", QByteArray::fromHex("50B40304 00010000 00000000"), "повреждён заголовок", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectFileTest, UnreadableFilesAreReportedWithTheTableUntouched)
{
    GridData table = SampleArchive(true, 2);
    const TableState before = StateOf(table);
    // A missing file and a folder must both fail to load, each with the table left as it was.
    for (const QString& path : {PathOf("missing.tl"), dir_.path()}) {
        EXPECT_THROW(LoadProject(table, path), ProjectFileError) << path.toStdString();
        EXPECT_EQ(StateOf(table), before);
    }
}

TEST_F(ProjectFileTest, UnwritableTargetIsReportedAndLeavesNoFileBehind)
{
    QDir(dir_.path()).mkdir("taken.tl");
    // One target lies in a folder that does not exist, the other is taken by a folder of the same
    // name; in both languages the message names the path and starts with its language's phrase.
    for (const QString& path : {PathOf("no such folder/Arhive.tl"), PathOf("taken.tl")}) {
        for (std::int8_t language : {0, 1}) {
            Lang = language;
            try {
                SaveProject(ExampleTable(), path);
                FAIL() << "saved to " << path.toStdString();
            } catch (const ProjectFileError& error) {
                EXPECT_TRUE(error.Message().contains(path)) << error.Message().toStdString();
                EXPECT_TRUE(error.Message().startsWith(language == 0 ? "Не удаётся" : "Cannot"));
            }
        }
    }
    // Afterwards only the blocking folder exists: no partial file, and the missing folder was not
    // created.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"taken.tl"});
    EXPECT_FALSE(QFileInfo::exists(PathOf("no such folder")));
}

// The system's reason in the interface language, never "(Unknown error)":
// here a disk that takes no more than 1 KiB of this file.
TEST_F(ProjectFileTest, AFailedSaveNamesTheSystemsReason)
{
    QStringList messages;
    auto disk = std::make_unique<FileSizeLimit>(1024);
    // FileSizeLimit restricts the file size while it lives; Active() must hold, or a save that
    // succeeded would skip the catch and fail only at the count below.
    ASSERT_TRUE(disk->Active());
    for (std::int8_t language : {0, 1}) {
        Lang = language;
        try {
            SaveProject(SampleArchive(false, 100), PathOf("big.tl"));
        } catch (const ProjectFileError& error) {
            messages << error.Message();
        }
    }
    // The limit is lifted before any ASSERT can end the test early.
    disk.reset();
    ASSERT_EQ(messages.size(), 2);
    // Each message ends with the system's reason, in the interface language, in parentheses.
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("(Файл слишком велик)."))) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].endsWith(QStringLiteral("(File too large)."))) << messages[1].toStdString();
    // The partial file is removed after the failure.
    EXPECT_FALSE(QFileInfo::exists(PathOf("big.tl")));
}

// A project saved over a private file or through a link keeps both.
TEST_F(ProjectFileTest, SavingKeepsTheFilesModeAndLink)
{
    // An owner-only file reached through a symlink: the save must write through the link into the
    // real file rather than replace the link.
    const QString real = Write("real.tl", "old");
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(real, PathOf("link.tl")));
    SaveProject(ExampleTable(), PathOf("link.tl"));
    EXPECT_TRUE(QFileInfo(PathOf("link.tl")).isSymLink());
    EXPECT_EQ(Read(real), kExampleBytes);
    // Qt also reports the user bits when the current user owns the file, so the expected set is
    // the owner pair plus the matching user pair.
    EXPECT_EQ(QFile::permissions(real),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// What is not a regular file is refused before it is read: a FIFO would
// block the open until a writer came, a device such as /dev/zero never ends.
TEST_F(ProjectFileTest, OnlyARegularFileIsRead)
{
    const QString fifo = PathOf("pipe.tl");
    // mkfifo returns 0 once the pipe exists with mode 0600.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    GridData table = SampleArchive(true, 2);
    const TableState before = StateOf(table);
    // A FIFO, a character device and a folder must all be refused with the not-a-regular-file
    // message and the path.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir_.path()}) {
        try {
            LoadProject(table, path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const ProjectFileError& error) {
            EXPECT_TRUE(error.Message().contains(QStringLiteral("не является обычным файлом")))
                << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(path));
        }
        EXPECT_EQ(StateOf(table), before);
    }
}

// Valid layouts far beyond any table of the meter are refused with the limit
// they pass, before the table is sized for them.
TEST_F(ProjectFileTest, TablesBeyondTheLimitsAreRefusedNamingTheLimit)
{
    struct Case {
        const char* name;
        std::int32_t cols;
        std::int32_t rows;
        std::int32_t cellLength; // of the first cell; the others are empty
        // The figure that must follow "at most" in the English message.
        const char* limit;
    };
    // 5000 and 50 million columns pass the 256-column limit; a 160 MiB first cell and a cell one
    // byte over kMaxProjectCellBytes pass the cell limit, and the message must name 65536.
    const Case cases[] = {
        {"wide.tl", 5000, 2, 0, "256"},
        {"fifty-million.tl", 50000000, 1, 0, "256"},
        {"long.tl", 3, 2, 160 * 1024 * 1024, "65536"},
        {"cell-just-too-long.tl", 1, 1, kMaxProjectCellBytes + 1, "65536"},
    };
    GridData table = SampleArchive(false, 3);
    const TableState before = StateOf(table);
    for (const Case& c : cases) {
        // English messages, so the check can look for "at most".
        Lang = 1;
        // Laid out as a valid file: counts, the first cell, then empty cells;
        // the long cell's bytes are a hole in a sparse file.
        QFile file(PathOf(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Twelve bytes: column count, row count and the first cell's length, each little-endian
        // 32-bit.
        QByteArray head(12, '\0');
        qToLittleEndian<std::int32_t>(c.cols, head.data());
        qToLittleEndian<std::int32_t>(c.rows, head.data() + 4);
        qToLittleEndian<std::int32_t>(c.cellLength, head.data() + 8);
        file.write(head);
        const qint64 cells = qint64(c.cols) * c.rows;
        // resize fills with zeros: the first cell's bytes, then a zero 4-byte length for each
        // other cell. For fifty-million.tl that is 12 + 4·49,999,999 = 200,000,008 bytes, most of
        // it an unwritten hole.
        ASSERT_TRUE(file.resize(12 + qint64(c.cellLength) + 4 * (cells - 1)));
        file.close();
        try {
            LoadProject(table, PathOf(c.name));
            ADD_FAILURE() << "opened " << c.name;
        } catch (const ProjectFileError& error) {
            EXPECT_TRUE(error.Message().contains(PathOf(c.name))) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(QStringLiteral("at most %1").arg(QLatin1String(c.limit))))
                << error.Message().toStdString();
        }
        EXPECT_EQ(StateOf(table), before) << c.name;
    }
}

// A refusal counts columns, rows and bytes in the forms their numbers take
// (1 строка, 2 строки, 5 строк; 1 row, 2 rows), worked out by hand.
TEST_F(ProjectFileTest, ARefusalsCountsTakeTheFormsOfTheirNumbers)
{
    struct Case {
        std::int32_t cols;
        std::int32_t rows;
        // The expected Russian and English texts are the endings of the message.
        int trailing; // bytes after the last cell, when the counts fit
        const char* russian;
        const char* english;
    };
    // 257 by 1 exceeds only the column limit; 301 by 22 shows the singular form after 301 and the
    // form for 22; trailing bytes of 1, 3 and 11 give the three Russian forms of the word for
    // byte.
    const Case cases[] = {
        {257, 1, 0, "в нём 257 столбцов и 1 строка, допускается не более 256 столбцов и 1048576 строк.",
         "it has 257 columns and 1 row, at most 256 columns and 1048576 rows are allowed."},
        {301, 22, 0, "в нём 301 столбец и 22 строки, допускается не более 256 столбцов и 1048576 строк.",
         "it has 301 columns and 22 rows, at most 256 columns and 1048576 rows are allowed."},
        {1, 1, 1, "остаются лишние данные (1 байт).", "1 unexpected byte follows the last cell."},
        {1, 1, 3, "остаются лишние данные (3 байта).", "3 unexpected bytes follow the last cell."},
        {1, 1, 11, "остаются лишние данные (11 байт).", "11 unexpected bytes follow the last cell."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        QByteArray bytes(8, '\0');
        qToLittleEndian<std::int32_t>(c.cols, bytes.data());
        qToLittleEndian<std::int32_t>(c.rows, bytes.data() + 4);
        // Every cell is a zero length, 4 bytes each: 257·1 cells take 1028 bytes, 301·22 take
        // 26,488.
        bytes += QByteArray(4 * c.cols * c.rows, '\0') + QByteArray(c.trailing, 'x');
        const QString path = Write("counted.tl", bytes);
        for (std::int8_t language : {0, 1}) {
            Lang = language;
            // A fresh table for each attempt, so an earlier attempt cannot carry over.
            GridData table = SampleArchive(false, 2);
            try {
                LoadProject(table, path);
                ADD_FAILURE() << "opened";
            } catch (const ProjectFileError& error) {
                EXPECT_TRUE(error.Message().endsWith(QString::fromUtf8(language == 0 ? c.russian : c.english)))
                    << error.Message().toStdString();
            }
        }
    }
}

TEST_F(ProjectFileTest, AFileLargerThanAnyProjectIsRefusedUnread)
{
    QFile file(PathOf("huge.tl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A sparse file one byte over kMaxProjectFileBytes: its size alone must decide, and the
    // message must give the limit in figures.
    ASSERT_TRUE(file.resize(kMaxProjectFileBytes + 1));
    file.close();
    GridData table = SampleArchive(false, 3);
    Lang = 0;
    try {
        LoadProject(table, PathOf("huge.tl"));
        FAIL() << "opened";
    } catch (const ProjectFileError& error) {
        EXPECT_TRUE(error.Message().contains(QString::number(kMaxProjectFileBytes))) << error.Message().toStdString();
    }
}

// Opening and saving an unchanged table writes the same bytes, the byte code
// page 1251 leaves unassigned (0x98) included.
TEST_F(ProjectFileTest, OpenAndSaveKeepsEveryByte)
{
    QByteArray bytes =
        QByteArray::fromHex("01000000 02000000 03000000") + QByteArray("a\x98z", 3) + QByteArray::fromHex("00010000");
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    bytes += all;
    const QString path = Write("bytes.tl", bytes);
    GridData table;
    LoadProject(table, path);
    SaveProject(table, PathOf("again.tl"));
    // Load then save must give the file back exactly, so bytes with no 1251 character must survive
    // the trip through the table's strings.
    EXPECT_EQ(Read(PathOf("again.tl")), bytes);
}
