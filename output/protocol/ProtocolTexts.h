#pragma once
// The protocol's texts, Russian first.

#include "texts/Language.h"

namespace ProtocolTexts {
inline const TextPair Title = {QStringLiteral("ПРОТОКОЛ ИСПЫТАНИЙ № %1"), QStringLiteral("TEST REPORT No. %1")};
inline const TextPair Dated = {QStringLiteral("от %1"), QStringLiteral("of %1")};
inline const TextPair Subject = {QStringLiteral("Определение теплопроводности измерителем ТЛМ-1.1"),
                                 QStringLiteral("Thermal conductivity measured with the TLM-1.1 meter")};
inline const TextPair Sample = {QStringLiteral("Образец"), QStringLiteral("Sample")};
inline const TextPair Material = {QStringLiteral("Материал"), QStringLiteral("Material")};
inline const TextPair SampleId = {QStringLiteral("Шифр образца"), QStringLiteral("Sample ID")};
inline const TextPair Received = {QStringLiteral("Дата поступления"), QStringLiteral("Date received")};
inline const TextPair Operator = {QStringLiteral("Оператор"), QStringLiteral("Operator")};
inline const TextPair Meter = {QStringLiteral("Прибор"), QStringLiteral("Meter")};
inline const TextPair MeterName = {QStringLiteral("ТЛМ-1.1"), QStringLiteral("TLM-1.1")};
inline const TextPair VersionUnknown = {QStringLiteral("версия не известна"), QStringLiteral("version not known")};
inline const TextPair Notes = {QStringLiteral("Примечания"), QStringLiteral("Notes")};
inline const TextPair NotGiven = {QStringLiteral("—"), QStringLiteral("—")};
inline const TextPair Results = {QStringLiteral("Результаты"), QStringLiteral("Results")};
inline const TextPair Count = {QStringLiteral("Число измерений n"), QStringLiteral("Number of measurements n")};
inline const TextPair Mean = {QStringLiteral("Среднее, Вт/(м·К)"), QStringLiteral("Mean, W/(m·K)")};
inline const TextPair Deviation = {QStringLiteral("Стандартное отклонение s, Вт/(м·К)"),
                                   QStringLiteral("Standard deviation s, W/(m·K)")};
inline const TextPair Variation = {QStringLiteral("Коэффициент вариации, %"),
                                   QStringLiteral("Coefficient of variation, %")};
inline const TextPair Minimum = {QStringLiteral("Минимум, Вт/(м·К)"), QStringLiteral("Minimum, W/(m·K)")};
inline const TextPair Maximum = {QStringLiteral("Максимум, Вт/(м·К)"), QStringLiteral("Maximum, W/(m·K)")};
inline const TextPair First = {QStringLiteral("Первое измерение"), QStringLiteral("First measurement")};
inline const TextPair Last = {QStringLiteral("Последнее измерение"), QStringLiteral("Last measurement")};
inline const TextPair Empty = {QStringLiteral("В образце нет измерений."),
                               QStringLiteral("The sample has no measurements.")};
inline const TextPair Series = {QStringLiteral("Ряд измерений и его среднее"),
                                QStringLiteral("The series and its mean")};
inline const TextPair MeanLine = {QStringLiteral("среднее %1"), QStringLiteral("mean %1")};
inline const TextPair Measurements = {QStringLiteral("Измерения"), QStringLiteral("Measurements")};
inline const TextPair Number = {QStringLiteral("№"), QStringLiteral("No.")};
inline const TextPair Record = {QStringLiteral("Запись прибора"), QStringLiteral("Meter record")};
inline const TextPair Day = {QStringLiteral("Дата"), QStringLiteral("Date")};
inline const TextPair Time = {QStringLiteral("Время"), QStringLiteral("Time")};
inline const TextPair Value = {QStringLiteral("λ, Вт/(м·К)"), QStringLiteral("λ, W/(m·K)")};
inline const TextPair Tested = {QStringLiteral("Испытание провёл"), QStringLiteral("Tested by")};
inline const TextPair Checked = {QStringLiteral("Протокол проверил"), QStringLiteral("Checked by")};
inline const TextPair Head = {QStringLiteral("Руководитель лаборатории"), QStringLiteral("Head of laboratory")};
inline const TextPair Page = {QStringLiteral("Протокол № %1 · страница %2 из %3"),
                              QStringLiteral("Test report No. %1 · page %2 of %3")};
} // namespace ProtocolTexts
