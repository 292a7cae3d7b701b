/*
 * Holds the report's user-facing messages and the names of what an issue needs, each as a TextPair
 * of Russian then English text. Placeholders are numbered: each %n takes the nth argument wherever
 * it sits in the sentence, so NoRevision, whose Russian and English put %3 before %2, still takes
 * the number second and the revision third. The names SampleId through Head match ReportField's
 * values one for one and in the same order.
 */
#pragma once
// The reports' messages and the names of what a report needs, Russian first.
// %1 is the journal (file or server) where a message names it.

#include "texts/Language.h"

namespace ReportTexts {
// %2 the sample's name.
inline const TextPair NoSample = {QStringLiteral("В журнале %1 нет образца «%2»."),
                                  QStringLiteral("The journal %1 has no sample '%2'.")};
// %1 what is missing, listed.
inline const TextPair Missing = {QStringLiteral("Протокол не выпущен: не заполнено — %1."),
                                 QStringLiteral("The report was not issued: missing — %1.")};
// %1 the warnings, one a line.
inline const TextPair NotAgreed = {QStringLiteral("Протокол не выпущен без подтверждения:\n%1"),
                                   QStringLiteral("The report was not issued without a confirmation:\n%1")};
// %1 the sample, %2 the number, %3 the revision.
inline const TextPair Unchanged = {
    QStringLiteral("Образец «%1» не изменился с выпуска протокола № %2, редакция %3: новая редакция не нужна."),
    QStringLiteral("The sample '%1' has not changed since report No. %2, revision %3 was issued: no new "
                   "revision is needed.")};
// %1 the number, %2 the new revision.
inline const TextPair NeedsReason = {
    QStringLiteral("Протокол № %1 уже выпущен: редакция %2 выпускается только с указанием причины."),
    QStringLiteral("Report No. %1 has been issued: revision %2 is issued only with a reason.")};
// Has no placeholder, so it is used as it stands.
inline const TextPair NoPdf = {QStringLiteral("Не удалось составить PDF протокола."),
                               QStringLiteral("The report's PDF could not be made.")};
// %2 the number.
inline const TextPair NoReport = {QStringLiteral("В журнале %1 нет протокола № %2."),
                                  QStringLiteral("The journal %1 has no report No. %2.")};
// %2 the number, %3 the revision.
inline const TextPair NoRevision = {QStringLiteral("В журнале %1 нет редакции %3 протокола № %2."),
                                    QStringLiteral("The journal %1 has no revision %3 of report No. %2.")};

// What a report needs.
inline const TextPair SampleId = {QStringLiteral("шифр образца"), QStringLiteral("sample ID")};
// These names are filled into Missing's %1, so they are lowercase phrases that read inside a
// sentence after the dash.
inline const TextPair Material = {QStringLiteral("материал"), QStringLiteral("material")};
inline const TextPair Customer = {QStringLiteral("заказчик"), QStringLiteral("customer")};
inline const TextPair Received = {QStringLiteral("дата поступления"), QStringLiteral("date received")};
inline const TextPair Operator = {QStringLiteral("оператор"), QStringLiteral("operator")};
inline const TextPair Method = {QStringLiteral("метод испытаний"), QStringLiteral("test method")};
// Stands for ReportField::Measurements, which is missing when no measurement is counted, that is,
// when all of them are excluded or there are none.
inline const TextPair Measurements = {QStringLiteral("измерения, входящие в расчёт"),
                                      QStringLiteral("measurements counted in the figures")};
inline const TextPair LaboratoryName = {QStringLiteral("название лаборатории"),
                                        QStringLiteral("the laboratory's name")};
inline const TextPair LaboratoryAddress = {QStringLiteral("адрес лаборатории"),
                                           QStringLiteral("the laboratory's address")};
// Refers to the laboratory's accreditation certificate, a LaboratoryDetails field rather than a
// sample field.
inline const TextPair Accreditation = {QStringLiteral("аттестат аккредитации лаборатории"),
                                       QStringLiteral("the laboratory's accreditation")};
// Names the person who checks the report, one of the laboratory's fields that must be set before
// an issue.
inline const TextPair CheckedBy = {QStringLiteral("кто проверяет протокол"), QStringLiteral("who checks the report")};
// Names the head of laboratory, the last of the fields that must be set before an issue.
inline const TextPair Head = {QStringLiteral("руководитель лаборатории"), QStringLiteral("head of laboratory")};

// The warnings before an issue; %1 the meter's version text, %2 the days.
inline const TextPair MeterUnknown = {
    QStringLiteral("прибор измерений %1 не известен (версия не записана при считывании)"),
    QStringLiteral("the meter of the measurements of %1 is not known (no version was recorded when read)")};
// Uses only %1, so a day list given as %2 does not appear in this message.
inline const TextPair MeterNotRegistered = {QStringLiteral("прибор «%1» не внесён в реестр лаборатории"),
                                            QStringLiteral("the meter '%1' is not in the laboratory's register")};
// Uses only %1: with no last day of verification registered, there are no days to compare against
// and none to name.
inline const TextPair VerificationUnknown = {
    QStringLiteral("у прибора «%1» в реестре не указан срок действия поверки"),
    QStringLiteral("the register gives no end of verification for the meter '%1'")};
// %3 the verification's last day.
inline const TextPair VerificationExpired = {
    QStringLiteral("поверка прибора «%1» действовала до %3; измерения %2 выполнены после истечения её срока"),
    QStringLiteral("the verification of the meter '%1' was valid until %3; the measurements of %2 were made after "
                   "it expired")};
} // namespace ReportTexts
