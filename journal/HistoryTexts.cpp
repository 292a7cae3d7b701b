// The history's entries as people read them.

#include "journal/JournalHistory.h"

#include "texts/Language.h"
#include "texts/Plural.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

namespace Texts {
// Each pair holds the Russian text and then the English text.
const TextPair Import = {QStringLiteral("Добавление"), QStringLiteral("Import")};
const TextPair Note = {QStringLiteral("Примечание"), QStringLiteral("Notes")};
const TextPair Withdraw = {QStringLiteral("Изъятие"), QStringLiteral("Withdrawal")};
const TextPair PutBack = {QStringLiteral("Возврат"), QStringLiteral("Put back")};
const TextPair Exclude = {QStringLiteral("Исключение из расчёта"), QStringLiteral("Excluded from figures")};
const TextPair Include = {QStringLiteral("Возврат в расчёт"), QStringLiteral("Included in figures")};
const TextPair SampleAdd = {QStringLiteral("Образец создан"), QStringLiteral("Sample made")};
const TextPair SampleSet = {QStringLiteral("Образец изменён"), QStringLiteral("Sample changed")};
const TextPair ReportIssue = {QStringLiteral("Протокол выпущен"), QStringLiteral("Report issued")};
const TextPair Laboratory = {QStringLiteral("Лаборатория"), QStringLiteral("Laboratory")};
const TextPair Meter = {QStringLiteral("Прибор"), QStringLiteral("Meter")};
const TextPair Reference = {QStringLiteral("Эталон"), QStringLiteral("Reference material")};
const TextPair Grant = {QStringLiteral("Права"), QStringLiteral("Rights")};
const TextPair InJournal = {QStringLiteral("в журнале"), QStringLiteral("in the journal")};
const TextPair Withdrawn = {QStringLiteral("изъято"), QStringLiteral("withdrawn")};
const TextPair NoNotes = {QStringLiteral("(нет)"), QStringLiteral("(none)")};
// %1 the file.
const TextPair FromFile = {QStringLiteral("из файла %1"), QStringLiteral("from the file %1")};
// %1 when the meter was read (UTC), %2 its version text.
const TextPair FromMeter = {QStringLiteral("из прибора %2, прочитан %1"), QStringLiteral("from the meter %2, read %1")};
// %1 new, %2 already there.
const CountedText Counts = {QStringLiteral("%1 новое, %2 уже было"), QStringLiteral("%1 новых, %2 уже было"),
                            QStringLiteral("%1 новых, %2 уже было"), QStringLiteral("%1 new, %2 already there"),
                            QStringLiteral("%1 new, %2 already there")};
// Passed with a count to Counted: three Russian forms, then the English singular and plural forms.
const CountedText Members = {QStringLiteral("%1 измерение"), QStringLiteral("%1 измерения"),
                             QStringLiteral("%1 измерений"), QStringLiteral("%1 measurement"),
                             QStringLiteral("%1 measurements")};
} // namespace Texts

// What an import's or a sample's entry keeps for the journal's own checks,
// not for reading.
const QStringList kBulky = {QStringLiteral("ids"), QStringLiteral("checks"), QStringLiteral("digest"),
                            QStringLiteral("members"), QStringLiteral("id")};

// Null, undefined and empty strings show as a dash; numbers use up to 15 significant digits, so
// 0.1 shows as 0.1; arrays and objects show as compact JSON.
QString ValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("—");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String:
        return value.toString().isEmpty() ? QStringLiteral("—") : value.toString();
    default:
        // Only arrays and objects reach this case.
        return QString::fromUtf8(
            QJsonDocument(value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                .toJson(QJsonDocument::Compact));
    }
}

