// Every writer of a file the program has, in the windows and in tlm-cli, at
// the targets a save must not harm: a pipe, a link to a device, a loop of
// links, a read-only file (kept without the user's word, replaced with it and
// still read-only), a file with another hard link, one of another owner and
// mode, a name that is no UTF-8, and a full disk. Each writer goes through the
// one safe replacement: whole or not at all, nothing but a regular file
// replaced, links, owner and mode kept, and the reason said where it fails.
//
// The windows' saves run through their dialogs and questions (answered here
// by the platform services they are made with), tlm-cli through its command
// line in this process (its dispatcher, its standard error caught), the
// meter's commands against the simulated meter; tlm-sim's display picture is
// the simulator's own program, run as a child.

#include "app/MainWindow.h"
#include "cli/CliDispatcher.h"
#include "cli/CliExitCodes.h"
#include "journal/Journal.h"
#include "output/csv/CsvSaveDialog.h"
#include "output/report/ReportForm.h"
#include "output/report/ReportPreview.h"
#include "output/report/ReportPreviewDialog.h"
#include "output/spreadsheet/SpreadsheetExportDialog.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "tables/Archive.h"
#include "tables/ProjectFile.h"
#include "tests/support/ArchiveTableSamples.h"
#include "tests/support/PrivateDisk.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/Recorder.h"
#include "tests/support/TemporaryFolder.h"
#include "windows/ChartWindow.h"
#include "windows/JournalActions.h"
#include "windows/ReportWindow.h"
#include "windows/ScreenshotWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- What a writer did ------------------------------------------------------------

struct Attempt {
    // Whether the writer reports (or, for a window, is judged to have made) a saved file.
    bool Saved = false;
    // The boxes it showed, or what tlm-cli said on standard error.
    QString Said;
    // Read-only questions asked.
    int ReadOnlyQuestions = 0;
};

// Standard error into a file of its own while it lives: what tlm-cli says.
class StandardErrorCaught {
public:
    // stderr is flushed first, so text buffered before the redirect does not end up in the file;
    // saved_ keeps a duplicate of the real stderr. If tmpfile fails, stderr stays as it was and
    // Taken returns empty text.
    StandardErrorCaught() : file_(std::tmpfile())
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        if (file_)
            ::dup2(::fileno(file_), STDERR_FILENO);
    }
    // Puts stderr back for a capture whose text was never taken.
    ~StandardErrorCaught() { Restore(); }
    StandardErrorCaught(const StandardErrorCaught&) = delete;
    StandardErrorCaught& operator=(const StandardErrorCaught&) = delete;

    // Restores stderr first, so later output goes to the terminal again, then reads the whole file
    // from its start. It can be called once: the file is closed and nulled, and a second call
    // returns empty text.
    QString Taken()
    {
        Restore();
        QByteArray text;
        if (file_) {
            std::rewind(file_);
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
                text.append(buffer, static_cast<qsizetype>(got));
            std::fclose(file_);
            file_ = nullptr;
        }
        return QString::fromUtf8(text);
    }

private:
    // Idempotent through saved_ turning -1; the flush moves buffered text into the capture file
    // before it is read.
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

// The services a window is made with: every save dialog chooses the target,
// "replace the file?" yes, "it is read-only, replace it?" as agreed; the
// boxes kept, the meter's pauses not slept.
class WindowAnswers : public TestServices {
public:
    // Each question is answered with choice 0, and each yes/no question is counted as a read-only
    // question and answered with agree. Each box's text goes into Said on a line of its own, and
    // the wait handler returns at once, so the meter's pauses cost no time.
    WindowAnswers(const QString& target, bool agree)
    {
        SetQuestionHandler([](const QString&, const QString&, const QStringList&) { return 0; });
        SetYesNoHandler([this, agree](const QString&, const QString&) {
            ++attempt_.ReadOnlyQuestions;
            return agree;
        });
        SetMessageBoxHandler(
            [this](const QString& text, const QString&, MessageIcon) { attempt_.Said += text + QLatin1Char('\n'); });
        SetFileDialogHandler([target](TFileDialog& dialog) {
            dialog.FileName = target;
            return true;
        });
        SetWaitHandler([](int) {});
    }
    WindowAnswers(const WindowAnswers&) = delete;
    WindowAnswers& operator=(const WindowAnswers&) = delete;

