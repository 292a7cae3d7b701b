// tlm-cli's command line: what each accepted line asks for, and the usage
// error (in the language asked for) of each line that cannot run.

#include "cli/CliArguments.h"
#include "cli/CliExitCodes.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Pins down ParseCommandLine for tlm-cli. Each test splits a line into words, parses it, and
// checks either the filled CliOptions or the exact text of parsed.error, so the wording in both
// languages is part of what is tested. Accepted and refused lines run as gtest parameter tables,
// and RefusedLines is instantiated three times, for plain, journal and check lines. Further tests
// call CliNumberOf, CliDateOf, TableFormatOf, UsageText, CliNeedsPainting and SpeltOutIds
// directly. Words splits at single spaces and drops empty pieces, so a blank line gives no words
// and no word can hold a space or be empty.
QStringList Words(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// One accepted line and the options it must yield. Timeout and language are checked in every case,
// so lines that omit them pin the defaults of 10 seconds and language 0.
struct AcceptedCase {
    const char* line;
    CliCommand command;
    const char* input;
    const char* output;
    bool json;
    int timeout;
    int language;
};

// gtest calls this overload to name a failing parameter, so a failure shows the command line in
// quotes instead of the struct's raw bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class AcceptedLines : public ::testing::TestWithParam<AcceptedCase> {};

// A line counts as accepted when options is set. If it is not, the parser's own message is printed
// to show why.
TEST_P(AcceptedLines, AskForTheirCommandWithItsFilesAndOptions)
{
    const AcceptedCase& c = GetParam();
    const ParsedCommandLine parsed = ParseCommandLine(Words(c.line));
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error.Message().toStdString();
    const CliOptions& options = *parsed.options;
    EXPECT_EQ(options.command, c.command);
    EXPECT_EQ(options.input, QString::fromUtf8(c.input));
    EXPECT_EQ(options.output, QString::fromUtf8(c.output));
    EXPECT_EQ(options.json, c.json);
    EXPECT_EQ(options.timeoutSeconds, c.timeout);
    EXPECT_EQ(options.language, c.language);
}

// Options may come before or after the command, as "--name value" or "--name=value", and
// extensions are matched in any case (a.CSV, shot.PNG). "read frob --help" shows that --help wins
// over an unknown extra word. After "--", a leading dash belongs to the file name. "--lang ru"
// yields 0 and "--lang en" yields 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedLines,
    ::testing::Values(AcceptedCase{"read", CliCommand::Read, "", "", false, 10, 0},
                      AcceptedCase{"read -o archive.xlsx", CliCommand::Read, "", "archive.xlsx", false, 10, 0},
                      AcceptedCase{"--lang en read --output=a.CSV", CliCommand::Read, "", "a.CSV", false, 10, 1},
                      AcceptedCase{"read -o a.tl --timeout 3 --lang=en", CliCommand::Read, "", "a.tl", false, 3, 1},
                      AcceptedCase{"--timeout=60 read -o a.xls", CliCommand::Read, "", "a.xls", false, 60, 0},
                      AcceptedCase{"convert in.tl out.xlsx", CliCommand::Convert, "in.tl", "out.xlsx", false, 10, 0},
                      AcceptedCase{"convert -- -odd.tl out.tl", CliCommand::Convert, "-odd.tl", "out.tl", false, 10, 0},
                      AcceptedCase{"materials", CliCommand::Materials, "", "", false, 10, 0},
                      AcceptedCase{"materials --json --lang ru", CliCommand::Materials, "", "", true, 10, 0},
                      AcceptedCase{"set-clock --timeout 1", CliCommand::SetClock, "", "", false, 1, 0},
                      AcceptedCase{"screenshot shot.PNG", CliCommand::Screenshot, "", "shot.PNG", false, 10, 0},
                      AcceptedCase{"screenshot шот.bmp", CliCommand::Screenshot, "", "шот.bmp", false, 10, 0},
                      AcceptedCase{"stats архив.tl", CliCommand::Stats, "архив.tl", "", false, 10, 0},
                      AcceptedCase{"--help", CliCommand::Help, "", "", false, 10, 0},
                      AcceptedCase{"read frob --help", CliCommand::Help, "", "", false, 10, 0},
                      AcceptedCase{"-V", CliCommand::Version, "", "", false, 10, 0},
                      AcceptedCase{"--lang en --version", CliCommand::Version, "", "", false, 10, 1}));

// A refused line and its whole expected message; any change of wording must be matched here.
struct RefusedCase {
    const char* line;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class RefusedLines : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLines, SayWhatIsWrongInTheLanguageAskedFor)
{
    // Both halves are checked: no options at all, and the message word for word.
    const ParsedCommandLine parsed = ParseCommandLine(Words(GetParam().line));
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.error.Message(), QString::fromUtf8(GetParam().message));
}

