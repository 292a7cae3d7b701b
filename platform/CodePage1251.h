#pragma once
// The two borders where the program meets 8-bit text: the meter's records and the
// project file hold Windows-1251 bytes; everything inside the program is QString.

#include <QByteArray>
#include <QString>

// Characters that code page 1251 cannot hold become '?'. The byte 0x98, which
// it leaves unassigned, reads as U+0098 and is written back as 0x98, so a text
// read and written unchanged keeps every byte.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);
QString FromCp1251(const char* bytes, int size);
