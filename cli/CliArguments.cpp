/*
 * Turns the program's argument list into a CliOptions record or into one usage error with a
 * Russian and an English text. ParseCommandLine first scans for "--lang en" so that every message
 * comes in the chosen language, then the Parser's Walk sorts the words into flags, options with
 * values and positional words, noting which option groups appeared. Command then dispatches on the
 * first positional word to a per-command checker that counts the words left and rejects options
 * that do not go with that command, in a fixed order. Fail keeps only the first error, and once
 * anything has failed no options are returned. The free helpers read numbers and dates, pick a
 * table format by suffix, spell id ranges out against the journal's largest id and tell whether a
 * line needs painting.
 */
#include "cli/CliArguments.h"

#include "cli/CliTexts.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

namespace Errors {
// Each TextPair holds the Russian text at index 0 and the English at index 1, as
// CliUsageError::Message picks them; a "%1" in either is filled with the argument Fail stored.
const TextPair UnknownOption = {QStringLiteral("неизвестный параметр \"%1\""), QStringLiteral("unknown option \"%1\"")};
const TextPair MissingValue = {QStringLiteral("у параметра \"%1\" нет значения"),
                               QStringLiteral("the option \"%1\" needs a value")};
const TextPair BadLanguage = {QStringLiteral("язык \"%1\": допускаются ru и en"),
                              QStringLiteral("language \"%1\": ru or en")};
// The bounds quoted here are the ones SetTimeout checks: a whole number from 1 to 86400 seconds,
// one day.
const TextPair BadTimeout = {QStringLiteral("время ожидания \"%1\": нужно целое число секунд от 1 до 86400"),
                             QStringLiteral("timeout \"%1\": a whole number of seconds from 1 to 86400")};
// NoCommand has no "%1", so Message returns it as it stands, whatever argument Fail was given.
const TextPair NoCommand = {QStringLiteral("не указана команда"), QStringLiteral("no command given")};
const TextPair UnknownCommand = {QStringLiteral("неизвестная команда \"%1\""),
                                 QStringLiteral("unknown command \"%1\"")};
const TextPair ExtraArgument = {QStringLiteral("лишний аргумент \"%1\""), QStringLiteral("unexpected argument \"%1\"")};
const TextPair MissingFile = {QStringLiteral("команде \"%1\" не указан файл"),
                              QStringLiteral("the command \"%1\" needs a file")};
// Checked through TableFormatOf, which takes exactly these four suffixes, in upper or lower case.
const TextPair TableExtension = {
    QStringLiteral("\"%1\": файл таблицы должен оканчиваться на .tl, .xlsx, .xls или .csv"),
    QStringLiteral("\"%1\": a table file must end in .tl, .xlsx, .xls or .csv")};
const TextPair PictureExtension = {QStringLiteral("\"%1\": снимок экрана сохраняется в .png или .bmp"),
                                   QStringLiteral("\"%1\": a screenshot is saved as .png or .bmp")};
const TextPair OptionNotHere = {QStringLiteral("параметр \"%1\" не относится к этой команде"),
                                QStringLiteral("the option \"%1\" does not go with this command")};
// When "journal" has no word after it, the argument is empty and the message shows empty quotes
// before the list of commands.
const TextPair UnknownJournalCommand = {
    QStringLiteral("команда журнала \"%1\": допускаются import, list, stats, export, withdraw, put-back, verify, "
                   "grant, history, note, sample, protocol, reference, check, checks и control-chart"),
    QStringLiteral("journal command \"%1\": import, list, stats, export, withdraw, put-back, verify, grant, history, "
                   "note, sample, protocol, reference, check, checks or control-chart")};
const TextPair UnknownSampleCommand = {
    QStringLiteral("команда образцов \"%1\": допускаются add, set, list, show, exclude и include"),
    QStringLiteral("sample command \"%1\": add, set, list, show, exclude or include")};
const TextPair UnknownLabCommand = {QStringLiteral("команда лаборатории \"%1\": допускаются show, set и meter"),
                                    QStringLiteral("laboratory command \"%1\": show, set or meter")};
const TextPair UnknownMeterCommand = {QStringLiteral("команда реестра приборов \"%1\": допускаются add, set и list"),
                                      QStringLiteral("meter command \"%1\": add, set or list")};
const TextPair MissingMeterVersion = {
    QStringLiteral("команде \"%1\" не указан текст версии прибора (как прибор его сообщает)"),
    QStringLiteral("the command \"%1\" needs the meter's version text (as the meter reports it)")};
// Used by sample exclude, sample include, withdraw and put-back, where a reason that is empty or
// only blanks counts as missing.
const TextPair MissingReason = {QStringLiteral("команде \"%1\" нужна причина: --reason ТЕКСТ"),
                                QStringLiteral("the command \"%1\" needs a reason: --reason TEXT")};
// %1 the option and the text given.
const TextPair FieldNumber = {QStringLiteral("%1: нужно число (с точкой или запятой)"),
                              QStringLiteral("%1: a number is needed (with a point or a comma)")};
const TextPair FieldDays = {QStringLiteral("%1: нужно целое число дней"),
                            QStringLiteral("%1: a whole number of days is needed")};
const TextPair MissingGrant = {
    QStringLiteral("команде \"%1\" нужны роль входа и её права: reader, technician или head"),
    QStringLiteral("the command \"%1\" needs a login role and its rights: reader, "
                   "technician or head")};
const TextPair BadGrant = {QStringLiteral("права \"%1\": допускаются reader, technician и head"),
                           QStringLiteral("rights \"%1\": reader, technician or head")};
const TextPair UnknownReferenceCommand = {QStringLiteral("команда эталонов \"%1\": допускаются add, set и list"),
                                          QStringLiteral("reference command \"%1\": add, set or list")};
const TextPair UnknownCheckCommand = {QStringLiteral("команда проверок \"%1\": допускается add"),
                                      QStringLiteral("check command \"%1\": add")};
const TextPair MissingName = {QStringLiteral("команде \"%1\" не указано название"),
                              QStringLiteral("the command \"%1\" needs a name")};
// %1 the command and the option it needs.
const TextPair MissingOption = {QStringLiteral("команде нужен параметр: %1"),
                                QStringLiteral("the command needs an option: %1")};
const TextPair ChartExtension = {QStringLiteral("\"%1\": контрольная карта сохраняется в .pdf, .svg или .png"),
                                 QStringLiteral("\"%1\": a control chart is saved as .pdf, .svg or .png")};
// Raised by journal note when neither --clear nor a non-empty text word was given; like NoCommand,
// it has no "%1".
const TextPair MissingNote = {QStringLiteral("команде \"journal note\" нужен текст примечания или --clear"),
                              QStringLiteral("the command \"journal note\" needs the notes' text or --clear")};
const TextPair MissingSampleName = {QStringLiteral("команде \"%1\" не указано имя образца"),
                                    QStringLiteral("the command \"%1\" needs a sample's name")};
const TextPair PdfExtension = {QStringLiteral("\"%1\": протокол сохраняется в .pdf"),
                               QStringLiteral("\"%1\": a protocol is saved as .pdf")};
const TextPair MissingNumber = {QStringLiteral("команде \"%1\" не указан номер протокола"),
                                QStringLiteral("the command \"%1\" needs a report's number")};
// Raised for --revision when its value does not parse as an integer of at least 1.
const TextPair BadRevision = {QStringLiteral("редакция \"%1\": нужно целое число от 1"),
                              QStringLiteral("revision \"%1\": a whole number from 1")};
const TextPair BadDate = {QStringLiteral("дата \"%1\": нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"),
                          QStringLiteral("date \"%1\": YYYY-MM-DD or DD.MM.YYYY")};
// %1 the option and what it was given.
const TextPair BadValue = {QStringLiteral("%1: нужно конечное число, например 0.15"),
                           QStringLiteral("%1: a finite number, such as 0.15")};
const TextPair MissingOutput = {QStringLiteral("команде \"%1\" нужен -o ФАЙЛ"),
                                QStringLiteral("the command \"%1\" needs -o FILE")};
// "A million" here is kMaxIds, the cap that IdsOf puts on all the ids a list names together.
const TextPair BadIds = {
    QStringLiteral("номера \"%1\": нужны номера журнала и диапазоны через запятую (1,2,7-9), не больше миллиона"),
    QStringLiteral("ids \"%1\": the journal's numbers and ranges separated by commas (1,2,7-9), a million at most")};
const TextPair MissingIds = {QStringLiteral("команде \"%1\" нужен --ids НОМЕРА"),
                             QStringLiteral("the command \"%1\" needs --ids IDS")};
} // namespace Errors