// Without --lang the message is Russian. --lang en switches it even when it follows the faulty
// word, as in "frob --lang en", so the language is taken from the whole line before the fault is
// reported. An unknown option, a known option on the wrong command, a flag with no value and a
// surplus word each have their own message. --timeout takes only whole seconds from 1 to 86400, so
// both "0" and "ten" are refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLines,
    ::testing::Values(
        RefusedCase{"", "не указана команда"}, RefusedCase{"--lang en", "no command given"},
        RefusedCase{"frob", "неизвестная команда \"frob\""}, RefusedCase{"frob --lang en", "unknown command \"frob\""},
        RefusedCase{"read --fast", "неизвестный параметр \"--fast\""},
        RefusedCase{"read -o", "у параметра \"-o\" нет значения"},
        RefusedCase{"read -o a.txt --lang en", "\"a.txt\": a table file must end in .tl, .xlsx, .xls or .csv"},
        RefusedCase{"read extra", "лишний аргумент \"extra\""},
        RefusedCase{"convert in.tl", "команде \"convert\" не указан файл"},
        RefusedCase{"convert in.tl out.pdf",
                    "\"out.pdf\": файл таблицы должен оканчиваться на .tl, .xlsx, .xls или .csv"},
        RefusedCase{"convert a.tl b.tl c.tl", "лишний аргумент \"c.tl\""},
        RefusedCase{"screenshot shot.jpg --lang en", "\"shot.jpg\": a screenshot is saved as .png or .bmp"},
        RefusedCase{"stats", "команде \"stats\" не указан файл"},
        RefusedCase{"materials -o a.tl", "параметр \"-o\" не относится к этой команде"},
        RefusedCase{"set-clock --json", "параметр \"--json\" не относится к этой команде"},
        RefusedCase{"materials --iso --lang en", "the option \"--iso\" does not go with this command"},
        RefusedCase{"convert --iso in.tl", "команде \"convert\" не указан файл"},
        RefusedCase{"convert --json a.tl b.json c", "лишний аргумент \"c\""},
        RefusedCase{"materials --force", "параметр \"--force\" не относится к этой команде"},
        RefusedCase{"stats a.tl --force --lang en", "the option \"--force\" does not go with this command"},
        RefusedCase{"journal import a.tl --force", "параметр \"--force\" не относится к этой команде"},
        RefusedCase{"journal list --force", "параметр \"--force\" не относится к этой команде"},
        RefusedCase{"journal sample add S --force", "параметр \"--force\" не относится к этой команде"},
        RefusedCase{"read --lang de", "язык \"de\": допускаются ru и en"},
        RefusedCase{"read --timeout 0", "время ожидания \"0\": нужно целое число секунд от 1 до 86400"},
        RefusedCase{"read --timeout ten --lang en", "timeout \"ten\": a whole number of seconds from 1 to 86400"}));

// Output for programs: JSON from the commands that give tables or figures,
// ISO texts for their tab-separated text and CSV; convert --json needs no
// output file, and its file is JSON whatever its name.
TEST(MachineOutput, JsonAndIsoGoWithTheTableCommands)
{
    // The expectations for one line: the json and iso flags and the output file taken.
    struct Case {
        const char* line;
        bool json;
        bool iso;
        const char* output;
    };
    // --json and --iso each set only their own flag, and -o stays empty when it is not given. For
    // convert, a second file such as out.json becomes the output, while one input alone is
    // accepted with --json.
    const Case cases[] = {
        {"read --json", true, false, ""},
        {"read --json -o archive.json", true, false, "archive.json"},
        {"read --iso", false, true, ""},
        {"read --iso -o a.csv", false, true, "a.csv"},
        {"convert --json in.tl", true, false, ""},
        {"convert in.tl out.json --json", true, false, "out.json"},
        {"convert --iso in.tl out.csv", false, true, "out.csv"},
        {"stats --json in.tl", true, false, ""},
        {"stats in.tl --iso", false, true, ""},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = ParseCommandLine(Words(c.line));
        // Each expectation streams c.line, because a failure inside this loop would otherwise not
        // say which line failed.
        ASSERT_TRUE(parsed.options.has_value()) << c.line << ": " << parsed.error.Message().toStdString();
        EXPECT_EQ(parsed.options->json, c.json) << c.line;
        EXPECT_EQ(parsed.options->iso, c.iso) << c.line;
        EXPECT_EQ(parsed.options->output, QString::fromLatin1(c.output)) << c.line;
    }
}

// --force stands with the commands that write a file, anywhere on the line.
TEST(ForceOption, IsTakenByTheCommandsThatWriteAFile)
{
    // --force sits in a different place on each line: first, last, or between the command and its
    // file.
    for (const char* line :
         {"--force read -o a.tl", "convert a.tl b.xlsx --force", "screenshot --force s.png",
          "journal list -o a.csv --force", "journal export --force -o a.xlsx", "journal protocol S -o p.pdf --force"}) {
        const ParsedCommandLine parsed = ParseCommandLine(Words(line));
        ASSERT_TRUE(parsed.options.has_value()) << line;
        EXPECT_TRUE(parsed.options->force) << line;
    }
    // Without --force the flag stays false.
    EXPECT_FALSE(ParseCommandLine(Words("convert a.tl b.xlsx")).options->force);
}