// The fields that differ: "name: old → new; …"; of a new record, its fields.
QString FieldChanges(const QJsonObject& before, const QJsonObject& after)
{
    // Keys from both sides, with duplicates removed and sorted, so the parts come out in
    // alphabetical order.
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    keys.sort();
    QStringList parts;
    for (const QString& key : keys) {
        // A key missing on one side compares as Undefined, so a field that was added or removed
        // still shows, with a dash on the missing side.
        if (kBulky.contains(key) || before.value(key) == after.value(key))
            continue;
        // A new record says only the fields it was given.
        if (before.isEmpty() && ValueText(after.value(key)) == QStringLiteral("—"))
            continue;
        // before {"name":"A"} and after {"name":"B"} give "name: A → B"; a new record with name B
        // gives "name: B".
        if (before.isEmpty())
            parts << QStringLiteral("%1: %2").arg(key, ValueText(after.value(key)));
        else
            parts << QStringLiteral("%1: %2 → %3").arg(key, ValueText(before.value(key)), ValueText(after.value(key)));
    }
    return parts.join(QStringLiteral("; "));
}

QString ImportText(const QJsonObject& after)
{
    const QString file = after.value(QStringLiteral("file")).toString();
    // A file name selects the file text; otherwise the meter's read time and version text are
    // used, and a missing value shows as a dash.
    const QString source = !file.isEmpty() ? Tr(Texts::FromFile).arg(file)
                                           : Tr(Texts::FromMeter)
                                                 .arg(ValueText(after.value(QStringLiteral("read_at"))),
                                                      ValueText(after.value(QStringLiteral("meter_version"))));
    // The form of Counts is chosen by the number added; a missing "known" reads as 0.
    const qint64 added = after.value(QStringLiteral("added")).toInteger();
    return source + QStringLiteral(": ") +
           Tr(Texts::Counts, added).arg(added).arg(after.value(QStringLiteral("known")).toInteger());
}

} // namespace

// Gives the display word for each kind in the table; any other kind is shown as its stored string.
QString HistoryKindText(const QString& kind)
{
    // The table holds references to the constants rather than copies of them.
    const struct {
        const QString& kind;
        const TextPair& text;
    } known[] = {{HistoryKind::Import, Texts::Import},
                 {HistoryKind::Note, Texts::Note},
                 {HistoryKind::Withdraw, Texts::Withdraw},
                 {HistoryKind::PutBack, Texts::PutBack},
                 {HistoryKind::Exclude, Texts::Exclude},
                 {HistoryKind::Include, Texts::Include},
                 {HistoryKind::SampleAdd, Texts::SampleAdd},
                 {HistoryKind::SampleSet, Texts::SampleSet},
                 {HistoryKind::ReportIssue, Texts::ReportIssue},
                 {HistoryKind::Laboratory, Texts::Laboratory},
                 {HistoryKind::Meter, Texts::Meter},
                 {HistoryKind::Reference, Texts::Reference},
                 {HistoryKind::Grant, Texts::Grant}};
    for (const auto& k : known)
        if (k.kind == kind)
            return Tr(k.text);
    return kind;
}

QString HistoryChangeText(const HistoryEntry& entry)
{
    // An import shows only its after state: where it came from and its counts.
    if (entry.Kind == HistoryKind::Import)
        return ImportText(entry.After);
    // An empty side shows as "(none)", so a first note reads "(none) → text".
    if (entry.Kind == HistoryKind::Note) {
        const auto notes = [](const QJsonObject& state) {
            const QString text = state.value(QStringLiteral("notes")).toString();
            return text.isEmpty() ? Tr(Texts::NoNotes) : text;
        };
        return notes(entry.Before) + QStringLiteral(" → ") + notes(entry.After);
    }
    // Withdrawal and putting back show the state change, in the journal versus withdrawn, in the
    // matching direction.
    if (entry.Kind == HistoryKind::Withdraw || entry.Kind == HistoryKind::PutBack) {
        const bool withdrawn = entry.Kind == HistoryKind::Withdraw;
        return Tr(withdrawn ? Texts::InJournal : Texts::Withdrawn) + QStringLiteral(" → ") +
               Tr(withdrawn ? Texts::Withdrawn : Texts::InJournal);
    }
    // Every other kind shows its differing fields.
    QString text = FieldChanges(entry.Before, entry.After);
    if (entry.Kind == HistoryKind::SampleAdd) {
        // "members" is one of the bulky keys, so a new sample shows the number of its members
        // instead, for example "3 measurements; name: A".
        const qint64 members = entry.After.value(QStringLiteral("members")).toArray().size();
        text = Counted(Texts::Members, members) + (text.isEmpty() ? QString() : QStringLiteral("; ") + text);
    }
    return text;
}
