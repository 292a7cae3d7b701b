/*
 * Runs the journal subcommands that work on its record of changes: withdraw, put-back, verify,
 * grant and history. RunHistoryCommand opens the journal through WithJournal and switches on the
 * journal command inside its callback, so each subcommand works on the journal already opened.
 * History entries come out either as an indented JSON array or as one tab-separated line each,
 * with moments always in UTC. Counts and confirmations go to standard error; history and verify
 * mismatches are the result on standard output.
 */
#include "cli/CliHistory.h"

#include "cli/JournalSession.h"
#include "journal/Journal.h"
#include "journal/JournalHistory.h"
#include "journal/JournalRights.h"
#include "journal/JournalVerify.h"
#include "texts/Language.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

namespace Texts {
// %1 the number of measurements.
const TextPair Withdrawn = {QStringLiteral("Изъято измерений: %1"), QStringLiteral("Measurements withdrawn: %1")};
const TextPair PutBack = {QStringLiteral("Возвращено измерений: %1"), QStringLiteral("Measurements put back: %1")};
// %1 the login, %2 the group role.
const TextPair Granted = {QStringLiteral("%1 теперь в роли %2"), QStringLiteral("%1 is now in the role %2")};
// Said on standard error while the empty result is still written, so a script reading standard
// output simply gets nothing.
const TextPair NoHistory = {QStringLiteral("В истории нет записей об этом."),
                            QStringLiteral("The history has no entries about it.")};
} // namespace Texts

// Moments of the history are UTC, written so whatever the desktop.
QString MomentText(const QDateTime& at)
{
    // Converting first makes the text the same on any desktop: 12:00 at +03:00 is written as 09:00
    // with a trailing Z.
    return at.toUTC().toString(Qt::ISODate);
}

QByteArray HistoryJsonText(const std::vector<HistoryEntry>& entries)
{
    QJsonArray array;
    // Each entry becomes an object of nine keys; the hash bytes are written as lowercase hex text.
    for (const HistoryEntry& e : entries)
        array.append(QJsonObject{{QStringLiteral("id"), e.Id},
                                 {QStringLiteral("at"), MomentText(e.At)},
                                 {QStringLiteral("who"), e.Who},
                                 {QStringLiteral("kind"), e.Kind},
                                 {QStringLiteral("subject"), e.Subject},
                                 {QStringLiteral("before"), e.Before},
                                 {QStringLiteral("after"), e.After},
                                 {QStringLiteral("why"), e.Why},
                                 {QStringLiteral("hash"), QString::fromLatin1(e.Hash.toHex())}});
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// One line an entry, tab-separated: when, who, what kind, about what, what
// changed (before → after), why. A tab or line break inside a field would
// break the line: they become spaces.
QByteArray HistoryText(const std::vector<HistoryEntry>& entries)
{
    // Takes the text by value and replaces each tab, LF and CR with a space, so "a\tb" becomes "a
    // b" and one entry stays one line with seven fields; the id and the moment cannot hold these
    // characters and skip it.
    const auto cell = [](QString text) {
        for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
            text.replace(c, QLatin1Char(' '));
        return text;
    };
    QByteArray text;
    for (const HistoryEntry& e : entries) {
        const QStringList fields{
            QString::number(e.Id), MomentText(e.At),           cell(e.Who), cell(HistoryKindText(e.Kind)),
            cell(e.Subject),       cell(HistoryChangeText(e)), cell(e.Why)};
        text += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    return text;
}

int History(const CliOptions& options, const Journal& journal, CliOutput& out)
{
    // The selection is by precedence: a sample given on the command line wins over ids, and ids
    // win over the whole history.
    const std::vector<HistoryEntry> entries = options.historySample  ? SampleHistory(journal, *options.historySample)
                                              : !options.ids.empty() ? MeasurementHistory(journal, options.ids)
                                                                     : WholeHistory(journal);
    if (options.json)
        return out.Result(HistoryJsonText(entries));
    // An empty history is still a result: the note goes to standard error and the status is the
    // one from writing the empty text.
    if (entries.empty())
        out.Say(Tr(Texts::NoHistory));
    return out.Result(HistoryText(entries));
}

int Verify(const Journal& journal, CliOutput& out)
{
    const JournalVerification verification = VerifyJournal(journal);
    // A journal that matches its history prints only the summary on standard error and gives 0.
    if (verification.Good()) {
        out.Say(VerificationSummary(verification));
        return ceOk;
    }
    // What does not match is the result: on standard output, the summary line first.
    const CliExit written = out.Result((VerificationSummary(verification) + QLatin1Char('\n')).toUtf8());
    // A mismatch gives ceJournal (8) once the list is written; if writing standard output itself
    // failed, that failure's status is returned instead.
    return written == ceOk ? ceJournal : written;
}

int Grant(const CliOptions& options, const Journal& journal, CliOutput& out)
{
    // The role starts as Reader and is whatever JournalRoleNamed leaves it after reading the role
    // name from the command line.
    JournalRole role = JournalRole::Reader;
    JournalRoleNamed(options.grantRole, role);
    GrantJournalRole(journal, options.grantLogin, role);
    out.Say(Tr(Texts::Granted).arg(options.grantLogin, GroupRoleName(role)));
    return ceOk;
}

} // namespace

int RunHistoryCommand(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) {
        switch (options.journalCommand) {
        case JournalCommand::Withdraw:
            // Withdraw returns how many measurements it changed, and that count fills the message;
            // the cast keeps every branch of the callback returning int.
            out.Say(Tr(Texts::Withdrawn).arg(journal.Withdraw(options.ids, options.reason)));
            return static_cast<int>(ceOk);
        case JournalCommand::PutBack:
            out.Say(Tr(Texts::PutBack).arg(journal.PutBack(options.ids, options.reason)));
            return static_cast<int>(ceOk);
        case JournalCommand::Verify:
            return Verify(journal, out);
        case JournalCommand::Grant:
            return Grant(options, journal, out);
        case JournalCommand::History:
            return History(options, journal, out);
        // Only the five subcommands above are sent here by the dispatcher, so this branch is
        // reached only with some other value.
        default:
            return static_cast<int>(ceFailure);
        }
    });
}