// Journal subcommands. An empty or unknown subcommand lists every allowed one. Withdraw needs
// --ids and a non-empty --reason, and "--reason=" counts as none. --ids takes comma-separated
// numbers from 1 and ascending ranges, so "9-7", "1,,2", "1-2-3" and "0" are refused.
// "1-99999999999" spans about 10^11 numbers and is refused, yet a range of 808 numbers near the
// 64-bit top is accepted (see JournalIds below), so the limit counts numbers rather than their
// size.
INSTANTIATE_TEST_SUITE_P(
    JournalLines, RefusedLines,
    ::testing::Values(
        RefusedCase{"journal", "команда журнала \"\": допускаются import, list, stats, export, withdraw, put-back, "
                               "verify, grant, history, note, sample, protocol, reference, check, checks и "
                               "control-chart"},
        RefusedCase{"journal frob --lang en", "journal command \"frob\": import, list, stats, export, withdraw, "
                                              "put-back, verify, grant, history, note, sample, protocol, reference, "
                                              "check, checks or control-chart"},
        RefusedCase{"journal remove --ids 1", "команде \"journal remove\" нужна причина: --reason ТЕКСТ"},
        RefusedCase{"journal withdraw --ids 1 --reason= --lang en",
                    "the command \"journal withdraw\" needs a reason: --reason TEXT"},
        RefusedCase{"journal put-back --reason why", "команде \"journal put-back\" нужен --ids НОМЕРА"},
        RefusedCase{"journal put-back --ids 1 --reason why --min 1", "параметр \"--min\" не относится к этой команде"},
        RefusedCase{"journal list --reason why", "параметр \"--reason\" не относится к этой команде"},
        RefusedCase{"read --reason why", "параметр \"--reason\" не относится к этой команде"},
        RefusedCase{"journal sample add a --reason why", "параметр \"--reason\" не относится к этой команде"},
        RefusedCase{"journal list --sample a", "параметр \"--sample\" не относится к этой команде"},
        RefusedCase{"journal history --sample a --ids 1", "параметр \"--ids\" не относится к этой команде"},
        RefusedCase{"journal history --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal verify --ids 1", "параметр \"--ids\" не относится к этой команде"},
        RefusedCase{"journal verify --json", "параметр \"--json\" не относится к этой команде"},
        RefusedCase{"journal grant bob", "команде \"journal grant\" нужны роль входа и её права: reader, technician "
                                         "или head"},
        RefusedCase{"journal grant bob admin --lang en", "rights \"admin\": reader, technician or head"},
        RefusedCase{"journal grant bob head extra", "лишний аргумент \"extra\""},
        RefusedCase{"journal remove", "команде \"journal remove\" нужен --ids НОМЕРА"},
        RefusedCase{"journal remove --material x --ids 1", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal remove --ids 1 --text x --lang en", "the option \"--text\" does not go with this command"},
        RefusedCase{"journal list --ids 9-7 --lang en",
                    "ids \"9-7\": the journal's numbers and ranges separated by commas (1,2,7-9), a million at most"},
        RefusedCase{
            "journal list --ids 1-99999999999 --lang en",
            "ids \"1-99999999999\": the journal's numbers and ranges separated by commas (1,2,7-9), a million at most"},
        RefusedCase{"journal list --ids 1,,2 --lang en",
                    "ids \"1,,2\": the journal's numbers and ranges separated by commas (1,2,7-9), a million at most"},
        RefusedCase{"journal list --ids 1-2-3 --lang en",
                    "ids \"1-2-3\": the journal's numbers and ranges separated by commas (1,2,7-9), a million at most"},
        RefusedCase{"journal list --ids 0",
                    "номера \"0\": нужны номера журнала и диапазоны через запятую (1,2,7-9), не больше миллиона"},
        RefusedCase{"journal import a.tl --ids 1", "параметр \"--ids\" не относится к этой команде"},
        RefusedCase{"journal check --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"read --text x", "параметр \"--text\" не относится к этой команде"},
        RefusedCase{"journal import", "команде \"journal import\" не указан файл"},
        RefusedCase{"journal import a.tl --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal list extra", "лишний аргумент \"extra\""},
        RefusedCase{"journal stats --json", "параметр \"--json\" не относится к этой команде"},
        RefusedCase{"journal export", "команде \"journal export\" нужен -o ФАЙЛ"},
        RefusedCase{"journal export -o a.pdf --lang en",
                    "\"a.pdf\": a table file must end in .tl, .xlsx, .xls or .csv"},
        RefusedCase{"journal list --no-journal", "параметр \"--no-journal\" не относится к этой команде"},
        RefusedCase{"journal list --from 31.02.2024", "дата \"31.02.2024\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        RefusedCase{"journal list --min low --lang en", "--min \"low\": a finite number, such as 0.15"},
        RefusedCase{"journal list --min inf --lang en", "--min \"inf\": a finite number, such as 0.15"},
        RefusedCase{"journal stats --max nan", "--max \"nan\": нужно конечное число, например 0.15"},
        RefusedCase{"journal list --max -1e400 --lang en", "--max \"-1e400\": a finite number, such as 0.15"},
        RefusedCase{"journal list --journal", "у параметра \"--journal\" нет значения"},
        RefusedCase{"read --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal sample", "команда образцов \"\": допускаются add, set, list, show, exclude и include"},
        RefusedCase{"journal sample drop x --lang en",
                    "sample command \"drop\": add, set, list, show, exclude or include"},
        RefusedCase{"journal sample set", "команде \"journal sample set\" не указано имя образца"},
        RefusedCase{"journal sample set a --ids 4", "параметр \"--ids\" не относится к этой команде"},
        RefusedCase{"journal sample add a --new-name b", "параметр \"--new-name\" не относится к этой команде"},
        RefusedCase{"journal sample show a --density 5", "параметр \"--density\" не относится к этой команде"},
        RefusedCase{"journal sample show a b", "лишний аргумент \"b\""},
        RefusedCase{"journal sample list --reason x", "параметр \"--reason\" не относится к этой команде"},
        RefusedCase{"journal sample exclude a --ids 3",
                    "команде \"journal sample exclude\" нужна причина: --reason ТЕКСТ"},
        RefusedCase{"journal sample include a --ids 3 --reason= --lang en",
                    "the command \"journal sample include\" needs a reason: --reason TEXT"},
        RefusedCase{"journal sample exclude a --reason x", "команде \"journal sample exclude\" нужен --ids НОМЕРА"},
        RefusedCase{"journal sample exclude a --ids 3 --reason x --from 2024-01-01",
                    "параметр \"--from\" не относится к этой команде"},
        RefusedCase{"journal sample add a --density 1..2", "--density \"1..2\": нужно число (с точкой или запятой)"},
        RefusedCase{"journal sample set a --ambient-humidity x --lang en",
                    "--ambient-humidity \"x\": a number is needed (with a point or a comma)"},
        RefusedCase{"journal sample set a --received 2024-13-01",
                    "дата \"2024-13-01\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        RefusedCase{"journal list --reason x", "параметр \"--reason\" не относится к этой команде"},
        RefusedCase{"lab", "команда лаборатории \"\": допускаются show, set и meter"},
        RefusedCase{"lab meter drop --lang en", "meter command \"drop\": add, set or list"},
        RefusedCase{"lab meter add",
                    "команде \"lab meter add\" не указан текст версии прибора (как прибор его сообщает)"},
        RefusedCase{"lab meter set a b", "лишний аргумент \"b\""},
        RefusedCase{"lab show extra", "лишний аргумент \"extra\""},
        RefusedCase{"lab set --serial 1", "параметр \"--serial\" не относится к этой команде"},
        RefusedCase{"lab meter add v --name x", "параметр \"--name\" не относится к этой команде"},
        RefusedCase{"lab set --json", "параметр \"--json\" не относится к этой команде"},
        RefusedCase{"lab show --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"lab meter list -o a.csv", "параметр \"-o\" не относится к этой команде"},
        RefusedCase{"lab set --check-interval 1.5", "--check-interval \"1.5\": нужно целое число дней"},
        RefusedCase{"lab meter set v --valid-until 31.12.24", "дата \"31.12.24\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        RefusedCase{"read --name x", "параметр \"--name\" не относится к этой команде"},
        RefusedCase{"journal sample add", "команде \"journal sample add\" не указано имя образца"},
        RefusedCase{"journal sample add a b", "лишний аргумент \"b\""},
        RefusedCase{"journal sample add a --received 30.02.2024",
                    "дата \"30.02.2024\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        RefusedCase{"journal sample add a -o p.pdf", "параметр \"-o\" не относится к этой команде"},
        RefusedCase{"journal sample add a --lab-name 5", "параметр \"--lab-name\" не относится к этой команде"},
        RefusedCase{"journal sample list --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal protocol a", "команде \"journal protocol\" нужен -o ФАЙЛ"},
        RefusedCase{"journal protocol -o p.pdf --lang en", "the command \"journal protocol\" needs a sample's name"},
        RefusedCase{"journal protocol a -o p.xlsx", "\"p.xlsx\": протокол сохраняется в .pdf"},
        RefusedCase{"journal protocol a -o p.pdf --operator x", "параметр \"--operator\" не относится к этой команде"},
        RefusedCase{"journal protocol a -o p.pdf --number 5", "неизвестный параметр \"--number\""},
        RefusedCase{"journal protocol a -o p.pdf --reason x", "параметр \"--reason\" не относится к этой команде"},
        RefusedCase{"journal protocol issue", "команде \"journal protocol issue\" не указано имя образца"},
        RefusedCase{"journal protocol issue a --revision 2", "параметр \"--revision\" не относится к этой команде"},
        RefusedCase{"journal protocol issue a -o p.txt", "\"p.txt\": протокол сохраняется в .pdf"},
        RefusedCase{"journal protocol get", "команде \"journal protocol get\" не указан номер протокола"},
        RefusedCase{"journal protocol get 2026-0001", "команде \"journal protocol get\" нужен -o ФАЙЛ"},
        RefusedCase{"journal protocol get 2026-0001 -o p.pdf --revision 0", "редакция \"0\": нужно целое число от 1"},
        RefusedCase{"journal protocol get 2026-0001 -o p.pdf --lab-name x",
                    "параметр \"--lab-name\" не относится к этой команде"},
        RefusedCase{"journal protocol verify 2026-0001", "команде \"journal protocol verify\" не указан файл"},
        RefusedCase{"journal protocol verify 2026-0001 a.pdf -o b.pdf", "параметр \"-o\" не относится к этой команде"},
        RefusedCase{"journal protocol list a b", "лишний аргумент \"b\""},
        RefusedCase{"journal sample list --reason x", "параметр \"--reason\" не относится к этой команде"},
        RefusedCase{"journal list --sample-id x", "параметр \"--sample-id\" не относится к этой команде"},
        RefusedCase{"read --lab-name x", "параметр \"--lab-name\" не относится к этой команде"}));

