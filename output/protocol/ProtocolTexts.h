/*
 * Holds the test report's fixed wording as TextPair constants, one per heading, label or sentence,
 * grouped in the order of the report's numbered sections. Every pair with placeholders uses the
 * same numbers in both languages, so one chain of arg calls fills either language. Units sit
 * inside the labels, not in the values.
 */
#pragma once
// The test report's texts, Russian first.

#include "texts/Language.h"

namespace ProtocolTexts {
// The number fills %1: 17 gives "TEST REPORT No. 17".
inline const TextPair Title = {QStringLiteral("ПРОТОКОЛ ИСПЫТАНИЙ № %1"), QStringLiteral("TEST REPORT No. %1")};
// The same heading with no placeholder, for a report that has no number yet.
inline const TextPair DraftTitle = {QStringLiteral("ПРОТОКОЛ ИСПЫТАНИЙ"), QStringLiteral("TEST REPORT")};
// A single word; DraftNote carries the full sentence saying the number comes at issue.
inline const TextPair Draft = {QStringLiteral("ПРОЕКТ"), QStringLiteral("DRAFT")};
inline const TextPair DraftNote = {
    QStringLiteral("ПРОЕКТ — номер протоколу присваивается при выпуске; документом не является"),
    QStringLiteral("DRAFT — the report gets its number when issued; this is no report")};
// %1 the revision, %2 the day issued.
inline const TextPair Revision = {QStringLiteral("Редакция %1 от %2"), QStringLiteral("Revision %1 of %2")};
// %1 the revision replaced, %2 its day.
inline const TextPair Replaces = {QStringLiteral("заменяет редакцию %1 от %2"),
                                  QStringLiteral("replaces revision %1 of %2")};
// A label only; no reason text is held among these pairs.
inline const TextPair Reason = {QStringLiteral("Причина новой редакции"), QStringLiteral("Reason for the revision")};
// Names the quantity and the meter model; MeterName and MeterVersionUnknown repeat the model.
inline const TextPair Subject = {QStringLiteral("Определение теплопроводности измерителем ТЛМ-1.1"),
                                 QStringLiteral("Thermal conductivity measured with the TLM-1.1 meter")};
// %1 takes the accreditation number as text.
inline const TextPair Accreditation = {QStringLiteral("Аттестат аккредитации № %1"),
                                       QStringLiteral("Accreditation No. %1")};
// The running head: %1 the number, %2 the revision.
inline const TextPair Head = {QStringLiteral("Протокол № %1, редакция %2"),
                              QStringLiteral("Report No. %1, revision %2")};
// %1 the running head, %2 the page, %3 the pages.
inline const TextPair Page = {QStringLiteral("%1 · страница %2 из %3"), QStringLiteral("%1 · page %2 of %3")};

// Section headings carry their numbers in the text itself (1 to 4 here, 5 in ChangesSection), so
// reordering sections means editing these strings too.
inline const TextPair ItemSection = {QStringLiteral("1. Заказчик и объект испытаний"),
                                     QStringLiteral("1. Customer and test item")};
inline const TextPair Customer = {QStringLiteral("Заказчик"), QStringLiteral("Customer")};
inline const TextPair Sample = {QStringLiteral("Образец"), QStringLiteral("Sample")};
inline const TextPair SampleId = {QStringLiteral("Шифр образца"), QStringLiteral("Sample ID")};
inline const TextPair Material = {QStringLiteral("Материал"), QStringLiteral("Material")};
// The unit is part of the label, so a number shown beside it must already be in kg/m³.
inline const TextPair Density = {QStringLiteral("Плотность, кг/м³"), QStringLiteral("Density, kg/m³")};
// Per cent by mass; MoistureFromMasses gives the formula. m₁ = 110 g and m₂ = 100 g give (110 −
// 100)/100·100 = 10 %.
inline const TextPair Moisture = {QStringLiteral("Влажность, %"), QStringLiteral("Moisture, %")};
// %1 the mass before drying, %2 after, in grams.
inline const TextPair MoistureFromMasses = {
    QStringLiteral("(m₁ − m₂)/m₂·100, m₁ = %1 г до сушки, m₂ = %2 г после сушки"),
    QStringLiteral("(m₁ − m₂)/m₂·100, m₁ = %1 g before drying, m₂ = %2 g after drying")};
inline const TextPair Conditioning = {QStringLiteral("Кондиционирование"), QStringLiteral("Conditioning")};
inline const TextPair Received = {QStringLiteral("Дата поступления"), QStringLiteral("Date received")};
// Plural in both languages, so it suits one or more test days.
inline const TextPair Tested = {QStringLiteral("Даты испытаний"), QStringLiteral("Dates tested")};
inline const TextPair Issued = {QStringLiteral("Дата выпуска"), QStringLiteral("Date issued")};
inline const TextPair Notes = {QStringLiteral("Примечания"), QStringLiteral("Notes")};

inline const TextPair MethodSection = {QStringLiteral("2. Метод и условия испытаний"),
                                       QStringLiteral("2. Method and test conditions")};
inline const TextPair Method = {QStringLiteral("Метод испытаний"), QStringLiteral("Test method")};
// NoDeviations below is the short answer to this label.
inline const TextPair Deviations = {QStringLiteral("Отклонения от метода"),
                                    QStringLiteral("Deviations from the method")};
// Lower case, because it stands as a value beside a label, not as a sentence.
inline const TextPair NoDeviations = {QStringLiteral("нет"), QStringLiteral("none")};
// Like Density, the unit sits in the label, and the two ambient labels differ only by °C and %.
inline const TextPair AmbientTemperature = {QStringLiteral("Температура воздуха, °C"),
                                            QStringLiteral("Ambient temperature, °C")};
inline const TextPair AmbientHumidity = {QStringLiteral("Относительная влажность воздуха, %"),
                                         QStringLiteral("Ambient relative humidity, %")};
// The meter texts below from Serial on begin in lower case, as parts that follow a name rather
// than sentences.
inline const TextPair Meter = {QStringLiteral("Средство измерений"), QStringLiteral("Measuring instrument")};
// %1 the version text.
inline const TextPair MeterName = {QStringLiteral("ТЛМ-1.1, версия «%1»"), QStringLiteral("TLM-1.1, version '%1'")};
// The same model text without a version, and with no placeholder.
inline const TextPair MeterVersionUnknown = {QStringLiteral("ТЛМ-1.1, версия не известна"),
                                             QStringLiteral("TLM-1.1, version not known")};
inline const TextPair Serial = {QStringLiteral("зав. № %1"), QStringLiteral("serial No. %1")};
inline const TextPair Certificate = {QStringLiteral("свидетельство о поверке № %1"),
                                     QStringLiteral("verification certificate No. %1")};
// %1 is a date already formatted as text; no date form is fixed here.
inline const TextPair ValidUntil = {QStringLiteral("действительно до %1"), QStringLiteral("valid until %1")};
// %1 is the limit without its sign: 3 gives "error limit ±3 %". The space before % is present in
// both languages.
inline const TextPair ErrorLimit = {QStringLiteral("предел допускаемой погрешности ±%1 %"),
                                    QStringLiteral("error limit ±%1 %")};
inline const TextPair NotRegistered = {QStringLiteral("не внесён в реестр лаборатории"),
                                       QStringLiteral("not in the laboratory's register")};
// %1 takes a whole warning sentence behind the capitalised prefix.
inline const TextPair Warning = {QStringLiteral("ВНИМАНИЕ: %1"), QStringLiteral("WARNING: %1")};
// The meter's last reference check at or before its first measurement of the report.
inline const TextPair Check = {QStringLiteral("Проверка по эталону"), QStringLiteral("Reference check")};
// %1 the day, %2 the reference material, %3 E_n.
inline const TextPair CheckPassed = {QStringLiteral("%1, %2: E_n = %3 — пройдена"),
                                     QStringLiteral("%1, %2: E_n = %3 — passed")};
// CheckPassed with the verdict reversed; all three E_n texts take the day in %1 and the reference
// material in %2.
inline const TextPair CheckFailed = {QStringLiteral("%1, %2: E_n = %3 — не пройдена"),
                                     QStringLiteral("%1, %2: E_n = %3 — failed")};
// %1 the day, %2 the reference material.
inline const TextPair CheckNoError = {QStringLiteral("%1, %2: E_n не вычисляется — не пройдена"),
                                      QStringLiteral("%1, %2: no E_n can be worked out — failed")};
// CheckNone and CheckMeterUnknown have no placeholders and read as the whole value after the Check
// label.
inline const TextPair CheckNone = {QStringLiteral("до измерений не проводилась"),
                                   QStringLiteral("none made before the measurements")};
inline const TextPair CheckMeterUnknown = {QStringLiteral("не установить: прибор не известен"),
                                           QStringLiteral("cannot be told: the meter is not known")};
inline const TextPair Operator = {QStringLiteral("Испытание провёл"), QStringLiteral("Tested by")};

inline const TextPair ResultsSection = {QStringLiteral("3. Результаты испытаний"), QStringLiteral("3. Results")};
// Worked fill of CountExcluded with 8 and 2: "8 (excluded from the figures: 2)".
inline const TextPair Count = {QStringLiteral("Число измерений в расчёте n"),
                               QStringLiteral("Number of measurements counted n")};
// %1 how many were left out.
inline const TextPair CountExcluded = {QStringLiteral("%1 (исключено из расчёта: %2)"),
                                       QStringLiteral("%1 (excluded from the figures: %2)")};
// The x̄, s, minimum and maximum labels carry W/(m·K); only CV is in per cent.
inline const TextPair Mean = {QStringLiteral("Среднее x̄, Вт/(м·К)"), QStringLiteral("Mean x̄, W/(m·K)")};
inline const TextPair Deviation = {QStringLiteral("Стандартное отклонение s, Вт/(м·К)"),
                                   QStringLiteral("Standard deviation s, W/(m·K)")};
inline const TextPair Variation = {QStringLiteral("Коэффициент вариации CV, %"),
                                   QStringLiteral("Coefficient of variation CV, %")};
inline const TextPair Minimum = {QStringLiteral("Минимум, Вт/(м·К)"), QStringLiteral("Minimum, W/(m·K)")};
inline const TextPair Maximum = {QStringLiteral("Максимум, Вт/(м·К)"), QStringLiteral("Maximum, W/(m·K)")};
// Worked: s = 0.002 and n = 4 give u_A = 0.002/√4 = 0.001 W/(m·K).
inline const TextPair TypeA = {QStringLiteral("Неопределённость типа A u_A = s/√n, Вт/(м·К)"),
                               QStringLiteral("Type A uncertainty u_A = s/√n, W/(m·K)")};
// %1 the error limit in per cent.
inline const TextPair TypeB = {QStringLiteral("Неопределённость типа B u_B = Δ·x̄/√3 (Δ = %1 %), Вт/(м·К)"),
                               QStringLiteral("Type B uncertainty u_B = Δ·x̄/√3 (Δ = %1 %), W/(m·K)")};
// The u_B label without formula or Δ; NoErrorLimit's lower-case wording reads as a value beside
// it.
inline const TextPair TypeBNone = {QStringLiteral("Неопределённость типа B u_B"),
                                   QStringLiteral("Type B uncertainty u_B")};
inline const TextPair NoErrorLimit = {QStringLiteral("предел погрешности не зарегистрирован"),
                                      QStringLiteral("no error limit registered")};
// Unlike TypeA and TypeB, this label states no formula for u_c.
inline const TextPair Combined = {QStringLiteral("Суммарная стандартная неопределённость u_c, Вт/(м·К)"),
                                  QStringLiteral("Combined standard uncertainty u_c, W/(m·K)")};
// ν_eff can be unbounded; Infinite holds the ∞ sign, which is the same in both languages.
inline const TextPair Degrees = {QStringLiteral("Эффективное число степеней свободы ν_eff"),
                                 QStringLiteral("Effective degrees of freedom ν_eff")};
// The 95 % level is fixed in the label; k is the value shown beside it.
inline const TextPair Coverage = {QStringLiteral("Коэффициент охвата k (P = 95 %)"),
                                  QStringLiteral("Coverage factor k (P = 95 %)")};
// Worked: k = 2 and u_c = 0.001 give U = 0.002 W/(m·K).
inline const TextPair Expanded = {QStringLiteral("Расширенная неопределённость U = k·u_c, Вт/(м·К)"),
                                  QStringLiteral("Expanded uncertainty U = k·u_c, W/(m·K)")};
inline const TextPair Infinite = {QStringLiteral("∞"), QStringLiteral("∞")};
// A heading with a colon; ResultTypeA and ResultMean are the λ lines with and without u_A.
inline const TextPair Result = {QStringLiteral("Результат:"), QStringLiteral("Result:")};
// %1 the mean, %2 u_A.
inline const TextPair ResultTypeA = {QStringLiteral("λ = %1 Вт/(м·К), u_A = %2 Вт/(м·К)"),
                                     QStringLiteral("λ = %1 W/(m·K), u_A = %2 W/(m·K)")};
inline const TextPair ResultMean = {QStringLiteral("λ = %1 Вт/(м·К)"), QStringLiteral("λ = %1 W/(m·K)")};
// OnlyTypeA, NoUncertainty and NoCounted are complete sentences with no placeholders.
inline const TextPair OnlyTypeA = {
    QStringLiteral("Предел допускаемой погрешности прибора не зарегистрирован: приведена только неопределённость "
                   "типа A."),
    QStringLiteral("No error limit of the meter is registered: the Type A uncertainty alone is given.")};
inline const TextPair NoUncertainty = {
    QStringLiteral("Одно измерение без зарегистрированного предела погрешности: неопределённость не оценена."),
    QStringLiteral("One measurement and no error limit registered: no uncertainty is stated.")};
inline const TextPair NoCounted = {QStringLiteral("В расчёт не вошло ни одного измерения."),
                                   QStringLiteral("No measurement is counted in the figures.")};
// %1 the measurement's number in the table, %2 G, %3 G at 5 %, %4 G at 1 %, %5 the verdict.
inline const TextPair Grubbs = {
    QStringLiteral("Критерий Граббса: для измерения № %1 G = %2; G₀,₀₅ = %3; G₀,₀₁ = %4 — %5"),
    QStringLiteral("Grubbs' test: for measurement No. %1 G = %2; G₀.₀₅ = %3; G₀.₀₁ = %4 — %5")};
// The three verdicts below fit Grubbs' %5; Straggler and Outlier name their α, matching the
// thresholds in %3 and %4.
inline const TextPair Consistent = {QStringLiteral("не выделяется"), QStringLiteral("consistent")};
inline const TextPair Straggler = {QStringLiteral("квазивыброс (α = 5 %)"), QStringLiteral("straggler (α = 5 %)")};
inline const TextPair Outlier = {QStringLiteral("выброс (α = 1 %)"), QStringLiteral("outlier (α = 1 %)")};
// GrubbsFew and GrubbsNoSpread are whole sentences saying the test was not applied, each with its
// reason.
inline const TextPair GrubbsFew = {QStringLiteral("Критерий Граббса не применялся: меньше трёх измерений."),
                                   QStringLiteral("Grubbs' test not applied: fewer than three measurements.")};
// The decimal mark in Grubbs' subscripts follows each language: G₀,₀₅ in Russian, G₀.₀₅ in
// English.
inline const TextPair GrubbsNoSpread = {QStringLiteral("Критерий Граббса не применялся: все значения равны."),
                                        QStringLiteral("Grubbs' test not applied: every value is the same.")};
// Chart title naming the band x̄ ± U; SeriesNoBand is the same title without the band.
inline const TextPair Series = {QStringLiteral("Ряд измерений, среднее x̄ и полоса x̄ ± U"),
                                QStringLiteral("The series, its mean x̄ and the band x̄ ± U")};
inline const TextPair SeriesNoBand = {QStringLiteral("Ряд измерений и среднее x̄"),
                                      QStringLiteral("The series and its mean x̄")};
// %1 is the mean as text; the prefix is the same in both languages.
inline const TextPair MeanLine = {QStringLiteral("x̄ = %1"), QStringLiteral("x̄ = %1")};
// The four symbols are the same in both languages, separated by three spaces, so only the words
// change.
inline const TextPair ChartLegend = {
    QStringLiteral("● в расчёте   ○ исключено   ◎ квазивыброс или выброс   – – среднее"),
    QStringLiteral("● counted   ○ excluded   ◎ straggler or outlier   – – mean")};

inline const TextPair MeasurementsSection = {QStringLiteral("4. Измерения"), QStringLiteral("4. Measurements")};
// Column headers of the measurement table run from here to Remark.
inline const TextPair Number = {QStringLiteral("№"), QStringLiteral("No.")};
inline const TextPair Record = {QStringLiteral("Запись"), QStringLiteral("Record")};
inline const TextPair Day = {QStringLiteral("Дата"), QStringLiteral("Date")};
inline const TextPair Time = {QStringLiteral("Время"), QStringLiteral("Time")};
inline const TextPair Value = {QStringLiteral("λ, Вт/(м·К)"), QStringLiteral("λ, W/(m·K)")};
// An abbreviated header; by Legend's wording, *, ** and ExcludedMark are the marks it explains.
inline const TextPair Mark = {QStringLiteral("Отм."), QStringLiteral("Mark")};
inline const TextPair Remark = {QStringLiteral("Примечание"), QStringLiteral("Remark")};
inline const TextPair ExcludedMark = {QStringLiteral("искл."), QStringLiteral("excl.")};
// %1 the reason.
inline const TextPair ExcludedBecause = {QStringLiteral("исключено: %1"), QStringLiteral("excluded: %1")};
// Explains * and ** as Grubbs' test at 5 % and 1 %, matching Straggler and Outlier.
inline const TextPair Legend = {
    QStringLiteral("* — квазивыброс по критерию Граббса (α = 5 %); ** — выброс (α = 1 %); искл. — исключено из "
                   "расчёта, причина в примечании."),
    QStringLiteral("* — straggler by Grubbs' test (α = 5 %); ** — outlier (α = 1 %); excl. — excluded from the "
                   "figures, the reason in the remark.")};

// %1 the revision replaced.
inline const TextPair ChangesSection = {QStringLiteral("5. Изменения по сравнению с редакцией %1"),
                                        QStringLiteral("5. Changes since revision %1")};

// The closing statements are full sentences with no placeholders.
inline const TextPair OnlyItem = {QStringLiteral("Результаты относятся только к испытанному образцу."),
                                  QStringLiteral("The results relate only to the item tested.")};
inline const TextPair InFull = {
    QStringLiteral("Протокол не может быть воспроизведён не в полном объёме без разрешения лаборатории."),
    QStringLiteral("This report shall not be reproduced except in full without the laboratory's approval.")};
// Signature labels, with no placeholder for the name.
inline const TextPair CheckedBy = {QStringLiteral("Протокол проверил"), QStringLiteral("Checked by")};
inline const TextPair HeadOfLaboratory = {QStringLiteral("Руководитель лаборатории"),
                                          QStringLiteral("Head of laboratory")};
inline const TextPair End = {QStringLiteral("Конец протокола"), QStringLiteral("End of report")};
// An em dash for a field with no value, the same in both languages.
inline const TextPair NotGiven = {QStringLiteral("—"), QStringLiteral("—")};
} // namespace ProtocolTexts