// A list of ids spelt out may not grow without bound ("1-9999999999").
constexpr qint64 kMaxIds = 1000000;

// Holds one whole parse: the input words, the CliOptions built from them, the first error, and the
// flags and names recording which options appeared. It is used once per ParseCommandLine call:
// words are set, Walk runs over them, then Command checks the command against what Walk recorded.
struct Parser {
    QStringList words;
    CliOptions options;
    // The first failure's text and argument; its language comes from ParseCommandLine's pre-scan
    // and from SetLanguage.
    CliUsageError error;
    // Set by the first Fail; Walk stops at it, and ParseCommandLine then returns no options.
    bool failed = false;
    // Words that are not options, in order, the command name first; the command checkers take
    // words off the front as they recognise them, so each later check sees only what is left.
    QStringList positional;
    // The value of the last -o or --output given; it may be empty, which is why sawOutputOption
    // records the option's presence apart from it.
    QString outputOption;
    bool sawOutputOption = false;
    bool sawJson = false;
    bool sawIso = false;
    bool sawReason = false;
    // Help and version are only noted during Walk; ParseCommandLine answers them before any
    // command check runs.
    bool helpAsked = false;
    bool versionAsked = false;
    // Set by any journal filter; journalFilterOption names the last one given, for the error
    // message.
    bool sawJournalFilter = false;
    // --clear belongs to journal note only; every other journal command rejects it.
    bool sawClear = false;
    // The last journal filter given, named in OptionNotHere errors by commands that take no
    // filters.
    QString journalFilterOption;
    QString otherThanIds; // the last journal filter but --ids
    QString sampleOption; // the last of the records' fields given (samples, laboratory, meters)
    // The last of --lab-name, --lab-address, --revision and --despite-warnings given; while it is
    // non-empty, every command but journal protocol fails.
    QString protocolOption;
    QStringList fieldOptions;    // every field option given, in order
    QStringList filterOptions;   // every journal filter given, in order
    QStringList protocolOptions; // every one of them given
    QString givenReference;      // --reference

