#pragma once
// The journal's history: one entry for every change (an import, a note, a
// withdrawal, a sample's fields, a report, the laboratory's records), with
// who made it, when, what it was before and after, and why. Entries are only
// ever added; each carries the SHA-256 of the entry before it and of its own
// content, so an entry changed or taken away behind the program's back
// breaks the chain.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

struct HistoryEntry {
    qint64 Id = -1;
    QDateTime At;            // UTC
    QString Who;             // the server's role, or the PC's login name
    QString Kind;            // what kind of change (HistoryKind)
    QString Subject;         // what it is about: "measurement 17", "sample Б-12", "laboratory"
    QJsonObject Before;      // empty where there was nothing before
    QJsonObject After;       // empty where nothing is left after
    QString Why;             // empty where no reason was asked for
    QByteArray PreviousHash; // 32 bytes; zeros before the first entry
    QByteArray Hash;         // 32 bytes
};

// The kinds of change, as the history names them.
namespace HistoryKind {
inline const QString Import = QStringLiteral("import");
inline const QString Note = QStringLiteral("note");
inline const QString Withdraw = QStringLiteral("withdraw");
inline const QString PutBack = QStringLiteral("put-back");
inline const QString Exclude = QStringLiteral("exclude");
inline const QString Include = QStringLiteral("include");
inline const QString SampleAdd = QStringLiteral("sample-add");
inline const QString SampleSet = QStringLiteral("sample-set");
inline const QString ReportIssue = QStringLiteral("report-issue");
inline const QString Laboratory = QStringLiteral("laboratory");
inline const QString Meter = QStringLiteral("meter");
inline const QString Reference = QStringLiteral("reference");
} // namespace HistoryKind

// The link before the first entry.
QByteArray FirstPreviousHash();

// The bytes an entry's hash is taken over: its number, moment, who, kind,
// subject, before, after and why, each as a 4-byte big-endian length and its
// UTF-8 bytes (JSON compact, keys sorted), so no two entries share them.
QByteArray HistoryContent(const HistoryEntry& entry);

// SHA-256 of the previous entry's hash followed by the entry's content.
QByteArray HistoryHash(const QByteArray& previousHash, const HistoryEntry& entry);

// An object as the history keeps it: compact JSON with sorted keys; empty
// bytes for an empty object.
QByteArray HistoryJson(const QJsonObject& object);
QJsonObject HistoryObject(const QByteArray& json);