    // Returns a copy, so the attempt outlives these services, which are made and dropped within
    // one save.
    Attempt Result(bool saved)
    {
        attempt_.Saved = saved;
        return attempt_;
    }

private:
    Attempt attempt_;
};

// ---- What the writers write from ---------------------------------------------------

// A project, a journal holding its measurements and a sample "S" of them, made
// once for every case.
struct Stock {
    // Holds the source project and journal for as long as the process runs, as the Stock lives in
    // a function-local static.
    TemporaryFolder Folder;
    QString Project;
    QString JournalFile;
    // Six six-column records, saved as the project and imported into the journal.
    GridData Table = ArchiveTable(0, SixColumnRecords(6));

    Stock()
    {
        Project = Folder.filePath(QStringLiteral("stock.tl"));
        JournalFile = Folder.filePath(QStringLiteral("journal.sqlite"));
        SaveProject(Table, Project);
        // The CLI runs may change Lang; it is put back afterwards, and their standard error is
        // swallowed by quiet.
        const std::int8_t language = Lang;
        StandardErrorCaught quiet;
        const QStringList at{QStringLiteral("--journal"), JournalFile, QStringLiteral("journal")};
        // The journal is filled through tlm-cli itself: the project's measurements are imported,
        // then sample "S" is added. ok holds only if both commands end with ceOk.
        ok = ::RunCli(at + QStringList{QStringLiteral("import"), Project}) == ceOk &&
             ::RunCli(at + QStringList{QStringLiteral("sample"), QStringLiteral("add"), QStringLiteral("S"),
                                       QStringLiteral("--sample-id"), QStringLiteral("S-1"),
                                       QStringLiteral("--sample-material"), QStringLiteral("Бетон"),
                                       QStringLiteral("--received"), QStringLiteral("2000-01-01"),
                                       QStringLiteral("--operator"), QStringLiteral("Иванова")}) == ceOk;
        Lang = language;
    }
    bool ok = false;
};

Stock& TheStock()
{
    // Made on first use and shared by every case; a failed build shows as ok false, which SetUp
    // checks.
    static Stock stock;
    return stock;
}

tlmsim::Scenario MeterScenario()
{
    tlmsim::Scenario s = tlmsim::DefaultScenario(tlmsim::Generation::New);
    // Five generated records on a New meter, for the writers that read from the meter.
    s.Records = tlmsim::GenerateRecords(s, 5, 7, {0, 0, 8, 2, 3, 17}, 1);
    return s;
}

// ---- The writers --------------------------------------------------------------------

struct Writer {
    // Used in the test names.
    const char* Name;
    // Appended to every target the test makes, so each writer gets a name of its own kind.
    const char* Extension;
    // The first bytes of what it writes.
    QByteArray Magic;
    // Windows ask before a read-only file is replaced; tlm-cli needs --force.
    bool Asks;
    // Runs one save to target; agree answers the read-only question or adds --force.
    std::function<Attempt(const QString& target, bool agree)> Save;
};

// save, with the services its windows are made with, tells whether the file
// was saved, or nothing where the command does not say: saved then when no
// box came and the user did not keep the file.
Attempt InWindow(const QString& target, bool agree,
                 const std::function<std::optional<bool>(PlatformServices& services)>& save)
{
    WindowAnswers answers(target, agree);
    const std::optional<bool> saved = save(answers);
    Attempt attempt = answers.Result(saved.value_or(false));
    if (!saved)
        attempt.Saved = attempt.Said.isEmpty() && (attempt.ReadOnlyQuestions == 0 || agree);
    return attempt;
}

// tlm-cli's command line, in English; --force where the user agreed.
Attempt ByCli(QStringList arguments, bool agree)
{
    if (agree)
        arguments << QStringLiteral("--force");
    const std::int8_t language = Lang;
    StandardErrorCaught caught;
    const int code = ::RunCli(QStringList{QStringLiteral("--lang"), QStringLiteral("en")} + arguments);
    Attempt attempt;
    attempt.Said = caught.Taken();
    attempt.Saved = code == ceOk;
    Lang = language;
    return attempt;
}

// The simulated meter lives only for this one command.
Attempt ByCliOnTheMeter(const QStringList& arguments, bool agree)
{
    tlmsim::SimulatedMeter meter(MeterScenario());
    return ByCli(arguments, agree);
}