// The word list is built by hand because the sample name holds a space and --notes needs an empty
// value; Words can produce neither.
TEST(JournalLines, SampleAndProtocolTakeTheirNameFieldsAndHeader)
{
    const ParsedCommandLine add = ParseCommandLine(
        {QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("add"), QStringLiteral("Стена 1"),
         QStringLiteral("--material"), QStringLiteral("Кирпич"), QStringLiteral("--sample-id=К-17"),
         QStringLiteral("--operator"), QStringLiteral("Иванов"), QStringLiteral("--received"),
         QStringLiteral("28.02.2024"), QStringLiteral("--notes"), QStringLiteral("")});
    ASSERT_TRUE(add.options.has_value()) << add.error.Message().toStdString();
    EXPECT_EQ(add.options->journalCommand, JournalCommand::SampleAdd);
    EXPECT_EQ(add.options->sampleName, QStringLiteral("Стена 1"));
    EXPECT_EQ(add.options->material, QStringLiteral("Кирпич"));
    EXPECT_EQ(add.options->sampleId, QStringLiteral("К-17"));
    EXPECT_EQ(add.options->sampleOperator, QStringLiteral("Иванов"));
    // The received day was typed day-first and comes back as the same calendar day.
    EXPECT_EQ(add.options->received, QDate(2024, 2, 28));

    // --lang before "journal" gives language 1. --lab-name uses the = form and --lab-address the
    // spaced form. An upper-case .PDF is accepted for a protocol.
    const ParsedCommandLine protocol =
        ParseCommandLine(Words("--lang en journal protocol Стена -o p.PDF --lab-name=ИЛ --lab-address Москва"));
    ASSERT_TRUE(protocol.options.has_value()) << protocol.error.Message().toStdString();
    EXPECT_EQ(protocol.options->journalCommand, JournalCommand::Protocol);
    EXPECT_EQ(protocol.options->sampleName, QStringLiteral("Стена"));
    EXPECT_EQ(protocol.options->output, QStringLiteral("p.PDF"));
    EXPECT_EQ(protocol.options->laboratory, QStringLiteral("ИЛ"));
    EXPECT_EQ(protocol.options->laboratoryAddress, QStringLiteral("Москва"));
    EXPECT_EQ(protocol.options->language, 1);
    // A sample listing needs no name.
    EXPECT_EQ(ParseCommandLine(Words("journal sample list")).options->journalCommand, JournalCommand::SampleList);

    // One issue line carries a name, a reason in = form, --despite-warnings, -o and --force all
    // together.
    const ParsedCommandLine issue =
        ParseCommandLine(Words("journal protocol issue Стена --reason=уточнено --despite-warnings -o r.pdf --force"));
    ASSERT_TRUE(issue.options.has_value()) << issue.error.Message().toStdString();
    EXPECT_EQ(issue.options->journalCommand, JournalCommand::ProtocolIssue);
    EXPECT_EQ(issue.options->sampleName, QStringLiteral("Стена"));
    EXPECT_EQ(issue.options->reason, QStringLiteral("уточнено"));
    EXPECT_TRUE(issue.options->despiteWarnings);
    EXPECT_EQ(issue.options->output, QStringLiteral("r.pdf"));
    // For get, the protocol number is the positional word after "get", and --revision is read as
    // an integer.
    const ParsedCommandLine get = ParseCommandLine(Words("journal protocol get 2026-0042 --revision 2 -o r.pdf"));
    ASSERT_TRUE(get.options.has_value()) << get.error.Message().toStdString();
    EXPECT_EQ(get.options->journalCommand, JournalCommand::ProtocolGet);
    EXPECT_EQ(get.options->reportNumber, QStringLiteral("2026-0042"));
    EXPECT_EQ(get.options->revision, 2);
    const ParsedCommandLine verify = ParseCommandLine(Words("journal protocol verify 2026-0042 r.pdf"));
    ASSERT_TRUE(verify.options.has_value()) << verify.error.Message().toStdString();
    EXPECT_EQ(verify.options->journalCommand, JournalCommand::ProtocolVerify);
    // Since get refuses "--revision 0", 0 can stand for no revision given, which verify leaves as
    // is.
    EXPECT_EQ(verify.options->revision, 0) << "any revision";
    EXPECT_EQ(verify.options->inputs, QStringList{QStringLiteral("r.pdf")});
    // Listing protocols leaves sampleName empty.
    const ParsedCommandLine list = ParseCommandLine(Words("journal protocol list"));
    ASSERT_TRUE(list.options.has_value()) << list.error.Message().toStdString();
    EXPECT_EQ(list.options->journalCommand, JournalCommand::ProtocolList);
    EXPECT_TRUE(list.options->sampleName.isEmpty());
}

