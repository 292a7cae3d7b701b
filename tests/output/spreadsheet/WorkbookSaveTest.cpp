// The workbook as it reaches the disk: cells the format cannot hold as they
// are, a disk or temporary folder short of space, a target that must not be
// replaced; every failure box says why, and the old workbook stays.

#include "output/spreadsheet/AutomationRecorder.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "output/spreadsheet/WorkbookCheck.h"
#include "output/spreadsheet/XlsxServer.h"
#include "platform/FileReplacement.h"
#include "tests/output/spreadsheet/WorkbookReadBack.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PrivateDisk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One message box the export raised, its text and caption, as ExportRun records it instead of
// showing it.
struct Box {
    QString text;
    QString caption;
};

// Runs ExportGridToExcel through an AutomationRecorder over the xlsx server factory and collects
// every box in boxes. Each test makes a fresh run, so a box count there is the count of that
// export alone.
struct ExportRun {
    ExportRun() : recorder(std::make_shared<XlsxServerFactory>()) {}
    ExportServices Services()
    {
        // The box lambda captures this, so the services are only good while the run lives.
        // readOnly is read each time Services is called, so assigning it before Export (as
        // EveryFailureBoxNamesItsReason does) lets that export replace the read-only file.
        return {&recorder,
                [this](const QString& text, const QString& caption) {
                    boxes.push_back({text, caption});
                },
                readOnly};
    }
    bool Export(const GridData& grid, const QString& path)
    {
        return ExportGridToExcel(grid, QStringLiteral("T"), path, Services());
    }
    AutomationRecorder recorder;
    std::vector<Box> boxes;
    // The read-only file the user agreed to replace.
    ReadOnlyReplacementAllowed readOnly;
};

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; callers that compare with a saved copy need that copy to be non-empty.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first sheet's cell texts as the format defines them: inline or shared
// strings with every _xHHHH_ escape turned into its character, as a
// spreadsheet reads them.
QJsonObject SheetTexts(const QString& path)
{
    // The script reads the ZIP and XML directly and undoes the _xHHHH_ escapes with its own
    // pattern, so the check does not depend on any writer's unescaping. A shared string joins all
    // the t runs of its si. Cells of other kinds (numbers, dates) are left out of the JSON, so
    // only text cells can be compared.
    const QString script = QStringLiteral(R"(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
book = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in book.namelist():
    for si in ET.fromstring(book.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
def unescape(text):
    return re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), text)
cells = {}
for c in ET.fromstring(book.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    kind = c.get('t')
    if kind == 'inlineStr':
        cells[c.get('r')] = unescape(''.join(t.text or '' for t in c.iter('{%s}t' % ns['m'])))
    elif kind == 's':
        cells[c.get('r')] = unescape(shared[int(c.find('m:v', ns).text)])
print(json.dumps(cells))
)");
    QProcess python;
    python.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral("-c"), script, path});
    // On a timeout or a failing script the test gets a failure and an empty object, so every later
    // lookup reads as an empty string.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// ---- cells --------------------------------------------------------------------