// tlm-sim's picture of a scenario's display, the program run with its
// arguments as bytes (a name that is no UTF-8 reaches it as it is).
Attempt BySimulator(const QString& target, bool agree)
{
    std::vector<QByteArray> words = {QByteArray(TLM_SIM), "--screen", FileNameBytes(target)};
    if (agree)
        words.emplace_back("--force");
    words.emplace_back(QByteArray(TLM_SIM_SCENARIOS) + "/demo.json");
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::FILE* said = std::tmpfile();
    Attempt attempt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::fileno(said), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::rewind(said);
    char buffer[4096];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, said);
    std::fclose(said);
    attempt.Said = QString::fromUtf8(buffer, static_cast<qsizetype>(got));
    attempt.Saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return attempt;
}

QStringList InJournal(const QStringList& arguments)
{
    // Points tlm-cli at the stock journal, ahead of the journal subcommand's own arguments.
    return QStringList{QStringLiteral("--journal"), TheStock().JournalFile, QStringLiteral("journal")} + arguments;
}

std::unique_ptr<TChartWindow> ChartOfTheStock(PlatformServices& services, TStringGrid& grid)
{
    // The stock table is copied into grid and read as a project-file archive. Callers declare grid
    // before the chart, so the chart, which is given grid, is destroyed first.
    CopyCells(TheStock().Table, grid.Data());
    const Archive archive = ReadTableArchive(grid.Data(), ArchiveSource::ProjectFile, QString());
    auto chart = std::make_unique<TChartWindow>(services, grid, archive);
    chart->show();
    return chart;
}

