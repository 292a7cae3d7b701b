/*
 * Each message is a TextPair of a Russian and an English string, or a CountedText of three Russian
 * forms and two English ones, which differ by the count's grammatical number. A caller passes a
 * pair to Tr, which gives one string, and fills its markers with QString::arg. For example,
 * SampleExists is given the journal's description and the sample's name. arg fills markers by
 * their number and not by where they stand in the sentence, so one call fills the Russian and the
 * English string alike.
 */
#pragma once
// The journal's messages, Russian first. %1 is the journal (file or server),
// %2 the cause as the database library gives it, unless said otherwise.

#include "texts/Language.h"
#include "texts/Plural.h"

namespace JournalTexts {
// Takes only %1. No cause from the database library goes into it.
inline const TextPair NoLocation = {QStringLiteral("не указано, где журнал («%1»)"),
                                    QStringLiteral("no place given for the journal ('%1')")};
inline const TextPair UnknownScheme = {
    QStringLiteral("«%1»: журнал — это путь к файлу, sqlite:ПУТЬ или postgresql://…"),
    QStringLiteral("'%1': a journal is a file path, sqlite:PATH or postgresql://…")};
// %1 the address, its password shown as ***.
inline const TextPair BadKeywords = {
    QStringLiteral("«%1»: адрес журнала не разобран (нужно, например, host=db.lab dbname=tlm)"),
    QStringLiteral("'%1': the journal's address cannot be read (such as host=db.lab dbname=tlm)")};
// The address is refused rather than kept. The message points to ~/.pgpass, the PostgreSQL service
// file or the PGPASSWORD variable, the places the PostgreSQL client library reads a password from.
inline const TextPair PasswordInUri = {
    QStringLiteral("«%1»: пароль в адресе журнала не принимается; укажите его в ~/.pgpass, файле служб "
                   "PostgreSQL или переменной PGPASSWORD"),
    QStringLiteral("'%1': the program takes no password in the journal's address; put it in ~/.pgpass, "
                   "the PostgreSQL service file or PGPASSWORD")};
// Takes only %1. It says the file was left untouched and asks for another file, so it fits a file
// that is not an SQLite database.
inline const TextPair NotSqlite = {
    QStringLiteral("Файл %1 — не журнал (не база SQLite). Файл оставлен как есть; укажите другой файл для "
                   "нового журнала."),
    QStringLiteral("The file %1 is no journal (not an SQLite database). It is left as it is; name another "
                   "file for a new journal.")};
// %2 is the cause. The wording suits an opening that found damage: the file is kept as it is and a
// new journal needs another file.
inline const TextPair Damaged = {
    QStringLiteral("Журнал %1 повреждён (%2). Файл оставлен как есть; укажите другой файл для нового журнала."),
    QStringLiteral("The journal %1 is damaged (%2). It is left as it is; name another file for a new journal.")};
// The form of Damaged for a read: it adds that nothing was given out or written, and names the
// command that checks the journal.
inline const TextPair DamagedRead = {
    QStringLiteral("Журнал %1 повреждён (%2). Ничего не выдано и не записано; файл оставлен как есть. Проверка: "
                   "tlm-cli journal check."),
    QStringLiteral("The journal %1 is damaged (%2). Nothing was given out or written; the file is left as it is. "
                   "To check it: tlm-cli journal check.")};
// %2 is the cause. The message says nothing was read or written, so it fits an operation that
// failed as a whole.
inline const TextPair ServerGone = {
    QStringLiteral("Связь с сервером журнала %1 прервалась: %2. Ничего не прочитано и не записано."),
    QStringLiteral("The connection to the journal's server %1 was lost: %2. Nothing was read or written.")};
// What `journal check` checked.
inline const TextPair CheckedSqlite = {QStringLiteral("Проверено: вся база SQLite (PRAGMA integrity_check)."),
                                       QStringLiteral("Checked: the whole SQLite database (PRAGMA integrity_check).")};
// %1 the number of tables.
inline const TextPair CheckedPostgresRows = {
    QStringLiteral("Проверено: прочитана каждая строка %1 таблиц журнала на сервере; индексы не проверены (в базе нет "
                   "расширения amcheck)."),
    QStringLiteral("Checked: every row of the journal's %1 tables read on the server; indexes not checked (the "
                   "database has no amcheck extension).")};
// The form of CheckedPostgresRows for a database that has the amcheck extension, where each index
// is also compared with its table. %1 is the number of tables.
inline const TextPair CheckedPostgresIndexes = {
    QStringLiteral("Проверено: прочитана каждая строка %1 таблиц журнала на сервере, каждый индекс сверен с таблицей "
                   "(amcheck)."),
    QStringLiteral("Checked: every row of the journal's %1 tables read on the server, each index checked against its "
                   "table (amcheck).")};
// Takes only %1, the journal.
inline const TextPair JournalWhole = {QStringLiteral("Журнал %1 цел."), QStringLiteral("The journal %1 is whole.")};
// %1 the journal, %2 the number of problems.
inline const TextPair JournalProblems = {QStringLiteral("Журнал %1 повреждён, найдено нарушений: %2."),
                                         QStringLiteral("The journal %1 is damaged; problems found: %2.")};
// %1 names a path that exists but is not a regular file.
inline const TextPair NotAFile = {QStringLiteral("%1 — не обычный файл, журнал в нём не ведётся."),
                                  QStringLiteral("%1 is not a regular file; no journal is kept there.")};
// %1 is the folder's path, which is named in the message as the journal's folder.
inline const TextPair CannotCreateFolder = {QStringLiteral("Не удалось создать папку журнала %1."),
                                            QStringLiteral("Cannot create the journal's folder %1.")};
// %2 is the cause. The file is said to be left as it is.
inline const TextPair CannotOpenFile = {QStringLiteral("Журнал %1 не открывается: %2. Файл оставлен как есть."),
                                        QStringLiteral("Cannot open the journal %1: %2. The file is left as it is.")};
// %1 is the server's journal and %2 the cause. Unlike most messages here, this one has no closing
// sentence.
inline const TextPair CannotConnect = {QStringLiteral("Нет связи с сервером журнала %1: %2"),
                                       QStringLiteral("Cannot connect to the journal's server %1: %2")};
// Takes three markers. %2 is the version the journal holds and %3 the highest version this program
// knows, so %2 is greater than %3 when it is shown. The file is left as it is.
inline const TextPair NewerSchema = {
    QStringLiteral("Журнал %1 записан более новой версией программы (версия журнала %2, эта программа знает до %3). "
                   "Он оставлен как есть; обновите программу."),
    QStringLiteral("The journal %1 was written by a newer version of the program (journal version %2, this "
                   "program knows up to %3). It is left as it is; update the program.")};
// Takes only %1. It names no cause, since nothing was tried.
inline const TextPair ReadOnly = {QStringLiteral("Журнал %1 открыт только для чтения: добавить в него нельзя."),
                                  QStringLiteral("The journal %1 is read-only: nothing can be added to it.")};
// %2 is the cause. The message says nothing of this addition was written, so it fits an addition
// done as one whole.
inline const TextPair ImportFailed = {
    QStringLiteral("Не удалось добавить в журнал %1: %2. Ничего из этого добавления не записано."),
    QStringLiteral("Could not add to the journal %1: %2. Nothing of this addition was written.")};
// %1 is the journal and %2 the cause. Unlike most messages here, this one has no closing sentence.
inline const TextPair QueryFailed = {QStringLiteral("Журнал %1 не читается: %2"),
                                     QStringLiteral("Cannot read the journal %1: %2")};
// %2, the driver's name, stands before %1 in the sentence, but arg fills %1 first anyway. For
// example, arg(journal, "QSQLITE") puts QSQLITE in the quotes. Both package names are listed.
inline const TextPair NoDriver = {
    QStringLiteral("Нет драйвера Qt SQL «%2» для журнала %1 (пакет libqt6sql6-sqlite или libqt6sql6-psql)."),
    QStringLiteral("No Qt SQL driver '%2' for the journal %1 (package libqt6sql6-sqlite or libqt6sql6-psql).")};
// %1 new, %2 already there; in the form of %1.
inline const CountedText Added = {
    QStringLiteral("%1 новое, %2 уже в журнале"), QStringLiteral("%1 новых, %2 уже в журнале"),
    QStringLiteral("%1 новых, %2 уже в журнале"), QStringLiteral("%1 new, %2 already in the journal"),
    QStringLiteral("%1 new, %2 already in the journal")};
// %1 rows without a record number, a value or a readable moment, or with a
// value or range beyond what the journal keeps.
inline const CountedText LeftOut = {
    QStringLiteral("%1 строка без номера, значения или даты и времени (или со значением, которое журнал не хранит) в "
                   "журнал не добавлена"),
    QStringLiteral("%1 строки без номера, значения или даты и времени (или со значением, которое журнал не хранит) в "
                   "журнал не добавлены"),
    QStringLiteral("%1 строк без номера, значения или даты и времени (или со значением, которое журнал не хранит) в "
                   "журнал не добавлены"),
    QStringLiteral("%1 row without a record number, a value or a date and time (or with a value the journal cannot "
                   "hold) was not added to the journal"),
    QStringLiteral("%1 rows without a record number, a value or a date and time (or with a value the journal cannot "
                   "hold) were not added to the journal")};
// %1 the journal, %2 the sample's name.
inline const TextPair SampleExists = {QStringLiteral("В журнале %1 уже есть образец «%2»."),
                                      QStringLiteral("The journal %1 already has a sample '%2'.")};
// %1 the journal.
inline const TextPair ReasonNeeded = {
    QStringLiteral("Журнал %1: без причины измерение не изымается и не возвращается."),
    QStringLiteral("The journal %1: a measurement is withdrawn or put back only with a reason.")};
// %2 is the cause. The message says the journal is as it was, so it fits a change that is written
// whole or not at all.
inline const TextPair WriteFailed = {
    QStringLiteral("Не удалось изменить журнал %1: %2. Журнал оставлен как был."),
    QStringLiteral("Could not change the journal %1: %2. The journal is left as it was.")};
// The queue of additions a server missed (JournalQueue.h). %1 the queue's
// file, %2 SQLite's or the system's words.
inline const TextPair QueueFailed = {
    QStringLiteral("Очередь измерений для журнала (%1) недоступна: %2"),
    QStringLiteral("The queue of measurements for the journal (%1) cannot be used: %2")};
// %1 is a file that is not a queue of measurements. It is left as it is.
inline const TextPair NotAQueue = {QStringLiteral("Файл %1 — не очередь измерений tlm; он оставлен как есть."),
                                   QStringLiteral("The file %1 is no tlm queue of measurements; it is left as it is.")};
// The queue's form of NotAFile: %1 is a path that is not a regular file.
inline const TextPair QueueNotAFile = {
    QStringLiteral("%1 — не обычный файл, очередь измерений в нём не ведётся."),
    QStringLiteral("%1 is not a regular file; no queue of measurements is kept there.")};
// The status line's; in the form of %1, the verb agreeing.
inline const CountedText Waiting = {
    QStringLiteral("%1 измерение ждёт отправки в журнал"), QStringLiteral("%1 измерения ждут отправки в журнал"),
    QStringLiteral("%1 измерений ждут отправки в журнал"), QStringLiteral("%1 measurement waiting for the journal"),
    QStringLiteral("%1 measurements waiting for the journal")};
// %1 the journal: its server does not answer (what the database library
// says of it is left out: the user can do nothing with it).
inline const TextPair Unreachable = {QStringLiteral("Журнал %1 недоступен: его сервер не отвечает."),
                                     QStringLiteral("The journal %1 cannot be reached: its server does not answer.")};
// %1 measurements waiting; in the form of %1.
inline const CountedText WaitingInQueue = {
    QStringLiteral("%1 измерение ждёт в очереди на этом компьютере и будет отправлено в журнал, когда сервер снова "
                   "ответит."),
    QStringLiteral("%1 измерения ждут в очереди на этом компьютере и будут отправлены в журнал, когда сервер снова "
                   "ответит."),
    QStringLiteral("%1 измерений ждут в очереди на этом компьютере и будут отправлены в журнал, когда сервер снова "
                   "ответит."),
    QStringLiteral("%1 measurement waits in the queue on this PC and is sent to the journal when the server answers "
                   "again."),
    QStringLiteral("%1 measurements wait in the queue on this PC and are sent to the journal when the server answers "
                   "again.")};
} // namespace JournalTexts
