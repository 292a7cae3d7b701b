/*
 * Names the steps and results of an exchange with the meter, and its error texts, as pairs chosen
 * by Lang through Tr. RecordsUnread is the one counted text: its form is chosen by a number, so it
 * is read through the CountedText forms of Tr or Counted, not the pair form.
 */
#include "texts/WorkerTexts.h"

namespace WorkerTexts {
// Step names, one per stage of the exchange, from connecting to writing materials, followed by
// Ready.
const TextPair Connection{QStringLiteral("Подключение"), QStringLiteral("Connection")};
const TextPair VersionRead{QStringLiteral("Чтение версии"), QStringLiteral("Version Read")};
const TextPair ParametersRead{QStringLiteral("Чтение параметров"), QStringLiteral("Parameters Read")};
const TextPair DataRead{QStringLiteral("Чтение данных"), QStringLiteral("Data Read")};
const TextPair DataArchive{QStringLiteral("Чтение архива"), QStringLiteral("Data Archive")};
const TextPair MaterialsRead{QStringLiteral("Чтение Материалов"), QStringLiteral("Materials Read")};
const TextPair MaterialsWrite{QStringLiteral("Запись Материалов"), QStringLiteral("Materials Write")};
const TextPair Ready{QStringLiteral("Готово"), QStringLiteral("Ready")};
// Results of a failed or finished exchange; the English CRC16 text names the checksum that the
// Russian text calls a checksum in general.
const TextPair CheckConnection{QStringLiteral("Проверьте подключение"), QStringLiteral("Check Connection")};
const TextPair LinkError{QStringLiteral("Ошибка связи"), QStringLiteral("Link Error")};
const TextPair NoData{QStringLiteral("Данных нет"), QStringLiteral("No Data")};
const TextPair CrcError{QStringLiteral("Ошибка контрольной суммы"), QStringLiteral("CRC16 Error")};
const TextPair TimeSet{QStringLiteral("Время установлено успешно"), QStringLiteral("Time is successful")};
// Short enough for the progress window's label; the rule file says the rest.
const TextPair NoAccess{QStringLiteral("Нет доступа (правило 60-tlm.rules)"),
                        QStringLiteral("No access (udev rule 60-tlm.rules)")};
// A short form and a full sentence of the same busy-device message; the full one says what the
// user should do.
const TextPair MeterBusy{QStringLiteral("Прибор занят другой программой"),
                         QStringLiteral("The device is in use by another program")};
const TextPair MeterBusyBox{
    QStringLiteral("Прибор занят другой программой. Закройте её (или дождитесь окончания её обмена) и повторите."),
    QStringLiteral(
        "The device is in use by another program. Close it (or wait until its exchange ends) and try again.")};
// The text for a request made while an exchange is still running.
const TextPair ExchangeBusy{QStringLiteral("Идёт обмен с прибором. Дождитесь его окончания."),
                            QStringLiteral("An exchange with the device is running. Wait until it ends.")};
// In Russian the few and many texts are equal, so only a count ending in 1 (not 11) picks a
// different word, as PluralRu(21) picks `one`. In English only a count of 1 takes the singular.
// Counted fills %1 alone and returns %2 untouched, so the caller can fill the total with a further
// arg call.
const CountedText RecordsUnread{
    QStringLiteral("Не удалось прочитать %1 из %2 записи"), QStringLiteral("Не удалось прочитать %1 из %2 записей"),
    QStringLiteral("Не удалось прочитать %1 из %2 записей"), QStringLiteral("%1 of %2 record could not be read"),
    QStringLiteral("%1 of %2 records could not be read")};
} // namespace WorkerTexts
