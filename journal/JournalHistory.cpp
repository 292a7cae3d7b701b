#include "journal/JournalHistory.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace {

void AppendField(QByteArray& content, const QByteArray& bytes)
{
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

QByteArray HistoryContent(const HistoryEntry& entry)
{
    QByteArray content;
    AppendField(content, QByteArray::number(entry.Id));
    AppendField(content, QByteArray::number(entry.At.toSecsSinceEpoch()));
    AppendField(content, entry.Who.toUtf8());
    AppendField(content, entry.Kind.toUtf8());
    AppendField(content, entry.Subject.toUtf8());
    AppendField(content, HistoryJson(entry.Before));
    AppendField(content, HistoryJson(entry.After));
    AppendField(content, entry.Why.toUtf8());
    return content;
}

QByteArray HistoryHash(const QByteArray& previousHash, const HistoryEntry& entry)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previousHash);
    hash.addData(HistoryContent(entry));
    return hash.result();
}
