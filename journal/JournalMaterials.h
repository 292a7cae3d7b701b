#pragma once
// The journal's material entries: a Russian and an English name, either of
// which may be unknown, each found by its SHA-256. Internal to journal/.

#include <QString>
#include <QVariantList>

class JournalConnection;

// The material entry of a pair of names, made where there is none. A
// Russian-only and an English-only entry are joined once an import names
// both; entries whose names disagree stay apart.
qint64 ResolveMaterial(const JournalConnection& c, const QString& ru, const QString& en);

// The entries one of whose names is this one, byte for byte.
QVariantList MaterialsNamed(const JournalConnection& c, const QString& name);

// The entries either of whose names holds this part, in either case. The
// names are compared here, not by the database: neither SQLite's nor
// PostgreSQL's byte columns know a letter's case, and a laboratory's
// materials are few.
QVariantList MaterialsHolding(const JournalConnection& c, const QString& part);
