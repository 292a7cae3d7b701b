// tlm-cli's command line: what each accepted line asks for, and the usage
// error (in the language asked for) of each line that cannot run.

#include "cli/CliArguments.h"
#include "cli/CliExitCodes.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QStringList Words(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct AcceptedCase {
    const char* line;
    CliCommand command;
    const char* input;
    const char* output;
    bool json;
    int timeout;
    int language;
};

void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class AcceptedLines : public ::testing::TestWithParam<AcceptedCase> {};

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
    const ParsedCommandLine parsed = ParseCommandLine(Words(GetParam().line));
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.error.Message(), QString::fromUtf8(GetParam().message));
}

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
        RefusedCase{"read --lang de", "язык \"de\": допускаются ru и en"},
        RefusedCase{"read --timeout 0", "время ожидания \"0\": нужно целое число секунд от 1 до 86400"},
        RefusedCase{"read --timeout ten --lang en", "timeout \"ten\": a whole number of seconds from 1 to 86400"}));

// Output for programs: JSON from the commands that give tables or figures,
// ISO texts for their tab-separated text and CSV; convert --json needs no
// output file, and its file is JSON whatever its name.
TEST(MachineOutput, JsonAndIsoGoWithTheTableCommands)
{
    struct Case {
        const char* line;
        bool json;
        bool iso;
        const char* output;
    };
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
        ASSERT_TRUE(parsed.options.has_value()) << c.line << ": " << parsed.error.Message().toStdString();
        EXPECT_EQ(parsed.options->json, c.json) << c.line;
        EXPECT_EQ(parsed.options->iso, c.iso) << c.line;
        EXPECT_EQ(parsed.options->output, QString::fromLatin1(c.output)) << c.line;
    }
}

// --force stands with the commands that write a file, anywhere on the line.
TEST(ForceOption, IsTakenByTheCommandsThatWriteAFile)
{
    for (const char* line : {"--force read -o a.tl", "convert a.tl b.xlsx --force", "screenshot --force s.png"}) {
        const ParsedCommandLine parsed = ParseCommandLine(Words(line));
        ASSERT_TRUE(parsed.options.has_value()) << line;
        EXPECT_TRUE(parsed.options->force) << line;
    }
    EXPECT_FALSE(ParseCommandLine(Words("convert a.tl b.xlsx")).options->force);
}

INSTANTIATE_TEST_SUITE_P(
    JournalLines, RefusedLines,
    ::testing::Values(
        RefusedCase{"journal",
                    "команда журнала \"\": допускаются import, list, stats, export, remove, sample и protocol"},
        RefusedCase{"journal frob --lang en",
                    "journal command \"frob\": import, list, stats, export, remove, sample or protocol"},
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
        RefusedCase{"journal list --min low --lang en", "value \"low\": a number"},
        RefusedCase{"journal list --journal", "у параметра \"--journal\" нет значения"},
        RefusedCase{"read --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal sample", "команда образцов \"\": допускаются add и list"},
        RefusedCase{"journal sample drop x --lang en", "sample command \"drop\": add or list"},
        RefusedCase{"journal sample add", "команде \"journal sample add\" не указано имя образца"},
        RefusedCase{"journal sample add a b", "лишний аргумент \"b\""},
        RefusedCase{"journal sample add a --received 30.02.2024",
                    "дата \"30.02.2024\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        RefusedCase{"journal sample add a -o p.pdf", "параметр \"-o\" не относится к этой команде"},
        RefusedCase{"journal sample add a --number 5", "параметр \"--number\" не относится к этой команде"},
        RefusedCase{"journal sample list --material x", "параметр \"--material\" не относится к этой команде"},
        RefusedCase{"journal protocol a", "команде \"journal protocol\" нужен -o ФАЙЛ"},
        RefusedCase{"journal protocol -o p.pdf --lang en", "the command \"journal protocol\" needs a sample's name"},
        RefusedCase{"journal protocol a -o p.xlsx", "\"p.xlsx\": протокол сохраняется в .pdf"},
        RefusedCase{"journal protocol a -o p.pdf --operator x", "параметр \"--operator\" не относится к этой команде"},
        RefusedCase{"journal list --sample-id x", "параметр \"--sample-id\" не относится к этой команде"},
        RefusedCase{"read --lab-name x", "параметр \"--lab-name\" не относится к этой команде"}));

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
    EXPECT_EQ(add.options->received, QDate(2024, 2, 28));

    const ParsedCommandLine protocol = ParseCommandLine(
        Words("--lang en journal protocol Стена -o p.PDF --number 5/24 --lab-name=ИЛ --lab-address Москва"));
    ASSERT_TRUE(protocol.options.has_value()) << protocol.error.Message().toStdString();
    EXPECT_EQ(protocol.options->journalCommand, JournalCommand::Protocol);
    EXPECT_EQ(protocol.options->sampleName, QStringLiteral("Стена"));
    EXPECT_EQ(protocol.options->output, QStringLiteral("p.PDF"));
    EXPECT_EQ(protocol.options->protocolNumber, QStringLiteral("5/24"));
    EXPECT_EQ(protocol.options->laboratory, QStringLiteral("ИЛ"));
    EXPECT_EQ(protocol.options->laboratoryAddress, QStringLiteral("Москва"));
    EXPECT_EQ(protocol.options->language, 1);
    EXPECT_EQ(ParseCommandLine(Words("journal sample list")).options->journalCommand, JournalCommand::SampleList);
}

