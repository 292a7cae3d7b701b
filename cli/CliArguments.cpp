#include "cli/CliArguments.h"

#include "cli/CliTexts.h"

#include <QFileInfo>

namespace {

namespace Errors {
const TextPair UnknownOption = {QStringLiteral("неизвестный параметр \"%1\""), QStringLiteral("unknown option \"%1\"")};
const TextPair MissingValue = {QStringLiteral("у параметра \"%1\" нет значения"),
                               QStringLiteral("the option \"%1\" needs a value")};
const TextPair BadLanguage = {QStringLiteral("язык \"%1\": допускаются ru и en"),
                              QStringLiteral("language \"%1\": ru or en")};
const TextPair BadTimeout = {QStringLiteral("время ожидания \"%1\": нужно целое число секунд от 1 до 86400"),
                             QStringLiteral("timeout \"%1\": a whole number of seconds from 1 to 86400")};
const TextPair NoCommand = {QStringLiteral("не указана команда"), QStringLiteral("no command given")};
const TextPair UnknownCommand = {QStringLiteral("неизвестная команда \"%1\""),
                                 QStringLiteral("unknown command \"%1\"")};
const TextPair ExtraArgument = {QStringLiteral("лишний аргумент \"%1\""), QStringLiteral("unexpected argument \"%1\"")};
const TextPair MissingFile = {QStringLiteral("команде \"%1\" не указан файл"),
                              QStringLiteral("the command \"%1\" needs a file")};
const TextPair TableExtension = {
    QStringLiteral("\"%1\": файл таблицы должен оканчиваться на .tl, .xlsx, .xls или .csv"),
    QStringLiteral("\"%1\": a table file must end in .tl, .xlsx, .xls or .csv")};
const TextPair PictureExtension = {QStringLiteral("\"%1\": снимок экрана сохраняется в .png или .bmp"),
                                   QStringLiteral("\"%1\": a screenshot is saved as .png or .bmp")};
const TextPair OptionNotHere = {QStringLiteral("параметр \"%1\" не относится к этой команде"),
                                QStringLiteral("the option \"%1\" does not go with this command")};
const TextPair UnknownJournalCommand = {
    QStringLiteral("команда журнала \"%1\": допускаются import, list, stats, export, remove, sample, protocol и note"),
    QStringLiteral("journal command \"%1\": import, list, stats, export, remove, sample, protocol or note")};
const TextPair MissingNote = {QStringLiteral("команде \"journal note\" нужен текст примечания или --clear"),
                              QStringLiteral("the command \"journal note\" needs the notes' text or --clear")};
const TextPair UnknownSampleCommand = {QStringLiteral("команда образцов \"%1\": допускаются add и list"),
                                       QStringLiteral("sample command \"%1\": add or list")};
const TextPair MissingSampleName = {QStringLiteral("команде \"%1\" не указано имя образца"),
                                    QStringLiteral("the command \"%1\" needs a sample's name")};
const TextPair PdfExtension = {QStringLiteral("\"%1\": протокол сохраняется в .pdf"),
                               QStringLiteral("\"%1\": a protocol is saved as .pdf")};
const TextPair BadDate = {QStringLiteral("дата \"%1\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"),
                          QStringLiteral("date \"%1\": YYYY-MM-DD or DD.MM.YYYY")};
const TextPair BadValue = {QStringLiteral("значение \"%1\": нужно число"), QStringLiteral("value \"%1\": a number")};
const TextPair MissingOutput = {QStringLiteral("команде \"%1\" нужен -o ФАЙЛ"),
                                QStringLiteral("the command \"%1\" needs -o FILE")};
const TextPair BadIds = {
    QStringLiteral("номера \"%1\": нужны номера журнала и диапазоны через запятую (1,2,7-9), не больше миллиона"),
    QStringLiteral("ids \"%1\": the journal's numbers and ranges separated by commas (1,2,7-9), a million at most")};
const TextPair MissingIds = {QStringLiteral("команде \"%1\" нужен --ids НОМЕРА"),
                             QStringLiteral("the command \"%1\" needs --ids IDS")};
} // namespace Errors

// A list of ids spelt out may not grow without bound ("1-9999999999").
constexpr qint64 kMaxIds = 1000000;

struct Parser {
    QStringList words;
    CliOptions options;
    CliUsageError error;
    bool failed = false;
    QStringList positional;
    QString outputOption;
    bool sawOutputOption = false;
    bool sawJson = false;
    bool sawIso = false;
    bool helpAsked = false;
    bool versionAsked = false;
    bool sawJournalFilter = false;
    bool sawClear = false;
    QString journalFilterOption;
    QString otherThanIds; // the last journal filter but --ids
    QString sampleOption; // the last of the samples' and protocols' options
    QString protocolOption;

