/*
 * Builds the bytes that the history chain is hashed over. HistoryContent frames each field,
 * HistoryHash takes SHA-256 of the previous hash followed by that content, and the first entry
 * links to 32 zero bytes. HistoryJson and HistoryObject turn Before and After into compact JSON
 * and back, with an empty object standing for empty bytes.
 */
#include "journal/JournalHistory.h"

#include "journal/Sha256.h"

#include <QJsonDocument>

namespace {

void AppendField(QByteArray& content, const QByteArray& bytes)
{
    // Length framing keeps field borders in the hash, so "ab","c" and "a","bc" differ. For
    // example, a 300-byte field starts 00 00 01 2C.
    const quint32 length = static_cast<quint32>(bytes.size());
    const char prefix[] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                           static_cast<char>(length >> 8), static_cast<char>(length)};
    content.append(prefix, sizeof prefix);
    content.append(bytes);
}

} // namespace

QByteArray FirstPreviousHash()
{
    return QByteArray(32, '\0');
}

QByteArray HistoryJson(const QJsonObject& object)
{
    if (object.isEmpty())
        return {};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject HistoryObject(const QByteArray& json)
{
    if (json.isEmpty())
        return {};
    return QJsonDocument::fromJson(json).object();
}

QByteArray HistoryContent(qint64 id, qint64 at, const QByteArray& who, const QByteArray& kind,
                          const QByteArray& subject, const QByteArray& before, const QByteArray& after,
                          const QByteArray& why)
{
    QByteArray content;
    for (const QByteArray& field :
         {QByteArray::number(id), QByteArray::number(at), who, kind, subject, before, after, why})
        AppendField(content, field);
    return content;
}

QByteArray HistoryContent(const HistoryEntry& entry)
{
    // At enters as whole seconds, and an empty Before or After enters as a zero-length field.
    return HistoryContent(entry.Id, entry.At.toSecsSinceEpoch(), entry.Who.toUtf8(), entry.Kind.toUtf8(),
                          entry.Subject.toUtf8(), HistoryJson(entry.Before), HistoryJson(entry.After),
                          entry.Why.toUtf8());
}

QByteArray HistoryHash(const QByteArray& previousHash, const HistoryEntry& entry)
{
    Sha256 hash;
    hash.Add(previousHash);
    hash.Add(HistoryContent(entry));
    return hash.Result();
}
