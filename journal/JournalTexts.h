#pragma once
// The journal's messages, Russian first. %1 is the journal (file or server),
// %2 the cause as the database library gives it, unless said otherwise.

#include "texts/Language.h"
#include "texts/Plural.h"

namespace JournalTexts {
inline const TextPair NoLocation = {QStringLiteral("не указано, где журнал («%1»)"),
                                    QStringLiteral("no place given for the journal ('%1')")};
inline const TextPair UnknownScheme = {
    QStringLiteral("«%1»: журнал — это путь к файлу, sqlite:ПУТЬ или postgresql://…"),
    QStringLiteral("'%1': a journal is a file path, sqlite:PATH or postgresql://…")};
inline const TextPair PasswordInUri = {
    QStringLiteral("«%1»: пароль в адресе журнала не принимается; укажите его в ~/.pgpass, файле служб "
                   "PostgreSQL или переменной PGPASSWORD"),
    QStringLiteral("'%1': the program takes no password in the journal's address; put it in ~/.pgpass, "
                   "the PostgreSQL service file or PGPASSWORD")};
inline const TextPair NotSqlite = {
    QStringLiteral("Файл %1 — не журнал (не база SQLite). Файл оставлен как есть; укажите другой файл для "
                   "нового журнала."),
    QStringLiteral("The file %1 is no journal (not an SQLite database). It is left as it is; name another "
                   "file for a new journal.")};
inline const TextPair Damaged = {
    QStringLiteral("Журнал %1 повреждён (%2). Файл оставлен как есть; укажите другой файл для нового журнала."),
    QStringLiteral("The journal %1 is damaged (%2). It is left as it is; name another file for a new journal.")};
inline const TextPair NotAFile = {QStringLiteral("%1 — не обычный файл, журнал в нём не ведётся."),
                                  QStringLiteral("%1 is not a regular file; no journal is kept there.")};
inline const TextPair CannotCreateFolder = {QStringLiteral("Не удалось создать папку журнала %1."),
                                            QStringLiteral("Cannot create the journal's folder %1.")};
inline const TextPair CannotOpenFile = {QStringLiteral("Журнал %1 не открывается: %2. Файл оставлен как есть."),
                                        QStringLiteral("Cannot open the journal %1: %2. The file is left as it is.")};
inline const TextPair CannotConnect = {QStringLiteral("Нет связи с сервером журнала %1: %2"),
                                       QStringLiteral("Cannot connect to the journal's server %1: %2")};
inline const TextPair NewerSchema = {
    QStringLiteral("Журнал %1 записан более новой версией программы (версия журнала %2, эта программа знает до %3). "
                   "Он оставлен как есть; обновите программу."),
    QStringLiteral("The journal %1 was written by a newer version of the program (journal version %2, this "
                   "program knows up to %3). It is left as it is; update the program.")};
inline const TextPair ReadOnly = {QStringLiteral("Журнал %1 открыт только для чтения: добавить в него нельзя."),
                                  QStringLiteral("The journal %1 is read-only: nothing can be added to it.")};
inline const TextPair ImportFailed = {
    QStringLiteral("Не удалось добавить в журнал %1: %2. Ничего из этого добавления не записано."),
    QStringLiteral("Could not add to the journal %1: %2. Nothing of this addition was written.")};
inline const TextPair QueryFailed = {QStringLiteral("Журнал %1 не читается: %2"),
                                     QStringLiteral("Cannot read the journal %1: %2")};
inline const TextPair NoDriver = {
    QStringLiteral("Нет драйвера Qt SQL «%2» для журнала %1 (пакет libqt6sql6-sqlite или libqt6sql6-psql)."),
    QStringLiteral("No Qt SQL driver '%2' for the journal %1 (package libqt6sql6-sqlite or libqt6sql6-psql).")};
// %1 new, %2 already there; in the form of %1.
inline const CountedText Added = {
    QStringLiteral("%1 новое, %2 уже в журнале"), QStringLiteral("%1 новых, %2 уже в журнале"),
    QStringLiteral("%1 новых, %2 уже в журнале"), QStringLiteral("%1 new, %2 already in the journal"),
    QStringLiteral("%1 new, %2 already in the journal")};
// %1 rows without a record number, a value or a readable moment.
inline const CountedText LeftOut = {
    QStringLiteral("%1 строка без номера, значения или даты и времени в журнал не добавлена"),
    QStringLiteral("%1 строки без номера, значения или даты и времени в журнал не добавлены"),
    QStringLiteral("%1 строк без номера, значения или даты и времени в журнал не добавлены"),
    QStringLiteral("%1 row without a record number, a value or a date and time was not added to the journal"),
    QStringLiteral("%1 rows without a record number, a value or a date and time were not added to the journal")};
// %1 the journal, %2 the sample's name.
inline const TextPair SampleExists = {QStringLiteral("В журнале %1 уже есть образец «%2»."),
                                      QStringLiteral("The journal %1 already has a sample '%2'.")};
inline const TextPair WriteFailed = {
    QStringLiteral("Не удалось изменить журнал %1: %2. Журнал оставлен как был."),
    QStringLiteral("Could not change the journal %1: %2. The journal is left as it was.")};
} // namespace JournalTexts