    bool Fail(const TextPair& text, const QString& argument = {})
    {
        if (!failed) {
            failed = true;
            error.text = text;
            error.argument = argument;
        }
        return false;
    }

    // --name VALUE or --name=VALUE.
    bool TakeValue(const QString& word, const QString& name, int& at, QString& value)
    {
        if (word == name) {
            if (at + 1 >= words.size())
                return Fail(Errors::MissingValue, name);
            value = words[++at];
            return true;
        }
        value = word.mid(name.size() + 1);
        return true;
    }

    static bool Is(const QString& word, const char* name)
    {
        const QLatin1String n(name);
        return word == n || (word.startsWith(n) && word.size() > n.size() && word[n.size()] == QLatin1Char('='));
    }

    void Walk()
    {
        bool optionsEnded = false;
        for (int at = 0; at < words.size() && !failed; ++at) {
            const QString& word = words[at];
            if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
                positional << word;
                continue;
            }
            QString value;
            if (word == QLatin1String("--")) {
                optionsEnded = true;
            } else if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
                helpAsked = true;
            } else if (word == QLatin1String("-V") || word == QLatin1String("--version")) {
                versionAsked = true;
            } else if (Is(word, "--lang")) {
                if (TakeValue(word, QStringLiteral("--lang"), at, value))
                    SetLanguage(value);
            } else if (Is(word, "--timeout")) {
                if (TakeValue(word, QStringLiteral("--timeout"), at, value))
                    SetTimeout(value);
            } else if (word == QLatin1String("-o") || Is(word, "--output")) {
                if (TakeValue(word, word == QLatin1String("-o") ? word : QStringLiteral("--output"), at, value)) {
                    outputOption = value;
                    sawOutputOption = true;
                }
            } else if (word == QLatin1String("--json")) {
                sawJson = true;
            } else if (word == QLatin1String("--iso")) {
                sawIso = true;
            } else if (word == QLatin1String("--force")) {
                options.force = true;
            } else if (word == QLatin1String("--clear")) {
                sawClear = true;
            } else if (JournalOption(word, at)) {
            } else if (SampleOption(word, at)) {
            } else {
                Fail(Errors::UnknownOption, word);
            }
        }
    }

    void SetLanguage(const QString& value)
    {
        if (value == QLatin1String("ru"))
            options.language = 0;
        else if (value == QLatin1String("en"))
            options.language = 1;
        else
            Fail(Errors::BadLanguage, value);
        error.language = options.language;
    }

    void SetTimeout(const QString& value)
    {
        bool ok = false;
        const int seconds = value.toInt(&ok);
        if (!ok || seconds < 1 || seconds > 86400)
            Fail(Errors::BadTimeout, value);
        else
            options.timeoutSeconds = seconds;
    }

    // --journal, --no-journal and the journal's filters; false for any
    // other word.
    bool JournalOption(const QString& word, int& at)
    {
        QString value;
        if (word == QLatin1String("--no-journal")) {
            options.noJournal = true;
            return true;
        }
        if (Is(word, "--journal")) {
            if (TakeValue(word, QStringLiteral("--journal"), at, value))
                options.journal = value;
            return true;
        }
        for (const char* name : {"--material", "--from", "--to", "--min", "--max", "--text", "--ids"}) {
            if (!Is(word, name))
                continue;
            sawJournalFilter = true;
            journalFilterOption = QLatin1String(name);
            if (qstrcmp(name, "--ids") != 0)
                otherThanIds = journalFilterOption;
            if (TakeValue(word, QLatin1String(name), at, value))
                SetJournalFilter(QLatin1String(name), value);
            return true;
        }
        return false;
    }

    // The fields of journal sample add and the header of journal protocol.
    bool SampleOption(const QString& word, int& at)
    {
        const struct {
            const char* name;
            QString CliOptions::*field;
            bool protocol;
        } fields[] = {{"--sample-id", &CliOptions::sampleId, false},
                      {"--operator", &CliOptions::sampleOperator, false},
                      {"--notes", &CliOptions::notes, false},
                      {"--received", nullptr, false},
                      {"--number", &CliOptions::protocolNumber, true},
                      {"--lab-name", &CliOptions::laboratory, true},
                      {"--lab-address", &CliOptions::laboratoryAddress, true}};
        for (const auto& f : fields) {
            if (!Is(word, f.name))
                continue;
            QString value;
            if (!TakeValue(word, QLatin1String(f.name), at, value))
                return true;
            (f.protocol ? protocolOption : sampleOption) = QLatin1String(f.name);
            if (f.field) {
                options.*f.field = value;
            } else {
                options.received = QDate::fromString(value, Qt::ISODate);
                if (!options.received.isValid())
                    options.received = QDate::fromString(value, QStringLiteral("dd.MM.yyyy"));
                if (!options.received.isValid())
                    Fail(Errors::BadDate, value);
            }
            return true;
        }
        return false;
    }

    // journal sample add NAME [filters] [fields] | sample list |
    // protocol NAME -o FILE.pdf [--number N --lab-name TEXT --lab-address TEXT]
    void SampleCommandLine(const QString& name)
    {
        if (name == QLatin1String("sample")) {
            const QString sub = positional.isEmpty() ? QString() : positional.takeFirst();
            if (sub == QLatin1String("add"))
                options.journalCommand = JournalCommand::SampleAdd;
            else if (sub == QLatin1String("list"))
                options.journalCommand = JournalCommand::SampleList;
            else
                Fail(Errors::UnknownSampleCommand, sub);
        } else {
            options.journalCommand = JournalCommand::Protocol;
        }
        const JournalCommand command = options.journalCommand;
        const bool named = command != JournalCommand::SampleList;
        const QString words = command == JournalCommand::SampleAdd    ? QStringLiteral("journal sample add")
                              : command == JournalCommand::SampleList ? QStringLiteral("journal sample list")
                                                                      : QStringLiteral("journal protocol");
        if (named && positional.isEmpty())
            Fail(Errors::MissingSampleName, words);
        else if (positional.size() > (named ? 1 : 0))
            Fail(Errors::ExtraArgument, positional[named ? 1 : 0]);
        else if (sawJournalFilter && command != JournalCommand::SampleAdd)
            Fail(Errors::OptionNotHere, journalFilterOption);
        else if (!sampleOption.isEmpty() && command != JournalCommand::SampleAdd)
            Fail(Errors::OptionNotHere, sampleOption);
        else if (!protocolOption.isEmpty() && command != JournalCommand::Protocol)
            Fail(Errors::OptionNotHere, protocolOption);
        else if (sawJson)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawOutputOption && command != JournalCommand::Protocol)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (command == JournalCommand::Protocol && !sawOutputOption)
            Fail(Errors::MissingOutput, words);
        else if (command == JournalCommand::Protocol &&
                 QFileInfo(outputOption).suffix().toLower() != QLatin1String("pdf"))
            Fail(Errors::PdfExtension, outputOption);
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        if (named && !positional.isEmpty())
            options.sampleName = positional[0];
        options.output = outputOption;
    }

    // "1,2,7-9": numbers and ranges, each range low to high, the whole list
    // within kMaxIds; false for anything else.
    bool IdsOf(const QString& text, std::vector<qint64>& ids) const
    {
        ids.clear();
        for (const QString& part : text.split(QLatin1Char(','))) {
            const QStringList ends = part.trimmed().split(QLatin1Char('-'));
            bool firstOk = false;
            bool lastOk = false;
            const qint64 first = ends.value(0).toLongLong(&firstOk);
            const qint64 last = ends.size() == 2 ? ends[1].toLongLong(&lastOk) : first;
            if (ends.size() > 2 || !firstOk || (ends.size() == 2 && !lastOk) || first < 1 || last < first ||
                last - first >= kMaxIds - static_cast<qint64>(ids.size()))
                return false;
            for (qint64 id = first; id <= last; ++id)
                ids.push_back(id);
        }
        return !ids.empty();
    }

    void SetJournalFilter(const QString& name, const QString& value)
    {
        if (name == QLatin1String("--material")) {
            options.material = value;
            options.materialGiven = true;
        } else if (name == QLatin1String("--text")) {
            options.text = value;
        } else if (name == QLatin1String("--ids")) {
            if (!IdsOf(value, options.ids))
                Fail(Errors::BadIds, value);
        } else if (name == QLatin1String("--from") || name == QLatin1String("--to")) {
            QDate date = QDate::fromString(value, Qt::ISODate);
            if (!date.isValid())
                date = QDate::fromString(value, QStringLiteral("dd.MM.yyyy"));
            if (!date.isValid())
                Fail(Errors::BadDate, value);
            (name == QLatin1String("--from") ? options.from : options.to) = date;
        } else {
            QString plain = value.trimmed();
            plain.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double number = plain.toDouble(&ok);
            if (!ok)
                Fail(Errors::BadValue, value);
            (name == QLatin1String("--min") ? options.minValue : options.maxValue) = number;
        }
    }

    // journal import FILE... | list [--json] [-o FILE] | stats | export -o FILE
    void JournalCommandLine()
    {
        options.command = CliCommand::Journal;
        if (positional.isEmpty()) {
            Fail(Errors::UnknownJournalCommand, QString());
            return;
        }
        const QString name = positional.takeFirst();
        const struct {
            const char* name;
            JournalCommand command;
        } known[] = {{"import", JournalCommand::Import}, {"list", JournalCommand::List},
                     {"stats", JournalCommand::Stats},   {"export", JournalCommand::Export},
                     {"remove", JournalCommand::Remove}, {"note", JournalCommand::Note}};
        bool found = false;
        for (const auto& k : known)
            if (name == QLatin1String(k.name)) {
                options.journalCommand = k.command;
                found = true;
            }
        if (name == QLatin1String("sample") || name == QLatin1String("protocol")) {
            SampleCommandLine(name);
            return;
        }
        if (!found) {
            Fail(Errors::UnknownJournalCommand, name);
            return;
        }
        if (!sampleOption.isEmpty() || !protocolOption.isEmpty()) {
            Fail(Errors::OptionNotHere, sampleOption.isEmpty() ? protocolOption : sampleOption);
            return;
        }
        const JournalCommand command = options.journalCommand;
        if (sawClear && command != JournalCommand::Note) {
            Fail(Errors::OptionNotHere, QStringLiteral("--clear"));
            return;
        }
        if (command == JournalCommand::Note) {
            NoteCommandLine();
            return;
        }
        if (command == JournalCommand::Import && positional.isEmpty())
            Fail(Errors::MissingFile, QStringLiteral("journal import"));
        else if (command != JournalCommand::Import && !positional.isEmpty())
            Fail(Errors::ExtraArgument, positional[0]);
        else if (command == JournalCommand::Import && sawJournalFilter)
            Fail(Errors::OptionNotHere, journalFilterOption);
        else if (command == JournalCommand::Remove && !otherThanIds.isEmpty())
            Fail(Errors::OptionNotHere, otherThanIds);
        else if (command == JournalCommand::Remove && options.ids.empty())
            Fail(Errors::MissingIds, QStringLiteral("journal remove"));
        else if (sawJson && command != JournalCommand::List)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawOutputOption && command != JournalCommand::List && command != JournalCommand::Export)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (command == JournalCommand::Export && !sawOutputOption)
            Fail(Errors::MissingOutput, QStringLiteral("journal export"));
        else if (sawOutputOption && !TableFormatOf(outputOption))
            Fail(Errors::TableExtension, outputOption);
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        options.inputs = positional;
        options.output = outputOption;
        options.json = sawJson;
    }

    // journal note --ids LIST TEXT | journal note --ids LIST --clear
    void NoteCommandLine()
    {
        if (!otherThanIds.isEmpty())
            Fail(Errors::OptionNotHere, otherThanIds);
        else if (options.ids.empty())
            Fail(Errors::MissingIds, QStringLiteral("journal note"));
        else if (positional.size() > (sawClear ? 0 : 1))
            Fail(Errors::ExtraArgument, positional.last());
        else if (!sawClear && (positional.isEmpty() || positional[0].isEmpty()))
            Fail(Errors::MissingNote);
        else if (sawJson)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawOutputOption)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        options.clearNotes = sawClear;
        options.noteText = sawClear ? QString() : positional.value(0);
    }

    // The command's own arguments, counted and checked.
    void Command()
    {
        if (positional.isEmpty()) {
            Fail(Errors::NoCommand);
            return;
        }
        const QString name = positional.takeFirst();
        if (name == QLatin1String("journal")) {
            JournalCommandLine();
            return;
        }
        if (sawJournalFilter) {
            Fail(Errors::OptionNotHere, journalFilterOption);
            return;
        }
        if (!sampleOption.isEmpty() || !protocolOption.isEmpty()) {
            Fail(Errors::OptionNotHere, sampleOption.isEmpty() ? protocolOption : sampleOption);
            return;
        }
        struct Known {
            const char* name;
            CliCommand command;
            int files;
        };
        static const Known known[] = {{"read", CliCommand::Read, 0},
                                      {"convert", CliCommand::Convert, 2},
                                      {"materials", CliCommand::Materials, 0},
                                      {"set-clock", CliCommand::SetClock, 0},
                                      {"screenshot", CliCommand::Screenshot, 1},
                                      {"stats", CliCommand::Stats, 1}};
        const Known* command = nullptr;
        for (const Known& k : known)
            if (name == QLatin1String(k.name))
                command = &k;
        if (!command) {
            Fail(Errors::UnknownCommand, name);
            return;
        }
        options.command = command->command;
        // The measurements as JSON need no output file: standard output.
        const bool outputOptional = sawJson && options.command == CliCommand::Convert && positional.size() == 1;
        if (outputOptional)
            positional << QString();
        if (positional.size() > command->files) {
            Fail(Errors::ExtraArgument, positional[command->files]);
            return;
        }
        if (positional.size() < command->files) {
            Fail(Errors::MissingFile, name);
            return;
        }
        if (sawOutputOption && options.command != CliCommand::Read)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        const bool tables = options.command == CliCommand::Read || options.command == CliCommand::Convert ||
                            options.command == CliCommand::Stats;
        if (sawJson && !tables && options.command != CliCommand::Materials)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        if (sawIso && !tables)
            Fail(Errors::OptionNotHere, QStringLiteral("--iso"));
        options.json = sawJson;
        options.iso = sawIso;
        const bool writesAFile = options.command == CliCommand::Read || options.command == CliCommand::Convert ||
                                 options.command == CliCommand::Screenshot;
        if (options.force && !writesAFile)
            Fail(Errors::OptionNotHere, QStringLiteral("--force"));
        FilesOf(options.command);
    }

    void FilesOf(CliCommand command)
    {
        switch (command) {
        case CliCommand::Read:
            options.output = outputOption;
            if (sawOutputOption && !options.json && !TableFormatOf(options.output))
                Fail(Errors::TableExtension, options.output);
            break;
        case CliCommand::Convert:
            options.input = positional[0];
            options.output = positional[1];
            if (!options.json && !TableFormatOf(options.output))
                Fail(Errors::TableExtension, options.output);
            break;
        case CliCommand::Screenshot: {
            options.output = positional[0];
            const QString suffix = QFileInfo(options.output).suffix().toLower();
            if (suffix != QLatin1String("png") && suffix != QLatin1String("bmp"))
                Fail(Errors::PictureExtension, options.output);
            break;
        }
        case CliCommand::Stats:
            options.input = positional[0];
            break;
        default:
            break;
        }
    }
};

} // namespace