// The fields as typed, by option; numbers and days checked, not yet read.
TEST(JournalLines, SamplesAndTheLaboratoryTakeTheirFieldsAndReasons)
{
    // Fields are keyed by the option's spelling and keep the value as typed. "250,4" keeps its
    // comma, and "--moisture=" becomes an empty value. Turning these into numbers is left to
    // CliNumberOf.
    const ParsedCommandLine set = ParseCommandLine(
        Words("journal sample set Стена --density 1650 --moisture= --mass-wet=250,4 --meter TLM --new-name Б"));
    ASSERT_TRUE(set.options.has_value()) << set.error.Message().toStdString();
    EXPECT_EQ(set.options->journalCommand, JournalCommand::SampleSet);
    EXPECT_EQ(set.options->sampleName, QStringLiteral("Стена"));
    const std::map<QString, QString> fields{{QStringLiteral("--density"), QStringLiteral("1650")},
                                            {QStringLiteral("--moisture"), QString()},
                                            {QStringLiteral("--mass-wet"), QStringLiteral("250,4")},
                                            {QStringLiteral("--meter"), QStringLiteral("TLM")},
                                            {QStringLiteral("--new-name"), QStringLiteral("Б")}};
    EXPECT_EQ(set.options->fields, fields);

    const ParsedCommandLine exclude =
        ParseCommandLine(Words("journal sample exclude Стена --ids 3,5-6 --reason=трещина"));
    ASSERT_TRUE(exclude.options.has_value()) << exclude.error.Message().toStdString();
    EXPECT_EQ(exclude.options->journalCommand, JournalCommand::SampleExclude);
    // A lone 3 becomes the range {3,3}, and 5-6 stays {5,6}, in the order typed.
    EXPECT_EQ(exclude.options->idRanges, (std::vector<std::pair<qint64, qint64>>{{3, 3}, {5, 6}}));
    EXPECT_EQ(exclude.options->reason, QStringLiteral("трещина"));

    const ParsedCommandLine show = ParseCommandLine(Words("journal sample show Стена --json"));
    ASSERT_TRUE(show.options.has_value()) << show.error.Message().toStdString();
    EXPECT_EQ(show.options->journalCommand, JournalCommand::SampleShow);
    EXPECT_TRUE(show.options->json);

    // The word after "lab meter add" becomes meterVersion, and --error-limit goes into fields
    // unparsed.
    const ParsedCommandLine meter =
        ParseCommandLine(Words("lab meter add TLM-1.1 --serial 0420 --valid-until 31.01.2025 --error-limit 3,5"));
    ASSERT_TRUE(meter.options.has_value()) << meter.error.Message().toStdString();
    EXPECT_EQ(meter.options->command, CliCommand::Laboratory);
    EXPECT_EQ(meter.options->laboratoryCommand, LaboratoryCommand::MeterAdd);
    EXPECT_EQ(meter.options->meterVersion, QStringLiteral("TLM-1.1"));
    EXPECT_EQ(meter.options->fields.at(QStringLiteral("--error-limit")), QStringLiteral("3,5"));

    const ParsedCommandLine lab = ParseCommandLine(Words("lab set --head Сидоров --check-interval 60 --reason новый"));
    ASSERT_TRUE(lab.options.has_value()) << lab.error.Message().toStdString();
    EXPECT_EQ(lab.options->laboratoryCommand, LaboratoryCommand::Set);
    // Only --head and --check-interval become fields; --reason goes to reason.
    EXPECT_EQ(lab.options->fields.size(), 2u) << "the reason is the change's, not a field";
    EXPECT_EQ(lab.options->reason, QStringLiteral("новый"));
    EXPECT_EQ(ParseCommandLine(Words("lab show --json")).options->laboratoryCommand, LaboratoryCommand::Show);
    EXPECT_EQ(ParseCommandLine(Words("lab meter list")).options->laboratoryCommand, LaboratoryCommand::MeterList);
}