TEST(WorkbookCells, AreKeptWithTheCutsNamedAndTheirTextsAsTyped)
{
    // Language 1 gives the box texts compared below.
    LanguageScope language(1);
    GridData grid = ArchiveGrid(6);
    const QString emoji = QStringLiteral("😀");
    // 40000 characters, above the 32767 that kCellMaxChars allows, so the cell is cut and the box
    // names B2.
    grid.SetCell(1, 1, QString(40000, QLatin1Char('x')));
    // 32766 letters, then the emoji as a UTF-16 surrogate pair at positions 32767 and 32768. A cut
    // at 32767 would split the pair, so the whole pair goes and the box reports 32766.
    grid.SetCell(1, 2, QString(kCellMaxChars - 1, QLatin1Char('y')) + emoji + QStringLiteral("zz"));
    grid.SetCell(1, 3, QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
    // Texts shaped like the format's escapes, with upper and lower case and a too-short one, must
    // read back as typed. The writer has to escape them so that a reader's unescaping restores
    // them (the B5 check).
    grid.SetCell(1, 4, QStringLiteral("_x0041_ and _X004a_ and _x005F_ and _x12_"));
    // A tab and a control character need no warning: the box below has exactly three lines.
    grid.SetCell(1, 5, QStringLiteral("tab\there, bell\x07"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cells.xlsx"));

    ExportRun run;
    ASSERT_TRUE(run.Export(grid, path));

    // All warnings come in one box, one line per cell, in grid order.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, QStringLiteral("Warning"));
    // Grid cell (column 1, row r) is spreadsheet cell B(r+1). The sheet named "T" in Export is
    // reported as "T1".
    EXPECT_EQ(
        run.boxes[0].text,
        QStringLiteral("Cell B2 on sheet \"T1\": the text, longer than 32767 characters, was cut to 32767 characters.\n"
                       "Cell B3 on sheet \"T1\": the text, longer than 32767 characters, was cut to 32766 characters.\n"
                       "Cell B4 on sheet \"T1\": NUL characters (code 0) were left out."));
    const QJsonObject cells = SheetTexts(path);
    EXPECT_EQ(cells[QStringLiteral("B2")].toString(), QString(kCellMaxChars, QLatin1Char('x')));
    EXPECT_EQ(cells[QStringLiteral("B3")].toString(), QString(kCellMaxChars - 1, QLatin1Char('y')))
        << "the pair that makes one character is not split";
    EXPECT_EQ(cells[QStringLiteral("B4")].toString(), QStringLiteral("beforeafter"));
    EXPECT_EQ(cells[QStringLiteral("B5")].toString(), grid.Cell(1, 4)) << "shown as typed";
    EXPECT_EQ(cells[QStringLiteral("B6")].toString(), grid.Cell(1, 5));
    // The header cell A1 round-trips as well.
    EXPECT_EQ(cells[QStringLiteral("A1")].toString(), grid.Cell(0, 0));
}

// The box names ten cells and counts the rest: "And 1 more cell.", "And 2 more cells.".
TEST(WorkbookCells, TheCellsBeyondTenAreCountedInTheirForm)
{
    LanguageScope language(1);
    for (const int more : {1, 2}) {
        // Each of the 10 + more records gets a NUL, so every one of them needs a warning line.
        GridData grid = ArchiveGrid(11 + more); // the header row and 10 + more records
        for (int row = 1; row <= 10 + more; ++row)
            grid.SetCell(1, row, QStringLiteral("a") + QChar(0));
        QTemporaryDir folder;
        ExportRun run;
        ASSERT_TRUE(run.Export(grid, folder.filePath(QStringLiteral("nul.xlsx"))));
        ASSERT_EQ(run.boxes.size(), 1u);
        // Ten cells are named and the rest counted, singular for 1 and plural for 2.
        EXPECT_TRUE(run.boxes[0].text.endsWith(more == 1 ? QStringLiteral("\nAnd 1 more cell.")
                                                         : QStringLiteral("\nAnd 2 more cells.")))
            << run.boxes[0].text.toStdString();
    }
}

// CellName takes the row first, then the column, both from 1. Columns count in base 26 without a
// zero: 26 is Z, 27 is AA, 702 = 26 + 26·26 is ZZ, and 703 is AAA.
TEST(WorkbookCells, NamesFollowTheSpreadsheetsColumns)
{
    EXPECT_EQ(CellName(1, 1), QStringLiteral("A1"));
    EXPECT_EQ(CellName(65536, 26), QStringLiteral("Z65536"));
    EXPECT_EQ(CellName(2, 27), QStringLiteral("AA2"));
    EXPECT_EQ(CellName(3, 702), QStringLiteral("ZZ3"));
    EXPECT_EQ(CellName(4, 703), QStringLiteral("AAA4"));
}

// ---- the check of a written workbook ---------------------------------------------

// A workbook whose sheet part lost its end, or a piece of its middle (what a
// failed write of the library's temporary part leaves), re-packed into a
// valid ZIP archive; and the archive itself cut short.
TEST(WorkbookCheck, FindsAPartCutShortOrMissingAPiece)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("whole.xlsx"));
    ExportRun run;
    // 2000 rows make sheet1.xml longer than 24096 bytes. On a shorter part the middle cut
    // data[:20000] + data[24096:] would change nothing.
    ASSERT_TRUE(run.Export(ArchiveGrid(2000), path));
    const QByteArray whole = Contents(path);
    EXPECT_EQ(WorkbookDamage(whole), QString());

    // The repack writes a valid ZIP whose checksums fit the damaged data, so WorkbookDamage must
    // find the damage by reading the XML. 'end' keeps the first half; 'middle' drops the 4096
    // bytes from offset 20000.
    const QString repack = QStringLiteral(R"(
import sys, zipfile
source, target, how = sys.argv[1], sys.argv[2], sys.argv[3]
with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as new:
    for item in old.infolist():
        data = old.read(item.filename)
        if item.filename == 'xl/worksheets/sheet1.xml':
            data = data[:len(data) // 2] if how == 'end' else data[:20000] + data[24096:]
        new.writestr(item, data)
)");
    for (const QString& how : {QStringLiteral("end"), QStringLiteral("middle")}) {
        const QString damaged = folder.filePath(how + QStringLiteral(".xlsx"));
        QProcess python;
        python.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral("-c"), repack, path, damaged, how});
        ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
            << python.readAllStandardError().toStdString();
        const QString damage = WorkbookDamage(Contents(damaged));
        // The damage text starts with the part's name and ": ".
        EXPECT_TRUE(damage.startsWith(QStringLiteral("xl/worksheets/sheet1.xml: ")))
            << how.toStdString() << ": " << damage.toStdString();
    }
    // Here the archive itself is damaged: its last 100 bytes gone, only its first 1000 bytes kept,
    // or nothing at all.
    EXPECT_FALSE(WorkbookDamage(whole.left(whole.size() - 100)).isEmpty());
    EXPECT_FALSE(WorkbookDamage(whole.left(1000)).isEmpty());
    EXPECT_FALSE(WorkbookDamage(QByteArray()).isEmpty());
}

