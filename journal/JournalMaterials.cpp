/*
 * Finds or makes the journal's material entry for a Russian and an English name, and finds entries
 * by a name. Entries are matched by per-language digests rather than by the stored names.
 * ResolveMaterial merges compatible entries, moving their measurements onto the oldest one.
 * MaterialsNamed and MaterialsHolding return id lists for filtering. Every call goes through the
 * given JournalConnection.
 */
#include "journal/JournalMaterials.h"

#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"

#include <QSqlQuery>

#include <vector>

namespace {

struct MaterialCandidate {
    qint64 id;
    QByteArray ru;
    QByteArray en;
};

} // namespace

qint64 ResolveMaterial(const JournalConnection& c, const QString& ru, const QString& en)
{
    const QVariant ruDigest = DigestOrNull(ru);
    const QVariant enDigest = DigestOrNull(en);
    std::vector<MaterialCandidate> candidates;
    // With no name given, the query looks for entries with both digests null. Otherwise it looks
    // for entries matching either digest. SQL's "= NULL" never matches, so a missing name matches
    // nothing.
    QSqlQuery find = c.Prepare(
        ru.isEmpty() && en.isEmpty()
            ? QStringLiteral(
                  "SELECT id, digest_ru, digest_en FROM materials WHERE digest_ru IS NULL AND digest_en IS NULL "
                  "ORDER BY id")
            : QStringLiteral("SELECT id, digest_ru, digest_en FROM materials WHERE digest_ru = ? OR digest_en = ? "
                             "ORDER BY id"));
    if (!ru.isEmpty() || !en.isEmpty()) {
        find.addBindValue(ruDigest);
        find.addBindValue(enDigest);
    }
    c.Run(find);
    while (NextRow(find))
        candidates.push_back({find.value(0).toLongLong(), find.value(1).toByteArray(), find.value(2).toByteArray()});
    find.finish();
    // An entry fits when, for each language, it either lacks that digest, the call did not give
    // it, or the two are equal. A stored Russian X fits a call giving only an English name.
    auto fits = [&](const QByteArray& have, const QVariant& want) {
        return have.isEmpty() || want.isNull() || have == want.toByteArray();
    };
    qint64 target = -1;
    for (const MaterialCandidate& candidate : candidates) {
        if (!fits(candidate.ru, ruDigest) || !fits(candidate.en, enDigest))
            continue;
        // Rows come in id order, so the oldest fitting entry becomes the target. Each later
        // fitting entry has its measurements moved to the target and is then deleted.
        if (target < 0) {
            target = candidate.id;
            continue;
        }
        QSqlQuery move = c.Prepare(QStringLiteral("UPDATE measurements SET material_id = ? WHERE material_id = ?"));
        move.addBindValue(target);
        move.addBindValue(candidate.id);
        c.Run(move);
        QSqlQuery drop = c.Prepare(QStringLiteral("DELETE FROM materials WHERE id = ?"));
        drop.addBindValue(candidate.id);
        c.Run(drop);
    }
    if (target < 0) {
        QSqlQuery insert = c.Prepare(QStringLiteral(
            "INSERT INTO materials (name_ru, name_en, digest_ru, digest_en) VALUES (?, ?, ?, ?) RETURNING id"));
        insert.addBindValue(BytesOrNull(ru));
        insert.addBindValue(BytesOrNull(en));
        insert.addBindValue(ruDigest);
        insert.addBindValue(enDigest);
        c.Run(insert);
        if (!NextRow(insert))
            throw DatabaseFailure{QStringLiteral("no material id")};
        return insert.value(0).toLongLong();
    }
    // The fills set a name only where the target lacks it, so a stored name is never overwritten.
    // For example, a target of (ru X, en null) called with X and Y gains Y; the ru update touches
    // no row.
    const char* const fills[] = {"UPDATE materials SET name_ru = ?, digest_ru = ? WHERE id = ? AND digest_ru IS NULL",
                                 "UPDATE materials SET name_en = ?, digest_en = ? WHERE id = ? AND digest_en IS NULL"};
    const QString* names[] = {&ru, &en};
    for (int language = 0; language < 2; ++language) {
        if (names[language]->isEmpty())
            continue;
        QSqlQuery fill = c.Prepare(QLatin1String(fills[language]));
        fill.addBindValue(BytesOrNull(*names[language]));
        fill.addBindValue(language == 0 ? ruDigest : enDigest);
        fill.addBindValue(target);
        c.Run(fill);
    }
    return target;
}

QVariantList MaterialsNamed(const JournalConnection& c, const QString& name)
{
    QSqlQuery find = c.Prepare(QStringLiteral("SELECT id FROM materials WHERE digest_ru = ? OR digest_en = ?"));
    // The single digest is bound twice, so a match in either language counts.
    const QVariant digest = DigestOf(name);
    find.addBindValue(digest);
    find.addBindValue(digest);
    c.Run(find);
    QVariantList ids;
    while (NextRow(find))
        ids << find.value(0).toLongLong();
    return ids;
}

QVariantList MaterialsHolding(const JournalConnection& c, const QString& part)
{
    // Every entry is read and both names are compared in the program, without case, so either name
    // containing the part selects it.
    QSqlQuery find = c.Exec(QStringLiteral("SELECT id, name_ru, name_en FROM materials"));
    QVariantList ids;
    while (find.next()) {
        if (TextOfBytes(find.value(1)).contains(part, Qt::CaseInsensitive) ||
            TextOfBytes(find.value(2)).contains(part, Qt::CaseInsensitive))
            ids << find.value(0).toLongLong();
    }
    return ids;
}