const std::vector<Writer>& Writers()
{
    // Made once; a Case names its writer by index into this table, so its order fixes the test
    // names.
    static const std::vector<Writer> writers = {
        {"MainWindowProject", ".tl", QByteArray("\x06\0\0\0", 4), true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 TForm1 form(services);
                 form.ApplyLanguage(1);
                 CopyCells(TheStock().Table, form.StringGrid1->Data());
                 // N1Click saves through the file dialog the services answer; it reports nothing,
                 // so InWindow infers the outcome.
                 form.N1Click(nullptr);
                 return std::nullopt;
             });
         }},
        {"SaveToExcel", ".xlsx", "PK", true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 TFileDialog dialog(TFileDialog::Kind::Save, services);
                 SaveArchiveToExcel(dialog, TheStock().Table);
                 // A saved workbook clears the name the dialog proposes next.
                 return dialog.FileName.isEmpty();
             });
         }},
        {"SaveAsCsv", ".csv", "\xEF\xBB\xBF", true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 TFileDialog dialog(TFileDialog::Kind::Save, services);
                 SaveArchiveToCsv(dialog, TheStock().Table);
                 return std::nullopt;
             });
         }},
        {"JournalProject", ".tl", QByteArray("\x06\0\0\0", 4), true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 TFileDialog dialog(TFileDialog::Kind::Save, services);
                 // SaveTableAsProject reports the outcome itself.
                 return SaveTableAsProject(dialog, TheStock().Table);
             });
         }},
        {"JournalProtocol", ".pdf", "%PDF", true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 JournalLocation location;
                 location.Path = TheStock().JournalFile;
                 const Journal journal(location);
                 TFileDialog dialog(TFileDialog::Kind::Save, services);
                 TReportWindow window(journal, QStringLiteral("S"), dialog, nullptr);
                 // SaveDraftClick's return value is taken as the outcome.
                 return window.SaveDraftClick();
             });
         }},
        {"ChartPng", ".png", "\x89PNG", true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 TStringGrid grid;
                 const auto chart = ChartOfTheStock(services, grid);
                 chart->SavePngClick();
                 return std::nullopt;
             });
         }},
        {"ChartSvg", ".svg", "<?xml", true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 TStringGrid grid;
                 const auto chart = ChartOfTheStock(services, grid);
                 chart->SaveSvgClick();
                 return std::nullopt;
             });
         }},
        {"ChartPrintedToAFile", ".pdf", "%PDF", true,
         [](const QString& target, bool agree) {
             // target is captured by reference, which holds as this lambda runs only inside the
             // outer call.
             return InWindow(target, agree, [&target](PlatformServices& services) -> std::optional<bool> {
                 TStringGrid grid;
                 const auto chart = ChartOfTheStock(services, grid);
                 // As the print dialog leaves the printer when a file is chosen.
                 QPrinter printer(QPrinter::HighResolution);
                 printer.setOutputFormat(QPrinter::PdfFormat);
                 printer.setOutputFileName(target);
                 chart->PrintRequested(printer);
                 return std::nullopt;
             });
         }},
        {"ReportPrintedToAFile", ".pdf", "%PDF", true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [&target](PlatformServices& services) -> std::optional<bool> {
                 TForm6 form(TheStock().Table);
                 // The printer writes to target as a PDF, so printing all pages from the preview
                 // goes through the same file.
                 const auto printer = CreateReportPrinter(form.QuickRep1);
                 printer->setOutputFormat(QPrinter::PdfFormat);
                 printer->setOutputFileName(target);
                 const auto preview = CreateReportPreview(form.QuickRep1, *printer, services, nullptr);
                 preview->PrintAllPages();
                 return std::nullopt;
             });
         }},
        {"ScreenshotWindow", ".bmp", "BM", true,
         [](const QString& target, bool agree) {
             return InWindow(target, agree, [](PlatformServices& services) -> std::optional<bool> {
                 tlmsim::SimulatedMeter meter(MeterScenario());
                 TForm5 form(services);
                 // The checkbox is set before the click, and the read is waited for until Button1
                 // is enabled again; only then can a file exist.
                 form.CheckBox1->setChecked(true);
                 form.Button1->click();
                 EXPECT_TRUE(RunUntil([&] { return form.Button1->isEnabled(); })) << "the read ends";
                 return std::nullopt;
             });
         }},
        {"CliConvertToProject", ".tl", QByteArray("\x06\0\0\0", 4), false,
         [](const QString& target, bool agree) {
             return ByCli({QStringLiteral("convert"), TheStock().Project, target}, agree);
         }},
        {"CliConvertToCsv", ".csv", "\xEF\xBB\xBF", false,
         [](const QString& target, bool agree) {
             return ByCli({QStringLiteral("convert"), TheStock().Project, target}, agree);
         }},
        {"CliConvertToWorkbook", ".xlsx", "PK", false,
         [](const QString& target, bool agree) {
             return ByCli({QStringLiteral("convert"), TheStock().Project, target}, agree);
         }},
        {"CliConvertToJson", ".json", "{", false,
         [](const QString& target, bool agree) {
             // With --json, convert writes the fourth writer format from the same project.
             return ByCli({QStringLiteral("convert"), QStringLiteral("--json"), TheStock().Project, target}, agree);
         }},
        {"CliRead", ".tl", QByteArray("\x05\0\0\0", 4), false,
         [](const QString& target, bool agree) {
             // --no-journal keeps the read out of any journal, so only the -o file is written.
             return ByCliOnTheMeter(
                 {QStringLiteral("--no-journal"), QStringLiteral("read"), QStringLiteral("-o"), target}, agree);
         }},
        {"CliScreenshot", ".png", "\x89PNG", false,
         [](const QString& target, bool agree) {
             return ByCliOnTheMeter({QStringLiteral("screenshot"), target}, agree);
         }},
        {"CliJournalList", ".csv", "\xEF\xBB\xBF", false,
         [](const QString& target, bool agree) {
             return ByCli(InJournal({QStringLiteral("list"), QStringLiteral("-o"), target}), agree);
         }},
        {"CliJournalExport", ".xlsx", "PK", false,
         [](const QString& target, bool agree) {
             return ByCli(InJournal({QStringLiteral("export"), QStringLiteral("-o"), target}), agree);
         }},
        {"SimulatorScreen", ".pnm", "P6\n", false, BySimulator},
        {"CliJournalProtocol", ".pdf", "%PDF", false,
         [](const QString& target, bool agree) {
             return ByCli(InJournal({QStringLiteral("protocol"), QStringLiteral("S"), QStringLiteral("-o"), target}),
                          agree);
         }},
    };
    return writers;
}

// ---- The targets ----------------------------------------------------------------------

enum class Target {
    // The kinds of file a save is pointed at.
    Pipe,
    LinkToADevice,
    LoopOfLinks,
    ReadOnlyKept,
    ReadOnlyReplaced,
    OtherHardLink,
    OwnerAndMode,
    NameThatIsNoUtf8,
    FullDisk
};