// ---- targets and failures -------------------------------------------------------

// A workbook that cannot be written leaves the old one; the box says why.
TEST(WorkbookSave, EveryFailureBoxNamesItsReason)
{
    LanguageScope language(1);
    QTemporaryDir folder;
    const QString readOnly = folder.filePath(QStringLiteral("read-only.xlsx"));
    {
        QFile old(readOnly);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old workbook");
    }
    // Mode 0444 makes the old workbook read-only without the user's agreement to replace it.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const QString pipe = folder.filePath(QStringLiteral("pipe.xlsx"));
    // A FIFO at the target path is a file that is not regular.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {readOnly, QStringLiteral("the file is read-only")},
        {pipe, QStringLiteral("not a regular file (a folder, a pipe or a device)")},
        {folder.filePath(QStringLiteral("missing/a.xlsx")), QStringLiteral("No such file or directory")},
    };
    // Each target fails with exactly one box. The box names the path and the reason: the program's
    // own text for the first two cases, and the system's error text for the missing folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ExportRun run;
        EXPECT_FALSE(run.Export(ArchiveGrid(3), c.path));
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(
            run.boxes[0].text,
            QStringLiteral("Export of the data - Error !!!\nCannot write the file \"%1\" (%2).").arg(c.path, c.reason));
        EXPECT_EQ(run.boxes[0].caption, QStringLiteral("Warning"));
    }
    // The read-only file is untouched. lstat shows the pipe is still a FIFO, not replaced by a
    // regular file.
    EXPECT_EQ(Contents(readOnly), QByteArray("old workbook"));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // With ReadOnlyReplacementAllowed naming that path, the same read-only target is replaced by a
    // workbook that passes the check.
    ExportRun run;
    run.readOnly = ReadOnlyReplacementAllowed(readOnly);
    EXPECT_TRUE(run.Export(ArchiveGrid(3), readOnly));
    EXPECT_TRUE(WorkbookDamage(Contents(readOnly)).isEmpty());
}

// The disk stops taking data while the workbook is written (its temporary
// parts or the workbook itself): the old workbook stays, no file is left
// behind, and the box gives the system's reason.
TEST(WorkbookSave, AWriteTheDiskRefusesLeavesTheOldWorkbook)
{
    LanguageScope language(1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("old.xlsx"));
    ExportRun first;
    ASSERT_TRUE(first.Export(ArchiveGrid(20), path));
    const QByteArray old = Contents(path);

    // Three file-size limits, so the refusal falls at different points of the write (temporary
    // parts or the workbook itself). The limit holds only while disk is in scope.
    for (const rlim_t limit : {rlim_t{2048}, rlim_t{16384}, rlim_t{60000}}) {
        SCOPED_TRACE(limit);
        ExportRun run;
        bool exported = true;
        {
            const FileSizeLimit disk(limit);
            ASSERT_TRUE(disk.Active());
            exported = run.Export(ArchiveGrid(3000), path);
        }
        EXPECT_FALSE(exported);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_TRUE(
            run.boxes[0].text.startsWith(QStringLiteral("Export of the data - Error !!!\nCannot write the file")))
            << run.boxes[0].text.toStdString();
        // The refusal surfaces either as the system's "File too large" or as a failed check of the
        // written file; either is accepted.
        EXPECT_TRUE(run.boxes[0].text.contains(QStringLiteral("File too large")) ||
                    run.boxes[0].text.contains(QStringLiteral("the written file failed its check")))
            << run.boxes[0].text.toStdString();
        EXPECT_EQ(Contents(path), old);
        // Only old.xlsx is left, hidden entries included, so no temporary or half-written file
        // remains.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("old.xlsx")});
    }
}