QString CliUsageError::Message() const
{
    const QString& message = text[language == 1 ? 1 : 0];
    return message.contains(QLatin1String("%1")) ? message.arg(argument) : message;
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    Parser parser;
    parser.words = arguments;
    // The language first, so a message about anything else comes in it.
    for (int at = 0; at < arguments.size(); ++at) {
        if (arguments[at] == QLatin1String("--"))
            break;
        if (arguments[at] == QLatin1String("--lang=en") ||
            (arguments[at] == QLatin1String("--lang") && arguments.value(at + 1) == QLatin1String("en")))
            parser.error.language = 1;
    }
    parser.Walk();
    // --help and --version answer whatever else the line holds.
    if (parser.helpAsked || parser.versionAsked) {
        CliOptions options = parser.options;
        options.command = parser.helpAsked ? CliCommand::Help : CliCommand::Version;
        return {options, parser.error};
    }
    if (!parser.failed)
        parser.Command();
    if (parser.failed)
        return {std::nullopt, parser.error};
    return {parser.options, parser.error};
}

std::optional<TableFormat> TableFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("tl"))
        return TableFormat::Project;
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls"))
        return TableFormat::Workbook;
    if (suffix == QLatin1String("csv"))
        return TableFormat::Csv;
    return std::nullopt;
}

QString UsageText(std::int8_t language)
{
    return CliTexts::Usage[language == 1 ? 1 : 0];
}

bool CliNeedsPainting(const QStringList& arguments)
{
    return arguments.contains(QLatin1String("journal")) && arguments.contains(QLatin1String("protocol"));
}