// Numbers with a point or a comma, blank for none; days in two forms.
TEST(JournalLines, NumbersAndDaysOfTheFieldsAreReadAsTyped)
{
    // Each text, whether CliNumberOf accepts it, and the value it must leave. A blank text is
    // accepted as no number, and " 250,4 " is trimmed and read with its comma, while "1 650" with
    // an inner space is refused.
    const struct {
        const char* text;
        bool ok;
        std::optional<double> number;
    } numbers[] = {{"1650", true, 1650.0},       {" 250,4 ", true, 250.4},      {"-0.5", true, -0.5},
                   {"", true, std::nullopt},     {"1..2", false, std::nullopt}, {"nan", false, std::nullopt},
                   {"inf", false, std::nullopt}, {"1 650", false, std::nullopt}};
    for (const auto& c : numbers) {
        // Seeding with 7.0 shows whether an accepted text really wrote number; the blank case must
        // clear it to nullopt. For refused texts only the result is checked.
        std::optional<double> number = 7.0;
        EXPECT_EQ(CliNumberOf(QString::fromUtf8(c.text), number), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
    QDate day;
    EXPECT_TRUE(CliDateOf(QStringLiteral("2024-02-28"), day));
    EXPECT_EQ(day, QDate(2024, 2, 28));
    EXPECT_TRUE(CliDateOf(QStringLiteral("28.02.2024"), day));
    EXPECT_EQ(day, QDate(2024, 2, 28));
    // An empty text is accepted as no day, and it resets a day that held a valid date to invalid.
    EXPECT_TRUE(CliDateOf(QString(), day));
    EXPECT_FALSE(day.isValid());
    EXPECT_FALSE(CliDateOf(QStringLiteral("30.02.2024"), day));
}

TEST(JournalLines, AskForTheJournalItsCommandAndFilters)
{
    // --journal before the command names the journal. --from is given as year-month-day and --to
    // as day-first. "--min 0,05" reads to exactly the double 0.05.
    const ParsedCommandLine parsed = ParseCommandLine(
        Words("--journal postgresql://lab/tlm journal list --material Кирпич --from 2024-03-01 --to=31.03.2024 "
              "--min 0,05 --max=0.5 --json"));
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error.Message().toStdString();
    const CliOptions& options = *parsed.options;
    EXPECT_EQ(options.command, CliCommand::Journal);
    EXPECT_EQ(options.journalCommand, JournalCommand::List);
    EXPECT_EQ(options.journal, QStringLiteral("postgresql://lab/tlm"));
    // materialGiven records that --material appeared, separately from its text.
    EXPECT_TRUE(options.materialGiven);
    EXPECT_EQ(options.material, QStringLiteral("Кирпич"));
    EXPECT_EQ(options.from, QDate(2024, 3, 1));
    EXPECT_EQ(options.to, QDate(2024, 3, 31));
    EXPECT_EQ(options.minValue, 0.05);
    EXPECT_EQ(options.maxValue, 0.5);
    EXPECT_TRUE(options.json);

    const ParsedCommandLine import = ParseCommandLine(Words("journal import a.tl b.tl"));
    ASSERT_TRUE(import.options.has_value());
    EXPECT_EQ(import.options->journalCommand, JournalCommand::Import);
    // Import takes every file after it, in order.
    EXPECT_EQ(import.options->inputs, (QStringList{QStringLiteral("a.tl"), QStringLiteral("b.tl")}));

    using Ranges = std::vector<std::pair<qint64, qint64>>;
    // Ranges are kept as typed, neither sorted nor merged: 5,1-3,9 gives {5,5},{1,3},{9,9}. --text
    // keeps % and _ as plain characters.
    const ParsedCommandLine chosen = ParseCommandLine(Words("journal list --ids 5,1-3,9 --text 50%_x"));
    ASSERT_TRUE(chosen.options.has_value()) << chosen.error.Message().toStdString();
    EXPECT_EQ(chosen.options->idRanges, (Ranges{{5, 5}, {1, 3}, {9, 9}}));
    EXPECT_EQ(chosen.options->text, QStringLiteral("50%_x"));
    // remove, the name of before, is the same withdrawal with its reason.
    for (const char* line : {"journal remove --ids=7-9 --reason=probe", "journal withdraw --reason probe --ids 7-9"}) {
        // Both spellings give the same Withdraw with ids 7 to 9, whichever order the options come
        // in.
        const ParsedCommandLine withdrawal = ParseCommandLine(Words(line));
        ASSERT_TRUE(withdrawal.options.has_value()) << withdrawal.error.Message().toStdString();
        EXPECT_EQ(withdrawal.options->journalCommand, JournalCommand::Withdraw) << line;
        EXPECT_EQ(withdrawal.options->idRanges, (Ranges{{7, 9}})) << line;
        EXPECT_EQ(withdrawal.options->reason, QStringLiteral("probe")) << line;
    }
    const ParsedCommandLine back = ParseCommandLine(Words("journal put-back --ids 8 --reason ok"));
    ASSERT_TRUE(back.options.has_value()) << back.error.Message().toStdString();
    EXPECT_EQ(back.options->journalCommand, JournalCommand::PutBack);
    const ParsedCommandLine history = ParseCommandLine(Words("journal history --sample Б-12 --json"));
    ASSERT_TRUE(history.options.has_value()) << history.error.Message().toStdString();
    EXPECT_EQ(history.options->journalCommand, JournalCommand::History);
    EXPECT_EQ(history.options->historySample, QStringLiteral("Б-12"));
    EXPECT_TRUE(history.options->json);
    // Grant takes the login, then the rights word.
    const ParsedCommandLine granted = ParseCommandLine(Words("journal grant ivanova technician"));
    ASSERT_TRUE(granted.options.has_value()) << granted.error.Message().toStdString();
    EXPECT_EQ(granted.options->journalCommand, JournalCommand::Grant);
    EXPECT_EQ(granted.options->grantLogin, QStringLiteral("ivanova"));
    EXPECT_EQ(granted.options->grantRole, QStringLiteral("technician"));
    EXPECT_EQ(ParseCommandLine(Words("journal verify")).options->journalCommand, JournalCommand::Verify);
    EXPECT_EQ(ParseCommandLine(Words("journal check")).options->journalCommand, JournalCommand::Check);
    // Sample add is one journal command that takes --ids.
    const ParsedCommandLine members = ParseCommandLine(Words("journal sample add S --ids 4"));
    ASSERT_TRUE(members.options.has_value()) << members.error.Message().toStdString();
    EXPECT_EQ(members.options->idRanges, (Ranges{{4, 4}}));

    // --no-journal is accepted on read.
    const ParsedCommandLine read = ParseCommandLine(Words("read --no-journal -o a.tl"));
    ASSERT_TRUE(read.options.has_value());
    EXPECT_TRUE(read.options->noJournal);
    const ParsedCommandLine exported = ParseCommandLine(Words("journal export -o j.xlsx"));
    ASSERT_TRUE(exported.options.has_value());
    EXPECT_EQ(exported.options->output, QStringLiteral("j.xlsx"));
}

// Checks that usage in both languages names every journal word and option it should, as well as
// the environment variable TLM_JOURNAL.
TEST(Usage, NamesTheJournalInBothLanguages)
{
    for (std::int8_t language : {0, 1}) {
        const QString usage = UsageText(language);
        for (const char* word : {"journal import", "list", "export", "journal withdraw", "journal put-back",
                                 "journal verify", "journal grant", "journal history", "--journal", "--no-journal",
                                 "--material", "--from", "--to", "--min", "--max", "--text", "--ids", "TLM_JOURNAL"})
            EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
        // This also requires a spot in the text with whitespace, the digit 8, a space and a
        // non-space character.
        EXPECT_TRUE(usage.contains(QRegularExpression(QStringLiteral("\\s8 \\S"))));
    }
}

// The format follows the last suffix only, matched in any case. The dot in "dir.v2" is ignored,
// "a.tl.bak" ends in .bak and so has no format, and a name with no suffix has none.
TEST(TableFormats, FollowTheExtensionInAnyCase)
{
    EXPECT_EQ(TableFormatOf(QStringLiteral("a.tl")), TableFormat::Project);
    EXPECT_EQ(TableFormatOf(QStringLiteral("dir.v2/A.XLSX")), TableFormat::Workbook);
    EXPECT_EQ(TableFormatOf(QStringLiteral("a.xls")), TableFormat::Workbook);
    EXPECT_EQ(TableFormatOf(QStringLiteral("a.Csv")), TableFormat::Csv);
    EXPECT_FALSE(TableFormatOf(QStringLiteral("a.tl.bak")).has_value());
    EXPECT_FALSE(TableFormatOf(QStringLiteral("archive")).has_value());
}

TEST(Usage, ListsEveryCommandAndExitCodeInBothLanguages)
{
    for (std::int8_t language : {0, 1}) {
        const QString usage = UsageText(language);
        for (const char* word : {"read", "convert", "materials", "set-clock", "screenshot", "stats", "--timeout",
                                 "--lang", "--json", "--iso"})
            EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
        // Whitespace must come before the digit, so "10 x" does not count as code 0: the 0 there
        // follows a 1.
        for (int code = 0; code <= 6; ++code)
            EXPECT_TRUE(usage.contains(QRegularExpression(QStringLiteral("\\s%1 \\S").arg(code)))) << code;
        // The last paragraph is the exit statuses: every one that exists, in order.
        const QString statuses = usage.trimmed().section(QStringLiteral("\n\n"), -1);
        qsizetype at = 0;
        // Each code is looked for from where the previous match ended, so statuses out of order
        // fail. If 3 were listed before 2, the search for 3 would start after 2 and miss it.
        // (^|\s) lets the first status open the paragraph, and a miss leaves at unchanged so later
        // codes are still searched.
        for (int code = ceOk; code <= ceJournal; ++code) {
            const QRegularExpressionMatch found =
                QRegularExpression(QStringLiteral("(^|\\s)%1 \\S").arg(code)).match(statuses, at);
            EXPECT_TRUE(found.hasMatch()) << "status " << code << " in " << statuses.toStdString();
            at = found.hasMatch() ? found.capturedEnd() : at;
        }
    }
}

} // namespace

// Reference and check subcommands. A missing required option is named together with its command,
// as in "journal reference add --value". A control chart must be saved as .pdf, .svg or .png.
INSTANTIATE_TEST_SUITE_P(
    CheckLines, RefusedLines,
    ::testing::Values(
        RefusedCase{"journal reference", "команда эталонов \"\": допускаются add, set и list"},
        RefusedCase{"journal reference drop x --lang en", "reference command \"drop\": add, set or list"},
        RefusedCase{"journal reference add --value 1 --uncertainty 0.1",
                    "команде \"journal reference add\" не указано название"},
        RefusedCase{"journal reference add СО --uncertainty 0,1 --lang en",
                    "the command needs an option: journal reference add --value"},
        RefusedCase{"journal reference add СО --value 0,2",
                    "команде нужен параметр: journal reference add --uncertainty"},
        RefusedCase{"journal reference add СО --value 0,2 --uncertainty x",
                    "--uncertainty \"x\": нужно число (с точкой или запятой)"},
        RefusedCase{"journal reference add СО --value 0,2 --uncertainty 0,01 --valid-until 2024-02-30",
                    "дата \"2024-02-30\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        RefusedCase{"journal reference list --value 1", "параметр \"--value\" не относится к этой команде"},
        RefusedCase{"journal reference list --meter m", "параметр \"--meter\" не относится к этой команде"},
        RefusedCase{"journal reference set a b", "лишний аргумент \"b\""},
        RefusedCase{"journal check frob", "команда проверок \"frob\": допускается add"},
        RefusedCase{"journal check --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal check add ч --meter m --lang en",
                    "the command needs an option: journal check add --reference"},
        RefusedCase{"journal check add ч --reference r", "команде нужен параметр: journal check add --meter"},
        RefusedCase{"journal check add --reference r --meter m", "команде \"journal check add\" не указано название"},
        RefusedCase{"journal check add ч --reference r --meter m --sample-id x",
                    "параметр \"--sample-id\" не относится к этой команде"},
        RefusedCase{"journal check add ч --reference r --meter m --json",
                    "параметр \"--json\" не относится к этой команде"},
        RefusedCase{"journal checks --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal checks -o a.pdf", "параметр \"-o\" не относится к этой команде"},
        RefusedCase{"journal control-chart --meter m --reference r", "команде \"journal control-chart\" нужен -o ФАЙЛ"},
        RefusedCase{"journal control-chart --meter m -o a.pdf",
                    "команде нужен параметр: journal control-chart --reference"},
        RefusedCase{"journal control-chart --meter m --reference r -o a.xlsx --lang en",
                    "\"a.xlsx\": a control chart is saved as .pdf, .svg or .png"},
        RefusedCase{"journal list --reference r", "параметр \"--reference\" не относится к этой команде"},
        RefusedCase{"journal list --meter m", "параметр \"--meter\" не относится к этой команде"},
        RefusedCase{"read --value 1", "параметр \"--value\" не относится к этой команде"}));

TEST(CheckLines, TakeTheReferenceTheMeterAndTheFieldsGiven)
{
    const ParsedCommandLine add = ParseCommandLine(
        Words("journal reference add ПММА --value 0,1934 --uncertainty=0.0039 --certificate ГСО --valid-until "
              "31.12.2028"));
    ASSERT_TRUE(add.options.has_value()) << add.error.Message().toStdString();
    EXPECT_EQ(add.options->journalCommand, JournalCommand::ReferenceAdd);
    EXPECT_EQ(add.options->referenceName, QStringLiteral("ПММА"));
    // "0,1934" with a comma and "0.0039" with a point both read as numbers.
    EXPECT_EQ(add.options->certifiedValue, 0.1934);
    EXPECT_EQ(add.options->expandedUncertainty, 0.0039);
    EXPECT_EQ(add.options->certificate, QStringLiteral("ГСО"));
    EXPECT_EQ(add.options->validUntil, QDate(2028, 12, 31));

    const ParsedCommandLine set = ParseCommandLine(Words("journal reference set ПММА --valid-until 2030-01-01"));
    ASSERT_TRUE(set.options.has_value()) << set.error.Message().toStdString();
    EXPECT_EQ(set.options->journalCommand, JournalCommand::ReferenceSet);
    // certifiedValue and certificate stay empty optionals when set does not give them, so a set
    // changes only what it names.
    EXPECT_FALSE(set.options->certifiedValue) << "what is not given stays";
    EXPECT_FALSE(set.options->certificate);

    const ParsedCommandLine check = ParseCommandLine(
        Words("journal check add Март --reference ПММА --meter=v2.03 --ids 1-5 --operator Иванов --notes ок"));
    ASSERT_TRUE(check.options.has_value()) << check.error.Message().toStdString();
    EXPECT_EQ(check.options->journalCommand, JournalCommand::CheckAdd);
    EXPECT_EQ(check.options->sampleName, QStringLiteral("Март"));
    EXPECT_EQ(check.options->referenceName, QStringLiteral("ПММА"));
    EXPECT_EQ(check.options->meterVersion, QStringLiteral("v2.03"));
    EXPECT_EQ(check.options->idRanges, (std::vector<std::pair<qint64, qint64>>{{1, 5}}));
    EXPECT_EQ(check.options->sampleOperator, QStringLiteral("Иванов"));

    const ParsedCommandLine checks = ParseCommandLine(Words("journal checks --meter v2.03 --json"));
    ASSERT_TRUE(checks.options.has_value()) << checks.error.Message().toStdString();
    EXPECT_EQ(checks.options->journalCommand, JournalCommand::Checks);
    // Filtering by meter alone leaves referenceName empty.
    EXPECT_TRUE(checks.options->referenceName.isEmpty());
    EXPECT_TRUE(checks.options->json);

    const ParsedCommandLine chart =
        ParseCommandLine(Words("journal control-chart --meter v2.03 --reference ПММА -o карта.SVG"));
    ASSERT_TRUE(chart.options.has_value()) << chart.error.Message().toStdString();
    EXPECT_EQ(chart.options->journalCommand, JournalCommand::ControlChart);
    EXPECT_EQ(chart.options->output, QStringLiteral("карта.SVG"));
    // CliNeedsPainting takes the raw words, before any parsing. Saving a chart to SVG needs
    // painting, while listing checks does not.
    EXPECT_TRUE(CliNeedsPainting(Words("journal control-chart --meter v2.03 --reference ПММА -o карта.SVG")));
    EXPECT_FALSE(CliNeedsPainting(Words("journal checks")));
}

// Ranges up to the largest 64-bit number parse at once and are spelt out only
// up to the journal's largest number (a loop to the largest number never ended,
// an id past it wrapped around); one that begins past it is refused.
TEST(JournalIds, AreSpeltOutOnlyUpToTheJournalsLargestNumber)
{
    using Ranges = std::vector<std::pair<qint64, qint64>>;
    // The whole range near the 64-bit top parses without overflow; it spans 808 numbers, well
    // under a million.
    const ParsedCommandLine huge =
        ParseCommandLine(Words("journal list --ids 9223372036854775000-9223372036854775807"));
    ASSERT_TRUE(huge.options.has_value()) << huge.error.Message().toStdString();
    EXPECT_EQ(huge.options->idRanges, (Ranges{{9223372036854775000, 9223372036854775807}}));
    // Each case gives the parsed ranges, the journal's largest number, and the spelt-out ids, or
    // none.
    const struct {
        Ranges ranges;
        qint64 largest;
        std::optional<std::vector<qint64>> ids;
    } cases[] = {
        {{{9223372036854775000, 9223372036854775807}}, 4200, std::nullopt},
        {{{9223372036854775807, 9223372036854775807}}, 4200, std::nullopt},
        {{{1, 2}, {4201, 4201}}, 4200, std::nullopt},
        {{{1, 2}, {4199, 9223372036854775807}}, 4200, std::vector<qint64>{1, 2, 4199, 4200}},
        {{{7, 7}, {3, 4}}, 7, std::vector<qint64>{7, 3, 4}},
        {{{1, 1}}, 0, std::nullopt},
    };
    // Traces: {1,2},{4199,max} with largest 4200 gives 1, 2, 4199, 4200, because the open range
    // stops at 4200. {1,2},{4201} gives none because 4201 starts past 4200, even though 1 and 2
    // exist. {7},{3,4} gives 7, 3, 4 in the order typed. Largest 0 makes even id 1 lie past the
    // end. SCOPED_TRACE tags each failure with its largest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.largest);
        EXPECT_EQ(SpeltOutIds(c.ranges, c.largest), c.ids);
    }
}