const char* Name(Target target)
{
    switch (target) {
    case Target::Pipe:
        return "Pipe";
    case Target::LinkToADevice:
        return "LinkToADevice";
    case Target::LoopOfLinks:
        return "LoopOfLinks";
    case Target::ReadOnlyKept:
        return "ReadOnlyKept";
    case Target::ReadOnlyReplaced:
        return "ReadOnlyReplaced";
    case Target::OtherHardLink:
        return "OtherHardLink";
    case Target::OwnerAndMode:
        return "OwnerAndMode";
    case Target::NameThatIsNoUtf8:
        return "NameThatIsNoUtf8";
    case Target::FullDisk:
        return "FullDisk";
    }
    return "?";
}

// What every pre-existing target holds, so an untouched file can be told by its bytes.
const QByteArray kOld = "old";

QByteArray Bytes(const QByteArray& path)
{
    QByteArray bytes;
    // O_NONBLOCK keeps the open from waiting on a FIFO; if the open fails the result is empty, and
    // reading stops at end of file or at an error.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

bool WriteFile(const QByteArray& path, const QByteArray& bytes)
{
    // True only if one write took all the bytes and the close succeeded; the 0644 mode is still
    // narrowed by the umask.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

struct stat LinkStat(const QByteArray& path)
{
    struct stat info {};
    // lstat describes a link itself, not what it points to; on failure st_mode is 0, so every S_IS
    // check on it is false.
    if (::lstat(path.constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// Sorted, so lists taken before and after a save compare whatever order readdir gives; "." and
// ".." are left out, and a folder that cannot be opened gives an empty list.
std::vector<QByteArray> NamesIn(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The test's main thread in a mount namespace of its own (the other threads,
// which write no file, stay where they were), so a full disk can be mounted
// for it alone; only root may.
bool PrivateMountsForThisThread()
{
    // Tried once, as the result is static. unshare acts on the calling thread only, and making "/"
    // recursively private keeps the small disk's mount from reaching the rest of the system.
    // Anyone but root gets false.
    static const bool entered = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

struct Case {
    std::size_t WriterIndex;
    Target Where;
};

// Lets gtest print a Case as writer and target.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << Writers()[c.WriterIndex].Name << "_" << Name(c.Where);
}

class EveryWriter : public ::testing::TestWithParam<Case> {
protected:
    // Lang 1 for every case, restored in TearDown; the stock's failure stops the case before
    // anything is made.
    void SetUp() override
    {
        language_ = Lang;
        Lang = 1;
        ASSERT_TRUE(TheStock().ok) << "the stock project and journal";
        ASSERT_TRUE(folder_.isValid());
        folderBytes_ = QFile::encodeName(folder_.path());
    }
    void TearDown() override
    {
        // MNT_DETACH unmounts the small disk even while something still uses it.
        if (!mounted_.isEmpty())
            ::umount2(mounted_.constData(), MNT_DETACH);
        Lang = language_;
    }

    const Writer& TheWriter() const { return Writers()[GetParam().WriterIndex]; }
    // Paths are kept as bytes, so a name that is not UTF-8 stays as it is.
    QByteArray In(const char* name) const { return folderBytes_ + '/' + name + TheWriter().Extension; }
    // The reason a failure names, in the interface language.
    static QString Reason(int error) { return SystemErrorText(error, false); }

    // Whatever the writer made of the target, it is what was there before and
    // no other file stands beside it.
    void ExpectNothingWritten(const Attempt& attempt, const std::vector<QByteArray>& namesBefore)
    {
        // The list of names must match, so no temporary file was left beside the target.
        EXPECT_FALSE(attempt.Saved) << attempt.Said.toStdString();
        EXPECT_EQ(NamesIn(folderBytes_), namesBefore) << "no file left beside the target";
    }

    void ExpectWritten(const Attempt& attempt, const QByteArray& path)
    {
        EXPECT_TRUE(attempt.Saved) << attempt.Said.toStdString();
        // On a failure, the first 16 bytes are shown in hex.
        EXPECT_TRUE(Bytes(path).startsWith(TheWriter().Magic)) << Bytes(path).left(16).toHex().toStdString();
    }

    TemporaryFolder folder_;
    QByteArray folderBytes_;
    QByteArray mounted_;
    std::int8_t language_ = 0;
};

TEST_P(EveryWriter, LeavesWhatItMustNotReplaceAndKeepsWhatItReplaces)
{
    const Writer& writer = TheWriter();
    switch (GetParam().Where) {
    case Target::Pipe: {
        const QByteArray pipe = In("pipe");
        ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
        // Held open for reading, so a writer that opened it would not wait
        // for a reader, and what it put in shows.
        const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const auto before = NamesIn(folderBytes_);
        // agree is false: a pipe must be refused without any question.
        const Attempt attempt = writer.Save(FileNameText(pipe), false);
        ExpectNothingWritten(attempt, before);
        EXPECT_TRUE(attempt.Said.contains(Reason(kNotARegularFile))) << attempt.Said.toStdString();
        EXPECT_TRUE(S_ISFIFO(LinkStat(pipe).st_mode));
        char byte = 0;
        // A read of 0 (no writer left) or -1 (no data yet) both show that nothing reached the
        // pipe.
        EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the pipe";
        ::close(reader);
        break;
    }
    case Target::LinkToADevice: {
        // Root links to a null device of the test's own: a writer that went
        // wrong must not be able to replace the system's /dev/null.
        const QByteArray device = ::geteuid() == 0 ? folderBytes_ + "/null" : QByteArray("/dev/null");
        if (::geteuid() == 0) {
            ASSERT_EQ(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
        const QByteArray link = In("device");
        ASSERT_EQ(::symlink(device.constData(), link.constData()), 0);
        const auto before = NamesIn(folderBytes_);
        const Attempt attempt = writer.Save(FileNameText(link), false);
        ExpectNothingWritten(attempt, before);
        EXPECT_TRUE(attempt.Said.contains(Reason(kNotARegularFile))) << attempt.Said.toStdString();
        EXPECT_TRUE(S_ISLNK(LinkStat(link).st_mode));
        EXPECT_TRUE(S_ISCHR(LinkStat(device).st_mode));
        break;
    }
    case Target::LoopOfLinks: {
        const QByteArray first = In("loop");
        const QByteArray second = folderBytes_ + "/other-loop";
        // Each link points at the other, so resolving either fails with ELOOP.
        ASSERT_EQ(::symlink(second.constData(), first.constData()), 0);
        ASSERT_EQ(::symlink(first.constData(), second.constData()), 0);
        const auto before = NamesIn(folderBytes_);
        const Attempt attempt = writer.Save(FileNameText(first), false);
        ExpectNothingWritten(attempt, before);
        EXPECT_TRUE(attempt.Said.contains(Reason(ELOOP))) << attempt.Said.toStdString();
        EXPECT_TRUE(S_ISLNK(LinkStat(first).st_mode));
        EXPECT_TRUE(S_ISLNK(LinkStat(second).st_mode));
        break;
    }
    case Target::ReadOnlyKept:
    case Target::ReadOnlyReplaced: {
        // Both read-only cases make the same 0444 file; they differ only in the answer.
        const bool agree = GetParam().Where == Target::ReadOnlyReplaced;
        const QByteArray file = In("read-only");
        ASSERT_TRUE(WriteFile(file, kOld));
        ASSERT_EQ(::chmod(file.constData(), 0444), 0);
        const auto before = NamesIn(folderBytes_);
        const Attempt attempt = writer.Save(FileNameText(file), agree);
        // A window asks exactly once; a CLI writer never calls the yes/no handler.
        EXPECT_EQ(attempt.ReadOnlyQuestions, writer.Asks ? 1 : 0);
        if (agree) {
            ExpectWritten(attempt, file);
        } else {
            ExpectNothingWritten(attempt, before);
            EXPECT_EQ(Bytes(file), kOld);
            // A window's user said no and needs no box; a script is told why
            // and what to add.
            if (writer.Asks) {
                EXPECT_TRUE(attempt.Said.isEmpty()) << attempt.Said.toStdString();
            } else {
                EXPECT_TRUE(attempt.Said.contains(Reason(kReadOnlyFile))) << attempt.Said.toStdString();
                EXPECT_TRUE(attempt.Said.contains(QStringLiteral("--force"))) << attempt.Said.toStdString();
            }
        }
        // Kept or replaced, the file is still read-only.
        EXPECT_EQ(LinkStat(file).st_mode & 07777, 0444u);
        break;
    }
    // The name's other link must see the new bytes with the same inode and still 2 links. A save
    // that put a new file in place of the name would leave other-name alone with the old bytes.
    case Target::OtherHardLink: {
        const QByteArray file = In("linked");
        const QByteArray other = folderBytes_ + "/other-name";
        ASSERT_TRUE(WriteFile(file, kOld));
        ASSERT_EQ(::link(file.constData(), other.constData()), 0);
        const Attempt attempt = writer.Save(FileNameText(file), false);
        ExpectWritten(attempt, file);
        EXPECT_EQ(LinkStat(file).st_ino, LinkStat(other).st_ino) << "still one file";
        EXPECT_EQ(LinkStat(file).st_nlink, 2u);
        EXPECT_EQ(Bytes(other), Bytes(file));
        break;
    }
    case Target::OwnerAndMode: {
        const QByteArray file = In("owned");
        ASSERT_TRUE(WriteFile(file, kOld));
        ASSERT_EQ(::chmod(file.constData(), 0640), 0);
        // Only root may give a file away; a user's file keeps its mode.
        const bool root = ::geteuid() == 0;
        // As root, ids other than the test's own show that owner and group are carried over;
        // otherwise the test's own ids are used.
        const uid_t owner = root ? 4321 : ::geteuid();
        const gid_t group = root ? 4322 : ::getegid();
        ASSERT_EQ(::chown(file.constData(), owner, group), 0);
        const Attempt attempt = writer.Save(FileNameText(file), false);
        ExpectWritten(attempt, file);
        const struct stat info = LinkStat(file);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(info.st_gid, group);
        break;
    }
    case Target::NameThatIsNoUtf8: {
        // A file name whose bytes are not valid UTF-8.
        const QByteArray file = In("\xff\xfe");
        const Attempt attempt = writer.Save(FileNameText(file), false);
        ExpectWritten(attempt, file);
        // The name alone, after the folder and its slash; it must be the only entry.
        const QByteArray name = file.mid(folderBytes_.size() + 1);
        std::vector<QByteArray> names = NamesIn(folderBytes_);
        EXPECT_EQ(names, std::vector<QByteArray>{name}) << "under its own bytes, and no other name";
        break;
    }
    case Target::FullDisk: {
        if (!PrivateMountsForThisThread())
            GTEST_SKIP() << "no private mount namespace here (only root may make one in a running program)";
        const QByteArray disk = folderBytes_ + "/disk";
        ASSERT_EQ(::mkdir(disk.constData(), 0755), 0);
        // mounted_ is set right after the mount, so TearDown unmounts even if a later assertion
        // fails.
        ASSERT_TRUE(privatedisk::SmallDiskAt(disk, "256k"));
        mounted_ = disk;
        const QByteArray file = disk + "/old" + writer.Extension;
        ASSERT_TRUE(WriteFile(file, kOld));
        // The disk is filled before the save, so the writer meets ENOSPC and must keep the old
        // bytes.
        privatedisk::FillUp(FileNameText(disk + "/filler"));
        const auto before = NamesIn(disk);
        const Attempt attempt = writer.Save(FileNameText(file), false);
        EXPECT_FALSE(attempt.Saved) << attempt.Said.toStdString();
        EXPECT_TRUE(attempt.Said.contains(Reason(ENOSPC))) << attempt.Said.toStdString();
        EXPECT_EQ(Bytes(file), kOld);
        EXPECT_EQ(NamesIn(disk), before) << "no file left beside it";
        break;
    }
    }
}

std::vector<Case> AllCases()
{
    // Every writer against each of the nine targets.
    std::vector<Case> cases;
    for (std::size_t w = 0; w < Writers().size(); ++w)
        for (const Target target :
             {Target::Pipe, Target::LinkToADevice, Target::LoopOfLinks, Target::ReadOnlyKept, Target::ReadOnlyReplaced,
              Target::OtherHardLink, Target::OwnerAndMode, Target::NameThatIsNoUtf8, Target::FullDisk})
            cases.push_back({w, target});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WritersAndTargets, EveryWriter, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Writer and target names are letters only, joined by an underscore,
                             // so each makes a valid gtest name.
                             return std::string(Writers()[info.param.WriterIndex].Name) + "_" + Name(info.param.Where);
                         });

} // namespace