TEST(JournalLines, AskForTheJournalItsCommandAndFilters)
{
    const ParsedCommandLine parsed = ParseCommandLine(
        Words("--journal postgresql://lab/tlm journal list --material Кирпич --from 2024-03-01 --to=31.03.2024 "
              "--min 0,05 --max=0.5 --json"));
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error.Message().toStdString();
    const CliOptions& options = *parsed.options;
    EXPECT_EQ(options.command, CliCommand::Journal);
    EXPECT_EQ(options.journalCommand, JournalCommand::List);
    EXPECT_EQ(options.journal, QStringLiteral("postgresql://lab/tlm"));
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
    EXPECT_EQ(import.options->inputs, (QStringList{QStringLiteral("a.tl"), QStringLiteral("b.tl")}));

    const ParsedCommandLine chosen = ParseCommandLine(Words("journal list --ids 5,1-3,9 --text 50%_x"));
    ASSERT_TRUE(chosen.options.has_value()) << chosen.error.Message().toStdString();
    EXPECT_EQ(chosen.options->ids, (std::vector<qint64>{5, 1, 2, 3, 9}));
    EXPECT_EQ(chosen.options->text, QStringLiteral("50%_x"));
    const ParsedCommandLine removal = ParseCommandLine(Words("journal remove --ids=7-9"));
    ASSERT_TRUE(removal.options.has_value()) << removal.error.Message().toStdString();
    EXPECT_EQ(removal.options->journalCommand, JournalCommand::Remove);
    EXPECT_EQ(removal.options->ids, (std::vector<qint64>{7, 8, 9}));
    const ParsedCommandLine members = ParseCommandLine(Words("journal sample add S --ids 4"));
    ASSERT_TRUE(members.options.has_value()) << members.error.Message().toStdString();
    EXPECT_EQ(members.options->ids, std::vector<qint64>{4});

    const ParsedCommandLine read = ParseCommandLine(Words("read --no-journal -o a.tl"));
    ASSERT_TRUE(read.options.has_value());
    EXPECT_TRUE(read.options->noJournal);
    const ParsedCommandLine exported = ParseCommandLine(Words("journal export -o j.xlsx"));
    ASSERT_TRUE(exported.options.has_value());
    EXPECT_EQ(exported.options->output, QStringLiteral("j.xlsx"));
}

TEST(Usage, NamesTheJournalInBothLanguages)
{
    for (std::int8_t language : {0, 1}) {
        const QString usage = UsageText(language);
        for (const char* word : {"journal import", "list", "export", "journal remove", "--journal", "--no-journal",
                                 "--material", "--from", "--to", "--min", "--max", "--text", "--ids", "TLM_JOURNAL"})
            EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
        EXPECT_TRUE(usage.contains(QRegularExpression(QStringLiteral("\\s8 \\S"))));
    }
}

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
        for (int code = 0; code <= 6; ++code)
            EXPECT_TRUE(usage.contains(QRegularExpression(QStringLiteral("\\s%1 \\S").arg(code)))) << code;
        // The last paragraph is the exit statuses: every one that exists, in order.
        const QString statuses = usage.trimmed().section(QStringLiteral("\n\n"), -1);
        qsizetype at = 0;
        for (int code = ceOk; code <= ceJournal; ++code) {
            const QRegularExpressionMatch found =
                QRegularExpression(QStringLiteral("(^|\\s)%1 \\S").arg(code)).match(statuses, at);
            EXPECT_TRUE(found.hasMatch()) << "status " << code << " in " << statuses.toStdString();
            at = found.hasMatch() ? found.capturedEnd() : at;
        }
    }
}

} // namespace