// In a private mount namespace, where the system lets the test make one:
// with /tmp short of space the workbook is still written whole (its parts go
// beside it), and with the target's own disk short of space the old workbook
// stays and the box says the disk is full. The findings come back over a pipe.
TEST(WorkbookSave, ATemporaryFolderOrDiskShortOfSpace)
{
    // The lambda runs in a child process and reports lines through say. A single "skip" means the
    // private mounts could not be made.
    const privatedisk::ChildFindings findings = privatedisk::RunInChild([](const privatedisk::Say& say) {
        const QByteArray roomy = "/run/tlm-workbook-save-test";
        // /run is remounted before the roomy folder is made, so the folder lies on the new 64m
        // disk. Made earlier, it would be hidden under the mount.
        if (!privatedisk::EnterPrivateMounts() || !privatedisk::SmallDiskAt("/run", "64m") ||
            ::mkdir(roomy.constData(), 0700) != 0 || !privatedisk::SmallDiskAt("/tmp", "64k")) {
            say(QStringLiteral("skip"));
            return;
        }
        // /tmp full to its last block.
        privatedisk::FillUp(QStringLiteral("/tmp/filler"));
        LanguageScope language(1);
        const QString path = QString::fromUtf8(roomy) + QStringLiteral("/old.xlsx");
        ExportRun first;
        say(QStringLiteral("roomy %1 %2").arg(first.Export(ArchiveGrid(3000), path)).arg(first.boxes.size()));
        // An empty damage text makes this line exactly "check ".
        say(QStringLiteral("check %1").arg(WorkbookDamage(Contents(path))));
        // The target's own disk: a small one, nearly full.
        const QByteArray small = roomy + "/small";
        ::mkdir(small.constData(), 0700);
        privatedisk::SmallDiskAt(small, "256k");
        const QString target = QString::fromUtf8(small) + QStringLiteral("/old.xlsx");
        ExportRun old;
        // A 20-row workbook still fits on the 256k disk; FillUp then takes the rest, so the
        // 3000-row export below runs out of space.
        old.Export(ArchiveGrid(20), target);
        const QByteArray before = Contents(target);
        privatedisk::FillUp(QString::fromUtf8(small) + QStringLiteral("/filler"));
        ExportRun full;
        const bool exported = full.Export(ArchiveGrid(3000), target);
        const QString box = full.boxes.empty() ? QString() : full.boxes[0].text;
        // Newlines in the box become '|' so the text stays on one of the line-based findings.
        say(QStringLiteral("full %1 %2").arg(exported).arg(QString(box).replace(QLatin1Char('\n'), QLatin1Char('|'))));
        // !before.isEmpty() keeps a failed earlier export (an empty Contents) from passing as
        // "kept".
        say(QStringLiteral("old kept %1").arg(Contents(target) == before && !before.isEmpty()));
        say(QStringLiteral("entries %1")
                .arg(QDir(QString::fromUtf8(small))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                         .join(QLatin1Char(','))));
    });
    // EndedWell is checked before the skip, so a crashed child fails the test rather than skipping
    // it.
    ASSERT_TRUE(findings.EndedWell) << findings.Raw.toStdString();
    if (findings.Skipped())
        GTEST_SKIP() << "no private mount namespace here";
    const QStringList& lines = findings.Lines;
    // Five lines, in the order the child says them.
    ASSERT_EQ(lines.size(), 5) << findings.Raw.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("roomy 1 0")) << "with /tmp full the workbook is written";
    EXPECT_EQ(lines[1], QStringLiteral("check ")) << "and whole";
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("full 0 Export of the data - Error !!!|Cannot write the file")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("No space left on device"))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("old kept 1"));
    EXPECT_EQ(lines[4], QStringLiteral("entries filler,old.xlsx"));
}

} // namespace
