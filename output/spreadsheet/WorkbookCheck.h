#pragma once
// A written workbook read back before it replaces the old file: a complete
// ZIP archive whose every part inflates to its recorded size and checksum,
// whose XML parts are well-formed to their end, and which holds the parts
// every workbook has. The workbook library does not notice every failed
// write of its temporary parts; this does.

#include <QByteArray>
#include <QString>

#include <map>

// Empty when the bytes are such a workbook, else what is wrong (in English,
// for the log of a failed check).
QString WorkbookDamage(const QByteArray& bytes);

// The same check of a workbook to be read: empty and every part's contents in
// parts by name, else what is wrong and no parts. Parts of more than maxBytes
// in all are refused unread.
QString WorkbookParts(const QByteArray& bytes, std::map<QString, QByteArray>& parts, qint64 maxBytes);