    // Records only the first failure: later calls leave the text and argument as they are, so the
    // order of the checks in the command methods decides which message is shown. It always returns
    // false, so callers can return its result directly.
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
        // "--name VALUE": the value is the next word, whatever it starts with, so "--min -5" gives
        // "-5"; a name that is the last word fails with MissingValue.
        if (word == name) {
            if (at + 1 >= words.size())
                return Fail(Errors::MissingValue, name);
            value = words[++at];
            return true;
        }
        // "--name=VALUE": the value is everything after the name and its '=', and may be empty;
        // for "--lang=en" with the six-character name "--lang", the value starts at index 7 and is
        // "en".
        value = word.mid(name.size() + 1);
        return true;
    }

    // True for the bare name, or for the name followed by '='; "--sample-id" does not match
    // "--sample", because the character after the prefix is '-', not '='.
    static bool Is(const QString& word, const char* name)
    {
        const QLatin1String n(name);
        return word == n || (word.startsWith(n) && word.size() > n.size() && word[n.size()] == QLatin1Char('='));
    }

    // Sorts every word into a flag, an option with its value, or a positional word, in one pass
    // from left to right; an option given twice keeps its last value. The loop stops at the first
    // failure, so words after it, -h included, are not looked at.
    void Walk()
    {
        bool optionsEnded = false;
        for (int at = 0; at < words.size() && !failed; ++at) {
            const QString& word = words[at];
            // After "--", every word is positional even if it begins with '-'; a lone "-" is
            // positional too.
            if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
                positional << word;
                continue;
            }
            QString value;
            // The "--" itself is dropped, not kept as a positional word.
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
                // The short form is passed as the name, so a missing value is reported for "-o"
                // and not for "--output"; "-o" is matched only as a word of its own, never as
                // "-o=FILE".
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
            } else if (Is(word, "--reason")) {
                if (TakeValue(word, QStringLiteral("--reason"), at, value)) {
                    options.reason = value;
                    sawReason = true;
                }
            } else if (Is(word, "--sample")) {
                if (TakeValue(word, QStringLiteral("--sample"), at, value))
                    options.historySample = value;
            } else if (word == QLatin1String("--clear")) {
                sawClear = true;
            } else if (JournalOption(word, at)) {
            } else if (SampleOption(word, at)) {
            } else {
                // Reached by any word beginning with '-' that no branch above took and that
                // neither option group recognised, such as "-x" or "-o=FILE".
                Fail(Errors::UnknownOption, word);
            }
        }
    }

    // "ru" gives 0 and "en" gives 1; anything else fails and leaves the language as it was. The
    // error's language then follows the options' language, so later messages come in the language
    // chosen last.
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
        // toInt takes whole numbers only, so "10.5" and "10s" fail, as do 0 and anything above
        // 86400.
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
        // Both --no-journal and --journal are handled here because they share the journal checks;
        // --no-journal takes no value, and every journal and lab command rejects it later.
        if (word == QLatin1String("--no-journal")) {
            options.noJournal = true;
            return true;
        }
        if (Is(word, "--journal")) {
            if (TakeValue(word, QStringLiteral("--journal"), at, value))
                options.journal = value;
            return true;
        }
        // Each filter is recorded three ways: sawJournalFilter and journalFilterOption for the
        // last one, filterOptions for all of them in order, and otherThanIds for the last one that
        // is not --ids, which the commands taking only ids name when they reject it.
        for (const char* name : {"--material", "--from", "--to", "--min", "--max", "--text", "--ids"}) {
            if (!Is(word, name))
                continue;
            sawJournalFilter = true;
            journalFilterOption = QLatin1String(name);
            filterOptions << journalFilterOption;
            if (qstrcmp(name, "--ids") != 0)
                otherThanIds = journalFilterOption;
            if (TakeValue(word, QLatin1String(name), at, value))
                SetJournalFilter(QLatin1String(name), value);
            // True even when the value was missing, so Walk does not also report the word as an
            // unknown option.
            return true;
        }
        return false;
    }

    // How a record field's value is checked: Text not at all, Number by CliNumberOf, Day by
    // CliDateOf, Days as a whole number.
    enum class FieldKind { Text, Number, Day, Days };

    // A record's fields (a sample's, the laboratory's, a meter's), --reason,
    // and the header of journal protocol.
    bool SampleOption(const QString& word, int& at)
    {
        // The options of a journal protocol's header: the two with a member pointer copy their
        // value straight into that CliOptions member, while --revision, with none, is parsed below
        // as a whole number.
        const struct {
            const char* name;
            QString CliOptions::*field;
        } protocolFields[] = {{"--lab-name", &CliOptions::laboratory},
                              {"--lab-address", &CliOptions::laboratoryAddress},
                              {"--revision", nullptr}};
        // --despite-warnings takes no value but counts as a protocol option, so only the protocol
        // subcommands whose allowed list names it accept it.
        if (word == QLatin1String("--despite-warnings")) {
            options.despiteWarnings = true;
            protocolOption = word;
            protocolOptions << word;
            return true;
        }
        for (const auto& f : protocolFields) {
            if (!Is(word, f.name))
                continue;
            QString value;
            // A missing value has already failed in TakeValue; true still tells Walk that the word
            // was taken.
            if (!TakeValue(word, QLatin1String(f.name), at, value))
                return true;
            protocolOption = QLatin1String(f.name);
            protocolOptions << protocolOption;
            if (f.field) {
                // For example, "--lab-name=X" stores "X" in options.laboratory through the pointer
                // to member.
                options.*f.field = value;
                return true;
            }
            bool ok = false;
            options.revision = value.toInt(&ok);
            // "0", "-2" and "two" fail; the value read is stored in options.revision even then,
            // but a failed parse returns no options at all.
            if (!ok || options.revision < 1)
                Fail(Errors::BadRevision, value);
            return true;
        }
        // Every record field option sits in this one table, whatever record it belongs to; which
        // of them a command takes is settled afterwards, by FieldNotHere against the command's own
        // list.
        const struct {
            const char* name;
            FieldKind kind;
        } fields[] = {{"--sample-id", FieldKind::Text},
                      {"--operator", FieldKind::Text},
                      {"--notes", FieldKind::Text},
                      {"--received", FieldKind::Day},
                      {"--customer", FieldKind::Text},
                      {"--density", FieldKind::Number},
                      {"--moisture", FieldKind::Number},
                      {"--mass-wet", FieldKind::Number},
                      {"--mass-dry", FieldKind::Number},
                      {"--conditioning", FieldKind::Text},
                      {"--ambient-temperature", FieldKind::Number},
                      {"--ambient-humidity", FieldKind::Number},
                      {"--method", FieldKind::Text},
                      {"--deviations", FieldKind::Text},
                      {"--meter", FieldKind::Text},
                      {"--new-name", FieldKind::Text},
                      {"--sample-material", FieldKind::Text},
                      {"--name", FieldKind::Text},
                      {"--address", FieldKind::Text},
                      {"--accreditation", FieldKind::Text},
                      {"--checked-by", FieldKind::Text},
                      {"--head", FieldKind::Text},
                      {"--check-interval", FieldKind::Days},
                      {"--serial", FieldKind::Text},
                      {"--certificate", FieldKind::Text},
                      {"--valid-until", FieldKind::Day},
                      {"--error-limit", FieldKind::Number},
                      {"--value", FieldKind::Number},
                      {"--uncertainty", FieldKind::Number},
                      {"--reference", FieldKind::Text}};
        for (const auto& f : fields) {
            if (!Is(word, f.name))
                continue;
            const QString name = QLatin1String(f.name);
            QString value;
            if (!TakeValue(word, name, at, value))
                return true;
            sampleOption = name;
            fieldOptions << name;
            // The text is kept as given in options.fields, under the option's name, a later
            // occurrence overwriting an earlier one; the switch below only validates it, and
            // TakeCheckFields reads the numbers and days back from this map.
            options.fields[name] = value;
            // The option with its value in quotes, such as --density "1,5x", for the FieldNumber
            // and FieldDays messages.
            const QString said = name + QStringLiteral(" \"") + value + QLatin1Char('"');
            std::optional<double> number;
            QDate day;
            bool daysOk = false;
            switch (f.kind) {
            case FieldKind::Number:
                // A blank value passes, since CliNumberOf reads it as no number; "0,15" passes as
                // 0.15.
                if (!CliNumberOf(value, number))
                    Fail(Errors::FieldNumber, said);
                break;
            case FieldKind::Day:
                // A blank value passes here as well and leaves day invalid, which is the day
                // --received then stores below.
                if (!CliDateOf(value, day))
                    Fail(Errors::BadDate, value);
                break;
            case FieldKind::Days:
                // Trimmed and read as a whole number: "30" passes, while "" and "1.5" fail; the
                // number itself is not kept, only the text in options.fields.
                value.trimmed().toInt(&daysOk);
                if (!daysOk)
                    Fail(Errors::FieldDays, said);
                break;
            case FieldKind::Text:
                break;
            }
            // Four fields also have members of their own in CliOptions; --received gets the parsed
            // day, not the text.
            if (name == QLatin1String("--sample-id"))
                options.sampleId = value;
            else if (name == QLatin1String("--operator"))
                options.sampleOperator = value;
            else if (name == QLatin1String("--notes"))
                options.notes = value;
            else if (name == QLatin1String("--received"))
                options.received = day;
            return true;
        }
        return false;
    }

    // The first field option given that the command does not take; empty
    // where every one goes with it.
    QString FieldNotHere(const QStringList& allowed) const
    {
        // Goes in the order the options were given, so the error names the first misplaced one; an
        // empty allowed list rejects every field.
        for (const QString& name : fieldOptions)
            if (!allowed.contains(name))
                return name;
        return {};
    }

    // The fields a sample record takes; --new-name renames the sample, so it goes only with sample
    // set.
    static QStringList SampleFields(bool renaming)
    {
        QStringList names{QStringLiteral("--sample-id"),
                          QStringLiteral("--operator"),
                          QStringLiteral("--notes"),
                          QStringLiteral("--received"),
                          QStringLiteral("--customer"),
                          QStringLiteral("--density"),
                          QStringLiteral("--moisture"),
                          QStringLiteral("--mass-wet"),
                          QStringLiteral("--mass-dry"),
                          QStringLiteral("--conditioning"),
                          QStringLiteral("--ambient-temperature"),
                          QStringLiteral("--ambient-humidity"),
                          QStringLiteral("--method"),
                          QStringLiteral("--deviations"),
                          QStringLiteral("--meter"),
                          QStringLiteral("--sample-material")};
        if (renaming)
            names << QStringLiteral("--new-name");
        return names;
    }

    // journal sample add NAME [filters] [fields] | sample set NAME [fields] |
    // sample list [--json] | sample show NAME [--json] | sample exclude|include
    // NAME --ids LIST --reason TEXT; the protocols below
    void SampleCommandLine(const QString& name)
    {
        // The command as typed, such as "journal sample add", for the messages that name it.
        QString words;
        if (name == QLatin1String("sample")) {
            // The subcommand word is taken off the front, so positional then holds only the
            // sample's name and anything after it; a missing word becomes an empty string and
            // fails as unknown.
            const QString sub = positional.isEmpty() ? QString() : positional.takeFirst();
            const struct {
                const char* name;
                JournalCommand command;
            } known[] = {{"add", JournalCommand::SampleAdd},         {"set", JournalCommand::SampleSet},
                         {"list", JournalCommand::SampleList},       {"show", JournalCommand::SampleShow},
                         {"exclude", JournalCommand::SampleExclude}, {"include", JournalCommand::SampleInclude}};
            bool found = false;
            for (const auto& k : known)
                if (sub == QLatin1String(k.name)) {
                    options.journalCommand = k.command;
                    found = true;
                }
            if (!found) {
                Fail(Errors::UnknownSampleCommand, sub);
                return;
            }
            words = QStringLiteral("journal sample ") + sub;
        } else {
            // "journal protocol" comes through the same entry point but is checked on its own
            // terms.
            ProtocolCommandLine();
            return;
        }
        const JournalCommand command = options.journalCommand;
        // Every sample subcommand but list needs a NAME.
        const bool named = command != JournalCommand::SampleList;
        const bool exclusion = command == JournalCommand::SampleExclude || command == JournalCommand::SampleInclude;
        QStringList allowedFields;
        // add takes the sample fields, and set also takes --new-name; exclude and include list
        // only "--reason", while list and show take no field at all.
        if (command == JournalCommand::SampleAdd || command == JournalCommand::SampleSet)
            allowedFields = SampleFields(command == JournalCommand::SampleSet);
        else if (exclusion)
            allowedFields = QStringList{QStringLiteral("--reason")};
        // A sample's own material is the one field that is also a filter.
        QString filterNotHere;
        // Picks the first filter that does not go with the command: add takes every filter, set
        // only --material, exclude and include only --ids, and list and show none; the isEmpty
        // test keeps the first one found.
        for (const QString& filter : filterOptions)
            if (command != JournalCommand::SampleAdd &&
                !(command == JournalCommand::SampleSet && filter == QLatin1String("--material")) &&
                !(exclusion && filter == QLatin1String("--ids")) && filterNotHere.isEmpty())
                filterNotHere = filter;
        const QString fieldNotHere = FieldNotHere(allowedFields);
        const bool json = command == JournalCommand::SampleList || command == JournalCommand::SampleShow;
        // The checks run in this order, each skipped once one has failed: the name, extra words,
        // filters, fields, --reason, protocol options, --json (list and show only), -o, the ids
        // and reason that exclude and include need, --no-journal and --force. So "journal sample
        // show A B" fails on "B" before anything else is looked at.
        if (named && positional.isEmpty())
            Fail(Errors::MissingSampleName, words);
        else if (positional.size() > (named ? 1 : 0))
            Fail(Errors::ExtraArgument, positional[named ? 1 : 0]);
        else if (!filterNotHere.isEmpty())
            Fail(Errors::OptionNotHere, filterNotHere);
        else if (!fieldNotHere.isEmpty())
            Fail(Errors::OptionNotHere, fieldNotHere);
        else if (sawReason && !exclusion)
            Fail(Errors::OptionNotHere, QStringLiteral("--reason"));
        else if (!protocolOption.isEmpty())
            Fail(Errors::OptionNotHere, protocolOption);
        else if (sawJson && !json)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawOutputOption)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (exclusion && options.idRanges.empty())
            Fail(Errors::MissingIds, words);
        else if (exclusion && options.reason.trimmed().isEmpty())
            Fail(Errors::MissingReason, words);
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        else if (options.force && !sawOutputOption)
            Fail(Errors::OptionNotHere, QStringLiteral("--force"));
        // Stored even when a check failed; ParseCommandLine then drops the options anyway.
        if (named && !positional.isEmpty())
            options.sampleName = positional[0];
        options.json = sawJson;
    }

    // A reference material's fields and the reference and meter of checks, as
    // the fields' table took them (numbers and days checked there).
    void TakeCheckFields()
    {
        // The raw text of a field option, or nothing when it was not given.
        const auto given = [this](const char* name) -> std::optional<QString> {
            const auto found = options.fields.find(QLatin1String(name));
            return found == options.fields.end() ? std::nullopt : std::optional<QString>(found->second);
        };
        std::optional<double> number;
        // A blank --value makes CliNumberOf reset number, so certifiedValue is set to no value and
        // reference add later fails for a missing --value. --uncertainty reuses the same number,
        // which its own CliNumberOf call sets or resets again.
        if (const auto value = given("--value"); value && CliNumberOf(*value, number))
            options.certifiedValue = number;
        if (const auto value = given("--uncertainty"); value && CliNumberOf(*value, number))
            options.expandedUncertainty = number;
        if (const auto value = given("--certificate"))
            options.certificate = *value;
        QDate day;
        // Only a valid day is stored, so a blank --valid-until leaves validUntil as it was.
        if (const auto value = given("--valid-until"); value && CliDateOf(*value, day) && day.isValid())
            options.validUntil = day;
        // Kept apart from options.referenceName, which reference add and reference set fill with
        // their NAME.
        givenReference = given("--reference").value_or(QString());
        if (const auto value = given("--meter"))
            options.meterVersion = *value;
    }

    // journal reference add NAME --value λ --uncertainty U [--certificate TEXT]
    // [--valid-until DATE] | reference set NAME [fields] | reference list
    // [--json] | check add NAME --reference REF --meter VERSION [filters]
    // [--operator NAME --notes TEXT] | checks [--meter VERSION] [--reference
    // NAME] [--json] | control-chart --meter VERSION --reference NAME -o FILE
    void ChecksCommandLine(const QString& name)
    {
        // The command as typed, such as "journal reference add", for the messages; the subcommand
        // is added below.
        QString words = QStringLiteral("journal ") + name;
        if (name == QLatin1String("reference") || name == QLatin1String("check")) {
            const QString sub = positional.isEmpty() ? QString() : positional.takeFirst();
            words += QLatin1Char(' ') + sub;
            // "check" reaches here only with a word after it, since JournalCommandLine keeps
            // "journal check" alone for itself, and "add" is the only subcommand it takes.
            if (name == QLatin1String("check") && sub == QLatin1String("add"))
                options.journalCommand = JournalCommand::CheckAdd;
            else if (name == QLatin1String("check"))
                Fail(Errors::UnknownCheckCommand, sub);
            else if (sub == QLatin1String("add"))
                options.journalCommand = JournalCommand::ReferenceAdd;
            else if (sub == QLatin1String("set"))
                options.journalCommand = JournalCommand::ReferenceSet;
            else if (sub == QLatin1String("list"))
                options.journalCommand = JournalCommand::ReferenceList;
            else
                Fail(Errors::UnknownReferenceCommand, sub);
        } else {
            // "checks" and "control-chart" have no subcommand word of their own.
            options.journalCommand =
                name == QLatin1String("checks") ? JournalCommand::Checks : JournalCommand::ControlChart;
        }
        // An unknown subcommand stops the checks here, before any field is read.
        if (failed)
            return;
        const JournalCommand command = options.journalCommand;
        // reference add and set take the reference's NAME; check add takes a NAME that goes to
        // sampleName.
        const bool named = command == JournalCommand::ReferenceAdd || command == JournalCommand::ReferenceSet ||
                           command == JournalCommand::CheckAdd;
        const bool referenceFields = command == JournalCommand::ReferenceAdd || command == JournalCommand::ReferenceSet;
        const bool json = command == JournalCommand::ReferenceList || command == JournalCommand::Checks;
        const bool checked = command == JournalCommand::CheckAdd || command == JournalCommand::Checks ||
                             command == JournalCommand::ControlChart;
        // check add and control-chart need both a reference and a meter; checks takes them but
        // needs neither.
        const bool needsBoth = command == JournalCommand::CheckAdd || command == JournalCommand::ControlChart;
        QStringList allowed;
        // reference add and set take the reference's own values; the check commands take
        // --reference and --meter, and check add also --operator and --notes; reference list takes
        // none.
        if (referenceFields)
            allowed = QStringList{QStringLiteral("--value"), QStringLiteral("--uncertainty"),
                                  QStringLiteral("--certificate"), QStringLiteral("--valid-until")};
        else if (checked)
            allowed = QStringList{QStringLiteral("--reference"), QStringLiteral("--meter")};
        if (command == JournalCommand::CheckAdd)
            allowed << QStringLiteral("--operator") << QStringLiteral("--notes");
        // Read before the checks below, which test certifiedValue, expandedUncertainty,
        // meterVersion and givenReference.
        TakeCheckFields();
        // The order fixes which error is reported first: names and words, fields, filters (check
        // add alone takes them), protocol options, --json, --iso, -o, --no-journal, then what each
        // command needs. control-chart alone takes -o, needs it, and needs a .pdf, .svg or .png
        // file.
        if (named && positional.isEmpty())
            Fail(Errors::MissingName, words);
        else if (positional.size() > (named ? 1 : 0))
            Fail(Errors::ExtraArgument, positional[named ? 1 : 0]);
        else if (!FieldNotHere(allowed).isEmpty())
            Fail(Errors::OptionNotHere, FieldNotHere(allowed));
        else if (sawJournalFilter && command != JournalCommand::CheckAdd)
            Fail(Errors::OptionNotHere, journalFilterOption);
        else if (!protocolOption.isEmpty())
            Fail(Errors::OptionNotHere, protocolOption);
        else if (sawJson && !json)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawIso)
            Fail(Errors::OptionNotHere, QStringLiteral("--iso"));
        else if (sawOutputOption && command != JournalCommand::ControlChart)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        else if (command == JournalCommand::ReferenceAdd && !options.certifiedValue)
            Fail(Errors::MissingOption, words + QStringLiteral(" --value"));
        else if (command == JournalCommand::ReferenceAdd && !options.expandedUncertainty)
            Fail(Errors::MissingOption, words + QStringLiteral(" --uncertainty"));
        else if (needsBoth && givenReference.isEmpty())
            Fail(Errors::MissingOption, words + QStringLiteral(" --reference"));
        else if (needsBoth && options.meterVersion.isEmpty())
            Fail(Errors::MissingOption, words + QStringLiteral(" --meter"));
        else if (command == JournalCommand::ControlChart && !sawOutputOption)
            Fail(Errors::MissingOutput, words);
        else if (command == JournalCommand::ControlChart && !IsChartFile(outputOption))
            Fail(Errors::ChartExtension, outputOption);
        // check add puts its NAME in sampleName; reference add and set put theirs in
        // referenceName.
        if (named && !positional.isEmpty())
            (command == JournalCommand::CheckAdd ? options.sampleName : options.referenceName) = positional[0];
        // For the check commands, referenceName is the --reference value, empty for checks when it
        // was not given.
        if (checked)
            options.referenceName = givenReference;
        options.output = outputOption;
        options.json = sawJson;
    }

    // The suffix is compared in lower case, so "chart.SVG" passes; a name without a suffix fails.
    static bool IsChartFile(const QString& file)
    {
        const QString suffix = QFileInfo(file).suffix().toLower();
        return suffix == QLatin1String("pdf") || suffix == QLatin1String("svg") || suffix == QLatin1String("png");
    }

    void ProtocolCommandLine()
    {
        // One row per protocol subcommand: the protocol options it takes, the count of words it
        // takes after its own word, and whether -o is allowed and needed.
        const struct {
            const char* word;
            JournalCommand command;
            const char* options; // the protocol options it takes, blank-separated
            // A negative count, as for list, requires no word but still allows abs(count) of them.
            int arguments;       // after the word: a name or number, and a file for verify
            bool output;         // -o: 0 never, else allowed
            bool needsOutput;
        } subcommands[] = {
            {"issue", JournalCommand::ProtocolIssue, "--reason --despite-warnings", 1, true, false},
            {"get", JournalCommand::ProtocolGet, "--revision", 1, true, true},
            {"verify", JournalCommand::ProtocolVerify, "--revision", 2, false, false},
            {"list", JournalCommand::ProtocolList, "", -1, false, false},
        };
        // The subcommand is found by the first positional word; any other first word, or none,
        // makes the line a draft protocol, and that word is then the sample's name.
        const auto* sub = std::find_if(std::begin(subcommands), std::end(subcommands), [&](const auto& s) {
            return !positional.isEmpty() && positional[0] == QLatin1String(s.word);
        });
        const bool draft = sub == std::end(subcommands);
        const QString words =
            draft ? QStringLiteral("journal protocol") : QStringLiteral("journal protocol ") + QLatin1String(sub->word);
        if (!draft)
            positional.removeFirst();
        options.journalCommand = draft ? JournalCommand::Protocol : sub->command;
        // A draft takes --lab-name and --lab-address; the subcommands take the options in their
        // row, split on blanks, so list's empty string allows none.
        const QStringList allowed = QString::fromLatin1(draft ? "--lab-name --lab-address" : sub->options)
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int arguments = draft ? 1 : sub->arguments;
        const bool output = draft || sub->output;
        const bool needsOutput = draft || sub->needsOutput;
        // get and verify take a report number; issue and drafts take a sample's name.
        const bool byNumber =
            !draft && (sub->command == JournalCommand::ProtocolGet || sub->command == JournalCommand::ProtocolVerify);
        // Fails for each protocol option not allowed, but Fail keeps only the first, which is the
        // first such option on the line.
        for (const QString& given : protocolOptions)
            if (!allowed.contains(given))
                Fail(Errors::OptionNotHere, given);
        // For example, "journal protocol verify 12" fails for the missing file, and "journal
        // protocol list A B" fails on "B", since abs(-1) allows one word. Further down,
        // FieldNotHere against this protocol list rejects every record field, no field name being
        // in it; any -o file must end in .pdf.
        if (arguments > 0 && positional.isEmpty())
            Fail(byNumber ? Errors::MissingNumber : Errors::MissingSampleName, words);
        else if (arguments == 2 && positional.size() < 2)
            Fail(Errors::MissingFile, words);
        else if (positional.size() > std::abs(arguments))
            Fail(Errors::ExtraArgument, positional[std::abs(arguments)]);
        else if (sawJournalFilter)
            Fail(Errors::OptionNotHere, journalFilterOption);
        else if (!FieldNotHere(allowed).isEmpty())
            Fail(Errors::OptionNotHere, FieldNotHere(allowed));
        else if (sawReason && !allowed.contains(QLatin1String("--reason")))
            Fail(Errors::OptionNotHere, QStringLiteral("--reason"));
        else if (sawJson)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawOutputOption && !output)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (needsOutput && !sawOutputOption)
            Fail(Errors::MissingOutput, words);
        else if (sawOutputOption && QFileInfo(outputOption).suffix().toLower() != QLatin1String("pdf"))
            Fail(Errors::PdfExtension, outputOption);
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        // "journal protocol verify 12 copy.pdf" sets reportNumber to "12" and inputs to
        // {"copy.pdf"}; for issue and drafts the first word is the sample's name.
        if (!positional.isEmpty())
            (byNumber ? options.reportNumber : options.sampleName) = positional[0];
        if (positional.size() > 1)
            options.inputs = {positional[1]};
        options.output = outputOption;
    }

    // lab show [--json] | set [fields] [--reason TEXT] | meter add|set VERSION
    // [fields] | meter list [--json]
    void LaboratoryCommandLine()
    {
        // Set first, so the command is known even when a subcommand fails below.
        options.command = CliCommand::Laboratory;
        // A missing subcommand becomes an empty string and fails as unknown below.
        const QString sub = positional.isEmpty() ? QString() : positional.takeFirst();
        QString words = QStringLiteral("lab ") + sub;
        QStringList allowedFields;
        bool versioned = false;
        if (sub == QLatin1String("show")) {
            options.laboratoryCommand = LaboratoryCommand::Show;
        } else if (sub == QLatin1String("set")) {
            options.laboratoryCommand = LaboratoryCommand::Set;
            // lab set takes the laboratory's fields and is the only lab command that accepts
            // --reason, as checked below.
            allowedFields = QStringList{QStringLiteral("--name"),           QStringLiteral("--address"),
                                        QStringLiteral("--accreditation"),  QStringLiteral("--checked-by"),
                                        QStringLiteral("--head"),           QStringLiteral("--method"),
                                        QStringLiteral("--check-interval"), QStringLiteral("--reason")};
        } else if (sub == QLatin1String("meter")) {
            const QString meter = positional.isEmpty() ? QString() : positional.takeFirst();
            words += QLatin1Char(' ') + meter;
            // meter add and set take the meter's VERSION, the version text as the meter reports
            // it, as the one word after them.
            if (meter == QLatin1String("add") || meter == QLatin1String("set")) {
                options.laboratoryCommand =
                    meter == QLatin1String("add") ? LaboratoryCommand::MeterAdd : LaboratoryCommand::MeterSet;
                allowedFields = QStringList{QStringLiteral("--serial"), QStringLiteral("--certificate"),
                                            QStringLiteral("--valid-until"), QStringLiteral("--error-limit")};
                versioned = true;
            } else if (meter == QLatin1String("list")) {
                options.laboratoryCommand = LaboratoryCommand::MeterList;
            } else {
                Fail(Errors::UnknownMeterCommand, meter);
                return;
            }
        } else {
            Fail(Errors::UnknownLabCommand, sub);
            return;
        }
        const LaboratoryCommand command = options.laboratoryCommand;
        const QString fieldNotHere = FieldNotHere(allowedFields);
        const bool json = command == LaboratoryCommand::Show || command == LaboratoryCommand::MeterList;
        // The checks run in order, each skipped once one has failed: VERSION and extra words,
        // filters, fields, --reason, --sample, protocol options, --json (show and meter list
        // only), -o, --iso, --force and --no-journal.
        if (versioned && positional.isEmpty())
            Fail(Errors::MissingMeterVersion, words);
        else if (positional.size() > (versioned ? 1 : 0))
            Fail(Errors::ExtraArgument, positional[versioned ? 1 : 0]);
        else if (sawJournalFilter)
            Fail(Errors::OptionNotHere, journalFilterOption);
        else if (!fieldNotHere.isEmpty())
            Fail(Errors::OptionNotHere, fieldNotHere);
        else if (sawReason && command != LaboratoryCommand::Set)
            Fail(Errors::OptionNotHere, QStringLiteral("--reason"));
        else if (options.historySample)
            Fail(Errors::OptionNotHere, QStringLiteral("--sample"));
        else if (!protocolOption.isEmpty())
            Fail(Errors::OptionNotHere, protocolOption);
        else if (sawJson && !json)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawOutputOption)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (sawIso)
            Fail(Errors::OptionNotHere, QStringLiteral("--iso"));
        else if (options.force)
            Fail(Errors::OptionNotHere, QStringLiteral("--force"));
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        // The VERSION word goes to meterVersion only for meter add and set.
        if (versioned && !positional.isEmpty())
            options.meterVersion = positional[0];
        options.json = sawJson;
    }

    // --reason and --sample belong to a few journal commands only.
    bool JournalChangeOptionsAbsent()
    {
        // Returns Fail's false, so the caller stops; true when neither option was given.
        if (sawReason)
            return Fail(Errors::OptionNotHere, QStringLiteral("--reason"));
        if (options.historySample)
            return Fail(Errors::OptionNotHere, QStringLiteral("--sample"));
        return true;
    }

    // "1,2,7-9": numbers and ranges, each range low to high, the whole list
    // within kMaxIds; false for anything else. Kept as ranges: spelt out
    // only against the journal's largest number.
    bool IdsOf(const QString& text, std::vector<std::pair<qint64, qint64>>& ranges) const
    {
        ranges.clear();
        qint64 count = 0;
        // An empty part, as in "1,,2" or after a trailing comma, fails, since "" is not a number;
        // overlapping ranges such as "1-5,3-4" are accepted and counted twice, as 7.
        for (const QString& part : text.split(QLatin1Char(','))) {
            const QStringList ends = part.trimmed().split(QLatin1Char('-'));
            bool firstOk = false;
            bool lastOk = false;
            const qint64 first = ends.value(0).toLongLong(&firstOk);
            const qint64 last = ends.size() == 2 ? ends[1].toLongLong(&lastOk) : first;
            // Each part needs at most one '-', whole numbers at both ends, a first id of at least
            // 1 and a last not below the first. The count test, written as last - first >= kMaxIds
            // - count, stays within range even for "1-9999999999": "1-1000000" passes with a count
            // of 1000000, and any part after it then fails. first < 1 is tested before the
            // subtraction, so it runs only on positive ends.
            if (ends.size() > 2 || !firstOk || (ends.size() == 2 && !lastOk) || first < 1 || last < first ||
                last - first >= kMaxIds - count)
                return false;
            // For "1,2,7-9" the ranges are (1,1), (2,2) and (7,9), and the count ends at 5.
            count += last - first + 1;
            ranges.emplace_back(first, last);
        }
        return !ranges.empty();
    }

    void SetJournalFilter(const QString& name, const QString& value)
    {
        if (name == QLatin1String("--material")) {
            options.material = value;
            options.materialGiven = true;
        } else if (name == QLatin1String("--text")) {
            options.text = value;
        } else if (name == QLatin1String("--ids")) {
            // The text is kept as typed beside the parsed ranges.
            options.idsText = value;
            if (!IdsOf(value, options.idRanges))
                Fail(Errors::BadIds, value);
        } else if (name == QLatin1String("--from") || name == QLatin1String("--to")) {
            // Read as an ISO date first, then as day.month.year; a text that is neither fails with
            // BadDate.
            QDate date = QDate::fromString(value, Qt::ISODate);
            if (!date.isValid())
                date = QDate::fromString(value, QStringLiteral("dd.MM.yyyy"));
            if (!date.isValid())
                Fail(Errors::BadDate, value);
            (name == QLatin1String("--from") ? options.from : options.to) = date;
        } else {
            // --min and --max accept a comma as the decimal mark, so "0,15" reads as 0.15.
            QString plain = value.trimmed();
            plain.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double number = plain.toDouble(&ok);
            // "inf" and "nan" read as numbers, but bound nothing a value can be.
            if (!ok || !std::isfinite(number))
                Fail(Errors::BadValue, QStringLiteral("%1 \"%2\"").arg(name, value));
            (name == QLatin1String("--min") ? options.minValue : options.maxValue) = number;
        }
    }

    // journal import FILE... | list [--json] [-o FILE] | stats | export -o FILE
    void JournalCommandLine()
    {
        // Set first, so the command is known even when the subcommand fails.
        options.command = CliCommand::Journal;
        // "journal" alone fails, with an empty word in the message.
        if (positional.isEmpty()) {
            Fail(Errors::UnknownJournalCommand, QString());
            return;
        }
        const QString name = positional.takeFirst();
        const struct {
            const char* name;
            JournalCommand command;
        } known[] = {{"import", JournalCommand::Import},
                     {"list", JournalCommand::List},
                     {"stats", JournalCommand::Stats},
                     {"export", JournalCommand::Export},
                     // The name of before the journal kept everything: the same withdrawal, its reason asked.
                     {"remove", JournalCommand::Withdraw},
                     {"withdraw", JournalCommand::Withdraw},
                     {"put-back", JournalCommand::PutBack},
                     {"verify", JournalCommand::Verify},
                     {"grant", JournalCommand::Grant},
                     {"history", JournalCommand::History},
                     {"check", JournalCommand::Check},
                     {"note", JournalCommand::Note},
                     {"send", JournalCommand::Send}};
        // The loop also sets journalCommand for "check"; when check has further words,
        // ChecksCommandLine below sets it again.
        bool found = false;
        for (const auto& k : known)
            if (name == QLatin1String(k.name)) {
                options.journalCommand = k.command;
                found = true;
            }
        // "journal check" alone checks the journal whole; "check add" makes a check of a meter.
        if (name == QLatin1String("reference") || (name == QLatin1String("check") && !positional.isEmpty()) ||
            name == QLatin1String("checks") || name == QLatin1String("control-chart")) {
            // The check commands reject --reason and --sample before their own checks run.
            if (sawReason)
                Fail(Errors::OptionNotHere, QStringLiteral("--reason"));
            else if (options.historySample)
                Fail(Errors::OptionNotHere, QStringLiteral("--sample"));
            else
                ChecksCommandLine(name);
            return;
        }
        // --reason is not rejected here, since sample exclude, sample include and protocol issue
        // take it.
        if (name == QLatin1String("sample") || name == QLatin1String("protocol")) {
            if (options.historySample)
                Fail(Errors::OptionNotHere, QStringLiteral("--sample"));
            else
                SampleCommandLine(name);
            return;
        }
        if (!found) {
            Fail(Errors::UnknownJournalCommand, name);
            return;
        }
        // Record fields and protocol options go with none of the commands left.
        if (!sampleOption.isEmpty() || !protocolOption.isEmpty()) {
            Fail(Errors::OptionNotHere, sampleOption.isEmpty() ? protocolOption : sampleOption);
            return;
        }
        const JournalCommand command = options.journalCommand;
        const QString words = QStringLiteral("journal ") + name;
        // withdraw and put-back work on --ids and need a reason; verify, grant, check and send
        // take no filter at all.
        const bool byIds = command == JournalCommand::Withdraw || command == JournalCommand::PutBack;
        const bool unfiltered = command == JournalCommand::Verify || command == JournalCommand::Grant ||
                                command == JournalCommand::Check || command == JournalCommand::Send;
        if (sawClear && command != JournalCommand::Note) {
            Fail(Errors::OptionNotHere, QStringLiteral("--clear"));
            return;
        }
        if (command == JournalCommand::Note) {
            NoteCommandLine();
            return;
        }
        // The grant checks come first and leave exactly two words, LOGIN and RIGHTS, so
        // positional[1] exists whenever it is read. Then the file for import, extra words,
        // filters, ids, reason, --sample (history only, and not with --ids), --json (list and
        // history), -o (list and export, a table file), --no-journal and --force.
        if (command == JournalCommand::Grant && positional.size() < 2)
            Fail(Errors::MissingGrant, words);
        else if (command == JournalCommand::Grant && positional.size() > 2)
            Fail(Errors::ExtraArgument, positional[2]);
        else if (command == JournalCommand::Grant && positional[1] != QLatin1String("reader") &&
                 positional[1] != QLatin1String("technician") && positional[1] != QLatin1String("head"))
            Fail(Errors::BadGrant, positional[1]);
        else if (command == JournalCommand::Import && positional.isEmpty())
            Fail(Errors::MissingFile, QStringLiteral("journal import"));
        else if (command != JournalCommand::Import && command != JournalCommand::Grant && !positional.isEmpty())
            Fail(Errors::ExtraArgument, positional[0]);
        else if ((command == JournalCommand::Import || command == JournalCommand::Check ||
                  command == JournalCommand::Send) &&
                 sawJournalFilter)
            Fail(Errors::OptionNotHere, journalFilterOption);
        else if ((byIds || command == JournalCommand::History) && !otherThanIds.isEmpty())
            Fail(Errors::OptionNotHere, otherThanIds);
        else if (unfiltered && sawJournalFilter)
            Fail(Errors::OptionNotHere, journalFilterOption);
        else if (byIds && options.idRanges.empty())
            Fail(Errors::MissingIds, words);
        else if (byIds && options.reason.trimmed().isEmpty())
            Fail(Errors::MissingReason, words);
        else if (!byIds && sawReason)
            Fail(Errors::OptionNotHere, QStringLiteral("--reason"));
        else if (options.historySample && command != JournalCommand::History)
            Fail(Errors::OptionNotHere, QStringLiteral("--sample"));
        else if (options.historySample && !options.idRanges.empty())
            Fail(Errors::OptionNotHere, QStringLiteral("--ids"));
        else if (sawJson && command != JournalCommand::List && command != JournalCommand::History)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        else if (sawOutputOption && command != JournalCommand::List && command != JournalCommand::Export)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        else if (command == JournalCommand::Export && !sawOutputOption)
            Fail(Errors::MissingOutput, QStringLiteral("journal export"));
        else if (sawOutputOption && !TableFormatOf(outputOption))
            Fail(Errors::TableExtension, outputOption);
        else if (options.noJournal)
            Fail(Errors::OptionNotHere, QStringLiteral("--no-journal"));
        else if (options.force && !sawOutputOption)
            Fail(Errors::OptionNotHere, QStringLiteral("--force"));
        // For grant, the two words are the login and its rights.
        if (command == JournalCommand::Grant && positional.size() == 2) {
            options.grantLogin = positional[0];
            options.grantRole = positional[1];
        } else {
            // For import, the files; for the other commands, positional is empty by this point.
            options.inputs = positional;
        }
        options.output = outputOption;
        options.json = sawJson;
    }

    // journal note --ids LIST TEXT | journal note --ids LIST --clear
    void NoteCommandLine()
    {
        // journal note takes --ids only and needs them; its text is one word, or none with
        // --clear. An empty text word fails with MissingNote, like a missing one.
        if (!otherThanIds.isEmpty())
            Fail(Errors::OptionNotHere, otherThanIds);
        else if (options.idRanges.empty())
            Fail(Errors::MissingIds, QStringLiteral("journal note"));
        else if (sawReason)
            Fail(Errors::OptionNotHere, QStringLiteral("--reason"));
        else if (options.historySample)
            Fail(Errors::OptionNotHere, QStringLiteral("--sample"));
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
        // With --clear the text is left empty whatever was typed.
        options.noteText = sawClear ? QString() : positional.value(0);
    }

    // The command's own arguments, counted and checked.
    void Command()
    {
        // An empty line, or options alone, fails with NoCommand.
        if (positional.isEmpty()) {
            Fail(Errors::NoCommand);
            return;
        }
        const QString name = positional.takeFirst();
        // journal and lab are dispatched before the checks below, because they take filters,
        // fields and --reason that every other command rejects.
        if (name == QLatin1String("journal")) {
            JournalCommandLine();
            return;
        }
        if (name == QLatin1String("lab")) {
            LaboratoryCommandLine();
            return;
        }
        if (sawJournalFilter) {
            Fail(Errors::OptionNotHere, journalFilterOption);
            return;
        }
        if (!JournalChangeOptionsAbsent())
            return;
        if (!sampleOption.isEmpty() || !protocolOption.isEmpty()) {
            Fail(Errors::OptionNotHere, sampleOption.isEmpty() ? protocolOption : sampleOption);
            return;
        }
        // files is the count of positional words a command takes after its name.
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
        // These failures do not return; Fail keeps the first, so the checks after it change
        // nothing in the error.
        if (sawOutputOption && options.command != CliCommand::Read)
            Fail(Errors::OptionNotHere, QStringLiteral("-o"));
        // read, convert and stats produce measurement tables, and they alone take --iso; materials
        // also takes --json.
        const bool tables = options.command == CliCommand::Read || options.command == CliCommand::Convert ||
                            options.command == CliCommand::Stats;
        if (sawJson && !tables && options.command != CliCommand::Materials)
            Fail(Errors::OptionNotHere, QStringLiteral("--json"));
        if (sawIso && !tables)
            Fail(Errors::OptionNotHere, QStringLiteral("--iso"));
        options.json = sawJson;
        options.iso = sawIso;
        // --force goes only with commands that write a file.
        const bool writesAFile = options.command == CliCommand::Read || options.command == CliCommand::Convert ||
                                 options.command == CliCommand::Screenshot;
        if (options.force && !writesAFile)
            Fail(Errors::OptionNotHere, QStringLiteral("--force"));
        FilesOf(options.command);
    }

    void FilesOf(CliCommand command)
    {
        // The count checks in Command leave positional holding exactly the command's files here.
        switch (command) {
        case CliCommand::Read:
            options.output = outputOption;
            // read writes to -o only when it was given; JSON output skips the table suffix check.
            if (sawOutputOption && !options.json && !TableFormatOf(options.output))
                Fail(Errors::TableExtension, options.output);
            break;
        case CliCommand::Convert:
            options.input = positional[0];
            options.output = positional[1];
            // A JSON conversion skips the suffix check, which also lets its empty output from
            // "convert A --json" through.
            if (!options.json && !TableFormatOf(options.output))
                Fail(Errors::TableExtension, options.output);
            break;
        case CliCommand::Screenshot: {
            options.output = positional[0];
            const QString suffix = QFileInfo(options.output).suffix().toLower();
            // The suffix is compared in lower case, so "shot.PNG" passes.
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

// Any language but 1 gives the Russian text; the argument is filled in only where the text has a
// "%1".
QString CliUsageError::Message() const
{
    const QString& message = text[language == 1 ? 1 : 0];
    return message.contains(QLatin1String("%1")) ? message.arg(argument) : message;
}

// Only a failure between Walk and Command makes the options empty; the error is returned in every
// case, and its language serves for the usage text as well.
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

// Chosen by the suffix after the last dot, in any case: "a.XLSX" is a workbook and "data.tar.csv"
// is CSV; no suffix, or any other, gives no format.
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

// A blank text is accepted as no number and resets number; otherwise a comma is read as the
// decimal point, so "0,15" gives 0.15, while "1,234.5" becomes "1.234.5" and fails. Infinities and
// NaN fail as well.
bool CliNumberOf(const QString& text, std::optional<double>& number)
{
    QString plain = text.trimmed();
    if (plain.isEmpty()) {
        number.reset();
        return true;
    }
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    number = value;
    return true;
}

// A blank text is accepted and gives an invalid day; otherwise an ISO date is tried first, then
// day.month.year, and the result tells whether either matched.
bool CliDateOf(const QString& text, QDate& day)
{
    const QString plain = text.trimmed();
    if (plain.isEmpty()) {
        day = QDate();
        return true;
    }
    day = QDate::fromString(plain, Qt::ISODate);
    if (!day.isValid())
        day = QDate::fromString(plain, QStringLiteral("dd.MM.yyyy"));
    return day.isValid();
}

// Any language but 1 gives the Russian usage text.
QString UsageText(std::int8_t language)
{
    return CliTexts::Usage[language == 1 ? 1 : 0];
}

// Each range is cut at largest, and a range that starts beyond it gives no result at all. With
// ranges (1,3) and (8,12) and largest 10, the ids are 1, 2, 3, 8, 9 and 10; (11,12) with largest
// 10 gives nothing; no ranges give an empty list.
std::optional<std::vector<qint64>> SpeltOutIds(const std::vector<std::pair<qint64, qint64>>& ranges, qint64 largest)
{
    std::vector<qint64> ids;
    for (const auto& [first, last] : ranges) {
        if (first > largest)
            return std::nullopt;
        for (qint64 id = first; id <= std::min(last, largest); ++id)
            ids.push_back(id);
    }
    return ids;
}

// Matches whole words anywhere on the line, in any order and case-sensitively, so "journal" with
// either "protocol" or "control-chart" as a separate argument anywhere, even as an option's value,
// counts.
bool CliNeedsPainting(const QStringList& arguments)
{
    return arguments.contains(QLatin1String("journal")) &&
           (arguments.contains(QLatin1String("protocol")) || arguments.contains(QLatin1String("control-chart")));
}
